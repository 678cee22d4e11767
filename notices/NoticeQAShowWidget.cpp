/*
 * Fills each answer into the item template, joins the blocks and hands them to the base class as
 * one run, which may take the single-item path. The title's count is written separately, so
 * callers update it themselves.
 */
#include "notices/NoticeQAShowWidget.h"

#include "chat/MsgHtml.h"
#include "core/CWQCommonText.h"
#include "core/CWQUtil.h"

QUrl NoticeQAShowWidget::getIndexUrl()
{
    return QUrl(QStringLiteral("qrc:///notice/html/notice/noticeQAIndex.html"));
}

QString NoticeQAShowWidget::buildAnswerHtml(const NoticeAnswerItem& item)
{
    // Escaping comes before newlineToBr: the breaks stay markup, while tags typed in an answer
    // show as text. A time of 0 leaves the time blank.
    return fillTokens(templateText(QStringLiteral("noticeQAItem.html")),
        { { QStringLiteral("name"), MsgHtml::escape(item.name) },
            { QStringLiteral("time"),
                item.time == 0 ? QString()
                               : CWQCommon::formatDateTime(item.time, QStringLiteral("yyyy/MM/dd hh:mm")) },
            { QStringLiteral("content"), CWQUtil::newlineToBr(MsgHtml::escape(item.text)) } });
}

void NoticeQAShowWidget::appendAnswers(const QList<NoticeAnswerItem>& items)
{
    QString html;
    for (const NoticeAnswerItem& item : items)
        html += buildAnswerHtml(item);
    appendRun(html, items.size(), true);
}

void NoticeQAShowWidget::setAnswerCount(qint64 count)
{
    writeCount(QStringLiteral("QATitle"), count, tr("person answer"));
}
