#include "shell/widgets/CWQMovedDialogBase.h"

#include "core/CWQSettingsGlobal.h"
#include "platform/desktop/NativeWindow.h"
#include "shell/widgets/CWQWidgetStyle.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

namespace {
// Width of the band along the window's border where a press resizes it.
constexpr int kResizeBand = 5;
}

CWQMovedDialogBase::CWQMovedDialogBase(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_lastSizeType(0)
    , m_dragging(false)
    , m_movable(false)
{
    // Moves without a button reach the dialog from its passive children, so the
    // cursor can announce the resize band.
    setMouseTracking(true);
}

CWQMovedDialogBase::~CWQMovedDialogBase() = default;

QWidget* CWQMovedDialogBase::ownerWindow() const
{
    QWidget* active = QApplication::activeWindow();
    // A file dialog hands out its choice while it is still shown and active, and goes right
    // after: a question opened on the choice belongs to the window the file dialog came from.
    if (qobject_cast<QFileDialog*>(active) && active->parentWidget())
        active = active->parentWidget()->window();
    if (active && active != this && active->isVisible() && !qobject_cast<QFileDialog*>(active))
        return active;
    QWidget* largest = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget == this || !widget->isVisible() || widget->isMinimized()
            || (type != Qt::Window && type != Qt::Dialog) || qobject_cast<QFileDialog*>(widget))
            continue;
        const QSize size = widget->frameGeometry().size();
        if (!largest || size.width() * size.height() > largest->width() * largest->height())
            largest = widget;
    }
    return largest;
}

void CWQMovedDialogBase::setVisible(bool visible)
{
    // A subclass may have asked for a translucent background after the frame settled it.
    if (visible)
        CWQWidgetStyle::settleTranslucency(this);
    // Placed here, not by Qt: for a window not shown yet Qt guesses a frame of the window
    // manager's, which a frameless window never gets, and sets it off the centre by half of it.
    if (visible && !testAttribute(Qt::WA_Moved) && !isVisible()) {
        QWidget* owner = parentWidget() ? parentWidget()->window() : ownerWindow();
        const QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        ensurePolished();
        QRect target(QPoint(), testAttribute(Qt::WA_Resized) ? size() : sizeHint());
        const QRect screenArea = screen ? screen->availableGeometry() : QRect();
        // The owner's own rectangle: Qt's idea of a frameless window's frame is a guess of the
        // window manager's until it has told, at times far off.
        target.moveCenter(owner ? owner->geometry().center() : screenArea.center());
        // Whole on the owner's screen where it fits.
        if (screen) {
            target.moveLeft(
                qMax(screenArea.left(), qMin(target.left(), screenArea.right() - target.width() + 1)));
            target.moveTop(
                qMax(screenArea.top(), qMin(target.top(), screenArea.bottom() - target.height() + 1)));
        }
        move(target.topLeft());
        // The window manager keeps a transient window above its owner.
        if (owner && !parentWidget()) {
            winId();
            if (windowHandle() && owner->windowHandle())
                windowHandle()->setTransientParent(owner->windowHandle());
        }
    }
    QDialog::setVisible(visible);
    // The window manager may have told Qt another place than the one it gave the window while
    // it took the window over; checked once the window shows.
    if (visible && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool CWQMovedDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    QWindow* window = windowHandle();
    if (watched == window && event->type() == QEvent::Expose && window->isExposed()) {
        window->removeEventFilter(this);
        QPoint onScreen;
        // Moved where it is, Qt asks the window manager, which answers with the true place.
        if (NativeWindow::placeOnScreen(window, &onScreen) && onScreen != geometry().topLeft())
            move(pos() + onScreen - geometry().topLeft());
    }
    return QDialog::eventFilter(watched, event);
}

bool CWQMovedDialogBase::event(QEvent* event)
{
    // Past the dialog's own handler, whose key handling would press default buttons.
    return QWidget::event(event);
}

Qt::Edges CWQMovedDialogBase::resizeEdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    if (!isUserResizable() || isMaximized() || isFullScreen())
        return edges;
    const int band = scaledPixels(kResizeBand);
    if (pos.x() < band)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= width() - band)
        edges |= Qt::RightEdge;
    if (pos.y() < band)
        edges |= Qt::TopEdge;
    else if (pos.y() >= height() - band)
        edges |= Qt::BottomEdge;
    return edges;
}

void CWQMovedDialogBase::updateEdgeCursor(const QPoint& pos)
{
    const Qt::Edges edges = resizeEdgesAt(pos);
    if ((edges & Qt::LeftEdge && edges & Qt::TopEdge) || (edges & Qt::RightEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if ((edges & Qt::RightEdge && edges & Qt::TopEdge)
        || (edges & Qt::LeftEdge && edges & Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void CWQMovedDialogBase::resizeByHand(const QPoint& delta)
{
    QRect rect = m_resizeStart;
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    const QSize most = maximumSize();
    if (m_resizeEdges & Qt::LeftEdge)
        rect.setLeft(qBound(
            rect.right() - most.width() + 1, rect.left() + delta.x(), rect.right() - least.width() + 1));
    if (m_resizeEdges & Qt::RightEdge)
        rect.setWidth(qBound(least.width(), rect.width() + delta.x(), most.width()));
    if (m_resizeEdges & Qt::TopEdge)
        rect.setTop(qBound(
            rect.bottom() - most.height() + 1, rect.top() + delta.y(), rect.bottom() - least.height() + 1));
    if (m_resizeEdges & Qt::BottomEdge)
        rect.setHeight(qBound(least.height(), rect.height() + delta.y(), most.height()));
    setGeometry(rect);
}

void CWQMovedDialogBase::mousePressEvent(QMouseEvent* event)
{
    // A move the window manager took ended without a release here.
    m_handedToManager = false;
    if (!m_movable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The window manager takes the drag only once the pointer has gone the drag distance with
    // the button held: a move it started at a click (a touchpad tap, the jitter of a release)
    // would follow the pointer until the next click.
    const Qt::Edges edges = resizeEdgesAt(event->pos());
    if (edges) {
        m_resizeEdges = edges;
        m_resizeStart = geometry();
        m_dragStart = event->globalPos();
        m_handToManager = true;
        event->accept();
        return;
    }
    if (!isMoveArea(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStart = event->globalPos();
    m_handToManager = true;
    event->accept();
}

bool CWQMovedDialogBase::handDragToManager()
{
    if (!m_handToManager)
        return false;
    m_handToManager = false;
    QWindow* window = windowHandle();
    if (!window)
        return false;
    // The window manager sends no release once it has the drag.
    if (m_resizeEdges) {
        if (!window->startSystemResize(m_resizeEdges))
            return false;
        m_resizeEdges = Qt::Edges();
    } else {
        if (isMaximized() || !window->startSystemMove())
            return false;
        m_dragging = false;
    }
    m_dragStart = QPoint();
    m_handedToManager = true;
    return true;
}

void CWQMovedDialogBase::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        updateEdgeCursor(event->pos());
    const bool held = event->buttons() & Qt::LeftButton;
    if (held && m_handToManager && (m_resizeEdges || m_dragging)
        && (event->globalPos() - m_dragStart).manhattanLength() < QApplication::startDragDistance()) {
        event->accept();
        return;
    }
    if (held && (m_resizeEdges || m_dragging) && handDragToManager()) {
        event->accept();
        return;
    }
    if (m_resizeEdges && held) {
        resizeByHand(event->globalPos() - m_dragStart);
        event->accept();
        return;
    }
    if (!m_movable || !held || !m_dragging || m_dragStart.isNull()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (isMaximized())
        showNormal();
    const QPoint global = event->globalPos();
    if (global != m_dragStart)
        move(pos() + (global - m_dragStart));
    m_dragStart = global;
    event->accept();
}

void CWQMovedDialogBase::mouseReleaseEvent(QMouseEvent* event)
{
    // A release reaches the window only when the window manager has not taken the move it was
    // asked for: it would start it with the button up and keep it until the next click.
    if (m_handedToManager && event->button() == Qt::LeftButton)
        NativeWindow::cancelMoveResize(windowHandle());
    m_handedToManager = false;
    m_dragging = false;
    m_handToManager = false;
    m_dragStart = QPoint();
    m_resizeEdges = Qt::Edges();
    if (m_movable && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mouseReleaseEvent(event);
}
