#pragma once

#include <QStyledItemDelegate>
#include <QVariantMap>

class QTableView;
class CWQHeadPictures;

// Paints the picker's contact rows directly: a check box in column 0; the letter band or
// the head picture and name in column 1. Row heights are the model's, never set while
// painting.
class CWQSelecterContactDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The view becomes the parent and the view painted.
    explicit CWQSelecterContactDelegate(QTableView* view);
    ~CWQSelecterContactDelegate() override;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

public slots:
    void onNotifyResource(qulonglong uPlatId, QString resID, int statCode, QVariantMap mapData);

private:
    QTableView* view;
    CWQHeadPictures* m_pictures;
};
