// Page content operations of the web-view host: every edit is one script built from a
// fixed text, with each text it carries in script-literal form.
#include "chat/WebkitWidget.h"

#include "chat/MsgHtml.h"

#include <QWebElement>
#include <QWebFrame>

namespace {

const QString kScrollEnd = QStringLiteral("document.body.scrollTop=document.body.scrollHeight;");

// What innerHTML does for each isolated placeholder under the root (MsgHtml::fillIsolated).
void parseIsolated(const QWebElement& root)
{
    for (QWebElement span : root.findAll(QStringLiteral("span[data-html]"))) {
        span.setInnerXml(span.attribute(QStringLiteral("data-html")));
        span.removeAttribute(QStringLiteral("data-html"));
    }
}

} // namespace

bool WebkitWidget::atEnd() const
{
    const int maximum = mainFrame()->scrollBarMaximum(Qt::Vertical);
    return mainFrame()->scrollBarValue(Qt::Vertical) >= maximum;
}

bool WebkitWidget::standsAtEnd() const
{
    return atEnd() || (followsEnd && endValue >= 0 && scrollValue() == endValue);
}

int WebkitWidget::pageHeight() const
{
    // Reading the height from the page makes it lay out what changed.
    runScript(QStringLiteral("document.body.scrollHeight"));
    return mainFrame()->contentsSize().height();
}

void WebkitWidget::goToEnd()
{
    runScript(kScrollEnd);
    endValue = scrollValue();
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

QWebElement WebkitWidget::listElement() const
{
    return mainFrame()->findFirstElement(QStringLiteral("div#id_body"));
}

QWebElement WebkitWidget::stageHtml(const QString& html) const
{
    // Content is parsed as the innerHTML of a hidden element of the page (no script of it runs)
    // and its elements then move into the list, all without the page's scripts: an element a
    // script has touched keeps a script object that holds it (with everything it contains) in
    // memory until the engine next collects, long after it has left the page.
    QWebElement stage = mainFrame()->findFirstElement(QStringLiteral("div#vk_stage"));
    if (stage.isNull()) {
        mainFrame()
            ->findFirstElement(QStringLiteral("body"))
            .appendInside(QStringLiteral("<div id=\"vk_stage\" style=\"display:none\"></div>"));
        stage = mainFrame()->findFirstElement(QStringLiteral("div#vk_stage"));
    }
    // As a script literal of the other edits: the templates' line feeds are dropped.
    QString text = html;
    text.remove(QLatin1Char('\n'));
    stage.setInnerXml(text);
    parseIsolated(stage);
    return stage;
}

void WebkitWidget::appendHtml(const QString& html, bool scrollIfAtEnd)
{
    countInsertion();
    // Asked before the insertion: after it the page is longer, and a reader at the end would
    // no longer count as there.
    const bool follow = scrollIfAtEnd && atEnd();
    QWebElement stage = stageHtml(html);
    listElement().appendInside(stage.firstChild());
    stage.setInnerXml(QString());
    if (follow)
        goToEnd();
}

void WebkitWidget::appendHtmlList(const QString& html)
{
    countInsertion();
    QWebElement stage = stageHtml(html);
    QWebElement list = listElement();
    for (QWebElement child = stage.firstChild(); !child.isNull(); child = stage.firstChild())
        list.appendInside(child);
    stage.setInnerXml(QString());
}

void WebkitWidget::prependHtml(const QString& html, bool keepPosition)
{
    prepend(html, keepPosition, false);
}

void WebkitWidget::prependHtmlList(const QString& html, bool keepPosition)
{
    prepend(html, keepPosition, true);
}

void WebkitWidget::prepend(const QString& html, bool keepPosition, bool list)
{
    QWebElement stage = stageHtml(html);
    QWebElement body = listElement();
    QWebElement first = body.firstChild();
    QWebElement last;
    for (QWebElement child = stage.firstChild(); !child.isNull();
         child = list ? stage.firstChild() : QWebElement()) {
        if (first.isNull())
            body.appendInside(child);
        else
            first.prependOutside(child);
        last = child;
    }
    stage.setInnerXml(QString());
    if (!keepPosition || last.isNull())
        return;
    // Into an empty list the view goes to the end, otherwise the last inserted element stands
    // at its top, so what the reader saw stays below it.
    if (first.isNull())
        goToEnd();
    else
        last.evaluateJavaScript(QStringLiteral("this.scrollIntoView(true);"));
}

void WebkitWidget::scrollToEnd(bool force)
{
    if (force || atEnd())
        goToEnd();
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
        goToEnd();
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
