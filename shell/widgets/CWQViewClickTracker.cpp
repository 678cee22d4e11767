/*
 * Turns a left press and release on the same index into the view's clicked signal, and accepts the
 * events so that they go no further.
 */
#include "shell/widgets/CWQViewClickTracker.h"

#include <QAbstractItemView>
#include <QMouseEvent>

void CWQViewClickTracker::press(QAbstractItemView* view, QMouseEvent* event)
{
    // A press on empty space stores an invalid index, so the release after it reports no click.
    if (event->button() == Qt::LeftButton)
        m_pressed = view->indexAt(event->pos());
    event->accept();
}

void CWQViewClickTracker::move(QMouseEvent* event)
{
    event->accept();
}

void CWQViewClickTracker::release(QAbstractItemView* view, QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = view->indexAt(event->pos());
        if (index.isValid() && index == m_pressed)
            emit view->clicked(index);
    }
    event->accept();
}
