/*
 * Builds the HTML of a notice's detail page, changes it in place and reads the user's answers back
 * from it. renderNoticeDetail puts the notice in first; the question form, the replies, the
 * confirmed count and the closed mark are then added or updated by scripts that look up elements
 * on the page and do nothing when these are missing. The notice's element id ties the steps
 * together, and formQuestions remembers the question HTML last sent so that a repeat can be
 * recognised. collectAnswers relies on the option values that buildQuestionsHtml writes into the
 * inputs.
 */
#include "notices/NoticeDetailShowWidget.h"

#include "notices/CWQNoticeServices.h"

#include "chat/MsgHtml.h"
#include "chat/MsgViewServices.h"
#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQAsk.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

namespace {

quint64 currentPlatId()
{
    return CWQNoticeServices::instance()->currentPlatId();
}

QString format(qint64 time)
{
    return CWQCommon::formatDateTime(time, QStringLiteral("yyyy/MM/dd hh:mm"));
}

// Answering is open while the user has yet to confirm a notice that has not ended.
bool answering(const CWQModelNoticeEntity& e)
{
    // Decides for the whole form whether buildQuestionsHtml writes inputs or results. Status 2 is
    // the one buildItemHtml marks as closed.
    return e.selfMemberStatus == 0 && e.status != 2;
}

bool voteLinks(const CWQModelNoticeEntity& e)
{
    return e.realName != 0 && e.selfMemberStatus != -2;
}

// Takes the number after the first underscore: option_37 gives 37. Text without an underscore, or
// with something other than a number there, gives 0.
qint64 secondPart(const QString& text)
{
    return text.split(QLatin1Char('_')).value(1).toLongLong();
}

} // namespace

NoticeDetailShowWidget::NoticeDetailShowWidget(QWidget* parent)
    : NoticeShowWidget(parent)
{
    connect(this, &WebkitWidget::signalContextMenuPosForSelected, this,
        &NoticeDetailShowWidget::slotContextMenuPosForSelected);
}

QUrl NoticeDetailShowWidget::getIndexUrl()
{
    return QUrl(QStringLiteral("qrc:///notice/html/notice/noticeDetailIndex.html"));
}

// Goes straight to QWidget's handler, past the classes between; the copy menu comes from
// slotContextMenuPosForSelected instead.
void NoticeDetailShowWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget::contextMenuEvent(event);
}

// buildItemHtml, runOnNotice and collectAnswers have to use this same id, or scripts and answers
// no longer find the notice.
QString NoticeDetailShowWidget::elementId(const CWQModelNoticeEntity& e)
{
    return MsgHtml::makeDetailElementId(e.noticeUniId);
}

QString NoticeDetailShowWidget::confirmedCountText(const CWQModelNoticeEntity& e)
{
    return QStringLiteral("%1 %2/%3")
        .arg(tr("Confirmed count"))
        .arg(e.confirmCount)
        .arg(e.receiverMemberCount);
}

// Fills the template with the notice alone; questions and replies come later through scripts.
// Returns an empty string without a notice entity. Through attachmentHtml it may also signal a
// resource and request its picture, so building twice does that twice.
QString NoticeDetailShowWidget::buildItemHtml(NoticeShowItem& item)
{
    if (!item.notice || !item.notice->noticeEntity)
        return QString();
    const CWQModelNoticeEntity& e = *item.notice->noticeEntity;
    const CWQModelNoticeMember* creator = item.notice->creatorMember;
    QString html = templateText(QStringLiteral("noticeDetailItem.html"));
    QHash<QString, QString> values;
    values.insert(QStringLiteral("noticeId"), MsgHtml::escape(elementId(e)));
    values.insert(QStringLiteral("headIconId"), MsgHtml::escape(item.headIconResId));
    values.insert(QStringLiteral("headIcon"), MsgHtml::escape(item.headIconPath));
    values.insert(QStringLiteral("externid"), MsgHtml::escape(e.creatorUniId));
    values.insert(QStringLiteral("name"), MsgHtml::escape(item.name));
    values.insert(QStringLiteral("time"), format(e.createTime));
    values.insert(QStringLiteral("position"),
        creator ? positionHtml(creator->branchPath, creator->company, creator->position) : QString());
    // Hides the count by matching the class attribute as text, so the template has to keep that
    // spelling. It works on the template before the values go in, so text from the notice cannot
    // match.
    if (e.selfMemberStatus == -2) {
        html.replace(QLatin1String("class=\"noticeDetailSurePersonNum\""),
            QLatin1String("class=\"noticeDetailSurePersonNum\" style=\"display:none;\""));
    } else {
        values.insert(QStringLiteral("hasSureLink"),
            QStringLiteral("custom://?id=notice_%1_confirmedCount").arg(MsgHtml::queryValue(e.noticeUniId)));
        values.insert(QStringLiteral("hasSure"), MsgHtml::escape(confirmedCountText(e)));
    }
    values.insert(QStringLiteral("attachment"), e.status == 2 ? MsgHtml::escape(tr("Close")) : QString());
    values.insert(QStringLiteral("title"), textHtml(CWQGlobal::displayName(e.title)));
    values.insert(QStringLiteral("content"), textHtml(e.content));
    values.insert(QStringLiteral("file"), attachmentHtml(e));
    // The form's token is emptied here; appendQuestionForm adds the form later as a new element of
    // the notice.
    values.insert(QStringLiteral("noticeForm"), QString());
    values.insert(QStringLiteral("replayNum"), QString());
    values.insert(QStringLiteral("noticeDetail_replay"), QString());
    return fillTokens(html, values);
}

void NoticeDetailShowWidget::renderNoticeDetail(NoticeShowItem& item)
{
    MsgHtml::releaseWarmUpView();
    // The new element has no form yet, so questions remembered from an earlier notice must not
    // make replaceQuestionForm take the next ones for a repeat.
    formQuestions.clear();
    appendHtmlList(buildItemHtml(item));
}

QString NoticeDetailShowWidget::fileHtml(const QString& linkId, const QString& resId, const QString& fileName,
    const QString& suffix, const QString& bubbleId)
{
    quint64 size = 0;
    const bool exists = CWQNoticeServices::instance()->resourceOnDisk(currentPlatId(), resId, &size);
    const QString state = exists ? QStringLiteral("exist") : QStringLiteral("noexist");
    QHash<QString, QString> values;
    values.insert(QStringLiteral("buttonLink"), MsgHtml::fillFileLinks(state, linkId, resId, suffix));
    // Named and drawn by the name as shown, not by the type the sender declared.
    const QString shown = CWQCommon::displayFileName(fileName);
    values.insert(QStringLiteral("fileName"), MsgHtml::isolate(shown));
    values.insert(QStringLiteral("fileStyleImg"), MsgHtml::escape(CWQCommon::fileIconUrlOfName(shown)));
    values.insert(QStringLiteral("file_style_progressbar"),
        exists ? MsgHtml::escape(CWQCommon::formatFileSize(size)) : QString());
    values.insert(QStringLiteral("content"), QString());
    values.insert(QStringLiteral("id"), MsgHtml::escape(bubbleId));
    return fillTokens(templateText(QStringLiteral("noticeFile.html")), values);
}

QString NoticeDetailShowWidget::attachmentHtml(const CWQModelNoticeEntity& e)
{
    if (e.resId.isEmpty())
        return QString();
    if (e.resourceMimeType.startsWith(QLatin1String("image"))) {
        // The thumbnail's id is the resource id without its suffix plus _200: a bare id R gives
        // R_200.
        const QString thumb = CWQCommon::removeResIdSuffix(e.resId) + QStringLiteral("_200");
        const QString html = getImageHtml(thumb, QStringLiteral(":/images/picview_default.png"), true);
        // Announced before the picture is requested, so a listener that tracks ids knows this one
        // before the download can finish.
        emit signalCheckDisplayResId(thumb, elementId(e));
        CWQUtil::getResPixmap(currentPlatId(), thumb, nullptr, true, false, QString(), true, true, false);
        return html;
    }
    if (e.resourceMimeType == QLatin1String("voice"))
        return fillVoiceHtml(bubbleVoiceTemplate(), e.resId, 3);
    const QString html = fileHtml(QStringLiteral("document_%1_2").arg(e.noticeUniId), e.resId, e.resourceName,
        QString(), QStringLiteral("document_%1").arg(e.noticeUniId));
    emit signalCheckDisplayResId(e.resId, elementId(e));
    return html;
}

// Works as attachmentHtml does, with a _96 thumbnail and an empty element id in the signal. The
// file link names the resource, while its suffix and the bubble use the option's id.
QString NoticeDetailShowWidget::optionMediaHtml(const CWQModelNoticeOption& option)
{
    if (option.resId.isEmpty())
        return QString();
    if (option.resourceMimeType.startsWith(QLatin1String("image"))) {
        const QString thumb = CWQCommon::removeResIdSuffix(option.resId) + QStringLiteral("_96");
        const QString html = getImageHtml(thumb, QStringLiteral(":/images/picview_default.png"), true);
        emit signalCheckDisplayResId(thumb, QString());
        CWQUtil::getResPixmap(currentPlatId(), thumb, nullptr, true, false, QString(), true, true, false);
        return html;
    }
    if (option.resourceMimeType == QLatin1String("voice"))
        return fillVoiceHtml(bubbleVoiceTemplate(), option.resId, 3);
    const QString optionId = QStringLiteral("option_%1").arg(option.id);
    const QString html = fileHtml(QStringLiteral("document_%1_2").arg(option.resId), option.resId,
        option.resourceName, MsgHtml::optionLinkSuffix(optionId), optionId);
    emit signalCheckDisplayResId(option.resId, QString());
    return html;
}

// Writes inputs while answering is open and results afterwards, for all questions alike. Results
// contain the counts, so a new count changes the returned HTML and replaceQuestionForm sees a
// difference. optionMediaHtml signals and requests resources on the way, even when the HTML then
// turns out to be a repeat.
QString NoticeDetailShowWidget::buildQuestionsHtml(
    const CWQModelNoticeEntity& e, const QList<NoticeTopicHandle>& topics)
{
    const bool open = answering(e);
    QString html;
    int number = 0;
    for (const NoticeTopicHandle& q : topics) {
        // Counted before the skip, so the numbers follow the position in the list: if the second
        // of three entries is null or of another type, the page shows 1 and 3.
        ++number;
        if (!q || (q->type != 0 && q->type != 1))
            continue;
        QHash<QString, QString> values;
        values.insert(QStringLiteral("topicId"), QString::number(q->id));
        values.insert(
            QStringLiteral("name"), QStringLiteral("%1.&nbsp;%2").arg(number).arg(textHtml(q->content)));
        if (q->type == 0) {
            values.insert(QStringLiteral("nameExt"), QString());
            QString content;
            if (open) {
                content = QStringLiteral("<textarea maxlength=\"1000\"></textarea>");
            } else {
                content = QStringLiteral(
                    "<span style=\"margin-left:8px;\">%1&nbsp;%2</span><div class=\"radioLink\">")
                              .arg(q->joinCount)
                              .arg(MsgHtml::escape(tr("people answered")));
                // The link has the shape kind_option_question like those of the choices, with 0 in
                // the option's place; without answers there is no link.
                if (q->joinCount > 0)
                    content
                        += QStringLiteral("<a href=\"custom://?id=textarea_0_%1\">&#10148;</a>").arg(q->id);
                content += QStringLiteral("</div>");
            }
            values.insert(QStringLiteral("content"), content);
            html += fillTokens(templateText(QStringLiteral("noticeTextarea.html")), values);
            continue;
        }
        // A limit of 0 or 1 makes radio buttons, 2 or more checkboxes.
        const bool multiple = q->voteLimit > 1;
        const QString kind = multiple ? QStringLiteral("checkbox") : QStringLiteral("radio");
        QString options;
        for (const CWQModelNoticeOption* option : q->optionList) {
            QString input;
            QString result;
            if (open) {
                // The question's id as the name groups its radio buttons, so a choice in one
                // question does not clear another's. collectAnswers takes the option id from the
                // value.
                input = multiple
                    ? QStringLiteral("<input type=\"checkbox\" value=\"option_%1\" />").arg(option->id)
                    : QStringLiteral("<input type=\"radio\" value=\"option_%1\" name=\"%2\" />")
                          .arg(option->id)
                          .arg(q->id);
            } else {
                // Integer division rounds down: 1 of 3 gives 100 / 3 = 33 and 2 of 3 gives 66, so
                // the shares need not add up to 100. A joinCount of 0 gives 0 rather than a
                // division by zero.
                const int percent = q->joinCount == 0 ? 0 : option->joinCount * 100 / q->joinCount;
                result = QStringLiteral("%1&nbsp;%2&nbsp;%3%&nbsp;")
                             .arg(option->joinCount)
                             .arg(MsgHtml::escape(tr("votes")))
                             .arg(percent);
                if (q->joinCount != 0 && voteLinks(e))
                    result = QStringLiteral("<a href=\"custom://?id=%1_%2_%3\">%4&#10148;</a>")
                                 .arg(kind)
                                 .arg(option->id)
                                 .arg(q->id)
                                 .arg(result);
            }
            // One arg() call with four strings replaces the markers in a single pass, so a %1
            // typed into an option's text stays as it is. Separate calls would put later values
            // into it.
            options += QStringLiteral(
                "<div class=\"radioItem\">%1<span style=\"margin-left:8px;\">%2</span>"
                "<div class=\"radioLink\">%3</div></div><div class=\"mediaAttachment\">%4</div>")
                           .arg(input, textHtml(option->content), result, optionMediaHtml(*option));
        }
        values.insert(QStringLiteral("option"), options);
        // collectAnswers recognises a multiple choice by a limit attribute on its block and reads
        // the number back from it; a single choice gets no limit value here.
        if (multiple) {
            values.insert(QStringLiteral("limit"), QString::number(q->voteLimit));
            values.insert(QStringLiteral("nameExt"),
                QStringLiteral("%1&nbsp;%2&nbsp;%3")
                    .arg(MsgHtml::escape(tr("(Choose maximum of")))
                    .arg(q->voteLimit)
                    .arg(MsgHtml::escape(tr("item)"))));
            html += fillTokens(templateText(QStringLiteral("noticeCheckbox.html")), values);
        } else {
            values.insert(QStringLiteral("nameExt"), MsgHtml::escape(tr("(single selection)")));
            html += fillTokens(templateText(QStringLiteral("noticeRadio.html")), values);
        }
    }
    return html;
}

// Wraps the script in a function of its own, so its variables stay local and a bare return ends
// it. %1 is taken by the element id; the values start at %2. They become script literals here, so
// callers escape for HTML where needed but not for script.
void NoticeDetailShowWidget::runOnNotice(
    const CWQModelNoticeEntity& e, const QString& script, const QStringList& values)
{
    QStringList all { MsgHtml::scriptLiteral(elementId(e)) };
    for (const QString& value : values)
        all << MsgHtml::scriptLiteral(value);
    runScript(MsgHtml::fill(
        QStringLiteral("(function(){var notice=document.getElementById('%1');if(!notice)return;") + script
            + QStringLiteral("})();"),
        all));
}

// Adds a form to the end of the notice without looking for one already there, so later changes go
// through replaceQuestionForm. Without questions the form is added as well, with an empty heading.
void NoticeDetailShowWidget::appendQuestionForm(
    const NoticeShowItem& item, const QList<NoticeTopicHandle>& topics)
{
    if (!item.notice || !item.notice->noticeEntity)
        return;
    const CWQModelNoticeEntity& e = *item.notice->noticeEntity;
    const QString questions = buildQuestionsHtml(e, topics);
    formQuestions = questions;
    QHash<QString, QString> values;
    values.insert(QStringLiteral("question"), questions);
    values.insert(QStringLiteral("questionNaire"),
        questions.isEmpty()   ? QString()
            : e.realName != 0 ? MsgHtml::escape(tr("Real name survey"))
                              : MsgHtml::escape(tr("Anonymous survey")));
    runOnNotice(e,
        QStringLiteral("var holder=document.createElement('div');holder.innerHTML='%2';"
                       "if(holder.firstElementChild)notice.appendChild(holder.firstElementChild);"),
        { fillTokens(templateText(QStringLiteral("noticeForm.html")), values) });
}

void NoticeDetailShowWidget::replaceQuestionForm(
    const NoticeShowItem& item, const QList<NoticeTopicHandle>& topics)
{
    if (!item.notice || !item.notice->noticeEntity)
        return;
    const CWQModelNoticeEntity& e = *item.notice->noticeEntity;
    const QString questions = buildQuestionsHtml(e, topics);
    // The same questions again (a repeated or late detail) leave the form the user works in as it is.
    if (questions == formQuestions)
        return;
    // The script saves the old blocks' state by block id and restores it by option value: a block
    // that had option_5 checked gets it checked again if both still exist. Once the form shows
    // results its blocks hold no inputs, so nothing is restored. The class names have to match
    // those in the templates.
    formQuestions = questions;
    // What the user chose and typed carries over to the questions that are still asked.
    runOnNotice(e,
        QStringLiteral(
            "var form=notice.getElementsByClassName('noticeAttachment')[0];if(!form)return;"
            "var old=form.getElementsByClassName('noticeFormAnswserView')[0];if(!old)return;"
            "var kept={},blocks=old.getElementsByClassName('radioType'),i,j;"
            "for(i=0;i<blocks.length;++i){var chosen=[],inputs=blocks[i].getElementsByTagName('input');"
            "for(j=0;j<inputs.length;++j)if(inputs[j].checked)chosen.push(inputs[j].value);"
            "var text=blocks[i].getElementsByTagName('textarea')[0];"
            "kept[blocks[i].id]={chosen:chosen,text:text?text.value:null};}"
            "var view=document.createElement('div');view.className='noticeFormAnswserView';"
            "view.innerHTML='%2';old.parentNode.replaceChild(view,old);"
            "blocks=view.getElementsByClassName('radioType');"
            "for(i=0;i<blocks.length;++i){var was=kept[blocks[i].id];if(!was)continue;"
            "var inputs=blocks[i].getElementsByTagName('input');"
            "for(j=0;j<inputs.length;++j)if(was.chosen.indexOf(inputs[j].value)>=0)inputs[j].checked=true;"
            "var text=blocks[i].getElementsByTagName('textarea')[0];"
            "if(text&&was.text!==null)text.value=was.text;}"),
        { questions });
}

// Changes the link's text alone, so the address set by buildItemHtml stays. Member status -2 is
// skipped, as its block is hidden and was given no count.
void NoticeDetailShowWidget::updateConfirmedCount(const NoticeShowItem& item)
{
    if (!item.notice || !item.notice->noticeEntity || item.notice->noticeEntity->selfMemberStatus == -2)
        return;
    const CWQModelNoticeEntity& e = *item.notice->noticeEntity;
    runOnNotice(e,
        QStringLiteral(
            "var block=notice.getElementsByClassName('noticeDetailSurePersonNum')[0];if(!block)return;"
            "var link=block.getElementsByTagName('a')[0];if(link)link.innerHTML='%2';"),
        { MsgHtml::escape(confirmedCountText(e))
            + QStringLiteral("<span style=\"color:#c6c6c6;\">&nbsp;&gt;</span>") });
}

// Works one way: the mark is set for status 2 and not taken away for another status.
void NoticeDetailShowWidget::updateClosedState(const NoticeShowItem& item)
{
    if (!item.notice || !item.notice->noticeEntity || item.notice->noticeEntity->status != 2)
        return;
    runOnNotice(*item.notice->noticeEntity,
        QStringLiteral(
            "var mark=notice.getElementsByClassName('noticeDetailClose')[0];if(mark)mark.innerHTML='%2';"),
        { MsgHtml::escape(tr("Close")) });
}

// The reply's text fills the template's position token. It is escaped before newlines become line
// break tags, or the tags would be escaped too. Without a record, time, text and member id stay
// empty; name and picture still come from the item.
QString NoticeDetailShowWidget::replyHtml(const NoticeShowItem& reply)
{
    QHash<QString, QString> values;
    const CWQModelNoticeReply* record = reply.reply;
    values.insert(QStringLiteral("externid"),
        MsgHtml::escape(record && record->noticeMember ? record->noticeMember->userUniId : QString()));
    values.insert(QStringLiteral("headIconId"), MsgHtml::escape(reply.headIconResId));
    values.insert(QStringLiteral("headIcon"), MsgHtml::escape(reply.headIconPath));
    values.insert(QStringLiteral("name"), MsgHtml::escape(reply.name));
    values.insert(QStringLiteral("time"), record ? format(record->createTime) : QString());
    // The reply shows as it was typed and stored, backslashes included.
    values.insert(QStringLiteral("position"),
        record ? CWQUtil::newlineToBr(MsgHtml::escape(record->content)) : QString());
    return fillTokens(templateText(QStringLiteral("noticeDetailReplyItem.html")), values);
}

void NoticeDetailShowWidget::addReplies(
    const NoticeShowItem& item, const QList<NoticeShowItem>& replies, bool before)
{
    if (!item.notice || !item.notice->noticeEntity)
        return;
    runScript(MsgHtml::fill(
        QStringLiteral("(function(){var n=document.getElementsByClassName('noticeDetail_replyNum')[0];"
                       "if(n){n.innerHTML='%1';n.style.display='inline';}})();"),
        { MsgHtml::scriptLiteral(MsgHtml::escape(
            QStringLiteral("%1 %2").arg(tr("Reply")).arg(item.notice->noticeEntity->replyCount))) }));
    QString html;
    for (const NoticeShowItem& reply : replies)
        html += replyHtml(reply);
    // The fragment goes in as one piece, so the replies keep the order given: A and B put before C
    // give A, B, C. %2 is a bare true or false, not a quoted string. In an empty list both
    // settings append.
    runScript(MsgHtml::fill(
        QStringLiteral("(function(){var list=document.getElementById('id_replyList');if(!list)return;"
                       "var holder=document.createElement('div');holder.innerHTML='%1';"
                       "var fragment=document.createDocumentFragment();"
                       "while(holder.firstChild)fragment.appendChild(holder.firstChild);"
                       "if(%2&&list.firstChild)list.insertBefore(fragment,list.firstChild);"
                       "else list.appendChild(fragment);})();"),
        { MsgHtml::scriptLiteral(html), before ? QStringLiteral("true") : QStringLiteral("false") }));
}

void NoticeDetailShowWidget::appendReplies(const NoticeShowItem& item, const QList<NoticeShowItem>& replies)
{
    addReplies(item, replies, false);
}

void NoticeDetailShowWidget::prependReplies(const NoticeShowItem& item, const QList<NoticeShowItem>& replies)
{
    addReplies(item, replies, true);
}

// Appends to answers without emptying it. Blocks are taken in page order, and an unanswered
// question is added too, with no option ids or empty text, so the caller can tell that it is
// unanswered.
void NoticeDetailShowWidget::collectAnswers(
    const CWQModelNoticDetail& detail, QList<NoticeTopicRecordAnswser>& answers)
{
    if (!detail.noticeEntity)
        return;
    const QWebElement body = mainFrame()->findFirstElement(QStringLiteral("div#id_body"));
    QWebElement notice;
    const QString id = elementId(*detail.noticeEntity);
    // Compares the attribute instead of using the id in a selector, where special characters in it
    // would need quoting.
    for (const QWebElement& element : body.findAll(QStringLiteral("div")))
        if (element.attribute(QStringLiteral("id")) == id) {
            notice = element;
            break;
        }
    if (notice.isNull())
        return;
    for (QWebElement block : notice.findAll(QStringLiteral(".radioType"))) {
        const QString blockId = block.attribute(QStringLiteral("id"));
        // A block without an id ends the collection; answers read before it stay in the list.
        if (blockId.isEmpty())
            return;
        NoticeTopicRecordAnswser answer;
        answer.topicId = secondPart(blockId);
        answer.type = 1;
        answer.voteLimit = 0;
        // The limit attribute is tested first, then a textarea; what remains is a single choice.
        // Boxes are read in their current state, a value of option_37 giving id 37.
        if (block.hasAttribute(QStringLiteral("limit"))) {
            answer.voteLimit = block.attribute(QStringLiteral("limit")).toInt();
            for (const QWebElement& box : block.findAll(QStringLiteral("input[type=checkbox]:checked")))
                answer.checkOptionIdList.append(secondPart(box.attribute(QStringLiteral("value"))));
        } else if (!block.findFirst(QStringLiteral("textarea")).isNull()) {
            answer.type = 0;
            // Typed text lives in the element's value property, not in its attributes or markup,
            // hence the script. Surrounding blanks go before the cut to 2000 characters.
            QWebElement area = block.findFirst(QStringLiteral("textarea"));
            answer.content
                = area.evaluateJavaScript(QStringLiteral("this.value")).toString().trimmed().left(2000);
        } else {
            answer.voteLimit = 1;
            const QWebElement radio = block.findFirst(QStringLiteral("input[type=radio]:checked"));
            if (!radio.isNull())
                answer.checkOptionIdList.append(secondPart(radio.attribute(QStringLiteral("value"))));
        }
        answers.append(answer);
    }
}

// The position is taken in this widget's coordinates and mapped, since the menu opens at a point
// on the screen.
void NoticeDetailShowWidget::slotContextMenuPosForSelected(const QPoint& pos)
{
    auto* menu = new QMenu;
    QAction* copy = menu->addAction(tr("Copy"));
    connect(copy, &QAction::triggered, this, &WebkitWidget::onWebViewCopy);
    CWQAsk::popup(menu, mapToGlobal(pos));
}

void NoticeDetailShowWidget::slotCopy()
{
    webView->triggerPageAction(QWebPage::Copy);
}
