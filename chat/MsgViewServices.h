#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QMediaPlayer;
class CWQModelMicroCard;
class CWQModelUserMessage;

// What the message views ask of the shell, the modules and the pickers above them.
// The application installs its implementation at start-up; until then the defaults
// answer like a client with no platform: nothing stored, nothing fetched, nothing shown.
class MsgViewServices {
public:
    virtual ~MsgViewServices() = default;

    static MsgViewServices* instance();
    // Installs the services (nullptr restores the defaults). Not owned.
    static void install(MsgViewServices* services);

    // The controller's one player of voice clips; the default is a player of our own.
    virtual QMediaPlayer* mediaPlayer();

    // Resource module.
    virtual bool resFileExists(quint64 uPlatId, const QString& resId, bool checkSize);
    // "wavFile" and "duration" of a downloaded voice clip; empty when it cannot be read.
    virtual QVariantMap decryptResFile(quint64 uPlatId, const QString& resId);
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder,
        bool notifyProgress, const QVariantMap& options, const QVariantMap& retMap, bool insertFirst);
    // User-message module: asks the server for the preview of a link message.
    virtual void queryHtmlMicroCard(
        quint64 uPlatId, const QString& url, quint64 msgId, const QString& dialogId, int type);

    // Desktop: the address has passed the view's link rules.
    virtual void openWebPage(quint64 uPlatId, int flag, const QString& url);
    virtual void openActivityPage(quint64 uPlatId, const QString& recordDomain, int category, quint64 refId);

    // Windows of other subsystems.
    virtual void showPictureViewer(const QString& resId, const QStringList& resIds);
    virtual void showContactCard(const CWQModelMicroCard& card);
    virtual void showMessageBox(const QString& text);
};

// The chat pane that shows a message view: what the view asks of it.
class MsgShowOwner {
public:
    virtual ~MsgShowOwner() = default;
    // The shown message with that local id, or null.
    virtual const CWQModelUserMessage* findShownMessage(quint64 msgId) const = 0;
};
