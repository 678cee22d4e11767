#pragma once

#include <QStyledItemDelegate>
#include <QVariantMap>

class QAbstractItemView;
class CWQHeadPictures;

// Paints every row of the contacts list directly, by contactListMode: category, letter and
// contact rows; managers; account lists. Row heights are the model's; head pictures come
// from the loader thread and the list repaints when they arrive.
class CWQContactListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit CWQContactListDelegate(QAbstractItemView* listView);
    ~CWQContactListDelegate() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int newContactCount = 0;

public slots:
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);

private:
    void paintContactRow(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintManagerRow(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintAccountRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
        const QString& title) const;
    // The row record of a column-1 cell; a cell without one is painted by the base and
    // column 0 (hidden) not at all, and both give null.
    template <typename Row>
    const Row* rowToPaint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const quint64 record = index.model()->data(index, Qt::DisplayRole).toULongLong();
        if (record == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return nullptr;
        }
        return index.column() == 1 ? reinterpret_cast<const Row*>(quintptr(record)) : nullptr;
    }
    void paintBackground(QPainter* painter, const QRect& cell, bool selected) const;
    void paintSectionHeader(QPainter* painter, const QRect& cell, const QString& text, bool elideLeft) const;
    void paintTitle(QPainter* painter, const QRect& cell, bool selected, const QString& title) const;
    void paintHead(QPainter* painter, const QRect& cell, const QString& photoResId,
        const QString& defaultPicture, bool centred, bool unregistered) const;
    void paintOuterMark(QPainter* painter, const QRect& cell, int nameWidth) const;

    QAbstractItemView* listView;
    CWQHeadPictures* m_pictures;
    int leftMargin;
    int topMargin;
};
