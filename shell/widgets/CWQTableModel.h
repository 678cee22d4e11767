#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

class CWQModelRoot;

// The one-column model behind the client's lists. Each row holds the address of a
// record (a CWQModelRoot) as a qulonglong, which views read through the display
// role; the model owns every record from its insertion and deletes it on removal,
// replacement and destruction.
class CWQTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CWQTableModel(QObject* parent = nullptr);
    ~CWQTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Replaces the row's record by the one whose address is the value.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Entries hold record addresses as qulonglong.
    bool insertItems(int row, const QList<QVariant>& entries);
    bool insertItem(int row, quint64 object);
    // The row's record address, 0 out of range.
    quint64 getItem(int row) const;
    void updateItem(int row);

    template <class Record> static Record* recordOf(const QModelIndex& index)
    {
        return reinterpret_cast<Record*>(index.data(Qt::DisplayRole).toULongLong());
    }

protected:
    // The row values, for derived models that reorder rows (with the model's move signals).
    QList<QVariant>& rowValues() { return m_rows; }

private:
    static void deleteRecord(const QVariant& entry);

    QList<QVariant> m_rows;
};
