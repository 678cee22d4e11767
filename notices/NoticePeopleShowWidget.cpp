/*
 * Writes a count line, adds item html to the body, reads both back as plain text and keeps the
 * paging state for the notice pages built on it. setUpPage must run first, because the scripts and
 * the readers look for elements of the loaded page. Page changes go through the inherited script
 * and append helpers.
 */
#include "notices/NoticePeopleShowWidget.h"

#include "chat/MsgHtml.h"

#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

void NoticePeopleShowWidget::writeCount(const QString& className, qint64 count, const QString& word)
{
    // The class is ours; the text is escaped for the html and then for the script string.
    const QString html = MsgHtml::escape(QString::number(count) + word);
    runScript(MsgHtml::fill(QStringLiteral("var line=document.getElementsByClassName('%1')[0];"
                                           "if(line){line.innerHTML='%2';}"),
        { className, MsgHtml::scriptLiteral(html) }));
}

void NoticePeopleShowWidget::appendRun(const QString& html, int items, bool singleAllowed)
{
    // An empty run returns here, before the warm-up view is released.
    if (html.isEmpty())
        return;
    // The first run of any notice or chat view ends the hidden warm-up view.
    MsgHtml::releaseWarmUpView();
    if (singleAllowed && items == 1)
        appendHtml(html, false);
    else
        appendHtmlList(html);
}

QString NoticePeopleShowWidget::bodyText() const
{
    return webView->page()->mainFrame()->findFirstElement(QStringLiteral("#id_body")).toPlainText();
}

void NoticePeopleShowWidget::setUpPage()
{
    webView->page()->history()->setMaximumItemCount(0);
    insertCount = 0;
    loadIndex();
}

void NoticePeopleShowWidget::showPaging(bool loading, bool more)
{
    // A running load counts as more to come: showPaging(true, false) still sets moreHistory and
    // both wheel counters.
    showHistoryLoading(loading, more);
    moreHistory = loading || more;
    if (moreHistory) {
        wheelTopCount = 1;
        wheelBottomCount = 1;
    }
}

void NoticePeopleShowWidget::completeResource(const QString& resId, const QVariantMap& mapData)
{
    // An id holding "http" in any letter case is escaped as html; other ids pass unchanged.
    const QString id
        = resId.contains(QLatin1String("http"), Qt::CaseInsensitive) ? MsgHtml::escape(resId) : resId;
    // The caller's map stays untouched; an opType already in it is replaced in the copy.
    QVariantMap copy = mapData;
    copy.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
    handleResourceNotify(this, id, mapData.value(QStringLiteral("localPath")).toString(), copy);
}

QString NoticePeopleShowWidget::countText() const
{
    const QWebFrame* frame = webView->page()->mainFrame();
    QWebElement line = frame->findFirstElement(QStringLiteral(".sureListNum"));
    // Without a .sureListNum line the .QATitle line is read; with neither, the text is empty.
    if (line.isNull())
        line = frame->findFirstElement(QStringLiteral(".QATitle"));
    return line.toPlainText();
}
