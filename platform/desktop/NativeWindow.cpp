#include "platform/desktop/NativeWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <xcb/xcb.h>

void NativeWindow::flash(QWidget* window)
{
    if (window)
        QApplication::alert(window, 0);
}

QRegion NativeWindow::roundedRegion(const QRect& rect, int cornerWidth, int cornerHeight)
{
    if (rect.isEmpty())
        return QRegion();
    const int rx = qMin(cornerWidth / 2, rect.width() / 2);
    const int ry = qMin(cornerHeight / 2, rect.height() / 2);
    if (rx <= 0 || ry <= 0)
        return QRegion(rect);
    QRegion region(rect.adjusted(rx, 0, -rx, 0));
    region += QRegion(rect.adjusted(0, ry, 0, -ry));
    const QSize corner(2 * rx, 2 * ry);
    region += QRegion(QRect(rect.topLeft(), corner), QRegion::Ellipse);
    region += QRegion(QRect(QPoint(rect.right() - 2 * rx + 1, rect.top()), corner), QRegion::Ellipse);
    region += QRegion(QRect(QPoint(rect.left(), rect.bottom() - 2 * ry + 1), corner), QRegion::Ellipse);
    region += QRegion(
        QRect(QPoint(rect.right() - 2 * rx + 1, rect.bottom() - 2 * ry + 1), corner), QRegion::Ellipse);
    return region;
}

void NativeWindow::setRoundRegion(QWindow* window, const QRect& rect, int cornerWidth, int cornerHeight)
{
    if (window)
        window->setMask(roundedRegion(rect, cornerWidth, cornerHeight));
}

void NativeWindow::setStaysOnTop(QWidget* window, bool onTop)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    // Changing a window flag re-creates the native window hidden.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible)
        window->show();
}

bool NativeWindow::startMove(QWindow* window)
{
    return window && window->startSystemMove();
}

bool NativeWindow::startResize(QWindow* window, Qt::Edges edges)
{
    return window && window->startSystemResize(edges);
}

bool NativeWindow::hasCompositor()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner
                = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            owned = owner && owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return owned;
}
