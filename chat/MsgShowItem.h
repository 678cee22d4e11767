#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class CWQModelUserMessage;

// What every html builder needs of a message-like item: the author's photo and name,
// and the resource state the resource resolution prepared.
struct MsgShowItemBase {
    // The photo's resource id in its "_96" form; the class of the head image on the page.
    QString headIconResId;
    // A local path or a compiled-in picture ("qrc:/...").
    QString headIconPath;
    // The author's display name, plain text.
    QString name;
    // A map or a list of maps by kind of message (voice, file, pictures, cards, previews).
    QVariant extra;
    QVariantMap extraMap;
};

// The most pictures one message carries: what the input lets a user attach. A received
// message that lists more shows this many, and only these are fetched.
constexpr int kMaxMessagePictures = 9;

// One picture of a message: image id (the img class), MIME type, source, size text.
struct MsgShowResource {
    QString imageId;
    QString mimeType;
    QString path;
    QString sizeText;
};

// One chat message on its way to the html builders; the message is not owned.
struct MsgShowItem : MsgShowItemBase {
    CWQModelUserMessage* message = nullptr;
    // The message body already as html (escaped user text with its links and faces).
    QString contentHtml;
    QList<MsgShowResource> resources;
    bool showSendTime = false;
};
