#pragma once

#include <QAbstractTableModel>
#include <QVariantList>

// The generic model of lists and tables whose cells are values read row after row: a plain
// list (one column) until header labels are set, then a table of as many columns as labels.
// Cells hold maps or 64-bit record pointers; the model owns no record, except that setData
// deletes the record whose pointer it replaces.
class CWQColTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CWQColTableModel(QObject* parent = nullptr);
    ~CWQColTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Replaces a record pointer (edit role, non-zero value) and deletes the old record.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A section past the labels appends one; the column count follows the labels.
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Inserts one row made of the first column-count values of items.
    bool insertItems(int row, const QVariantList& items);
    void clear();

signals:
    // The number of items held, after every insertion and removal.
    void rowCountChanged(int rowCount);

private:
    int position(const QModelIndex& index) const;

    QVariantList m_items;
    QVariantList m_headers;
    int m_columns = 1;
};
