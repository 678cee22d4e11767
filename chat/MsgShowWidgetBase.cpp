/*
 * Takes a voice clip from the click on its bubble to its sound, and holds helpers for image
 * markup, picture clicks and checked links. A clip with no local file is first sent to
 * MsgVoiceClips for decoding; the answer comes to applyVoiceClip, which plays it if this view
 * still waits for it. The views share one media player, whose dynamic properties name the current
 * clip, so the state and error slots know which bubble to update.
 */
#include "chat/MsgShowWidgetBase.h"

#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"
#include "chat/MsgVoiceClips.h"

#include "chat/ChatLog.h"

#include "core/CWQCommon.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQUtil.h"
#include "platform/NotificationSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrlQuery>

namespace {
// One player for all views; the pointer turns null by itself when the player is destroyed, so it
// is tested before each use.
QPointer<QMediaPlayer> g_player;
}

MsgShowWidgetBase::MsgShowWidgetBase(QWidget* parent)
    : WebkitWidget(parent)
{
    // Each view hears about each clip; m_voiceToPlay tells the view that asked for one to be
    // played.
    connect(MsgVoiceClips::instance(), &MsgVoiceClips::clipKnown, this, &MsgShowWidgetBase::applyVoiceClip);
}

QString MsgShowWidgetBase::readHtmlFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString MsgShowWidgetBase::getImageHtml(const QString& resId, const QString& path, bool boxed)
{
    // Both values end up inside quoted attributes, hence the escaping. They are filled in by one
    // two-argument arg() call, so a "%2" within the id is not taken for the second slot.
    const QString id = MsgHtml::escape(resId);
    const QString src = MsgHtml::escape(MsgHtml::urlForPath(path));
    if (!boxed)
        return QStringLiteral(
            "<img class=\"%1\" ctype=\"image\" width=\"80px\" height=\"80px\" src=\"%2\" />")
            .arg(id, src);
    return QStringLiteral("<div class=\"box\"><img class=\"%1\" ctype=\"image\"  src=\"%2\" /></div>")
        .arg(id, src);
}

void MsgShowWidgetBase::handleResourceNotify(
    WebkitWidget* view, const QString& resId, const QString& path, QVariantMap& result)
{
    if (!path.isEmpty() && result.value(QStringLiteral("mimeType")).toString() == QLatin1String("voice")) {
        // Not decoded here: the bubble's link decodes the clip when it is played.
        result.insert(QStringLiteral("path"), QString());
        // The length is unknown until the measuring step answers through applyVoiceClip. The map
        // is the caller's and is changed in place.
        result.insert(QStringLiteral("duration"), QString());
        MsgVoiceClips::instance()->request(CWQPlatformDirectory::instance()->getCurrentPlatId(), resId,
            result.value(QStringLiteral("direction")).toString(), MsgVoiceClips::Step::Measure);
    }
    view->updateImageSrc(resId, path, result);
}

void MsgShowWidgetBase::applyVoiceClip(const QString& resId, const QVariantMap& result, bool decoded)
{
    if (result.value(QStringLiteral("duration")).toString().isEmpty())
        return; // not a clip that can be read
    const bool tooLong = result.value(QStringLiteral("tooLong")).toBool();
    const QString wavFile = result.value(QStringLiteral("wavFile")).toString();
    QVariantMap shown = result;
    shown.insert(QStringLiteral("mimeType"), QStringLiteral("voice"));
    shown.insert(QStringLiteral("path"), wavFile);
    if (tooLong)
        shown.insert(
            QStringLiteral("duration"), QCoreApplication::translate("MsgShowWidgetBase", "too long to play"));
    updateResourceElement(shown);
    // The bubble is refreshed for any readable clip, but only the one clicked last plays. If A and
    // then B are clicked before A is decoded, m_voiceToPlay holds B: A's answer just updates its
    // bubble, and B's starts the sound.
    if (!decoded || m_voiceToPlay != resId)
        return;
    // Cleared before playing: a second answer for the same clip would otherwise reach
    // startVoiceClip, which stops a clip that is already playing.
    m_voiceToPlay.clear();
    // Only a copy that is there: a missing one would be asked for again and again.
    if (QFileInfo(QUrl(wavFile).toLocalFile()).isFile())
        playVoiceClip(QUrl(wavFile),
            { QStringLiteral("voice"), resId, result.value(QStringLiteral("direction")).toString() });
}

QMediaPlayer* MsgShowWidgetBase::sharedPlayer()
{
    // Null until some view has called acquirePlayer(); asking here does not create the player.
    return g_player.data();
}

QMediaPlayer* MsgShowWidgetBase::acquirePlayer()
{
    if (!g_player)
        g_player = MsgViewServices::instance()->mediaPlayer();
    // The services may have no player to give, so callers must cope with null.
    if (!g_player)
        return nullptr;
    // Each view connects once; the connection ends with the view.
    if (!m_playerConnected) {
        connect(g_player.data(), &QMediaPlayer::stateChanged, this,
            &MsgShowWidgetBase::slotMediaPlayerStateChanged);
        // The overload is spelled out because QMediaPlayer has both a getter and a signal called
        // error.
        connect(g_player.data(), QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            &MsgShowWidgetBase::slotMediaPlayerError);
        m_playerConnected = true;
    }
    return g_player.data();
}

void MsgShowWidgetBase::slotMediaPlayerStateChanged(QMediaPlayer::State state)
{
    if (!g_player || state != QMediaPlayer::StoppedState)
        return;
    // The clip's identity is read from the player, not from this view, so the properties must
    // still name the stopped clip when this runs.
    QVariantMap map;
    map.insert(QStringLiteral("type"), QStringLiteral("voice"));
    map.insert(QStringLiteral("resId"), g_player->property("currentResId").toString());
    map.insert(QStringLiteral("operation"), QStringLiteral("stop"));
    map.insert(QStringLiteral("direction"), g_player->property("direction").toString());
    updateMsgElement(map);
}

void MsgShowWidgetBase::slotMediaPlayerError(QMediaPlayer::Error error)
{
    // The media framework reports a clip it cannot play (no decoder for it, an unreadable file)
    // after play() has returned: the clip's bubble says so in place of its length, once however
    // often the error is repeated, and its link plays it again when clicked.
    const QString resId = g_player ? g_player->property("currentResId").toString() : QString();
    // An empty id means no clip is current and so no bubble could carry the sentence. m_clipFailed
    // holds back repeats until startVoiceClip clears it.
    if (error == QMediaPlayer::NoError || resId.isEmpty() || m_clipFailed == resId)
        return;
    m_clipFailed = resId;
    qCDebug(lcChat) << "the media framework:" << g_player->errorString();
    // Only these two errors point to a missing decoder; others, such as a resource or access
    // error, get the general sentence.
    const bool undecodable = error == QMediaPlayer::FormatError || error == QMediaPlayer::ServiceMissingError;
    tellClipUnplayable(resId, g_player->property("direction").toString(),
        g_player->property("clipUrl").toString(),
        undecodable ? tr("This clip cannot be played here: a decoder for it is missing.")
                    : tr("This clip cannot be played here."));
}

void MsgShowWidgetBase::hideEvent(QHideEvent* event)
{
    WebkitWidget::hideEvent(event);
    // The player is shared, so this stops the current clip whichever view started it.
    if (g_player)
        g_player->stop();
}

void MsgShowWidgetBase::openCheckedAddress(const QString& address, int flag)
{
    const quint64 uPlatId = CWQPlatformDirectory::instance()->getCurrentPlatId();
    // The address is parsed strictly, and what is opened is the parsed url written out again, with
    // the flag the check returned rather than the one asked for. A negative answer opens nothing.
    const QUrl url(address, QUrl::StrictMode);
    const int allowed = MsgHtml::allowedOpenFlag(uPlatId, url, flag);
    if (allowed >= 0)
        MsgViewServices::instance()->openWebPage(uPlatId, allowed, url.toString(QUrl::FullyEncoded));
}

void MsgShowWidgetBase::showClickedPictures(const QString& strResId, const QVariant& resList,
    const QVariant& urlList, const std::function<void(const QString& imageId)>& announce)
{
    const quint64 uPlatId = CWQPlatformDirectory::instance()->getCurrentPlatId();
    const QStringList classes = resList.toStringList();
    const QStringList urls = urlList.toStringList();
    QStringList resIds;
    // Keeps what stands before the first underscore: "abc_96" becomes "abc", the form the viewer
    // is given.
    for (const QString& cls : classes)
        resIds << cls.section(QLatin1Char('_'), 0, 0);
    const QString placeholder = QStringLiteral("qrc%1").arg(QStringLiteral(":/images/picview_default.png"));
    // The two lists run in parallel: class i belongs to url i. Only pictures still showing the
    // placeholder are requested; value(i) gives an empty string if the class list is shorter.
    for (int i = 0; i < urls.size(); ++i) {
        if (urls.at(i) != placeholder)
            continue;
        // A picture on its own is asked for in the "_200" form; with three urls, each one wanted
        // is asked for as "_96".
        const QString imageId = CWQCommon::removeResIdSuffix(classes.value(i))
            + (urls.size() == 1 ? QStringLiteral("_200") : QStringLiteral("_96"));
        // Announced before the request, so the caller knows the id before an answer can come.
        announce(imageId);
        CWQUtil::getResPixmap(uPlatId, imageId, nullptr, true, false, QString(), false, true, true);
    }
    MsgViewServices::instance()->showPictureViewer(strResId.section(QLatin1Char('_'), 0, 0), resIds);
}

void MsgShowWidgetBase::playVoiceClip(const QUrl& fileUrl, const QStringList& fields)
{
    // fields holds the kind, the resource id and the direction, in that order; at() needs all
    // three, so the caller must have checked the count.
    const QString resId = fields.at(1);
    const QString direction = fields.at(2);
    const QString path = fileUrl.toLocalFile();
    // toLocalFile() is empty for a url that names no local file, which is how a clip not yet
    // decoded arrives. The id is remembered and applyVoiceClip calls back here once the file
    // exists.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_voiceToPlay = resId;
        MsgVoiceClips::instance()->request(CWQPlatformDirectory::instance()->getCurrentPlatId(), resId,
            direction, MsgVoiceClips::Step::Decode);
        return;
    }
    // Without a sound server the player stays silent and reports nothing: the clip's bubble
    // says so instead, at every click.
    NotificationSound::instance()->whenChecked(this, [this, fileUrl, fields](bool available) {
        if (available)
            startVoiceClip(fileUrl, fields);
        else
            tellClipUnplayable(fields.at(1), fields.at(2), fileUrl.toString(),
                tr("No sound can be played: no sound server answers on this computer."));
    });
}

void MsgShowWidgetBase::tellClipUnplayable(
    const QString& resId, const QString& direction, const QString& clipUrl, const QString& sentence)
{
    // The sentence travels as the clip's duration, the same place where applyVoiceClip puts its
    // note about a clip that is too long.
    qCWarning(lcChat) << "the voice clip" << resId << "cannot be played:" << sentence;
    // The link keeps naming the clip, so a click once it can play plays it.
    updateResourceElement(QVariantMap { { QStringLiteral("mimeType"), QStringLiteral("voice") },
        { QStringLiteral("resId"), resId }, { QStringLiteral("direction"), direction },
        { QStringLiteral("path"), clipUrl }, { QStringLiteral("duration"), sentence } });
}

void MsgShowWidgetBase::startVoiceClip(const QUrl& fileUrl, const QStringList& fields)
{
    const QString resId = fields.at(1);
    const QString direction = fields.at(2);
    QMediaPlayer* player = acquirePlayer();
    if (!player)
        return;
    // A click on the playing clip only stops it; a click on another stops the first and goes on to
    // the new one. stop() comes before the properties change, because slotMediaPlayerStateChanged
    // reads them to find the bubble that goes back to rest.
    if (player->state() == QMediaPlayer::PlayingState) {
        player->stop();
        if (player->property("currentResId").toString() == resId) {
            player->setProperty("currentResId", QString());
            player->setProperty("direction", QString());
            return;
        }
    }
    player->setMedia(fileUrl);
    player->setVolume(100);
    // Set before play(), since the state and error slots may run during that call and read these
    // properties.
    player->setProperty("currentResId", resId);
    player->setProperty("direction", direction);
    player->setProperty("clipUrl", fileUrl.toString());
    m_clipFailed.clear();
    player->play();
    if (player->state() == QMediaPlayer::StoppedState) {
        // A media framework without the plugins to build a player stays stopped and reports no
        // error; one that reports one has told the bubble already.
        qCDebug(lcChat) << ":state:" << player->state() << "error:" << player->errorString();
        player->stop();
        // With no error reported, the slot is called by hand as a format error, so the bubble
        // shows the missing decoder sentence.
        if (player->error() == QMediaPlayer::NoError)
            slotMediaPlayerError(QMediaPlayer::FormatError);
        return;
    }
    // Sent only once the player has left the stopped state; slotMediaPlayerStateChanged sends the
    // matching "stop".
    QVariantMap state;
    state.insert(QStringLiteral("type"), QStringLiteral("voice"));
    state.insert(QStringLiteral("resId"), resId);
    state.insert(QStringLiteral("operation"), QStringLiteral("play"));
    state.insert(QStringLiteral("direction"), direction);
    updateMsgElement(state);
}

QStringList MsgShowWidgetBase::customLinkFields(const QUrl& url)
{
    const QString text = url.toString();
    const int cut = text.indexOf(QLatin1String("://?"));
    if (cut < 0 || text.left(cut) != QLatin1String("custom"))
        return {};
    const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    // Any other link, or one without an id, gives an empty list. The number of fields is not
    // checked here, so callers test it before they index.
    return id.isEmpty() ? QStringList() : id.split(QLatin1Char('_'));
}
