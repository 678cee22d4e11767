#pragma once

#include "records/CWQModelBase.h"

#include <QAbstractTableModel>
#include <QVariantList>

Q_DECLARE_METATYPE(CWQModelRoot*)

// The generic model of lists and tables whose cells are values read row after row: a plain
// list (one column) until header labels are set, then a table of as many columns as labels.
// Cells hold maps, plain values or records (recordCell); the model owns no record, except
// that setData deletes the record it replaces. A record cell is typed: no number or digit
// string is ever taken for a record.
class CWQColTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit CWQColTableModel(QObject* parent = nullptr);
    ~CWQColTableModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Puts a record cell in place of a cell (edit role) and deletes the record it replaces.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A section past the labels appends one; the column count follows the labels.
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant& value, int role = Qt::EditRole) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The cell of a record, and the record a cell holds (null for any other value).
    static QVariant recordCell(CWQModelRoot* record);
    static CWQModelRoot* recordOf(const QVariant& cell);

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
