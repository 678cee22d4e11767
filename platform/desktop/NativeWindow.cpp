/*
 * Puts window requests to Qt where it has a call for them, and to the X server through xcb where
 * it has not. The xcb requests run as lambdas inside onDisplay, which hands them Qt's connection
 * and screen number and turns a missing or broken connection into false. Replies from xcb are
 * owned by the caller here and freed with std::free, and requests that expect no reply are flushed
 * by hand.
 */
#include "platform/desktop/NativeWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QX11Info>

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
    // The radii are half the corner size, held to half the rectangle so that opposite corners
    // cannot overlap: a 100x20 rectangle with 30x30 corners gets rx 15 and ry 10. A corner size of
    // 1 or less gives radius 0 and a plain rectangle.
    const int rx = qMin(cornerWidth / 2, rect.width() / 2);
    const int ry = qMin(cornerHeight / 2, rect.height() / 2);
    if (rx <= 0 || ry <= 0)
        return QRegion(rect);
    QRegion region(rect.adjusted(rx, 0, -rx, 0));
    region += QRegion(rect.adjusted(0, ry, 0, -ry));
    const QSize corner(2 * rx, 2 * ry);
    region += QRegion(QRect(rect.topLeft(), corner), QRegion::Ellipse);
    // QRect::right() is left + width - 1, hence the + 1: for left 0, width 100 and rx 15 the
    // ellipse starts at 99 - 30 + 1 = 70 and ends at 99.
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
    // Without a change the window is left alone, which spares it being re-created.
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

namespace {

// Runs `use` on Qt's own connection to the X display it draws on, with its screen number; false
// off X11. A connection of our own would be one more client at every call, and DISPLAY need not
// name the display Qt was given.
template <class Use> bool onDisplay(Use use)
{
    if (!QX11Info::isPlatformX11())
        return false;
    xcb_connection_t* c = QX11Info::connection();
    // False may also be the answer of `use` itself, so callers cannot tell a no from a display
    // that is not there.
    return c && !xcb_connection_has_error(c) && use(c, QX11Info::appScreen());
}

xcb_atom_t atomNamed(xcb_connection_t* c, const QByteArray& name)
{
    // The 1 asks only for an atom that already exists: a name no client has used gives
    // XCB_ATOM_NONE instead of being created. Waiting for the reply costs a round trip to the
    // server.
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, quint16(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Whether a client owns the manager selection `prefix` of the screen (ICCCM managers).
bool managerRuns(const QByteArray& prefix)
{
    return onDisplay([&prefix](xcb_connection_t* c, int screen) {
        // The screen number completes the name: "WM_S" on screen 0 becomes "WM_S0". If that atom
        // does not exist, no manager can own it.
        const xcb_atom_t atom = atomNamed(c, prefix + QByteArray::number(screen));
        if (atom == XCB_ATOM_NONE)
            return false;
        xcb_get_selection_owner_reply_t* owner
            = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        return owned;
    });
}

xcb_screen_t* screenOf(xcb_connection_t* c, int number)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < number && screens.rem; ++i)
        xcb_screen_next(&screens);
    // The iterator runs out when the number is beyond the last screen, and the result is then
    // null.
    return screens.rem ? screens.data : nullptr;
}

// Qt scales a place on the screen by the window's device pixel ratio from the top-left corner of
// the window's screen, which device and logical pixels share.
QPoint logicalPlace(const QWindow* window, const QPoint& device)
{
    const QPoint origin = window->screen() ? window->screen()->geometry().topLeft() : QPoint();
    // Only the distance from the origin is scaled: with origin (1920, 0) and ratio 2, device place
    // (2120, 100) becomes (2020, 50).
    return origin + (QPointF(device - origin) / window->devicePixelRatio()).toPoint();
}

} // namespace

bool NativeWindow::hasCompositor()
{
    return managerRuns(QByteArrayLiteral("_NET_WM_CM_S"));
}

bool NativeWindow::canBringBackMinimized()
{
    // Off X11 the answer is yes without asking anyone.
    return !QX11Info::isPlatformX11() || managerRuns(QByteArrayLiteral("WM_S"));
}

void NativeWindow::cancelMoveResize(QWindow* window)
{
    if (!window || !QX11Info::isPlatformX11())
        return;
    // winId() creates the native window if there is none yet.
    const auto id = static_cast<xcb_window_t>(window->winId());
    onDisplay([id](xcb_connection_t* c, int number) {
        const xcb_screen_t* screen = screenOf(c, number);
        const xcb_atom_t moveResize = atomNamed(c, QByteArrayLiteral("_NET_WM_MOVERESIZE"));
        if (!screen || moveResize == XCB_ATOM_NONE)
            return false;
        // Zeroed first, so the pointer position in data32[0] and data32[1] is sent as 0.
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = moveResize;
        message.data.data32[2] = 11; // _NET_WM_MOVERESIZE_CANCEL
        message.data.data32[3] = 1; // the left button
        message.data.data32[4] = 1; // a normal application
        // Sent to the root window with the substructure masks, which is where a window manager
        // listens for such requests.
        xcb_send_event(c, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message));
        // No reply is awaited after this, so without the flush the message could stay in the
        // connection's buffer.
        xcb_flush(c);
        return true;
    });
}

bool NativeWindow::placeOnScreen(QWindow* window, QPoint* place)
{
    if (!window || !QX11Info::isPlatformX11())
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    return onDisplay([window, id, place](xcb_connection_t* c, int number) {
        const xcb_screen_t* screen = screenOf(c, number);
        if (!screen)
            return false;
        // Asks where the window's own (0, 0) lies on the root window. Without a reply *place keeps
        // its old value.
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, id, screen->root, 0, 0), nullptr);
        const bool found = reply != nullptr;
        if (found)
            *place = logicalPlace(window, QPoint(reply->dst_x, reply->dst_y));
        std::free(reply);
        return found;
    });
}

void NativeWindow::setClassHint(QWindow* window, const QByteArray& instance, const QByteArray& className)
{
    if (!window)
        return;
    onDisplay([&](xcb_connection_t* c, int) {
        // Two strings, each with its terminating zero, as ICCCM lays the property out.
        const QByteArray value = instance + '\0' + className + '\0';
        // The size counts both zeros: "app" and "App" make 8 bytes.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_CLASS,
            XCB_ATOM_STRING, 8, quint32(value.size()), value.constData());
        xcb_flush(c);
        return true;
    });
}
