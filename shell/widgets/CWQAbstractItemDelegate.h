#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

// The base of the row delegates: each row is shown by a widget of its own, made by
// the derived delegate at the row's first painting and installed in the view; the
// base paints only the selection highlight beneath it.
class CWQAbstractItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The view is also the delegate's parent.
    explicit CWQAbstractItemDelegate(QAbstractItemView* view);

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A new widget showing the row, or none; the view takes it over.
    virtual QWidget* createItemWidget(const QModelIndex& index) const = 0;

protected:
    QAbstractItemView* m_view;
};
