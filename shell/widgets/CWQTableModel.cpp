/*
 * Keeps a flat list of record addresses and tells attached views about each change. Records enter
 * through the insert methods or setData and are deleted when their row is replaced or removed, or
 * with the model. Whoever holds an address from data or getItem must therefore not use it after
 * such a change. Row changes are bracketed by the begin and end calls that views and persistent
 * indexes rely on.
 */
#include "shell/widgets/CWQTableModel.h"

#include "records/CWQModelBase.h"

CWQTableModel::CWQTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

CWQTableModel::~CWQTableModel()
{
    for (const QVariant& entry : qAsConst(m_rows))
        deleteRecord(entry);
}

void CWQTableModel::deleteRecord(const QVariant& entry)
{
    // The cast adjusts no pointer, so the stored number must be the address of the CWQModelRoot
    // part of the record. An entry of 0 deletes nothing.
    delete reinterpret_cast<CWQModelRoot*>(entry.toULongLong());
}

int CWQTableModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent reports none.
    return parent.isValid() ? 0 : m_rows.size();
}

int CWQTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant CWQTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if ((role == Qt::DisplayRole || role == Qt::EditRole) && index.row() >= 0 && index.row() < m_rows.size())
        return m_rows.at(index.row());
    return QVariant();
}

bool CWQTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // An address of 0 is refused, so the row keeps the record it has.
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_rows.size() || value.toULongLong() == 0)
        return false;
    deleteRecord(m_rows.at(index.row()));
    m_rows[index.row()] = value;
    emit dataChanged(index, index);
    return true;
}

QVariant CWQTableModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

bool CWQTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // With 5 rows, row 3 and count 2 pass, while count 3 would reach 6 and is refused before
    // anything changes.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > m_rows.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // Goes from the last row to the first so that taking one out does not shift those still to be
    // removed.
    for (int i = row + count - 1; i >= row; --i)
        deleteRecord(m_rows.takeAt(i));
    endRemoveRows();
    return true;
}

Qt::ItemFlags CWQTableModel::flags(const QModelIndex& index) const
{
    if (index.isValid())
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable;
}

// On false nothing was stored, so the records still belong to the caller. A row equal to the row
// count appends.
bool CWQTableModel::insertItems(int row, const QList<QVariant>& entries)
{
    if (row < 0 || row > m_rows.size())
        return false;
    // Returns early because an empty insertion would give beginInsertRows a last row before its
    // first.
    if (entries.isEmpty())
        return true;
    beginInsertRows(QModelIndex(), row, row + entries.size() - 1);
    for (int i = 0; i < entries.size(); ++i)
        m_rows.insert(row + i, entries.at(i));
    endInsertRows();
    return true;
}

bool CWQTableModel::insertItem(int row, quint64 object)
{
    if (row < 0 || row > m_rows.size())
        return false;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(row, QVariant::fromValue<qulonglong>(object));
    endInsertRows();
    return true;
}

quint64 CWQTableModel::getItem(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).toULongLong() : 0;
}

// For a record changed in place: its address stays the same, so views learn of the change only
// through this signal.
void CWQTableModel::updateItem(int row)
{
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed);
}
