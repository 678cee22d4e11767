/*
 * Turns notices into html blocks, places them in a web page by script and handles clicks on their
 * links. A record's fields are escaped, gathered in a token map and filled into cached templates.
 * Each block carries an element id from rootId, by which later replace, move and remove calls find
 * it again. prepareItemResources has to run before buildItemHtml, which writes the head icon id it
 * sets. Clicks come back to slotClickedLink, which opens web addresses, plays voice clips and
 * passes notice links on by signal.
 */
#include "notices/NoticeShowWidget.h"

#include "notices/CWQNoticeServices.h"
#include "notices/NoticesLog.h"

#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"
#include "chat/MsgVoiceClips.h"
#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "records/NoticeRecords.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

// The notice templates, style sheet and icons live in this static library.
static void initNoticeResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stays outside the
    // anonymous one below. Without the call the linker may drop the resources of a static library.
    Q_INIT_RESOURCE(notice);
}
// Runs during static initialisation, so the templates are registered before a widget asks for
// them.
Q_CONSTRUCTOR_FUNCTION(initNoticeResources)

namespace {

quint64 currentPlatId()
{
    return CWQNoticeServices::instance()->currentPlatId();
}

QString noticeLink(const QString& noticeUniId, const QString& op)
{
    return QStringLiteral("custom://?id=notice_%1_%2").arg(MsgHtml::queryValue(noticeUniId), op);
}

QString icon(const QString& name, const QString& style)
{
    return QStringLiteral("<img src=\"%1\" style=\"%2\" />")
        .arg(NoticeShowWidget::noticeImageUrl(name), style);
}

QString span(const QString& colour, const QString& html)
{
    return QStringLiteral("<span style=\"color:%1;\">%2</span>").arg(colour, html);
}

} // namespace

NoticeShowWidget::NoticeShowWidget(QWidget* parent)
    : MsgShowWidgetBase(parent)
{
    // Paging is on from the start; slotHandleWheelEventBottom asks for more only while this is
    // true.
    moreHistory = true;
    // Notices read from the top: a page that grows (a questionnaire, replies, a picture) must not
    // scroll away from what the reader is looking at.
    followsEnd = false;
    connect(this, &WebkitWidget::signalWheelEventTop, this, &NoticeShowWidget::slotHandleWheelEventTop);
    connect(this, &WebkitWidget::signalWheelEventBottom, this, &NoticeShowWidget::slotHandleWheelEventBottom);
    connect(webView, &QWebView::linkClicked, this, &NoticeShowWidget::slotClickedLink);
    connect(this, &WebkitWidget::signalSingleClickedForImage, this,
        &NoticeShowWidget::on_messageView_signalSingleClickedForImage);
}

QUrl NoticeShowWidget::getIndexUrl()
{
    return QUrl(QStringLiteral("qrc:///notice/html/notice/noticeIndex.html"));
}

void NoticeShowWidget::startLoading()
{
    // Set before the load, so that the index page does not stay in the history as an entry to go
    // back to.
    webView->page()->history()->setMaximumItemCount(0);
    webView->load(getIndexUrl());
    insertCount = 0;
}

bool NoticeShowWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Calls WebkitWidget's filter directly and passes over MsgShowWidgetBase, so event handling
    // put into that class's filter does not run for notice pages.
    return WebkitWidget::eventFilter(watched, event);
}

QString NoticeShowWidget::noticeImageUrl(const QString& name)
{
    return QStringLiteral("qrc:/notice/images/notice/%1").arg(name);
}

const QString& NoticeShowWidget::templateText(const QString& fileName)
{
    // Shared by all notice widgets and kept until the process ends, so a template is read once.
    // Whatever the first read returns is what later calls get.
    static QHash<QString, QString> cache;
    auto it = cache.find(fileName);
    if (it == cache.end())
        it = cache.insert(fileName, readHtmlFile(QStringLiteral(":/notice/html/notice/") + fileName));
    return *it;
}

const QString& NoticeShowWidget::noticeItemTemplate()
{
    return templateText(QStringLiteral("noticeItem.html"));
}

const QString& NoticeShowWidget::listVoiceTemplate()
{
    return templateText(QStringLiteral("notice_list_voice.html"));
}

const QString& NoticeShowWidget::bubbleVoiceTemplate()
{
    return templateText(QStringLiteral("notice_bubble_voice.html"));
}

const QString& NoticeShowWidget::sureItemTemplate()
{
    return templateText(QStringLiteral("noticeSureItem.html"));
}

// Replaces @name@ tokens in one pass over the template. Inserted values are not scanned again, so
// a value that itself holds "@name@" is not expanded. Example: "a@x@b@y@" with only x = 1 gives
// "a1b@y@".
QString NoticeShowWidget::fillTokens(const QString& html, const QHash<QString, QString>& values)
{
    static const QRegularExpression token(QStringLiteral("@([A-Za-z_]+)@"));
    QString out;
    out.reserve(html.size() * 2);
    int from = 0;
    QRegularExpressionMatchIterator it = token.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const auto value = values.constFind(match.captured(1));
        // from stays where it is, so the unknown token is copied as written with the next piece of
        // text.
        if (value == values.constEnd())
            continue;
        out += html.midRef(from, match.capturedStart() - from);
        out += *value;
        from = match.capturedEnd();
    }
    out += html.midRef(from);
    return out;
}

QString NoticeShowWidget::textHtml(const QString& text)
{
    return MsgHtml::tokenFree(CWQUtil::textToHtml(text, false));
}

QString NoticeShowWidget::positionHtml(
    const QString& branchPath, const QString& company, const QString& position)
{
    // When nothing of the branch path is left after the company is removed, the position stands
    // alone without a leading space. The parts are escaped one by one so that the &nbsp; between
    // them stays markup.
    const QString branch = CWQCommon::removePrefix(branchPath, company);
    if (branch.isEmpty())
        return MsgHtml::escape(position);
    return MsgHtml::escape(branch) + QStringLiteral("&nbsp;") + MsgHtml::escape(position);
}

QString NoticeShowWidget::rootId(const QString& noticeUniId)
{
    // Notice 42 gets the element id Root_42. The result is raw: buildItemHtml escapes it for html,
    // the scripts below for a script string, and both must start from the same text or the element
    // is not found.
    return QStringLiteral("Root_") + noticeUniId;
}

QString NoticeShowWidget::buildItemHtml(NoticeShowItem& item)
{
    // An item without a record gives an empty string. appendItems then joins nothing for it, and
    // placeHtml stops because its holder has no element.
    if (!item.notice || !item.notice->noticeEntity)
        return QString();
    const CWQModelNoticeEntity& e = *item.notice->noticeEntity;
    const CWQModelNoticeMember* creator = item.notice->creatorMember;
    QHash<QString, QString> values;
    values.insert(QStringLiteral("noticeId"), MsgHtml::escape(rootId(e.noticeUniId)));
    values.insert(QStringLiteral("clickDetail"), noticeLink(e.noticeUniId, QStringLiteral("detail")));
    values.insert(QStringLiteral("headIconId"), MsgHtml::escape(item.headIconResId));
    values.insert(QStringLiteral("headIcon"), MsgHtml::escape(item.headIconPath));
    values.insert(QStringLiteral("externid"), MsgHtml::escape(e.creatorUniId));
    values.insert(QStringLiteral("name"), MsgHtml::escape(item.name));
    values.insert(
        QStringLiteral("time"), CWQCommon::formatDateTime(e.createTime, QStringLiteral("yyyy/MM/dd hh:mm")));
    values.insert(QStringLiteral("position"),
        creator ? positionHtml(creator->branchPath, creator->company, creator->position) : QString());

    const QString iconStyle = QStringLiteral("width:14px;height:14px;margin-left:14px;");
    QString attachment;
    // The vote icon can stand beside one attachment icon: topicCount 3 with "image/png" shows vote
    // and picture. A voice attachment gets no icon, since the player below takes the place of the
    // content.
    if (e.topicCount > 0)
        attachment += icon(QStringLiteral("notice_ic_vote.png"), iconStyle);
    if (e.resourceMimeType.startsWith(QLatin1String("image")))
        attachment += icon(QStringLiteral("notice_ic_img.png"), iconStyle);
    else if (e.resourceMimeType != QLatin1String("voice") && !e.resId.isEmpty())
        attachment += icon(QStringLiteral("notice_ic_file.png"), iconStyle);
    values.insert(QStringLiteral("attachment"), attachment);

    const QString title = textHtml(CWQGlobal::displayName(e.title));
    QString content = textHtml(e.content);
    if (!title.isEmpty())
        content = QStringLiteral("%1<br />").arg(title) + content;
    // The player replaces both title and text. Filling it also asks for the clip's length or
    // starts its download, so building this html has effects beyond the returned string.
    if (e.resourceMimeType == QLatin1String("voice"))
        content = fillVoiceHtml(listVoiceTemplate(), e.resId, 2);
    values.insert(QStringLiteral("content"), content);
    // The empty value is needed: fillTokens leaves a token without an entry in the map standing in
    // the page.
    values.insert(QStringLiteral("noticeAttachment"), QString());
    fillBottomBar(e, values);
    return fillTokens(noticeItemTemplate(), values);
}

void NoticeShowWidget::fillBottomBar(const CWQModelNoticeEntity& e, QHash<QString, QString>& values)
{
    const QString iconStyle = QStringLiteral("margin-top:-5px;");
    // While the user has not confirmed and the notice is not closed, the bar offers just the
    // confirm link, and the reply token is blanked. With selfMemberStatus 0 and status 2 the full
    // bar below is built instead, so a closed notice cannot be confirmed from here.
    if (e.selfMemberStatus == 0 && e.status != 2) {
        values.insert(QStringLiteral("sure"), span(QStringLiteral("#ff2d55"), tr("unconfirm")));
        values.insert(QStringLiteral("reply"), QString());
        values.insert(QStringLiteral("result"),
            QStringLiteral("<a href=\"%1\">%2&nbsp;%3</a>")
                .arg(noticeLink(e.noticeUniId, QStringLiteral("confirm")),
                    icon(QStringLiteral("notice_ic_unread.png"), iconStyle),
                    span(QStringLiteral("#578fff"), tr("confirm"))));
        return;
    }
    values.insert(QStringLiteral("sure"),
        QStringLiteral("<a href=\"%1\">%2&nbsp;%3</a>")
            .arg(noticeLink(e.noticeUniId, QStringLiteral("confirmMember")),
                icon(QStringLiteral("ic_confirmed.png"), iconStyle),
                span(QStringLiteral("#c6c6c6"),
                    QStringLiteral("%1&nbsp;%2/%3")
                        .arg(tr("confirm"))
                        .arg(e.confirmCount)
                        .arg(e.receiverMemberCount))));
    // With 3 of 5 replies read the "new" icon is shown; with 5 of 5 the plain one.
    const QString replyIcon = e.readReplyCount < e.replyCount ? QStringLiteral("ic_reply_new.png")
                                                              : QStringLiteral("ic_reply.png");
    values.insert(QStringLiteral("reply"),
        QStringLiteral("<a href=\"%1\">%2&nbsp;%3</a>")
            .arg(noticeLink(e.noticeUniId, QStringLiteral("reply")), icon(replyIcon, iconStyle),
                span(QStringLiteral("#c6c6c6"), tr("Reply") + QStringLiteral("&nbsp;%1").arg(e.replyCount))));
    // The first match wins: closed comes before everything else, then the all-confirmed picture,
    // which only the creator sees, then the user's own confirmation. With 10 of 10 confirmed, the
    // creator gets the picture and a member with status 2 the word. With no match the result stays
    // empty and its token vanishes.
    QString result;
    if (e.status == 2)
        result = span(QStringLiteral("#f19d7d"), tr("closed"));
    else if (e.confirmCount == e.receiverMemberCount
        && e.creatorUniId == CWQNoticeServices::instance()->currentUserUniId())
        result = icon(QStringLiteral("ic_allconfirmic.png"), QStringLiteral("margin-top:-10px;"));
    else if (e.selfMemberStatus == 2)
        result = span(QStringLiteral("#c6c6c6"), tr("confirmed"));
    values.insert(QStringLiteral("result"), result);
}

QString NoticeShowWidget::fillVoiceHtml(const QString& html, const QString& resId, int direction)
{
    MsgViewServices* services = MsgViewServices::instance();
    const quint64 uPlatId = currentPlatId();
    QHash<QString, QString> values;
    // Resource r1 with direction 2 gives voice_r1_2 before encoding. slotClickedLink splits an id
    // of this form at the underscores into kind, resource and direction.
    values.insert(QStringLiteral("resIdLink"),
        MsgHtml::queryValue(QStringLiteral("voice_%1_%2").arg(resId).arg(direction)));
    values.insert(QStringLiteral("resId"), MsgHtml::escape(resId));
    // The clip's length comes after; its link decodes it when it is played.
    values.insert(QStringLiteral("duration"), QString());
    values.insert(QStringLiteral("path"), QString());
    if (services->resFileExists(uPlatId, resId, true)) {
        MsgVoiceClips::instance()->request(
            uPlatId, resId, QString::number(direction), MsgVoiceClips::Step::Measure);
    } else {
        // Emitted before the download is requested, so directly connected receivers have already
        // seen the id when getResource is called.
        emit signalCheckDisplayResId(resId, QString());
        services->getResource(uPlatId, resId, CWQSettingsGlobal::instance()->getResPath(), true,
            QVariantMap(),
            QVariantMap { { QStringLiteral("mimeType"), QStringLiteral("voice") },
                { QStringLiteral("msgId"), QString() }, { QStringLiteral("resId"), resId },
                { QStringLiteral("direction"), 2 } },
            true);
    }
    return fillTokens(html, values);
}

// Fills the parts of an item that depend on local files: the attachment's resource map and the
// head icon id. It may also start a download or a length measurement, so calling it again for the
// same item can repeat those requests.
void NoticeShowWidget::prepareItemResources(NoticeShowItem& item)
{
    if (!item.notice || !item.notice->noticeEntity)
        return;
    const CWQModelNoticeEntity& e = *item.notice->noticeEntity;
    MsgViewServices* services = MsgViewServices::instance();
    const quint64 uPlatId = currentPlatId();
    // 0 needs nothing, 1 is described as a document together with whether its file is present, and
    // 2 only announces its id. Any other value matters only when the mime type is "voice".
    switch (e.attachmentType) {
    case 0:
        break;
    case 1:
        item.extraMap.insert(QStringLiteral("isList"), 0);
        item.extra = QVariantMap { { QStringLiteral("resId"), e.resId },
            { QStringLiteral("attachType"), QStringLiteral("document") },
            { QStringLiteral("msgId"), e.noticeUniId }, { QStringLiteral("name"), e.resourceName },
            { QStringLiteral("state"),
                services->resFileExists(uPlatId, e.resId, true) ? QStringLiteral("exist")
                                                                : QStringLiteral("noexist") } };
        break;
    case 2:
        emit signalCheckDisplayResId(e.resId, e.noticeUniId);
        break;
    default:
        // This break leaves the switch, not the method, so the head icon below is still set.
        if (e.resourceMimeType != QLatin1String("voice"))
            break;
        item.extraMap.insert(QStringLiteral("isList"), 0);
        if (services->resFileExists(uPlatId, e.resId, true)) {
            // wavFile and duration are still empty here; the request that follows only starts the
            // measuring.
            item.extra = QVariantMap { { QStringLiteral("resId"), e.resId },
                { QStringLiteral("wavFile"), QString() }, { QStringLiteral("duration"), QString() } };
            MsgVoiceClips::instance()->request(
                uPlatId, e.resId, QStringLiteral("2"), MsgVoiceClips::Step::Measure);
        } else {
            emit signalCheckDisplayResId(e.resId, e.noticeUniId);
            services->getResource(uPlatId, e.resId, CWQSettingsGlobal::instance()->getResPath(), true,
                QVariantMap(),
                QVariantMap { { QStringLiteral("mimeType"), QStringLiteral("voice") },
                    { QStringLiteral("msgId"), e.noticeUniId }, { QStringLiteral("resId"), e.resId },
                    { QStringLiteral("direction"), 2 } },
                true);
        }
        break;
    }
    const QString photo = item.notice->creatorMember ? item.notice->creatorMember->photoResId : QString();
    // The id's own suffix is removed first so that two do not pile up: base id p7 becomes p7_96.
    item.headIconResId = CWQCommon::removeResIdSuffix(photo) + QStringLiteral("_96");
}

void NoticeShowWidget::appendItems(QList<NoticeShowItem>& items)
{
    if (items.isEmpty())
        return;
    // The blocks are joined first, so the page takes one insertion for the whole list instead of
    // one per notice.
    QString html;
    for (NoticeShowItem& item : items)
        html += buildItemHtml(item);
    MsgHtml::releaseWarmUpView();
    if (items.size() > 1)
        appendHtmlList(html);
    else
        appendHtml(html, false);
}

// Position 0 is the top, 1 the end, and any other value means before the notice named by anchor; 2
// with anchor 42 places the item before Root_42. If that notice is not on the page, placeHtml adds
// the item at the end. With an empty anchor nothing is built, so no voice request is started
// either.
void NoticeShowWidget::insertItem(int position, const QString& anchor, NoticeShowItem& item)
{
    if (position == 0) {
        prependHtml(buildItemHtml(item), false);
    } else if (position == 1) {
        appendHtml(buildItemHtml(item), false);
    } else if (!anchor.isEmpty()) {
        placeHtml(buildItemHtml(item), rootId(anchor), false);
    }
}

void NoticeShowWidget::replaceItem(const QString& noticeUniId, NoticeShowItem& item)
{
    // Unlike an insertion, this changes nothing when the old notice is not on the page.
    placeHtml(buildItemHtml(item), rootId(noticeUniId), true);
}

// Places the first element of html, so a block must have a single root element; siblings after it
// are lost. When replacing, a missing anchor leaves the page as it is; when inserting, it sends
// the node to the end of the body. The parent tests are needed because replaceChild and
// insertBefore throw when the anchor is not a direct child of body.
void NoticeShowWidget::placeHtml(const QString& html, const QString& anchorId, bool replace)
{
    runScript(MsgHtml::fill(
        QStringLiteral("(function(){var body=document.getElementById('id_body');"
                       "var holder=document.createElement('div');holder.innerHTML='%1';"
                       "var node=holder.firstElementChild;if(!node||!body)return;"
                       "var anchor=document.getElementById('%2');"
                       "if(%3){if(anchor&&anchor.parentNode==body)body.replaceChild(node,anchor);}"
                       "else if(anchor&&anchor.parentNode==body)body.insertBefore(node,anchor);"
                       "else body.appendChild(node);})();"),
        { MsgHtml::scriptLiteral(html), MsgHtml::scriptLiteral(anchorId),
            replace ? QStringLiteral("true") : QStringLiteral("false") }));
}

// Moves the existing element instead of building it again, so what the page has already changed
// inside it is kept. Positions mean the same as in insertItem, but a missing anchor leaves the
// notice where it is.
void NoticeShowWidget::moveItem(int position, const QString& anchor, const QString& noticeUniId)
{
    // The anchor is checked before the node is taken out, otherwise a failed move would lose the
    // notice. An anchor equal to the node is refused too, since it would no longer be in the body
    // for insertBefore. For position 0, firstChild is read after the removal, so a notice already
    // at the top goes back to the same place.
    runScript(MsgHtml::fill(
        QStringLiteral("(function(){var body=document.getElementById('id_body');"
                       "var node=document.getElementById('%1');"
                       "if(!body||!node||node.parentNode!=body)return;var where=%2;"
                       "if(where==0){body.removeChild(node);body.insertBefore(node,body.firstChild);}"
                       "else if(where==1){body.removeChild(node);body.appendChild(node);}"
                       "else{var anchor=document.getElementById('%3');"
                       "if(!anchor||anchor==node||anchor.parentNode!=body)return;"
                       "body.removeChild(node);body.insertBefore(node,anchor);}})();"),
        { MsgHtml::scriptLiteral(rootId(noticeUniId)), QString::number(position),
            MsgHtml::scriptLiteral(rootId(anchor)) }));
}

void NoticeShowWidget::removeItem(const QString& noticeUniId)
{
    // A notice that is not on the page is ignored.
    runScript(QStringLiteral("(function(){var node=document.getElementById('%1');"
                             "if(node&&node.parentNode)node.parentNode.removeChild(node);})();")
                  .arg(MsgHtml::scriptLiteral(rootId(noticeUniId))));
}

void NoticeShowWidget::slotHandleWheelEventBottom()
{
    // Once the owner clears moreHistory, reaching the bottom asks for nothing more.
    if (moreHistory)
        emit signalNeedMoreHistoryMsg(-1);
}

// Paging works from the bottom only, so the wheel at the top loads nothing.
void NoticeShowWidget::slotHandleWheelEventTop() { }

void NoticeShowWidget::slotClickedLink(const QUrl& url)
{
    const QString text = url.toString();
    // Lower case makes the comparisons below independent of how the link was written. Schemes
    // other than http, https and custom are dropped.
    const QString scheme = text.left(text.indexOf(QLatin1Char(':'))).toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        openCheckedAddress(url.toString(QUrl::FullyEncoded), 0);
        return;
    }
    if (scheme != QLatin1String("custom"))
        return;
    const QUrlQuery query(url);
    const QString id = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    if (query.isEmpty() || id.isEmpty())
        return;
    // notice_7_detail becomes "notice", "7", "detail". Shorter ids are padded with empty strings,
    // so fields 1 and 2 exist for playVoiceClip.
    QStringList fields = id.split(QLatin1Char('_'));
    while (fields.size() < 3)
        fields.append(QString());
    const QString& kind = fields.first();
    if (kind == QLatin1String("voice")) {
        // A clip not decoded yet (no path) is decoded and then played; a path names a local file.
        const QUrl path(query.queryItemValue(QStringLiteral("path"), QUrl::FullyDecoded), QUrl::TolerantMode);
        // Only an empty path or a file address goes on to the player; a path naming a remote
        // address is dropped.
        if (!path.isEmpty() && !path.isLocalFile())
            return;
        playVoiceClip(path, fields);
        return;
    }
    if (kind == QLatin1String("richmedia")) {
        // A flag that is absent or not a number counts as 0.
        bool number = false;
        const int flag = query.queryItemValue(QStringLiteral("flag")).toInt(&number);
        openCheckedAddress(
            query.queryItemValue(QStringLiteral("link"), QUrl::FullyDecoded), number ? flag : 0);
    }
    // Notice links arrive here for the owner to act on. A richmedia link does too, after it has
    // been opened above, so receivers must expect that kind; web and voice links have already
    // returned.
    emit signalClickedLink(url);
}

void NoticeShowWidget::on_messageView_signalSingleClickedForImage(
    const QString& strResId, const QVariant& resList, const QVariant& urlList)
{
    // The callback sends the ids it is given through the same signal as fillVoiceHtml, with an
    // empty second value because no notice is known here.
    showClickedPictures(strResId, resList, urlList,
        [this](const QString& imageId) { emit signalCheckDisplayResId(imageId, QString()); });
}
