#pragma once

#include <QStyledItemDelegate>

// Paints a row of the picker: the name, then the size and date of a document, "uploading"
// for one the server has not created yet, or "update failed" and "retry" for a failed
// upload (which the picker cannot send).
class CWQDocListDelegateEx : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CWQDocListDelegateEx(QObject* parent = nullptr);
    ~CWQDocListDelegateEx() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
