/*
 * Lays two lists end to end as table rows: the member entries in rowValues(), four to a row, then
 * m_departments, one to a row. memberRowCount() is the border between them, and data() uses it to
 * turn a row and role into a list position. The lists change inside a model reset, so attached
 * views build their rows anew.
 */
#include "contacts/CWQOrgStructModel.h"

CWQOrgStructModel::CWQOrgStructModel(QObject* parent)
    : CWQTableModel(parent)
{
}

CWQOrgStructModel::~CWQOrgStructModel() = default;

int CWQOrgStructModel::memberRowCount() const
{
    const int members = const_cast<CWQOrgStructModel*>(this)->rowValues().size();
    // Rounds up: 5 members give (5 + 3) / 4 = 2 rows, and no members give 0.
    return (members + kMembersPerRow - 1) / kMembersPerRow;
}

int CWQOrgStructModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : memberRowCount() + m_departments.size();
}

QVariant CWQOrgStructModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const QList<QVariant>& members = const_cast<CWQOrgStructModel*>(this)->rowValues();
    const bool memberRow = index.row() < memberRowCount();
    if (role >= MemberRole0 && role < MemberRole0 + kMembersPerRow) {
        // Row 1 with MemberRole0 + 2 gives 1 * 4 + 2 = 6; with six members that is past the end
        // and yields the int 0, which the delegate reads as an empty cell.
        const int at = index.row() * kMembersPerRow + (role - MemberRole0);
        return memberRow && at < members.size() ? members.at(at) : QVariant(0);
    }
    if (role == IsMemberRowRole)
        return memberRow;
    // Department rows count from the border: with 2 member rows, table row 3 is department 1.
    if (role == DepartmentRole)
        return memberRow ? QVariant(0) : m_departments.at(index.row() - memberRowCount());
    return QVariant();
}

void CWQOrgStructModel::clear()
{
    if (rowValues().isEmpty() && m_departments.isEmpty())
        return;
    beginResetModel();
    rowValues().clear();
    m_departments.clear();
    endResetModel();
}

void CWQOrgStructModel::replace(QList<QVariant>& list, const QList<QVariant>& entries)
{
    if (entries.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    beginResetModel();
    list = entries;
    endResetModel();
}

void CWQOrgStructModel::setMembers(const QList<QVariant>& members)
{
    replace(rowValues(), members);
}

void CWQOrgStructModel::setDepartments(const QList<QVariant>& departments)
{
    replace(m_departments, departments);
}
