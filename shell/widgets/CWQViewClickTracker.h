#pragma once

#include <QPersistentModelIndex>

class QAbstractItemView;
class QMouseEvent;

// The mouse rule of the client's list views: a left press and release on the same
// row is a click, and nothing else (no selection, dragging or hover) happens; the
// owner decides what a click does.
class CWQViewClickTracker {
public:
    void press(QAbstractItemView* view, QMouseEvent* event);
    void move(QMouseEvent* event);
    void release(QAbstractItemView* view, QMouseEvent* event);

    QPersistentModelIndex pressedIndex() const { return m_pressed; }

private:
    QPersistentModelIndex m_pressed;
};
