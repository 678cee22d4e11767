/*
 * Fills rows with widgets lazily: painting a row creates its widget and hands it to the view.
 */
#include "shell/widgets/CWQAbstractItemDelegate.h"

#include <QAbstractItemView>
#include <QPainter>

CWQAbstractItemDelegate::CWQAbstractItemDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void CWQAbstractItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // Later paints stop here; a row that got no widget asks again.
    if (m_view->indexWidget(index))
        return;
    if (QWidget* widget = createItemWidget(index))
        m_view->setIndexWidget(index, widget);
}
