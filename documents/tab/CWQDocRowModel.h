#pragma once

#include <QAbstractTableModel>

// What the document lists' models share: one column of 250 x 60 rows whose data is the
// address of the row's record (read back with toULongLong), owned by the model.
class CWQDocRowModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void refreshModel();

    // The record behind a row of either list's model, or null.
    template <typename Record> static const Record* recordOf(const QModelIndex& index)
    {
        return reinterpret_cast<const Record*>(quintptr(index.data(Qt::DisplayRole).toULongLong()));
    }

signals:
    void updateCount(int count);

protected:
    // The value of a role for a row of column 0 whose record is at that address.
    static QVariant rowData(const void* record, int role);
};
