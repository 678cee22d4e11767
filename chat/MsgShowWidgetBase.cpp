#include "chat/MsgShowWidgetBase.h"

#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"

#include "core/CWQPlatformDirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {
QPointer<QMediaPlayer> g_player;
}

MsgShowWidgetBase::MsgShowWidgetBase(QWidget* parent)
    : WebkitWidget(parent)
{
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
    if (!result.isEmpty() && result.value(QStringLiteral("mimeType")).toString() == QLatin1String("voice")) {
        MsgViewServices* services = MsgViewServices::instance();
        const quint64 uPlatId = CWQPlatformDirectory::instance()->getCurrentPlatId();
        if (services->resFileExists(uPlatId, resId, false)) {
            const QVariantMap wav = services->decryptResFile(uPlatId, resId);
            result.insert(QStringLiteral("path"), wav.value(QStringLiteral("wavFile")).toString());
            result.insert(QStringLiteral("duration"), wav.value(QStringLiteral("duration")).toString());
        }
    }
    view->updateImageSrc(resId, path, result);
}

QMediaPlayer* MsgShowWidgetBase::sharedPlayer()
{
    return g_player.data();
}

QMediaPlayer* MsgShowWidgetBase::acquirePlayer()
{
    if (!g_player)
        g_player = MsgViewServices::instance()->mediaPlayer();
    if (!g_player)
        return nullptr;
    // Each view connects once; the connection ends with the view.
    if (!m_playerConnected) {
        connect(g_player.data(), &QMediaPlayer::stateChanged, this,
            &MsgShowWidgetBase::slotMediaPlayerStateChanged);
        m_playerConnected = true;
    }
    return g_player.data();
}

void MsgShowWidgetBase::slotMediaPlayerStateChanged(QMediaPlayer::State state)
{
    if (!g_player || state != QMediaPlayer::StoppedState)
        return;
    QVariantMap map;
    map.insert(QStringLiteral("type"), QStringLiteral("voice"));
    map.insert(QStringLiteral("resId"), g_player->property("currentResId").toString());
    map.insert(QStringLiteral("operation"), QStringLiteral("stop"));
    map.insert(QStringLiteral("direction"), g_player->property("direction").toString());
    updateMsgElement(map);
}

void MsgShowWidgetBase::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (g_player)
        g_player->stop();
}
