#pragma once

#include <QRect>
#include <QRegion>

class QWidget;
class QWindow;

// Window services that a Windows client asks of the system, in their X11/Qt form.
namespace NativeWindow {

// Draws attention to the window's taskbar entry until it is activated.
void flash(QWidget* window);
// A rounded rectangle as a region: the middle bands plus a quarter ellipse per corner.
QRegion roundedRegion(const QRect& rect, int cornerWidth, int cornerHeight);
// Clips the window to that region; the window keeps it until another mask is set.
void setRoundRegion(QWindow* window, const QRect& rect, int cornerWidth, int cornerHeight);
// Puts the window in or out of the stays-on-top band, keeping its place and visibility.
void setStaysOnTop(QWidget* window, bool onTop);
// Lets the window manager move the window as if its caption were dragged.
bool startMove(QWindow* window);
bool startResize(QWindow* window, Qt::Edges edges);
// True when a compositing manager runs on the X display Qt draws on (it owns the selection
// _NET_WM_CM_S<screen>): only then do translucent window pixels blend with what lies below.
// The X services here ask through Qt's own connection; off X11 they do nothing.
bool hasCompositor();
// Whether a minimised window can be brought back by the user. On X11 only a window manager
// (the owner of the selection WM_S<screen>) gives it a task bar entry or a window list.
bool canBringBackMinimized();
// Ends a move or resize the window manager was asked for and has not taken (it would start
// it with the button already up and follow the pointer until the next click).
void cancelMoveResize(QWindow* window);
// Gives the window the X class hint WM_CLASS (instance and class), by which desktops match a
// window to its menu entry (StartupWMClass); nothing off X11.
void setClassHint(QWindow* window, const QByteArray& instance, const QByteArray& className);
// Where the X server has the window's top-left corner on the screen, in Qt's logical pixels
// (the server counts device pixels); false off X11.
bool placeOnScreen(QWindow* window, QPoint* place);

} // namespace NativeWindow
