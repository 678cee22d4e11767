#pragma once

#include <QStyledItemDelegate>

// Paints the department library's rows by hand: folders (never shown selected), the back
// row with its arrow, and files.
class CWQComDocmentDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CWQComDocmentDelegate(QObject* parent);
    ~CWQComDocmentDelegate() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
