// The tip bar over the view, the favourites list, send-state updates and the wheel at the top.
#include "chat/MsgShowWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"

#include "core/CWQCommon.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"

#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>

// Shows text in the bar for five seconds. A text given with a mark and alwaysShow becomes the
// standing text, which comes back after each passing tip: with "Offline" standing, "Copied"
// without a mark shows for five seconds and then "Offline" returns. A mark without alwaysShow
// drops the standing text and leaves the bar hidden. An empty text ends the current tip at once.
void MsgShowWidget::showTopToolTip(const QString& text, const QString& mark, bool alwaysShow)
{
    // The bar and its timer are made together on first use, so a bar that exists implies a timer;
    // both belong to this widget and go with it.
    if (!tipBar) {
        tipBar = new QLabel(this);
        tipBar->hide();
        QFont font = tipBar->font();
        font.setPointSize(10);
        tipBar->setFont(font);
        tipBar->setMinimumHeight(scaledPixels(30));
        QPalette palette = tipBar->palette();
        palette.setColor(QPalette::WindowText, QColor(QStringLiteral("#476294")));
        palette.setColor(QPalette::Window, QColor(QStringLiteral("#d7e7ff")));
        tipBar->setPalette(palette);
        // A label does not paint its background by itself, so without this the window colour set
        // above would not show.
        tipBar->setAutoFillBackground(true);
        tipBar->setAlignment(Qt::AlignCenter);
        // The text is shown as it stands, never as rich text.
        tipBar->setTextFormat(Qt::PlainText);
        tipBar->installEventFilter(this);
        tipBar->setFixedWidth(width());
        tipBar->move(0, 0);
        tipBarTimer = new QTimer(this);
    }
    if (text.isEmpty()) {
        // A running timer belongs to the tip being ended; left alone, it would act on whatever the
        // bar shows next.
        if (tipBarTimer->isActive()) {
            tipBarTimer->disconnect();
            tipBarTimer->stop();
        }
        if (tipBar->property("bAlwaysShow").toBool())
            slotTopToolTipWidgetText();
        else
            tipBar->hide();
        return;
    }
    tipBar->setText(text);
    if (!mark.isEmpty()) {
        // The standing text lives in properties on the bar, where the slot finds it once the timer
        // runs out. A tip without a mark does not touch them.
        tipBar->setProperty("mark", mark);
        tipBar->setProperty("bAlwaysShow", alwaysShow);
        tipBar->setProperty("alwaysText", text);
    }
    tipBar->show();
    if (!mark.isEmpty() && !alwaysShow) {
        tipBar->setProperty("mark", QString());
        tipBar->setProperty("alwaysText", QString());
        tipBar->setProperty("bAlwaysShow", false);
        tipBar->hide();
    }
    // Keeps the bar above the widget's other children.
    tipBar->raise();
    if (tipBarTimer->isActive()) {
        tipBarTimer->disconnect();
        tipBarTimer->stop();
    }
    // A single-shot timer that has run out is no longer active but keeps its connection, so the
    // block above misses it. Without this, connections would pile up and an old hide could run
    // next to the slot that restores the standing text.
    tipBarTimer->disconnect();
    tipBarTimer->setSingleShot(true);
    tipBarTimer->setInterval(5000);
    // Read only after the properties were updated above, so the choice follows the state this call
    // leaves behind.
    if (tipBar->property("bAlwaysShow").toBool())
        connect(tipBarTimer, &QTimer::timeout, this, &MsgShowWidget::slotTopToolTipWidgetText);
    else
        connect(tipBarTimer, &QTimer::timeout, tipBar, &QWidget::hide);
    tipBarTimer->start();
}

// Puts the standing text back, either when a tip's time is up or when an empty text ends it. No
// timer is started, so the text stays until the next call. Without a bar or a standing text it
// does nothing.
void MsgShowWidget::slotTopToolTipWidgetText()
{
    if (!tipBar || !tipBar->property("bAlwaysShow").toBool())
        return;
    tipBar->setText(tipBar->property("alwaysText").toString());
    tipBar->show();
    tipBar->raise();
}

void MsgShowWidget::resizeEvent(QResizeEvent* event)
{
    // The bar has a fixed width and sits in no layout, so it has to follow the view by hand. It is
    // null until the first tip.
    if (tipBar)
        tipBar->setFixedWidth(event->size().width());
    WebkitWidget::resizeEvent(event);
}

// Asks for older messages only while moreHistory is set, so scrolling at the top of a complete
// history requests nothing.
void MsgShowWidget::slotHandleWheelEventTop()
{
    if (moreHistory)
        emit signalNeedMoreHistoryMsg(-1);
}

// Joins the entries in list order and inserts them in one go. Building an entry deletes its
// message, so afterwards every item in the caller's list has a null message pointer.
void MsgShowWidget::showFavorites(QList<MsgShowItem>& items)
{
    QString html;
    for (MsgShowItem& item : items)
        html += buildFavoriteHtml(item);
    if (items.size() > 1)
        prependHtmlList(html, false);
    else
        prependHtml(html, false);
}

// Renders the message with the chat's own bubble builders, then moves the bubble's body into the
// favourite template. It takes ownership of item.message: the message is deleted at the end and
// the pointer cleared, so it must be heap-allocated and not used elsewhere afterwards. A null
// message gives an empty string.
QString MsgShowWidget::buildFavoriteHtml(MsgShowItem& item)
{
    CWQModelUserMessage* msg = item.message;
    QString html = getFavoriteTemplate();
    if (!msg)
        return QString();
    const QVariantMap properties = msg->extraValues;
    html.replace(
        QLatin1String("@favId@"), MsgHtml::escape(properties.value(QStringLiteral("favId")).toString()));
    html.replace(
        QLatin1String("@favTitle@"), MsgHtml::isolate(properties.value(QStringLiteral("title")).toString()));
    html.replace(QLatin1String("@favTime@"),
        MsgHtml::escape(QCoreApplication::translate("MsgShowWidget", "Time:")
            + CWQCommon::formatDateTime(msg->sendTime, QStringLiteral("yyyy.MM.dd hh:mm"))));
    html.replace(QLatin1String("@favName@"), MsgHtml::isolate(item.name));
    html.replace(QLatin1String("@favImgHeadIcon@"), MsgHtml::escape(item.headIconResId));
    html.replace(QLatin1String("@favHeadIcon@"), MsgHtml::escape(MsgHtml::urlForPath(item.headIconPath)));

    QString bubble;
    switch (msg->contentType) {
    case WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA:
        bubble = buildFileMsgHtml(item, false);
        break;
    case WQ::MESSAGE_CONTENTTYPE_RICHMEDIA:
        bubble = buildPublicTextHtml(item);
        break;
    case WQ::MESSAGE_CONTENTTYPE_HTML:
        bubble = buildLinkMsgHtml(item, false);
        break;
    case WQ::MESSAGE_CONTENTTYPE_MAIL:
        bubble = buildMailMsgHtml(item);
        break;
    case WQ::MESSAGE_CONTENTTYPE_GROUPCARD:
        bubble = buildGroupCardHtml(item, false);
        break;
    case WQ::MESSAGE_CONTENTTYPE_TARNCARD:
        bubble = buildTarnCardHtml(item, false);
        break;
    default:
        bubble = buildCommonMsgHtml(item, false);
        break;
    }

    // The builders mark the body with this attribute. A bubble without it is returned as it is, in
    // place of the favourite template.
    const int menu = bubble.indexOf(QLatin1String("custommenu"));
    if (menu < 0) {
        html = bubble;
    } else {
        // The bubble body: from the div that carries custommenu to its own closing tag.
        const int start = bubble.lastIndexOf(QLatin1String("<div"), menu);
        // Counts div tags to find the matching close: with one div nested in the body, depth runs
        // 1, 2, 1, 0, and end lands just past the second closing tag.
        int depth = 0;
        int pos = start;
        // Holds if the closing tags run out first; the body then reaches to the end of the bubble.
        int end = bubble.size();
        while (pos >= 0 && pos < bubble.size()) {
            const int open = bubble.indexOf(QLatin1String("<div"), pos);
            const int close = bubble.indexOf(QLatin1String("</div>"), pos);
            if (close < 0)
                break;
            if (open >= 0 && open < close) {
                ++depth;
                // Steps over the four characters of the opening tag just counted, so the next
                // search does not find it again; the closing branch steps over six.
                pos = open + 4;
            } else {
                --depth;
                pos = close + 6;
                if (depth == 0) {
                    end = pos;
                    break;
                }
            }
        }
        QString body = bubble.mid(start, end - start);
        body.remove(QStringLiteral("custommenu=\"1\""));
        html.replace(QLatin1String("@favoriteBubbleContent@"), body);
    }
    // Only now, since the builders and the lines above read the message through item and msg.
    delete item.message;
    item.message = nullptr;
    return html;
}

// Turns a change of send state into a map for updateMsgElement. It starts from result, and the
// keys set here replace those of the same name. Only documents get the extra keys: an attachment
// that is neither voice nor image, on a message without extraContent. msg may be null, in which
// case just the id, direction and state are added.
void MsgShowWidget::updateSendState(
    int state, quint64 msgId, const CWQModelUserMessage* msg, const QVariant& result)
{
    QVariantMap map = result.toMap();
    map.insert(QStringLiteral("msgId"), msgId);
    map.insert(QStringLiteral("direction"), 1);
    map.insert(QStringLiteral("sendingState"), state);
    if (msg && !msg->attachmentResId.isEmpty() && msg->mimeType != QLatin1String("voice")
        && !CWQCommon::isImageMime(msg->mimeType) && msg->extraContent.isEmpty()) {
        map.insert(QStringLiteral("attachType"), QStringLiteral("document"));
        map.insert(QStringLiteral("type"), QStringLiteral("document"));
        map.insert(QStringLiteral("resId"), msg->attachmentResId);
        map.insert(QStringLiteral("size"), MsgHtml::attachmentSizeText(msg->attachmentName));
        map.insert(QStringLiteral("progress"), result.toMap().value(QStringLiteral("progress")));
        // A finished upload reports upload_ok, unless the file is not found locally; then noexist
        // replaces it and state says so too. Every state other than OK and SENDING counts as
        // upload_error.
        if (state == WQ::MESSAGE_SEND_STATE_OK) {
            map.insert(QStringLiteral("opType"), QStringLiteral("upload_ok"));
            if (!MsgViewServices::instance()->resFileExists(
                    CWQPlatformDirectory::instance()->getCurrentPlatId(), msg->attachmentResId, false)) {
                map.insert(QStringLiteral("state"), QStringLiteral("noexist"));
                map.insert(QStringLiteral("opType"), QStringLiteral("noexist"));
            }
        } else if (state == WQ::MESSAGE_SEND_STATE_SENDING) {
            map.insert(QStringLiteral("opType"), QStringLiteral("uploading"));
        } else {
            map.insert(QStringLiteral("opType"), QStringLiteral("upload_error"));
        }
    }
    updateMsgElement(map);
}
