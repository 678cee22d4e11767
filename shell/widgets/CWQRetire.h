#pragma once

class QWidget;

// The one way a window, page or dialog of ours leaves: hidden now and freed from the event
// loop. A drag from it or from a child of it runs a loop of Qt's (QDrag::exec, a real one on
// X11) whose frames go on in the widget that started it, and a text box, a selectable label or
// a free-moving icon view starts one by default: such a drag is cancelled, and the window is
// freed only once that loop has returned.
namespace CWQRetire {

void later(QWidget* window);
// For a window that closes itself on what the user did not do in it (a push, another device's
// answer): its close handling runs, and one that deletes itself on close goes by later()
// instead of Qt's deleteLater, which would run inside a drag's loop. A window that is only
// hidden on close stays.
void close(QWidget* window);
// Whether `window` was retired and waits to be freed: a shared window made on first use is
// then made anew rather than handed out.
bool retired(const QWidget* window);
}
