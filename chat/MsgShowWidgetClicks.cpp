// Clicks in the message view: web links, in-page links the view handles itself, the
// picture viewer and the tip bar.
#include "chat/MsgShowWidget.h"

#include "chat/ChatLog.h"
#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"

#include "core/CWQCommon.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QUrlQuery>

namespace {

quint64 currentPlatId()
{
    return CWQPlatformDirectory::instance()->getCurrentPlatId();
}

void openChecked(const QString& address, int flag)
{
    MsgShowWidgetBase::openCheckedAddress(address, flag);
}

} // namespace

// Web addresses are opened through openCheckedAddress with flag 0, and any other scheme but
// "custom" is dropped. For custom links the part of the id before the first "_" selects the
// action; kinds without a branch here are passed on by signalClickedLink.
void MsgShowWidget::slotClickedLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        openChecked(url.toString(QUrl::FullyEncoded), 0);
        return;
    }
    if (scheme != QLatin1String("custom"))
        return;
    const QUrlQuery query(url);
    if (query.isEmpty())
        return;
    // This test comes before the id is read, so such a link shows the message box even when it has
    // no id.
    if (query.queryItemValue(QStringLiteral("msgType")).toInt() == WQ::MESSAGE_CONTENTTYPE_PUBLICMSG) {
        MsgViewServices::instance()->showMessageBox(
            QCoreApplication::translate("MsgShowWidget", "PC is developing, please wait..."));
        return;
    }
    const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    if (id.isEmpty())
        return;
    // "voice_ab12_2" becomes "voice", "ab12" and "2". The id is not empty at this point, so there
    // is a first field in any case.
    const QStringList fields = id.split(QLatin1Char('_'));
    const QString kind = fields.first();
    // A missing parameter gives an empty text, which the number conversions below turn into 0.
    auto item
        = [&query](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };

    if (kind == QLatin1String("voice")) {
        // A link id written elsewhere with too few fields does nothing.
        const QString path = item("path");
        // The path may be a file: url or a plain local path; both are brought to a QUrl.
        if (fields.size() >= 3)
            playVoiceClip(
                path.startsWith(QLatin1String("file:")) ? QUrl(path) : QUrl::fromLocalFile(path), fields);
    } else if (kind == QLatin1String("notice")) {
        // Notices by content type go to the signal's receivers; those built for a category open
        // their activity page with the values from the link.
        if (item("contentType").toULongLong() == WQ::MESSAGE_CONTENTTYPE_NOTICE)
            emit signalClickedLink(url);
        else
            MsgViewServices::instance()->openActivityPage(
                currentPlatId(), item("recordDomain"), item("category").toInt(), item("refId").toULongLong());
    } else if (kind == QLatin1String("tarncard")) {
        if (fields.size() >= 2)
            openTarnCard(url, fields.at(1).toULongLong());
    } else if (kind == QLatin1String("mail")) {
        // The page is opened here and the click is still signalled, as for "richmedia", which
        // takes its flag from the link instead.
        openChecked(item("link"), 100);
        emit signalClickedLink(url);
    } else if (kind == QLatin1String("richmedia")) {
        openChecked(item("link"), item("flag").toInt());
        emit signalClickedLink(url);
    } else {
        emit signalClickedLink(url);
    }
}

void MsgShowWidget::openTarnCard(const QUrl& url, quint64 msgId)
{
    // With an owner pane the message must still be among those shown; if not, neither the card nor
    // the signal follows. A message without extraContent skips the card but still signals, as does
    // a view without a pane.
    if (ownerPane) {
        const CWQModelUserMessage* message = ownerPane->findShownMessage(msgId);
        if (!message)
            return;
        if (!message->extraContent.isEmpty()) {
            CWQModelMicroCard card;
            card.fromMap(QJsonDocument::fromJson(message->extraContent.toUtf8()).object().toVariantMap());
            MsgViewServices::instance()->showContactCard(card);
        }
    }
    emit signalClickedLink(url);
}

void MsgShowWidget::on_messageView_signalSingleClickedForImage(
    const QString& strResId, const QVariant& resList, const QVariant& urlList)
{
    // The callback runs for each placeholder id before its fetch, so receivers of
    // signalCheckDisplayResId know the id when the picture arrives.
    showClickedPictures(strResId, resList, urlList,
        [this](const QString& imageId) { emit signalCheckDisplayResId(imageId, 0); });
}

bool MsgShowWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only a mouse event may be read as QMouseEvent. The
    // release is not consumed: it goes on to the base class after the signal.
    if (tipBar && watched == tipBar && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit signalMsgStatusTooltip(tipBar->property("mark").toString());
    return WebkitWidget::eventFilter(watched, event);
}
