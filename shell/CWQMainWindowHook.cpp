/*
 * Keeps a window within its screen and lets a double click on its caption toggle between maximised
 * and normal. The constructor attaches at two points: the QWindow's screen change, which runs the
 * geometry through fitToScreen, and the widget's events, which are judged by hitTest. The geometry
 * functions compute from their arguments and the UI scale alone, take minimumSizeFor as their
 * fallback size, and touch no window.
 */
#include "shell/CWQMainWindowHook.h"

#include "core/CWQSettingsGlobal.h"

#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

CWQMainWindowHook::CWQMainWindowHook(QWidget* window, QScreen* screen, int titleHeight)
    : QObject(window)
    , m_widget(window)
    , m_titleHeight(titleHeight)
{
    window->winId(); // a native window, so there is a QWindow to hook
    m_window = window->windowHandle();
    if (!m_window)
        return;
    // Moved before the signal is connected, so this first placement does not itself run
    // onScreenChanged.
    if (screen)
        m_window->setScreen(screen);
    connect(m_window, &QWindow::screenChanged, this, &CWQMainWindowHook::onScreenChanged);
    window->installEventFilter(this);
    if (screen)
        window->setMinimumSize(minimumSizeFor(screen->availableGeometry().size()));
}

CWQMainWindowHook::~CWQMainWindowHook()
{
    if (m_widget)
        m_widget->removeEventFilter(this);
}

// The logo and button areas are cut out of the strip, so a double click there stays with the
// client. At scale 1 with a title height of 42 the strip is 44 high; in a window 850 wide the
// buttons start at x 769, y 15.
CWQMainWindowHook::HitResult CWQMainWindowHook::hitTest(const QPoint& point, int windowWidth, int titleHeight)
{
    const int stripHeight = int(titleHeight + 2 * g_uiScale);
    if (!QRect(0, 0, windowWidth, stripHeight).contains(point))
        return HitClient;
    const QRect logo(scaledPixels(10), scaledPixels(6), scaledPixels(28), scaledPixels(21));
    if (logo.contains(point))
        return HitClient;
    const int buttonsWidth = scaledPixels(71);
    const int buttonsHeight = scaledPixels(13);
    const QRect buttons(windowWidth - scaledPixels(10) - buttonsWidth, (stripHeight - buttonsHeight) / 2,
        buttonsWidth, buttonsHeight);
    if (buttons.contains(point))
        return HitClient;
    return HitCaption;
}

namespace {

// Centred on the area, from the area's own origin: a screen other than the first starts
// elsewhere than 0,0 in the desktop's coordinates.
QRect centred(const QSize& size, const QRect& area)
{
    return QRect(
        area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2),
        size);
}

}

// Each side is capped on its own, so the minimum never exceeds the screen: at scale 1, 800x600
// available gives 800x590.
QSize CWQMainWindowHook::minimumSizeFor(const QSize& available)
{
    return QSize(qMin(scaledPixels(850), available.width()), qMin(scaledPixels(590), available.height()));
}

QRect CWQMainWindowHook::fitToScreen(const QRect& geometry, const QRect& available)
{
    // QRect's right and bottom are inclusive and the test is strict, so an edge that just touches
    // the limit counts as not fitting.
    if (geometry.right() < available.right() && geometry.bottom() < available.bottom())
        return geometry;
    return centred(minimumSizeFor(available.size()), available);
}

QRect CWQMainWindowHook::broughtBack(const QRect& geometry, const QRect& available, bool currentWindow)
{
    QSize size = geometry.size();
    // One side too large is enough. At scale 1 on 1920x1080, a 2000x700 window becomes 850x590 if
    // current, otherwise 1920x700.
    if (size.width() > available.width() || size.height() > available.height())
        size = currentWindow ? minimumSizeFor(available.size()) : size.boundedTo(available.size());
    return centred(size, available);
}

CWQMainWindowHook::Placement CWQMainWindowHook::placement(
    bool attributesStored, const QVariantMap& attributes, const QSize& available)
{
    Placement placement;
    if (!attributesStored) {
        const QSize size = minimumSizeFor(available);
        placement.geometry = QRect(
            QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2), size);
        return placement;
    }
    // A missing key reads as 0.
    const QSize stored(attributes.value(QStringLiteral("width")).toInt(),
        attributes.value(QStringLiteral("height")).toInt());
    // Exactly maximised, without another state flag.
    if (attributes.value(QStringLiteral("visibility")).toInt() == int(Qt::WindowMaximized)
        || stored.width() >= available.width() || stored.height() >= available.height()) {
        // The geometry is left unfilled here, so the flag has to be looked at first.
        placement.maximized = true;
        return placement;
    }
    placement.geometry = QRect(
        QPoint(attributes.value(QStringLiteral("x")).toInt(), attributes.value(QStringLiteral("y")).toInt()),
        stored);
    return placement;
}

void CWQMainWindowHook::onScreenChanged(QScreen* screen)
{
    if (!screen || !m_widget)
        return;
    const QRect geometry = m_widget->geometry();
    const QRect fitted = fitToScreen(geometry, screen->availableGeometry());
    if (fitted == geometry)
        return;
    m_widget->setGeometry(fitted);
    // Ends a maximised state, which would otherwise outlast the new geometry.
    m_widget->showNormal();
}

bool CWQMainWindowHook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    // A press on the caption goes on to the window's own drag, which hands the move to the
    // window manager where there is one and follows the cursor by hand otherwise.
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton
        || hitTest(mouse->pos(), m_widget->width(), m_titleHeight) != HitCaption)
        return false;
    if (m_widget->isMaximized())
        m_widget->showNormal();
    else
        m_widget->showMaximized();
    // Consumed, so the window's own double-click handling does not run as well.
    return true;
}
