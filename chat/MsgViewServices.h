#pragma once

#include "core/CWQSeam.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QMediaPlayer;
class CWQModelMicroCard;
class CWQModelUserMessage;

// What the message views ask of the shell, the modules and the pickers above them.
// The chat subsystem installs the module-backed form; what only a higher part can answer
// is pure, the rest defaults to what the core layer offers.
class MsgViewServices : public CWQSeam<MsgViewServices> {
public:
    virtual ~MsgViewServices() = default;

    // The controller's one player of voice clips.
    virtual QMediaPlayer* mediaPlayer() = 0;

    // Resource module.
    virtual bool resFileExists(quint64 uPlatId, const QString& resId, bool checkSize);
    // The size of the resource as its record holds it, for a card; empty when none is known.
    virtual QString resourceSizeText(quint64 uPlatId, const QString& resId);
    // "wavFile" and "duration" of a downloaded voice clip; empty when it cannot be read; only
    // "duration" and "tooLong" for a clip longer than any recording, which is not decoded.
    // Reads and writes files: called off the GUI thread (MsgVoiceClips).
    virtual QVariantMap decryptResFile(quint64 uPlatId, const QString& resId) = 0;
    // decryptResFile without the decoding: "duration" (and "tooLong").
    virtual QVariantMap measureVoiceClip(quint64 uPlatId, const QString& resId) = 0;
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder,
        bool notifyProgress, const QVariantMap& options, const QVariantMap& retMap, bool insertFirst);
    // User-message module: asks the server for the preview of a link message.
    virtual void queryHtmlMicroCard(
        quint64 uPlatId, const QString& url, quint64 msgId, const QString& dialogId, int type)
        = 0;

    // Desktop: the address has passed the view's link rules.
    virtual void openWebPage(quint64 uPlatId, int flag, const QString& url);
    virtual void openActivityPage(quint64 uPlatId, const QString& recordDomain, int category, quint64 refId);

    // Windows of other subsystems.
    virtual void showPictureViewer(const QString& resId, const QStringList& resIds) = 0;
    virtual void showContactCard(const CWQModelMicroCard& card) = 0;
    virtual void showMessageBox(const QString& text) = 0;
};

template <> CWQSeamSlot CWQSeam<MsgViewServices>::s_slot;

// The chat pane that shows a message view: what the view asks of it.
class MsgShowOwner {
public:
    virtual ~MsgShowOwner() = default;
    // The two edges of the page: the oldest bubbles at its top, the newest at its bottom.
    enum class Edge { Oldest, Newest };
    // The shown message with that local id, or null.
    virtual const CWQModelUserMessage* findShownMessage(quint64 msgId) const = 0;
    // Of the bubbles at that edge of the page (the outermost first), how many of the leading ones
    // may leave it; an owner with nothing of its own to keep lets them all go.
    virtual int bubblesMayLeave(const QList<quint64>& outermostFirst, Edge edge) const
    {
        Q_UNUSED(edge);
        return outermostFirst.size();
    }
    // Those bubbles have left the page; paging towards that edge brings them back.
    virtual void bubblesLeft(const QList<quint64>& msgIds, Edge edge)
    {
        Q_UNUSED(msgIds);
        Q_UNUSED(edge);
    }
};
