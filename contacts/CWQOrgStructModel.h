#pragma once

#include "shell/widgets/CWQTableModel.h"

#include <QMutex>

// One department of the organisation browser as a one-column table: its members four to a
// row, then one row per sub-department. Entries are maps; the model owns nothing else.
class CWQOrgStructModel : public CWQTableModel {
    Q_OBJECT

public:
    // Roles: the member maps of cells 0 to 3 (or the int 0), member row or not, the department map.
    enum Role {
        MemberRole0 = Qt::UserRole + 1,
        IsMemberRowRole = Qt::UserRole + 5,
        DepartmentRole = Qt::UserRole + 6,
    };
    static constexpr int kMembersPerRow = 4;

    explicit CWQOrgStructModel(QObject* parent = nullptr);
    ~CWQOrgStructModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Empties both lists in one reset; nothing when both are empty.
    void clear();
    // Replace one list in one reset; an empty list leaves the old entries.
    void setMembers(const QList<QVariant>& members);
    void setDepartments(const QList<QVariant>& departments);
    int memberRowCount() const;

private:
    void replace(QList<QVariant>& list, const QList<QVariant>& entries);

    QList<QVariant> m_departments;
    QMutex m_mutex;
};
