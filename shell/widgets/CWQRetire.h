#pragma once

class QWidget;

// The one way a window, page or dialog of ours leaves: hidden now and freed from the event
// loop. A drag from it or from a child of it runs a loop of Qt's (QDrag::exec, a real one on
// X11) whose frames go on in the widget that started it, and a text box, a selectable label or
// a free-moving icon view starts one by default: such a drag is cancelled, and the window is
// freed only once that loop has returned.
namespace CWQRetire {

void later(QWidget* window);

}
