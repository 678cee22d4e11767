/*
 * Keeps a table as one flat list of cells, row after row, and works out rows and columns from the
 * number of headers. Headers are therefore best set before the items, since a new header changes
 * how the same list is split. A cell may hold a record pointer, which recordCell wraps and
 * recordOf takes out again.
 */
#include "contacts/CWQColTableModel.h"

CWQColTableModel::CWQColTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

CWQColTableModel::~CWQColTableModel() = default;

int CWQColTableModel::rowCount(const QModelIndex& parent) const
{
    // Only full rows count: 7 cells in 3 columns make 2 rows.
    return parent.isValid() ? 0 : m_items.size() / m_columns;
}

int CWQColTableModel::columnCount(const QModelIndex&) const
{
    return m_headers.isEmpty() ? 1 : m_columns;
}

int CWQColTableModel::position(const QModelIndex& index) const
{
    // With 3 headers, row 2 and column 1 give cell 7. Without headers the column is ignored.
    return index.row() * m_columns + (m_headers.isEmpty() ? 0 : index.column());
}

QVariant CWQColTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const int at = position(index);
    return at >= 0 && at < m_items.size() ? m_items.at(at) : QVariant();
}

bool CWQColTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int at = position(index);
    CWQModelRoot* fresh = recordOf(value);
    if (at < 0 || at >= m_items.size() || !fresh)
        return false;
    CWQModelRoot* old = recordOf(m_items.at(at));
    m_items[at] = value;
    // The model deletes the record it replaces, so the caller must not keep using it. Setting the
    // same pointer again must not delete it.
    if (old != fresh)
        delete old;
    emit dataChanged(index, index);
    return true;
}

QVariant CWQColTableModel::recordCell(CWQModelRoot* record)
{
    return QVariant::fromValue(record);
}

CWQModelRoot* CWQColTableModel::recordOf(const QVariant& cell)
{
    return cell.userType() == qMetaTypeId<CWQModelRoot*>() ? cell.value<CWQModelRoot*>() : nullptr;
}

QVariant CWQColTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) && section >= 0
        && section < m_headers.size())
        return m_headers.at(section);
    return QVariant();
}

bool CWQColTableModel::setHeaderData(int section, Qt::Orientation, const QVariant& value, int)
{
    // A section outside the range is appended, whatever its number: section 9 with 2 headers
    // becomes the third.
    if (section >= 0 && section < m_headers.size())
        m_headers[section] = value;
    else
        m_headers.append(value);
    m_columns = m_headers.size();
    return true;
}

bool CWQColTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    // Goes from the back so that the indexes still to be removed stay valid. Rows 1 and 2 of 3
    // columns are cells 8 down to 3.
    for (int at = (row + count) * m_columns - 1; at >= row * m_columns; --at)
        m_items.removeAt(at);
    endRemoveRows();
    emit rowCountChanged(m_items.size());
    return true;
}

Qt::ItemFlags CWQColTableModel::flags(const QModelIndex& index) const
{
    // Cells are not marked editable, so views open no editor; setData still works from code.
    if (index.isValid())
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsSelectable;
}

bool CWQColTableModel::insertItems(int row, const QVariantList& items)
{
    // A list shorter than one row is padded with empty cells rather than read past its end.
    if (row < 0 || row > rowCount())
        return false;
    beginInsertRows(QModelIndex(), row, row);
    for (int c = 0; c < m_columns; ++c)
        m_items.insert(row * m_columns + c, c < items.size() ? items.at(c) : QVariant());
    endInsertRows();
    emit rowCountChanged(m_items.size());
    return true;
}

void CWQColTableModel::clear()
{
    if (m_items.isEmpty())
        return;
    removeRows(0, rowCount());
    // Cells short of a full row survive removeRows. Of 7 cells in 3 columns one is left, and the
    // reset drops it.
    if (!m_items.isEmpty()) {
        beginResetModel();
        m_items.clear();
        endResetModel();
    }
}
