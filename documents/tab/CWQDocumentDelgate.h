#pragma once

#include <QStyledItemDelegate>

class CWQDocmentTableView;

// Paints the rows of the documents list by hand and turns a release on "retry" of a failed
// upload into a new upload or a new creation request.
class CWQDocumentDelgate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CWQDocumentDelgate(CWQDocmentTableView* view);
    ~CWQDocumentDelgate() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

    // The area of a failed row that retries its upload.
    static QRect retryArea(const QRect& row);

private:
    void retry(const QModelIndex& index);

    CWQDocmentTableView* m_view;
};
