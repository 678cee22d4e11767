#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The organisation the local server serves: its entity, the department tree and the
// members placed in it, from the data file or generated at any size.
class CWQLocalDirectory {
public:
    struct Department {
        qint64 id = 0;
        qint64 parentId = 0;
        QString name;
        QString code; // path code: the parent's code, "-", then the parent's id
        qint64 seq = 0;
        qint64 modifyTime = 0;
    };
    struct Member {
        qint64 memberId = 0;
        quint64 userId = 0;
        QString userUniId;
        QString name;
        QString mobile;
        QString position;
        QString email;
        QString photoResId;
        qint64 departmentId = 0;
        qint32 visibleFlag = 0;
        qint32 registered = 1;
        // "ORG-MANAGER" for an organisation manager.
        QString roleCode;
        // The name's pinyin, whole and as initials, in capitals: made once, when indexed.
        QString pinyin;
        QString initials;
    };

    // Struct ids of member places: this base plus the member id, apart from departments.
    static constexpr qint64 kPlaceIdBase = 100000000;

    void setEntity(qint64 orgId, const QString& name, const QString& recordDomain);
    // Reads "organisation" of the data file: "name", "departments" and "members".
    void load(const QVariantMap& organisation);
    // Adds members and departments several levels deep, with Chinese and Latin names,
    // deterministically from the seed; existing entries are kept.
    void generate(int memberCount, int departmentCount, quint32 seed = 1);

    qint64 orgId() const { return m_orgId; }
    QString name() const { return m_name; }
    int memberCount() const { return m_members.size(); }
    int departmentCount() const { return m_departments.size(); }
    const Member* memberByUserUniId(const QString& userUniId) const;
    const Member* memberByMobile(const QString& mobile) const;
    const Member* memberByUserId(quint64 userId) const;
    const Department* department(qint64 id) const;
    // Renames a department and marks it changed at that time.
    bool renameDepartment(qint64 id, const QString& name, qint64 when);
    // Gives a member a new head picture and marks their department changed at that time; false
    // for an unknown member or the picture they have.
    bool setPhoto(const QString& userUniId, const QString& photoResId, qint64 when);

    // Reply values, as the client reads them.
    QVariantMap entityMap() const;
    QVariantMap departmentMap(const Department& department) const;
    QString departmentPath(const Department& department) const;
    // The code of a node placed under the department (0: the top level).
    QString childCode(qint64 parentId) const;
    QVariantMap placeMap(const Member& member) const;
    QVariantMap memberMap(const Member& member) const;
    // The department a member's records name (a group member's too).
    QString branchPath(const Member& member) const;
    // Every department and member place, and every member, each appended to its JSON array
    // record by record: the whole directory is never held as maps. Returns the counts.
    QPair<int, int> writeAll(QByteArray* structs, QByteArray* members) const;
    // The direct children (departments and member places) of a department (0: the top level),
    // or its whole subtree when cascade is set.
    void children(qint64 departmentId, bool cascade, QVariantList* structs, QVariantList* members) const;
    // The users of the departments a request invites, each department with its subtree, in
    // order and once each: entries of "invitedGroups" with "type" 2, "groupId" the
    // department's id as text and "orgId" this organisation's. Others name nobody.
    QStringList usersOfDepartments(const QVariantList& invitedGroups) const;
    // The members with a mobile number under any of the departments (their whole subtrees),
    // each once however many of the departments hold them, less those hidden from `asker`.
    int countVisibleMobiles(const QList<qint64>& departmentIds, const QString& asker) const;
    // Departments changed after the time, by id.
    QVariantList changedSince(qint64 time) const;
    // Members whose name, mobile or pinyin (whole or initials) contains the keyword.
    QList<const Member*> search(const QString& keyword, int limit) const;

private:
    void addDepartment(Department department);
    void index(int at);
    static void fillPinyin(Member& member);
    // The members under the departments, each subtree walked whole before the next, each
    // member once.
    QList<int> membersUnder(const QList<qint64>& departmentIds) const;

    qint64 m_orgId = 0;
    QString m_name;
    QString m_recordDomain;
    QList<Department> m_departments;
    QHash<qint64, int> m_departmentAt;
    QHash<qint64, QList<qint64>> m_childDepartments;
    QList<Member> m_members;
    QHash<qint64, int> m_memberAt;
    QHash<QString, int> m_byUserUniId;
    QHash<QString, int> m_byMobile;
    QHash<quint64, int> m_byUserId;
    QHash<qint64, QList<int>> m_membersOf;
};
