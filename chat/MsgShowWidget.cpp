#include "chat/MsgShowWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgRemoteImages.h"
#include "chat/MsgViewServices.h"

#include "core/CWQGlobal.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include <map>

MsgShowWidget::MsgShowWidget(QWidget* parent, int viewMode)
    : MsgShowWidgetBase(parent)
    , viewMode(viewMode)
{
    moreHistory = true;
    connect(this, &WebkitWidget::signalWheelEventTop, this, &MsgShowWidget::slotHandleWheelEventTop);
    // The bottom of a page that does not hold the newest pages down, reached by the wheel or by
    // the scroll bar (read once the frame has taken the new position).
    connect(this, &WebkitWidget::signalWheelEventBottom, this, &MsgShowWidget::askNewerAtBottom);
    connect(webView->page(), &QWebPage::scrollRequested, this, &MsgShowWidget::askNewerAtBottom,
        Qt::QueuedConnection);
    connect(webView, &QWebView::linkClicked, this, &MsgShowWidget::slotClickedLink);
    connect(this, &WebkitWidget::signalSingleClickedForImage, this,
        &MsgShowWidget::on_messageView_signalSingleClickedForImage);
    connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageReady, this,
        [this](const QString& imageClass, const QString& path) {
            updateImageSrc(imageClass, path, QVariantMap());
        });
    connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageRefused, this,
        [this](const QString& imageClass, bool tooLarge) { showPictureAsFile(imageClass, tooLarge); });
}

QUrl MsgShowWidget::getIndexUrl()
{
    return MsgHtml::indexPageUrl(viewMode);
}

QString MsgShowWidget::readTemplate(const QString& fileName)
{
    return readHtmlFile(QStringLiteral(":/html/html/") + fileName);
}

const QString& MsgShowWidget::getTemplate(const QString& fileName)
{
    // Node-based, so a reference handed out stays valid as further files are read.
    static std::map<QString, QString> templates;
    auto found = templates.find(fileName);
    if (found == templates.end())
        found = templates.emplace(fileName, readTemplate(fileName)).first;
    return found->second;
}

const QString& MsgShowWidget::getSystemMsgTemplate()
{
    return getTemplate(QStringLiteral("systemMsg.html"));
}

const QString& MsgShowWidget::getFavoriteTemplate()
{
    return getTemplate(QStringLiteral("favorite.html"));
}

const QString& MsgShowWidget::getNoticeTemplate(int category, int contentType, bool noHead, int direction)
{
    static const QString none;
    if (direction != 1 && direction != 2)
        return none;
    QString kind;
    switch (category) {
    case WQ::MESSAGE_CATEGORY_NOTICE:
        kind = QStringLiteral("notice");
        break;
    case WQ::MESSAGE_CATEGORY_ACTIVITY:
        kind = QStringLiteral("activity");
        break;
    case WQ::MESSAGE_CATEGORY_VOTE:
        kind = QStringLiteral("vote");
        break;
    case WQ::MESSAGE_CATEGORY_SURVEY:
        kind = QStringLiteral("investigation");
        break;
    case WQ::MESSAGE_CATEGORY_LOCATION_REPORT:
        kind = QStringLiteral("locationReport");
        break;
    default:
        if (contentType != WQ::MESSAGE_CONTENTTYPE_NOTICE)
            return none;
        return getTemplate(QStringLiteral("notice_%1%2.html")
                               .arg(direction)
                               .arg(noHead ? QStringLiteral("_noheadname") : QString()));
    }
    return getTemplate(QStringLiteral("%1_%2.html").arg(kind).arg(direction));
}

QString MsgShowWidget::buildMsgHtml(MsgShowItem& item, const CWQModelChatItem* chat)
{
    const CWQModelUserMessage* msg = item.message;
    if (!msg || !chat)
        return QString();
    const bool noHead = chat->dialogType != WQ::WQDILAOG_TYPE_CONVGROUP;
    const QString id = QString::number(msg->id);
    QString html;
    if (msg->sender == QLatin1String("system")) {
        html = getSystemMsgTemplate();
        html.replace(QLatin1String("@MSGID@"), id);
        html.replace(QLatin1String("@time@"), MsgHtml::escape(CWQGlobal::getTimeText(msg->sendTime, 2)));
        QString content = MsgHtml::tokenFree(item.contentHtml);
        if (msg->contentType == WQ::MESSAGE_CONTENTTYPE_CONTACTVERIFY)
            content
                += QStringLiteral("<a style=\"text-decoration: underline;line-height:20px;color:#0000ee;\" "
                                  "href=\"custom://?id=system_%1_%2&amp;op=sendVerify\">")
                       .arg(id)
                       .arg(msg->direction)
                + MsgHtml::escape(QCoreApplication::translate("MsgShowWidget", "send verify"))
                + QStringLiteral("</a>");
        html.replace(QLatin1String("@content@"), content);
    } else {
        switch (msg->contentType) {
        case WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA:
            html = buildFileMsgHtml(item, noHead);
            break;
        case WQ::MESSAGE_CONTENTTYPE_RICHMEDIA:
            if (chat->dialogType != WQ::WQDILAOG_TYPE_CONVGROUP
                && chat->dialogType != WQ::WQDILAOG_TYPE_PERSONAL) {
                html = buildPublicTextHtml(item);
            } else {
                item.contentHtml = QStringLiteral("<div class='bubble_content_middle'>")
                    + getRichMediaContent(item) + QStringLiteral("</div>");
                html = buildCommonMsgHtml(item, noHead);
            }
            break;
        case WQ::MESSAGE_CONTENTTYPE_HTML:
            html = buildLinkMsgHtml(item, noHead);
            break;
        case WQ::MESSAGE_CONTENTTYPE_MAIL:
            html = buildMailMsgHtml(item);
            break;
        case WQ::MESSAGE_CONTENTTYPE_GROUPCARD:
            html = buildGroupCardHtml(item, noHead);
            break;
        case WQ::MESSAGE_CONTENTTYPE_TARNCARD:
            html = buildTarnCardHtml(item, noHead);
            break;
        case WQ::MESSAGE_CONTENTTYPE_NOTICE:
        case WQ::MESSAGE_CONTENTTYPE_PUBLICMSG:
            html = buildPublicMsgHtml(item, noHead);
            break;
        default:
            html = buildCommonMsgHtml(item, noHead);
            break;
        }
    }

    QString marker;
    if (msg->sendingState < 0) {
        marker = getSendingStateHtml(msg->sendingState);
        if (!marker.isEmpty())
            marker = MsgHtml::fill(
                marker, { QStringLiteral("send_") + id + QStringLiteral("_1"), QStringLiteral("retry") });
    }
    html.replace(QLatin1String("@sendingState@"), marker);
    if (!item.showSendTime) {
        static const QRegularExpression timeLine(QStringLiteral("<div class=\"txtSendTime\">.*?</div>"),
            QRegularExpression::DotMatchesEverythingOption);
        html.remove(timeLine);
    }
    return html;
}

QString MsgShowWidget::getRichMediaContent(const MsgShowItem& item)
{
    const QVariantList articles = item.extra.toList();
    if (articles.isEmpty()) {
        QString html = getTemplate(QStringLiteral("richTextMsg_2_noheadname_onlyText.html"));
        return html.replace(QLatin1String("@publicFirstTextMsg@"), MsgHtml::tokenFree(item.contentHtml));
    }
    QVariantMap info;
    info.insert(QStringLiteral("msgId"), item.message ? item.message->id : 0);
    info.insert(QStringLiteral("direction"), item.message ? item.message->direction : 0);
    return buildRichMediaHtml(articles, info);
}

QWebElement MsgShowWidget::bubble(quint64 msgId) const
{
    return mainFrame()->findFirstElement(QStringLiteral("#Root_%1").arg(msgId));
}

void MsgShowWidget::placeBubble(const QString& html, quint64 msgId, bool replace)
{
    QWebElement stage = stageHtml(html);
    QWebElement target = bubble(msgId);
    const QWebElement element = stage.firstChild();
    if (!target.isNull()) {
        target.prependOutside(element);
        if (replace)
            target.removeFromDocument();
    } else if (!replace) {
        // A bubble to insert before that is not on the page: the new one goes to the end.
        listElement().appendInside(element);
    }
    stage.setInnerXml(QString());
}

void MsgShowWidget::insertMsgBefore(
    quint64 beforeMsgId, MsgShowItem& item, const CWQModelChatItem* chat, bool scrollToEnd)
{
    const QString html = buildMsgHtml(item, chat);
    // Asked before the page grows: a bubble put among the others pushes the end down, and the
    // reader who stood there stays with it.
    const bool atTheEnd = standsAtEnd();
    if (beforeMsgId == 0)
        appendHtml(html, true);
    else
        placeBubble(html, beforeMsgId, false);
    // The page's scroll range is laid out anew only when asked: after an edit among the bubbles
    // it may still say "at the end" while the end has moved.
    if (scrollToEnd || (atTheEnd && (beforeMsgId != 0 || !atEnd())))
        WebkitWidget::scrollToEnd(true);
    // A reader above the end is reading what would leave: arrivals then wait in the store once
    // the page is full (fullAboveTheEnd). One put among the bubbles lets the newest go instead,
    // which paging down brings back.
    if (atEnd())
        keepBubbleWindow(Edge::Oldest);
    else if (beforeMsgId != 0)
        keepBubbleWindow(Edge::Newest);
}

int MsgShowWidget::bubbleCount() const
{
    int count = 0;
    for (QWebElement child = listElement().firstChild(); !child.isNull(); child = child.nextSibling())
        ++count;
    return count;
}

bool MsgShowWidget::fullAboveTheEnd() const
{
    return viewMode == 0 && !standsAtEnd() && bubbleCount() >= kBubbleWindow + kBubbleSlack;
}

void MsgShowWidget::newestLeftThePage()
{
    moreNewer = true;
    // The end is no longer the newest: the view stops following it.
    endValue = -1;
    recoverResponseWheelEventForMoreHistoryMsg();
}

void MsgShowWidget::askNewerAtBottom()
{
    if (moreNewer && atEnd())
        emit signalNeedNewerMsgs();
}

void MsgShowWidget::keepBubbleWindow(Edge edge)
{
    if (viewMode != 0)
        return;
    const bool oldest = edge == Edge::Oldest;
    QWebElement list = listElement();
    const int extra = bubbleCount() - kBubbleWindow;
    if (extra < kBubbleSlack)
        return;
    // Only bubbles wholly outside what the reader sees may leave; the page scrolls back by the
    // height of those above: nothing on the screen moves. The page is walked and edited from
    // here, not by its scripts, so the bubbles that leave are freed at once
    // (WebkitWidget::stageHtml).
    const int heightBefore = pageHeight();
    const QPoint shown = mainFrame()->scrollPosition();
    const int shownBottom = shown.y() + mainFrame()->geometry().height();
    static const QString root = QStringLiteral("Root_");
    QList<quint64> ids;
    for (QWebElement child = oldest ? list.firstChild() : list.lastChild();
         !child.isNull() && ids.size() < extra;
         child = oldest ? child.nextSibling() : child.previousSibling()) {
        const QRect box = child.geometry();
        if (oldest ? box.y() + box.height() > shown.y() : box.y() < shownBottom)
            break;
        const QString name = child.attribute(QStringLiteral("id"));
        ids.append(name.startsWith(root) ? name.mid(root.size()).toULongLong() : 0);
    }
    const int leaving = ownerPane ? qBound(0, ownerPane->bubblesMayLeave(ids, edge), ids.size()) : ids.size();
    if (leaving == 0)
        return;
    ids.erase(ids.begin() + leaving, ids.end());
    for (int i = 0; i < leaving; ++i)
        (oldest ? list.firstChild() : list.lastChild()).removeFromDocument();
    if (oldest) {
        mainFrame()->setScrollPosition(QPoint(shown.x(), shown.y() - (heightBefore - pageHeight())));
        moreHistory = true;
        showHistoryLoading(false, true);
        // The wheel at the top pages again, as the link does, though the last page said no more.
        recoverResponseWheelEventForMoreHistoryMsg();
    } else {
        newestLeftThePage();
    }
    // The engine keeps what the bubbles left behind (collectable script objects, its own
    // allocator's free pages, dead cache entries) until it has a reason to give it back: an
    // open chat would grow by megabytes an hour. Trims come once per kBubbleSlack messages.
    QWebSettings::clearMemoryCaches();
    if (ownerPane)
        ownerPane->bubblesLeft(ids, edge);
}

void MsgShowWidget::replaceMsg(MsgShowItem& item, quint64 msgId, const CWQModelChatItem* chat)
{
    placeBubble(buildMsgHtml(item, chat), msgId, true);
}

void MsgShowWidget::removeMsg(quint64 msgId)
{
    bubble(msgId).removeFromDocument();
}

bool MsgShowWidget::hasTimeLabel(quint64 msgId) const
{
    return !bubble(msgId).findFirst(QStringLiteral(".txtSendTime")).isNull();
}

void MsgShowWidget::setTimeLabel(quint64 msgId, qint64 sendTime)
{
    QWebElement label = bubble(msgId).findFirst(QStringLiteral(".txtSendTime"));
    if (!label.isNull())
        label.setPlainText(CWQGlobal::getTimeText(sendTime, 2));
}

void MsgShowWidget::updateMsgTime(quint64 msgId, qint64 sendTime)
{
    const QString root = QStringLiteral("Root_") + QString::number(msgId);
    QString script;
    if (sendTime != 0)
        script = MsgHtml::fill(
            QStringLiteral("document.getElementById('%1').getElementsByClassName('txtSendTime')[0]."
                           "innerHTML='%2';"),
            { root, MsgHtml::scriptLiteral(MsgHtml::escape(CWQGlobal::getTimeText(sendTime, 2))) });
    script += MsgHtml::fill(QStringLiteral("var obj =document.getElementById('%1');obj.remove();"
                                           "document.getElementById('id_body').appendChild(obj);obj=null;"),
        { root });
    runScript(script);
}

void MsgShowWidget::prependMsgs(QVector<MsgShowItem>& items, const CWQModelChatItem* chat)
{
    QString html;
    for (MsgShowItem& item : items)
        html += buildMsgHtml(item, chat);
    if (MsgHtml::warmUpView && MsgHtml::warmUpView != this)
        MsgHtml::releaseWarmUpView();
    if (items.size() <= 1)
        prependHtml(html, true);
    else
        prependHtmlList(html, true);
}

void MsgShowWidget::appendMsgs(QVector<MsgShowItem>& items, const CWQModelChatItem* chat)
{
    QString html;
    for (MsgShowItem& item : items)
        html += buildMsgHtml(item, chat);
    // A reader at the bottom reads on into them rather than being carried past them to the end.
    endValue = -1;
    appendHtmlList(html);
}

QString MsgShowWidget::remoteImage(const QString& url, QString* classOut)
{
    return MsgRemoteImages::instance()->source(url, classOut);
}
