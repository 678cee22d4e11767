/*
 * Supplies the parts of a one-column table model that do not depend on the record type; a derived
 * class adds rowCount and data, and data can pass its record's address to rowData.
 */
#include "documents/tab/CWQDocRowModel.h"

#include "core/CWQSettingsGlobal.h"

#include <QSize>

int CWQDocRowModel::columnCount(const QModelIndex&) const
{
    return 1;
}

// Stores nothing: a bool under CheckStateRole only makes the views read the row again.
bool CWQDocRowModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || value.type() != QVariant::Bool)
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant CWQDocRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Numbers sections from 0, where Qt's default starts at 1.
    if (role == Qt::DisplayRole)
        return QString::number(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CWQDocRowModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// The reset makes views drop their selection and current index.
void CWQDocRowModel::refreshModel()
{
    beginResetModel();
    endResetModel();
    emit updateCount(rowCount());
}

QVariant CWQDocRowModel::rowData(const void* record, int role)
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole:
    case Qt::EditRole:
        // The number is valid only while the record lives.
        return QVariant::fromValue(qulonglong(quintptr(record)));
    case Qt::SizeHintRole:
        return QSize(scaledPixels(250), scaledPixels(60));
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter);
    default:
        return QVariant();
    }
}
