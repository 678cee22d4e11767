/*
 * Hands mouse events to the click tracker without calling the base class, so the view's own
 * selection and dragging do not start. Up and Down become clicked signals, and whoever handles
 * them has to move the selection.
 */
#include "shell/widgets/CWQTableView.h"

#include <QKeyEvent>

CWQTableView::CWQTableView(QWidget* parent)
    : QTableView(parent)
{
}

CWQTableView::~CWQTableView() = default;

void CWQTableView::mousePressEvent(QMouseEvent* event)
{
    m_clicks.press(this, event);
}

void CWQTableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_clicks.release(this, event);
}

void CWQTableView::mouseMoveEvent(QMouseEvent* event)
{
    m_clicks.move(event);
}

void CWQTableView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // A view without a model has no selection model yet.
    const QModelIndexList selected
        = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || selected.isEmpty()) {
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    const QModelIndex current = selected.first();
    // With 10 rows and row 0 selected, Down reports row 1 and Up reports nothing, though the key
    // is still consumed.
    if (key == Qt::Key_Up && current.row() > 0)
        emit clicked(current.sibling(current.row() - 1, current.column()));
    else if (key == Qt::Key_Down && current.row() < model()->rowCount() - 1)
        emit clicked(current.sibling(current.row() + 1, current.column()));
}
