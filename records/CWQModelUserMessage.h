#pragma once

#include "records/CWQModelBase.h"

#include <QMetaType>

// One chat message; its text travels in maps as Base64 of the UTF-8 bytes under "message".
class CWQModelUserMessage : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // A new outgoing message of that conversation, in the sending state; the caller owns it.
    static CWQModelUserMessage* newOutgoingMessage(const QString& dialogId, int dialogType);
    // Stamps the message as the current user's new outgoing one; its content stays.
    static void setOutgoingHeader(CWQModelUserMessage* message, int dialogType, const QString& dialogId);

    // User text as an HTML fragment for the web views: escaped, with links, location tags and
    // emoticons marked up (links only when linksOnly). htmlToText undoes the location and
    // emoticon mark-up of a rendered fragment for the clipboard.
    // Text for an HTML text node or a quoted attribute value: & < > " ' escaped.
    static QString escapeHtml(const QString& text);
    static QString textToHtml(QString text, bool linksOnly);
    static QString htmlToText(QString html);
    // Installs the two as the CWQTextConverters seam, which the views reach through
    // CWQUtil::textToHtml and CWQUtil::replaceLocationTags; start-up calls it once.
    static void installTextConverters();

    qint64 id = 0; // local row id, not part of the map form
    qint64 serverId = 0;
    QString dialogId;
    qint64 groupId = 0; // derived from dialogId
    qint64 userId = 0;
    qint32 messageType = 2;
    qint32 category = 0;
    qint64 refId = 0;
    qint32 contentType = 0;
    qint32 direction = 1;
    QString sender;
    QString message;
    QString cache; // kept by the message table only
    QString mimeType;
    QString attachmentResId;
    QString attachmentName;
    QString extraContent;
    QString clientRecordId;
    QString extraProp;
    QString displayRule;
    qint64 sendTime = 0;
    qint8 priority = 0;
    qint8 sendingState = 0;
    quint8 beenRead = 0;
    qint8 syncAction = 0;
    QVariantMap extraValues; // attached by other parts, not part of the map form
};

// One entry of a message synchronisation batch; owns its message.
class CKLModelSyncUserMessageCmd : public CWQModelBase {
public:
    CKLModelSyncUserMessageCmd() = default;
    CKLModelSyncUserMessageCmd(const CKLModelSyncUserMessageCmd&) = delete;
    CKLModelSyncUserMessageCmd& operator=(const CKLModelSyncUserMessageCmd&) = delete;
    ~CKLModelSyncUserMessageCmd() override;

    QVariantMap toMap() const override;
    // Builds a new message unless the command is a deletion.
    void fromMap(const QVariantMap& map) override;

    qint32 action = 0;
    qint64 clientRecID = 0;
    qint64 serverRecId = 0;
    CWQModelUserMessage* userMessage = nullptr;
};

Q_DECLARE_METATYPE(CWQModelUserMessage)
Q_DECLARE_METATYPE(CWQModelUserMessage*)
