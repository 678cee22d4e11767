// Page content operations of the web-view host: every edit is one script built from a
// fixed text, with each text it carries in script-literal form.
#include "chat/WebkitWidget.h"

#include "chat/MsgHtml.h"

#include <QWebElement>
#include <QWebFrame>

namespace {

const QString kScrollEnd = QStringLiteral("document.body.scrollTop=document.body.scrollHeight;");

QString fragmentScript(bool list)
{
    return list ? QStringLiteral(" var strDiv=document.createElement('div');  strDiv.innerHTML='%1'; ")
            + MsgHtml::fillIsolated(QStringLiteral("strDiv"))
            + QStringLiteral(" var fragment=document.createDocumentFragment(); var "
                             "count=strDiv.childElementCount;for(var idx=0;idx<count;idx++) { "
                             "fragment.appendChild(strDiv.children[0]);} ")
                : QStringLiteral(" var content=document.createElement('div');  content.innerHTML='%1'; ")
            + MsgHtml::fillIsolated(QStringLiteral("content"));
}

} // namespace

bool WebkitWidget::atEnd() const
{
    const int maximum = mainFrame()->scrollBarMaximum(Qt::Vertical);
    return mainFrame()->scrollBarValue(Qt::Vertical) >= maximum;
}

int WebkitWidget::scrollValue() const
{
    return mainFrame()->scrollBarValue(Qt::Vertical);
}

void WebkitWidget::countInsertion()
{
    // The page's scripts get no bridge object: nothing of ours reads one, and a published
    // QObject would let any page script call its slots. The count still marks the first
    // insertion of a view.
    ++insertCount;
}

void WebkitWidget::clearBody()
{
    runScript(QStringLiteral("document.getElementById('id_body').innerHTML=null;"));
}

QVariant WebkitWidget::appendHtml(const QString& html, bool scrollIfAtEnd)
{
    countInsertion();
    // Asked before the insertion: after it the page is longer, and a reader at the end would
    // no longer count as there.
    const bool follow = scrollIfAtEnd && atEnd();
    const QVariant result = runScript(MsgHtml::fill(fragmentScript(false)
            + QStringLiteral(
                "document.getElementById('id_body').appendChild(content.firstChild); content=null;"),
        { MsgHtml::scriptLiteral(html) }));
    if (follow)
        runScript(kScrollEnd);
    return result;
}

QVariant WebkitWidget::appendHtmlList(const QString& html)
{
    countInsertion();
    return runScript(MsgHtml::fill(fragmentScript(true)
            + QStringLiteral("var bodyId=document.getElementById('id_body'); bodyId.appendChild(fragment); "
                             "strDiv=null;fragment=null;count=null;bodyId=null;"),
        { MsgHtml::scriptLiteral(html) }));
}

QVariant WebkitWidget::prependHtml(const QString& html, bool keepPosition)
{
    return prepend(html, keepPosition, false);
}

QVariant WebkitWidget::prependHtmlList(const QString& html, bool keepPosition)
{
    return prepend(html, keepPosition, true);
}

QVariant WebkitWidget::prepend(const QString& html, bool keepPosition, bool list)
{
    const QString toEnd
        = keepPosition ? QStringLiteral("document.body.scrollTop=document.body.scrollHeight") : QString();
    // After a list insertion the element before the one that was first is the last inserted.
    const QString intoView = keepPosition
        ? QStringLiteral("firstElementChild.previousSibling.scrollIntoView(true);")
        : QString();
    const QString node = list ? QStringLiteral("fragment") : QStringLiteral("content.firstChild");
    const QString release
        = list ? QStringLiteral("strDiv=null;fragment=null;count=null;") : QStringLiteral("content=null;");
    return runScript(MsgHtml::fill(fragmentScript(list)
            + QStringLiteral(
                "var bodyId=document.getElementById('id_body'); var "
                "firstElementChild=bodyId.firstElementChild; if (firstElementChild==null) { "
                "bodyId.appendChild(%4);%2}else { bodyId.insertBefore(%4, firstElementChild);%3} "
                "%5bodyId=null;firstElementChild=null;"),
        { MsgHtml::scriptLiteral(html), toEnd, intoView, node, release }));
}

void WebkitWidget::scrollToEnd(bool force)
{
    if (force || atEnd())
        runScript(kScrollEnd);
}

void WebkitWidget::setElementHtml(const QString& elementId, const QString& html, const QString& className)
{
    if (elementId.isEmpty() || html.isEmpty())
        return;
    QString id = elementId;
    id.remove(QLatin1Char('#'));
    QString classes = className;
    classes.replace(QLatin1Char('.'), QLatin1Char(' '));
    const QString script
        = (classes.isEmpty() ? QStringLiteral("var target=document.getElementById('%1')%2;")
                             : QStringLiteral(
                                 "var target=document.getElementById('%1').getElementsByClassName('%2')[0];"))
        + QStringLiteral("target.innerHTML='%3';") + MsgHtml::fillIsolated(QStringLiteral("target"))
        + QStringLiteral("target=null;");
    runScript(MsgHtml::fill(script,
        { MsgHtml::scriptLiteral(id), MsgHtml::scriptLiteral(classes), MsgHtml::scriptLiteral(html) }));
    if (atEnd())
        runScript(kScrollEnd);
}

void WebkitWidget::showHistoryLoading(bool loading, bool moreAvailable)
{
    const QString image = loading ? QStringLiteral("inline") : QStringLiteral("none");
    const QString link = !loading && moreAvailable ? QStringLiteral("inline") : QStringLiteral("none");
    runScript(QStringLiteral("document.getElementById('top').lastElementChild.style.display='%1';"
                             "document.getElementById('top').firstElementChild.style.display='%2';")
                  .arg(image, link));
}

bool WebkitWidget::hasBodyText() const
{
    return !mainFrame()->findFirstElement(QStringLiteral("div#id_body")).toPlainText().trimmed().isEmpty();
}
