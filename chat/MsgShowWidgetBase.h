#pragma once

#include "chat/WebkitWidget.h"

#include <QMediaPlayer>
#include <QStringList>

#include <functional>

// What the chat message view and the notice views share: templates, picture html,
// voice playback on the process's one player and the application of finished
// resource transfers.
class MsgShowWidgetBase : public WebkitWidget {
    Q_OBJECT

public:
    explicit MsgShowWidgetBase(QWidget* parent = nullptr);

    static QString readHtmlFile(const QString& path);
    // The img of one picture: 80 x 80 thumbnail, or boxed at its own size.
    static QString getImageHtml(const QString& resId, const QString& path, bool boxed);
    // A finished transfer for a view; a voice clip's length is read off the window thread and
    // reaches its bubble after.
    static void handleResourceNotify(
        WebkitWidget* view, const QString& resId, const QString& path, QVariantMap& result);

    // The shared player once the first clip has played in any view, else null.
    static QMediaPlayer* sharedPlayer();
    // Fetches the player on first use and connects this view to it once.
    QMediaPlayer* acquirePlayer();

    // A web address from a page link, opened when the link rules allow it (account
    // parameters only for the platform's own web server).
    static void openCheckedAddress(const QString& address, int flag);
    // A clicked picture: placeholders are fetched (each id announced first) and the viewer
    // shows the page's pictures.
    static void showClickedPictures(const QString& strResId, const QVariant& resList, const QVariant& urlList,
        const std::function<void(const QString& imageId)>& announce);
    // The "id" of a program link ("custom://?id=kind_a_b&..."), split at "_"; empty for any
    // other address or a link without an id.
    static QStringList customLinkFields(const QUrl& url);

    bool moreHistory = true;

public slots:
    void slotMediaPlayerStateChanged(QMediaPlayer::State state);
    void slotMediaPlayerError(QMediaPlayer::Error error);

protected:
    void hideEvent(QHideEvent* event) override;
    // Plays a voice link's clip (fields: kind, resource id, direction) on the shared player,
    // or stops it when that clip plays already. A clip without its WAV copy (an empty or
    // missing file) is decoded off the window thread first and then played.
    void playVoiceClip(const QUrl& fileUrl, const QStringList& fields);
    // The length (or the word that it is too long) and, once decoded, the WAV copy of a clip
    // into its bubbles here.
    void applyVoiceClip(const QString& resId, const QVariantMap& result, bool decoded);

private:
    void startVoiceClip(const QUrl& fileUrl, const QStringList& fields);
    // The clip's bubble says, in place of its length, why it cannot play.
    void tellClipUnplayable(
        const QString& resId, const QString& direction, const QString& clipUrl, const QString& sentence);

    bool m_playerConnected = false;
    // The clip this view asked to decode to play it.
    QString m_voiceToPlay;
    // The clip whose failure to play this view's bubble tells already.
    QString m_clipFailed;
};
