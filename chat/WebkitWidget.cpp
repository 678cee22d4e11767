/*
 * Hosts the web view of a message list, keeps it at the end while the page grows and turns
 * presses, clicks and wheel turns into signals. Loading runs from loadIndex to onLoadFinished,
 * which then runs the fills whenIndexLoaded has queued. The event filter sees the web view's mouse
 * and wheel events before the view does, and handlePress leaves a picture's rectangle for
 * handleRelease to compare. Scrolls, resizes and changes of the contents' size end in a queued
 * keepAtEnd, which works on followsEnd and endValue.
 */
#include "chat/WebkitWidget.h"

#include "chat/MsgHtml.h"
#include "chat/MsgPageNetworkAccess.h"

#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHitTestResult>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>
#include <QWheelEvent>

#include <utility>

// The pages, style sheets and pictures live in this static library; every view links this file.
static void initChatResources()
{
    // Refers to the resource by its symbol, without which the linker may drop it from a static
    // library. The macro must be used in a function outside any namespace.
    Q_INIT_RESOURCE(chat);
}
Q_CONSTRUCTOR_FUNCTION(initChatResources)

void Ui::WebkitWidget::setupUi(QWidget* host)
{
    if (host->objectName().isEmpty())
        host->setObjectName(QStringLiteral("WebkitWidget"));
    host->resize(scaledPixels(400), scaledPixels(320));
    // With this policy a widget passes the menu request on to its parent, so host and web view
    // both carry it; handlePress announces the menus from the right button instead.
    host->setContextMenuPolicy(Qt::NoContextMenu);
    horizontalLayout = new QHBoxLayout(host);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    webView = new QWebView(host);
    webView->setObjectName(QStringLiteral("webView"));
    webView->setContextMenuPolicy(Qt::NoContextMenu);
    webView->setUrl(QUrl(QStringLiteral("about:blank")));
    webView->setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    horizontalLayout->addWidget(webView);
    QMetaObject::connectSlotsByName(host);
}

namespace {

// What a message page may do: no plug-ins, windows, clipboard access or remote loads.
void restrictPage(QWebPage* page)
{
    QWebSettings* settings = page->settings();
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::JavascriptCanCloseWindows, false);
    settings->setAttribute(QWebSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::DeveloperExtrasEnabled, false);
    settings->setAttribute(QWebSettings::XSSAuditingEnabled, true);
    page->setNetworkAccessManager(new MsgPageNetworkAccess(page));
    // The page emits linkClicked for a clicked link and does not follow it itself, so the list is
    // not replaced by the link's target.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
}

// The true goes back through eventFilter, where it keeps the event from the web view.
bool consume(QEvent* event)
{
    event->accept();
    return true;
}

// The element under a hit point: the hit's own element, else its enclosing block.
QWebElement hitElement(const QWebHitTestResult& hit)
{
    const QWebElement element = hit.element();
    return element.isNull() ? hit.enclosingBlockElement() : element;
}

// The two attributes together mark the element where the climbs in handlePress and
// emitHeadIconClick stop: the one whose id carries the message id.
bool hasIdAndName(const QWebElement& element)
{
    return element.hasAttribute(QStringLiteral("id")) && element.hasAttribute(QStringLiteral("name"));
}

} // namespace

WebkitWidget::WebkitWidget(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags())
{
    setupUi(this);
    webView->setFocusPolicy(Qt::ClickFocus);
    // One style for every view of the process; a widget never owns the style it is given.
    static QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    webView->setStyle(fusion);
    // Must come before the connections below: it gives the page a new network access manager, and
    // sslErrors has to be connected on that one.
    restrictPage(webView->page());

    connect(webView, &QWebView::loadFinished, this, &WebkitWidget::onLoadFinished);
    connect(webView, &QWebView::loadProgress, this, &WebkitWidget::onLoadProgress);
    connect(webView, &QWebView::selectionChanged, this, &WebkitWidget::slotSelectionChanged);
    connect(webView->page()->networkAccessManager(), &QNetworkAccessManager::sslErrors, this,
        &WebkitWidget::handleSslErrors);
    connect(webView->page(), &QWebPage::scrollRequested, this, &WebkitWidget::slotScrollRequested);
    // Pictures that load, bubbles that change and a view that shrinks move the end away from a
    // reader who stood there; the view follows it.
    connect(
        mainFrame(), &QWebFrame::contentsSizeChanged, this, &WebkitWidget::keepAtEnd, Qt::QueuedConnection);

    // The window context lets the keys work while the focus is elsewhere in the same window.
    auto* copy = new QShortcut(QKeySequence::Copy, webView);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, &WebkitWidget::onWebViewCopy);
    auto* selectAll = new QShortcut(QKeySequence::SelectAll, webView);
    selectAll->setContext(Qt::WindowShortcut);
    connect(selectAll, &QShortcut::activated, this, &WebkitWidget::onWebViewSelectAll);

    webView->installEventFilter(this);
    connect(CWQPictureGate::instance(), &CWQPictureGate::copyReady, this,
        [this](const QString& imageId, const QString& copyPath) {
            // The copy is made to the shown size already: its header need not be read again.
            setPictureSource(imageId, MsgHtml::urlForPath(copyPath), QString());
        });
    // False because the picture is not too large here: its copy could not be made.
    connect(CWQPictureGate::instance(), &CWQPictureGate::copyFailed, this,
        [this](const QString& imageId) { showPictureAsFile(imageId, false); });
}

WebkitWidget::~WebkitWidget()
{
    // The view goes with the children, after this object has stopped being a WebkitWidget; the
    // load it abandons then reports back, and must not reach our slots.
    webView->page()->networkAccessManager()->disconnect(this);
    webView->page()->disconnect(this);
    webView->disconnect(this);
}

QWebFrame* WebkitWidget::mainFrame() const
{
    return webView->page()->mainFrame();
}

void WebkitWidget::loadIndex()
{
    // Cleared before the load starts, so that fills asked for in the meantime wait for the new
    // page and do not go into the one being left.
    m_indexLoaded = false;
    webView->load(getIndexUrl());
}

void WebkitWidget::whenIndexLoaded(std::function<void()> fill)
{
    if (m_indexLoaded)
        fill();
    else
        m_whenLoaded.push_back(std::move(fill));
}

// The text is evaluated as it stands, so a caller must put any message text or id into
// script-literal form first, as setElementHtml does.
QVariant WebkitWidget::runScript(const QString& script) const
{
    return mainFrame()->evaluateJavaScript(script);
}

void WebkitWidget::slotScrollRequested(int, int, const QRect&)
{
    // The reader's own scrolls, as much as ours, tell whether the view stands at the end it
    // keeps when a bubble grows; read once the frame has taken the new position.
    QMetaObject::invokeMethod(this, &WebkitWidget::keepAtEnd, Qt::QueuedConnection);
}

// An unchanged scroll value that is no longer the end means the page grew or the view shrank, not
// that the reader moved. Say the end was at 500 and new bubbles move it to 620: the value is still
// 500, equals endValue, and goToEnd takes the view to 620. Had the reader scrolled to 450,
// endValue would become -1 and later growth would leave the view alone until it reaches the end
// again.
void WebkitWidget::keepAtEnd()
{
    if (!followsEnd)
        return;
    const int value = scrollValue();
    if (atEnd())
        endValue = value;
    else if (endValue >= 0 && value == endValue)
        goToEnd();
    else
        endValue = -1;
}

void WebkitWidget::slotSelectionChanged() { }

void WebkitWidget::handleSslErrors(QNetworkReply*, const QList<QSslError>&)
{
    // The errors stay in force: a resource whose certificate fails does not load.
}

// Sets both counters back to their starting value. A counter that has fired stays at 0, and
// handleWheel swallows the turns at that edge, until this is called.
void WebkitWidget::recoverResponseWheelEventForMoreHistoryMsg()
{
    wheelTopCount = 1;
    wheelBottomCount = 1;
}

void WebkitWidget::onLoadFinished(bool _isFinished)
{
    // The blank page the view starts with is not the index.
    m_indexLoaded = _isFinished && mainFrame()->url() == getIndexUrl();
    webView->setZoomFactor(g_uiScale);
    emit signalWebkitInitFinished(_isFinished);
    // The queue is emptied before any fill runs, so a fill may queue others without disturbing
    // this loop. When the blank page or a failed load brought us here, the check in the loop puts
    // all of them back in their old order.
    const std::vector<std::function<void()>> fills = std::exchange(m_whenLoaded, {});
    for (auto fill = fills.begin(); fill != fills.end(); ++fill) {
        // A fill that loads the index again leaves the rest waiting for it, first in line.
        if (!m_indexLoaded) {
            m_whenLoaded.insert(m_whenLoaded.begin(), fill, fills.end());
            return;
        }
        (*fill)();
    }
}

void WebkitWidget::onLoadProgress(int) { }

void WebkitWidget::onWebViewCopy()
{
    MsgHtml::copyHtmlToClipboard(webView->selectedHtml());
}

void WebkitWidget::onWebViewSelectAll() { }

void WebkitWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // After the view has taken its new size.
    QMetaObject::invokeMethod(this, &WebkitWidget::keepAtEnd, Qt::QueuedConnection);
}

// Only a hide from within the program counts; a spontaneous one, such as minimising the window,
// leaves the flag as it was.
void WebkitWidget::hideEvent(QHideEvent* event)
{
    // A page read from its top keeps the reader's place, wherever that was.
    if (!event->spontaneous())
        endWhenShown = followsEnd && atEnd();
    QWidget::hideEvent(event);
}

void WebkitWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || !endWhenShown)
        return;
    // Cleared at once, so one hide at the end causes one jump.
    endWhenShown = false;
    // After the layout that showing brings, so the end is the page's real end.
    QTimer::singleShot(0, this, [this] { scrollToEnd(true); });
}

bool WebkitWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != webView)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            return consume(event);
        break;
    case QEvent::MouseButtonPress:
        if (handlePress(static_cast<QMouseEvent*>(event)))
            return consume(event);
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
            return consume(event);
        // The release is never consumed: the web view needs it to finish a selection or a link
        // click.
        handleRelease(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::Wheel:
        if (handleWheel(static_cast<QWheelEvent*>(event)))
            return consume(event);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool WebkitWidget::handlePress(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        return true;
    const QWebHitTestResult hit = webView->page()->currentFrame()->hitTestContent(event->pos());
    if (hit.isNull())
        return false;
    if (event->button() == Qt::RightButton) {
        // A press on selected text can send both signals, this one first and
        // signalContextMenuForMsgId after it.
        if (hit.isContentSelected())
            emit signalContextMenuPosForSelected(event->pos());
        // Climbs from the hit element to the nearest one with both id and name. A custommenu
        // attribute on any element along the way, that last one included, is enough to ask for the
        // menu.
        bool customMenu = false;
        QWebElement element = hitElement(hit);
        while (!element.isNull()) {
            customMenu = customMenu || element.hasAttribute(QStringLiteral("custommenu"));
            if (hasIdAndName(element))
                break;
            element = element.parent();
        }
        if (customMenu) {
            // Skips the five characters that precede the message id in the element's id.
            const QString msgId = element.attribute(QStringLiteral("id")).mid(5);
            QVariantMap selected;
            if (hit.isContentSelected()) {
                selected.insert(QStringLiteral("html"), webView->selectedHtml());
                selected.insert(QStringLiteral("text"), webView->selectedText());
            } else {
                // Searching for an empty text clears the selection, so an old selection elsewhere
                // on the page does not stay beside a menu for this message.
                webView->findText(QString(), QWebPage::FindFlags());
            }
            emit signalContextMenuForMsgId(msgId, QVariant(selected));
        }
    } else if (event->button() == Qt::LeftButton) {
        // Emptied at each left press that hits content, so a press beside a picture cannot pair
        // with a later release on one.
        pressedImageRect = QRect();
        if (!hit.pixmap().isNull() && !hit.imageUrl().isEmpty())
            pressedImageRect = QRect(event->pos(), hit.pixmap().size());
    }
    return false;
}

void WebkitWidget::handleRelease(QMouseEvent* event)
{
    const QWebHitTestResult hit = webView->page()->currentFrame()->hitTestContent(event->pos());
    if (hit.isNull() || event->button() != Qt::LeftButton || hit.pixmap().isNull()
        || hit.imageUrl().isEmpty())
        return;
    const QWebElement element = hitElement(hit);
    const QString ctype = element.attribute(QStringLiteral("ctype"));
    // Press and release count as one click when rectangles of the pixmap's size, laid at the two
    // points, overlap. For a pixmap of 100 by 80 pressed at (10,10), a release at (50,40) is a
    // click; one at (120,10) is not, as the first rectangle ends at x 109.
    if (ctype.isEmpty() || !pressedImageRect.intersects(QRect(event->pos(), hit.pixmap().size())))
        return;
    if (ctype == QLatin1String("image"))
        emitImageClick(element, hit.imageUrl().toString());
    else if (ctype == QLatin1String("headicon"))
        emitHeadIconClick(element);
}

// Collects the unbroken run of image siblings around the clicked one, in page order: earlier ones
// are prepended, later ones appended. The first sibling with another ctype ends the run, so the
// lists hold one group of pictures, with class and source at the same index.
void WebkitWidget::emitImageClick(const QWebElement& element, const QString& imageUrl)
{
    const QString image = QStringLiteral("image");
    QStringList classes { element.attribute(QStringLiteral("class")) };
    QStringList urls { imageUrl };
    for (QWebElement before = element.previousSibling();
         !before.isNull() && before.attribute(QStringLiteral("ctype")) == image;
         before = before.previousSibling()) {
        classes.prepend(before.attribute(QStringLiteral("class")));
        urls.prepend(before.attribute(QStringLiteral("src")));
    }
    for (QWebElement after = element.nextSibling();
         !after.isNull() && after.attribute(QStringLiteral("ctype")) == image; after = after.nextSibling()) {
        classes.append(after.attribute(QStringLiteral("class")));
        urls.append(after.attribute(QStringLiteral("src")));
    }
    emit signalSingleClickedForImage(
        element.attribute(QStringLiteral("class")), QVariant(classes), QVariant(urls));
}

void WebkitWidget::emitHeadIconClick(const QWebElement& element)
{
    // An element with an externid is reported by that id alone; the message around it is not
    // looked up.
    const QString externId = element.attribute(QStringLiteral("externid"));
    if (!externId.isEmpty()) {
        emit signalSingleClickedForHeadIcon1(externId, nullptr);
        return;
    }
    QWebElement root = element;
    while (!root.isNull() && !hasIdAndName(root))
        root = root.parent();
    // Takes what follows the last underscore, so an id ending in "_42" gives "42"; an id without
    // an underscore is taken whole.
    const QString msgId = root.attribute(QStringLiteral("id")).split(QLatin1Char('_')).last();
    QVariantMap data;
    data.insert(QStringLiteral("name"), root.findFirst(QStringLiteral("div.time_name_accept")).toPlainText());
    emit signalSingleClickedForHeadIcon(element.classes().value(0), msgId, data);
}

// Asks for more messages only after repeated turns against an edge. From the starting value 1,
// three turns at the top raise the counter to 4 and the fourth sends the signal. Turns away from
// the edge leave the counter as it is, so the three need not follow each other directly.
bool WebkitWidget::handleWheel(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    const bool top = dy > 0;
    if (top ? scrollValue() != 0 : !atEnd())
        return false;
    quint16& count = top ? wheelTopCount : wheelBottomCount;
    if (count == 0)
        return true;
    if (count > 3) {
        // Set before the signal is sent: a slot that calls
        // recoverResponseWheelEventForMoreHistoryMsg at once would otherwise have its reset
        // overwritten by this 0.
        count = 0;
        if (top)
            emit signalWheelEventTop();
        else
            emit signalWheelEventBottom();
        return false;
    }
    ++count;
    return false;
}
