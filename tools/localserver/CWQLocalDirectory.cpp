/*
 * Keeps an organisation in memory as a list of departments and a list of members, and answers from
 * them with maps, JSON text, counts and search results. load() fills the lists from a map and
 * generate() adds made-up entries; both go through addDepartment() and index(), which keep the
 * lookup tables of list positions in step. setEntity() has to come first, since the organisation's
 * id goes into department codes and the domain into generated user ids. New photos and department
 * names stamp modifyTime, which changedSince() reads.
 */
#include "tools/localserver/CWQLocalDirectory.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQJsonWriter.h"
#include "records/CKLModelOrg.h"

#include <QDateTime>
#include <QSet>

namespace {

// The length of each name list is the bound of a random draw, so adding or removing an entry
// changes the people a given seed produces.
const QStringList kSurnames
    = { QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"), QStringLiteral("刘"),
          QStringLiteral("陈"), QStringLiteral("杨"), QStringLiteral("赵"), QStringLiteral("黄"),
          QStringLiteral("周"), QStringLiteral("吴"), QStringLiteral("徐"), QStringLiteral("孙"),
          QStringLiteral("胡"), QStringLiteral("朱"), QStringLiteral("高"), QStringLiteral("林"),
          QStringLiteral("何"), QStringLiteral("郭"), QStringLiteral("马"), QStringLiteral("罗") };
const QStringList kGiven
    = { QStringLiteral("伟"), QStringLiteral("芳"), QStringLiteral("娜"), QStringLiteral("敏"),
          QStringLiteral("静"), QStringLiteral("丽"), QStringLiteral("强"), QStringLiteral("磊"),
          QStringLiteral("军"), QStringLiteral("洋"), QStringLiteral("勇"), QStringLiteral("艳"),
          QStringLiteral("杰"), QStringLiteral("娟"), QStringLiteral("涛"), QStringLiteral("明"),
          QStringLiteral("超"), QStringLiteral("秀"), QStringLiteral("霞"), QStringLiteral("平"),
          QStringLiteral("刚"), QStringLiteral("桂"), QStringLiteral("英"), QStringLiteral("华") };
const QStringList kFirstNames
    = { QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Clara"), QStringLiteral("David"),
          QStringLiteral("Emma"), QStringLiteral("Felix"), QStringLiteral("Grace"), QStringLiteral("Henry"),
          QStringLiteral("Iris"), QStringLiteral("Jonas"), QStringLiteral("Katrin"), QStringLiteral("Leo"),
          QStringLiteral("Maria"), QStringLiteral("Noah"), QStringLiteral("Olivia"), QStringLiteral("Paul") };
const QStringList kLastNames = { QStringLiteral("Becker"), QStringLiteral("Carter"), QStringLiteral("Dubois"),
    QStringLiteral("Evans"), QStringLiteral("Fischer"), QStringLiteral("Garcia"), QStringLiteral("Hansen"),
    QStringLiteral("Ito"), QStringLiteral("Jensen"), QStringLiteral("Keller"), QStringLiteral("Lopez"),
    QStringLiteral("Martin"), QStringLiteral("Novak"), QStringLiteral("Olsen") };
const QStringList kUnits = { QStringLiteral("研发部"), QStringLiteral("Sales"), QStringLiteral("市场部"),
    QStringLiteral("Operations"), QStringLiteral("财务部"), QStringLiteral("Support"),
    QStringLiteral("人事部"), QStringLiteral("Logistics") };
const QStringList kPositions = { QStringLiteral("工程师"), QStringLiteral("Manager"), QStringLiteral("经理"),
    QStringLiteral("Analyst") };

// A small linear congruential generator: the same seed gives the same organisation everywhere.
struct Lcg {
    quint32 state;
    // Returns a number from 0 to bound - 1; bound must not be 0. The state wraps at 32 bits, and
    // the lowest 8 bits are dropped because in a generator of this kind they repeat after a short
    // cycle.
    quint32 next(quint32 bound)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    }
};

// Departments of a generated tree have this many children each, so 2 000 departments
// reach five levels.
constexpr int kBranching = 6;

} // namespace

void CWQLocalDirectory::setEntity(qint64 orgId, const QString& name, const QString& recordDomain)
{
    m_orgId = orgId;
    m_name = name;
    m_recordDomain = recordDomain;
}

// A department without a code gets one built from its parent, so the parent has to be added first;
// with an unknown parent it gets the code of the top level.
void CWQLocalDirectory::addDepartment(Department department)
{
    if (department.code.isEmpty())
        department.code = childCode(department.parentId);
    m_departmentAt.insert(department.id, m_departments.size());
    m_childDepartments[department.parentId].append(department.id);
    m_departments.append(department);
}

// Enters the member at this list position in the lookup tables, so the member must be in m_members
// already. Empty user ids and numbers and a userId of 0 stay out and find nobody. When two members
// share a key, the later one is found.
void CWQLocalDirectory::index(int at)
{
    Member& member = m_members[at];
    fillPinyin(member);
    m_memberAt.insert(member.memberId, at);
    if (!member.userUniId.isEmpty())
        m_byUserUniId.insert(member.userUniId, at);
    if (!member.mobile.isEmpty())
        m_byMobile.insert(member.mobile, at);
    if (member.userId != 0)
        m_byUserId.insert(member.userId, at);
    m_membersOf[member.departmentId].append(at);
}

void CWQLocalDirectory::load(const QVariantMap& organisation)
{
    if (organisation.contains(QStringLiteral("name")))
        m_name = organisation.value(QStringLiteral("name")).toString();
    qint64 seq = 0;
    for (const QVariant& item : organisation.value(QStringLiteral("departments")).toList()) {
        const QVariantMap d = item.toMap();
        Department department;
        department.id = d.value(QStringLiteral("id")).toLongLong();
        department.parentId = d.value(QStringLiteral("parentId")).toLongLong();
        department.name = d.value(QStringLiteral("name")).toString();
        // The counter moves on for every department, whether or not it brings its own seq, so the
        // default is the position in the list: a third department without one gets 3.
        department.seq = d.value(QStringLiteral("seq"), ++seq).toLongLong();
        addDepartment(department);
    }
    for (const QVariant& item : organisation.value(QStringLiteral("members")).toList()) {
        const QVariantMap m = item.toMap();
        Member member;
        member.memberId = m.value(QStringLiteral("id")).toLongLong();
        member.userId = m.value(QStringLiteral("userId")).toULongLong();
        member.userUniId = m.value(QStringLiteral("userUniId")).toString();
        member.name = m.value(QStringLiteral("name")).toString();
        member.mobile = m.value(QStringLiteral("mobile")).toString();
        member.position = m.value(QStringLiteral("position")).toString();
        member.email = m.value(QStringLiteral("email")).toString();
        member.photoResId = m.value(QStringLiteral("photoResId")).toString();
        member.departmentId = m.value(QStringLiteral("department")).toLongLong();
        member.visibleFlag = m.value(QStringLiteral("visibleFlag")).toInt();
        member.roleCode = m.value(QStringLiteral("roleCode")).toString();
        m_members.append(member);
        index(m_members.size() - 1);
    }
}

void CWQLocalDirectory::generate(int memberCount, int departmentCount, quint32 seed)
{
    Lcg random { seed };
    // Numbering goes on after the last department's id, which therefore has to be the highest in
    // the list. Members are numbered the same way below.
    const qint64 firstDepartment = m_departments.isEmpty() ? 1 : m_departments.last().id + 1;
    // Everything hangs under the organisation's root, as the browser and the pickers walk it
    // from there; without one in the file, the first generated department is the root.
    qint64 root = 0;
    for (const Department& existing : qAsConst(m_departments)) {
        if (existing.parentId == 0) {
            root = existing.id;
            break;
        }
    }
    // This is 1 when the first generated department becomes the root and so does not count among
    // the children.
    const int fromRoot = root == 0 && departmentCount > 0 ? 1 : 0;
    for (int i = 0; i < departmentCount; ++i) {
        Department department;
        department.id = firstDepartment + i;
        // A tree of kBranching children per node: the first ones sit right under the root.
        const int k = i - fromRoot;
        // With no root yet and ids from 1, department 1 is the root, k 0 to 5 put departments 2 to
        // 7 under it, and k 6 gives department 8 the parent 1 + 1 + 6 / 6 - 1 = 2. With a root
        // already there, the first six go under it and the seventh under the first generated one.
        // A parent is thus added before its children, as their codes need.
        if (k < 0)
            department.parentId = 0;
        else if (k < kBranching)
            department.parentId = root == 0 ? firstDepartment : root;
        else
            department.parentId = firstDepartment + fromRoot + k / kBranching - 1;
        department.name = QStringLiteral("%1 %2").arg(kUnits.at(i % kUnits.size())).arg(i + 1);
        department.seq = i % kBranching + 1;
        addDepartment(department);
    }
    const qint64 firstMember = m_members.isEmpty() ? 1 : m_members.last().memberId + 1;
    m_members.reserve(m_members.size() + memberCount);
    for (int j = 0; j < memberCount; ++j) {
        Member member;
        member.memberId = firstMember + j;
        // User id and mobile number follow from the member id, which keeps them distinct among
        // generated members: member 42 has user id 2000042 and mobile 13900000042.
        member.userId = quint64(2000000 + member.memberId);
        member.userUniId = QStringLiteral("%1@%2").arg(member.userId).arg(m_recordDomain);
        // Every third member gets a Latin name. The others get a Chinese one, with two given
        // characters when j is even and one when it is odd, so j 0, 1 and 2 give three characters,
        // two characters and a Latin name.
        if (j % 3 == 2) {
            member.name = kFirstNames.at(int(random.next(quint32(kFirstNames.size())))) + QLatin1Char(' ')
                + kLastNames.at(int(random.next(quint32(kLastNames.size()))));
        } else {
            member.name = kSurnames.at(int(random.next(quint32(kSurnames.size()))))
                + kGiven.at(int(random.next(quint32(kGiven.size()))));
            if (j % 2 == 0)
                member.name += kGiven.at(int(random.next(quint32(kGiven.size()))));
        }
        member.mobile = QStringLiteral("139%1").arg(member.memberId, 8, 10, QLatin1Char('0'));
        member.position = kPositions.at(j % kPositions.size());
        // Only departments generated in this call get members, dealt out in turn; without any, the
        // department is 0.
        member.departmentId = departmentCount > 0 ? firstDepartment + j % departmentCount : 0;
        m_members.append(member);
        index(m_members.size() - 1);
    }
}

// The lookups return a pointer into the list, or null for an unknown key. Do not keep it across
// load() or generate(), which append to the lists and may move them.
const CWQLocalDirectory::Member* CWQLocalDirectory::memberByUserUniId(const QString& userUniId) const
{
    auto it = m_byUserUniId.constFind(userUniId);
    return it == m_byUserUniId.constEnd() ? nullptr : &m_members.at(it.value());
}

const CWQLocalDirectory::Member* CWQLocalDirectory::memberByMobile(const QString& mobile) const
{
    auto it = m_byMobile.constFind(mobile);
    return it == m_byMobile.constEnd() ? nullptr : &m_members.at(it.value());
}

const CWQLocalDirectory::Member* CWQLocalDirectory::memberByUserId(quint64 userId) const
{
    auto it = m_byUserId.constFind(userId);
    return it == m_byUserId.constEnd() ? nullptr : &m_members.at(it.value());
}

const CWQLocalDirectory::Department* CWQLocalDirectory::department(qint64 id) const
{
    auto it = m_departmentAt.constFind(id);
    return it == m_departmentAt.constEnd() ? nullptr : &m_departments.at(it.value());
}

// False means nothing changed: the user is unknown or has this photo already. Otherwise the
// member's department is stamped, since changedSince() reports departments, not members.
bool CWQLocalDirectory::setPhoto(const QString& userUniId, const QString& photoResId, qint64 when)
{
    auto it = m_byUserUniId.constFind(userUniId);
    if (it == m_byUserUniId.constEnd())
        return false;
    Member& member = m_members[it.value()];
    if (member.photoResId == photoResId)
        return false;
    member.photoResId = photoResId;
    if (auto at = m_departmentAt.constFind(member.departmentId); at != m_departmentAt.constEnd())
        m_departments[at.value()].modifyTime = when;
    return true;
}

// Codes hold ids, not names, and paths are put together when asked for, so a rename needs no
// update of the departments below. Giving the same name again still counts as a change.
bool CWQLocalDirectory::renameDepartment(qint64 id, const QString& name, qint64 when)
{
    auto it = m_departmentAt.constFind(id);
    if (it == m_departmentAt.constEnd())
        return false;
    Department& department = m_departments[it.value()];
    department.name = name;
    department.modifyTime = when;
    // The parent lists the department, so its content changed too.
    if (auto p = m_departmentAt.constFind(department.parentId); p != m_departmentAt.constEnd())
        m_departments[p.value()].modifyTime = when;
    return true;
}

QVariantMap CWQLocalDirectory::entityMap() const
{
    CKLModelOrgEntity entity;
    entity.id = m_orgId;
    entity.name = m_name;
    entity.recordDomain = m_recordDomain;
    entity.createTime = 1767225600000;
    entity.modifyTime = entity.createTime;
    return entity.toMap();
}

QString CWQLocalDirectory::childCode(qint64 parentId) const
{
    // The code names a node's ancestry: its parent's code, "-", the parent's id; the top
    // level carries the organisation's id, which the breadcrumb shows no label for. The
    // client's store finds everything below a node by this form.
    const Department* parent = department(parentId);
    // In organisation 500 a top-level department 1 has the code "500", its child 2 "500-1" and
    // that one's child 3 "500-1-2".
    return parent ? parent->code + QLatin1Char('-') + QString::number(parent->id) : QString::number(m_orgId);
}

QString CWQLocalDirectory::departmentPath(const Department& department) const
{
    // The names of the code's departments after its first, as the client's breadcrumb reads them.
    QStringList names;
    const QStringList ids = department.code.split(QLatin1Char('-'));
    // For the code "500-1-2" the loop skips "500" and takes the names of departments 1 and 2; the
    // department's own name is not in its path. An unknown id leaves an empty name, so the others
    // keep their position.
    for (int i = 1; i < ids.size(); ++i) {
        const Department* named = this->department(ids.at(i).toLongLong());
        names.append(named ? named->name : QString());
    }
    return names.join(QLatin1Char('-'));
}

QVariantMap CWQLocalDirectory::departmentMap(const Department& department) const
{
    return QVariantMap { { QStringLiteral("id"), department.id }, { QStringLiteral("orgId"), m_orgId },
        { QStringLiteral("parentId"), department.parentId }, { QStringLiteral("type"), 0 },
        { QStringLiteral("name"), department.name }, { QStringLiteral("code"), department.code },
        { QStringLiteral("path"), departmentPath(department) }, { QStringLiteral("seq"), department.seq },
        { QStringLiteral("recordDomain"), m_recordDomain } };
}

// A member stands in the structure as an entry of type 1 beside the departments of type 0. Both
// kinds share one list, and adding kPlaceIdBase keeps their ids apart as long as department ids
// stay below it.
QVariantMap CWQLocalDirectory::placeMap(const Member& member) const
{
    return QVariantMap { { QStringLiteral("id"), kPlaceIdBase + member.memberId },
        { QStringLiteral("orgId"), m_orgId }, { QStringLiteral("parentId"), member.departmentId },
        { QStringLiteral("type"), 1 }, { QStringLiteral("orgMemberId"), member.memberId },
        { QStringLiteral("name"), member.name }, { QStringLiteral("code"), childCode(member.departmentId) },
        { QStringLiteral("seq"), member.memberId }, { QStringLiteral("recordDomain"), m_recordDomain } };
}

QVariantMap CWQLocalDirectory::memberMap(const Member& member) const
{
    CKLModelOrgMember record;
    record.memberId = quint64(member.memberId);
    record.orgId = quint64(m_orgId);
    record.userId = member.userId;
    record.userUniId = member.userUniId;
    record.name = member.name;
    record.mobile = member.mobile;
    record.position = member.position;
    record.email = member.email;
    record.company = m_name;
    record.registered = member.registered;
    record.visibleFlag = member.visibleFlag;
    record.photoResId = member.photoResId;
    record.roleCode = member.roleCode;
    record.sendPrivateMessage = 1;
    record.seq = member.memberId;
    record.recordDomain = m_recordDomain;
    // This is the name of the member's own department only, without those above it.
    record.branchPath = branchPath(member);
    return record.toMap();
}

QString CWQLocalDirectory::branchPath(const Member& member) const
{
    const Department* d = department(member.departmentId);
    return d ? d->name : QString();
}

// Writes both lists as JSON text piece by piece, without building a list of maps first. Returns
// the number of structure entries and of members: 2 departments and 3 members give 5 and 3.
QPair<int, int> CWQLocalDirectory::writeAll(QByteArray* structs, QByteArray* members) const
{
    auto append = [](QByteArray* out, const QVariantMap& map) {
        out->append(out->isEmpty() ? '[' : ',');
        CWQJsonWriter::appendObject(*out, map);
    };
    // An empty buffer marks the first element for append(), so old content has to go before the
    // loops; a list still empty after them is written as "[]".
    structs->clear();
    members->clear();
    for (const Department& department : m_departments)
        append(structs, departmentMap(department));
    for (const Member& member : m_members) {
        append(structs, placeMap(member));
        append(members, memberMap(member));
    }
    for (QByteArray* list : { structs, members })
        list->append(list->isEmpty() ? "[]" : "]");
    return { m_departments.size() + m_members.size(), m_members.size() };
}

// Returns the list positions of the members in the given departments and those below, level by
// level. Unknown departments add nothing, while 0 leads to the top-level departments and so to the
// tree under them.
QList<int> CWQLocalDirectory::membersUnder(const QList<qint64>& departmentIds) const
{
    QList<int> out;
    QSet<qint64> seenDepartments;
    QSet<int> seenMembers;
    for (qint64 root : departmentIds) {
        QList<qint64> pending { root };
        while (!pending.isEmpty()) {
            const qint64 id = pending.takeFirst();
            // When a department is asked for together with one below it, the lower one is walked
            // only once; the check also ends a loop of parent ids.
            if (seenDepartments.contains(id))
                continue;
            seenDepartments.insert(id);
            pending.append(m_childDepartments.value(id));
            for (int at : m_membersOf.value(id)) {
                if (!seenMembers.contains(at)) {
                    seenMembers.insert(at);
                    out.append(at);
                }
            }
        }
    }
    return out;
}

int CWQLocalDirectory::countVisibleMobiles(const QList<qint64>& departmentIds, const QString& asker) const
{
    int count = 0;
    for (int at : membersUnder(departmentIds)) {
        const Member& member = m_members.at(at);
        // Visible flags 1 and 2 hide a member from everyone but themselves.
        const bool hidden = (member.visibleFlag == 1 || member.visibleFlag == 2) && member.userUniId != asker;
        if (!member.mobile.isEmpty() && !hidden)
            ++count;
    }
    return count;
}

// Adds what lies below the department to both lists, without clearing them and without the
// department itself. A member yields two entries, a place in structs and the person in members.
// With cascade the lower levels follow, nearest first.
void CWQLocalDirectory::children(
    qint64 departmentId, bool cascade, QVariantList* structs, QVariantList* members) const
{
    QList<qint64> pending { departmentId };
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeFirst();
        // These ids come from addDepartment(), which also indexes them, so department(child) is
        // not null. Visited departments are not marked: with cascade the walk relies on the parent
        // ids forming a tree.
        for (qint64 child : m_childDepartments.value(id)) {
            structs->append(departmentMap(*department(child)));
            if (cascade)
                pending.append(child);
        }
        for (int at : m_membersOf.value(id)) {
            structs->append(placeMap(m_members.at(at)));
            members->append(memberMap(m_members.at(at)));
        }
    }
}

QStringList CWQLocalDirectory::usersOfDepartments(const QVariantList& invitedGroups) const
{
    QList<qint64> departments;
    for (const QVariant& item : invitedGroups) {
        const QVariantMap entry = item.toMap();
        bool numeric = false;
        const qint64 id = entry.value(QStringLiteral("groupId")).toString().toLongLong(&numeric);
        // An entry counts only with type 2, this organisation's id and a groupId that is the
        // number of a known department; "12" and 12 are read alike, "abc" is passed over.
        if (entry.value(QStringLiteral("type")).toInt() == 2 && numeric && department(id)
            && entry.value(QStringLiteral("orgId")).toLongLong() == m_orgId)
            departments.append(id);
    }
    QStringList users;
    QSet<QString> seen;
    for (int at : membersUnder(departments)) {
        const QString& user = m_members.at(at).userUniId;
        if (!user.isEmpty() && !seen.contains(user)) {
            seen.insert(user);
            users.append(user);
        }
    }
    return users;
}

// A time of 0 or less gives an empty list, not every department. The comparison is strict, so a
// change stamped exactly at that time is not reported.
QVariantList CWQLocalDirectory::changedSince(qint64 time) const
{
    QVariantList ids;
    if (time <= 0)
        return ids;
    for (const Department& department : m_departments) {
        if (department.modifyTime > time)
            ids.append(department.id);
    }
    return ids;
}

void CWQLocalDirectory::fillPinyin(Member& member)
{
    // Initials: one letter per Latin word, one per Chinese syllable ("ZS" for 张三, "AB" for Anna Becker).
    member.pinyin.clear();
    member.initials.clear();
    // Empty parts are skipped, so word.at(0) exists. The first character decides for the whole
    // word: below 0x80 it gives one initial, otherwise each character is converted singly to get
    // one per syllable.
    for (const QString& word : member.name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString pinyin = CWQCommon::toPinyin(word);
        member.pinyin += pinyin;
        if (word.at(0).unicode() < 0x80) {
            member.initials.append(pinyin.left(1));
            continue;
        }
        for (const QChar c : word)
            member.initials.append(CWQCommon::toPinyin(QString(c)).left(1));
    }
}

// Matches come in list order, not ranked, and stop at limit. A blank keyword finds nobody rather
// than everybody.
QList<const CWQLocalDirectory::Member*> CWQLocalDirectory::search(const QString& keyword, int limit) const
{
    QList<const Member*> found;
    const QString key = keyword.trimmed();
    if (key.isEmpty())
        return found;
    const QString upper = key.toUpper();
    for (const Member& member : m_members) {
        if (found.size() >= limit)
            break;
        // pinyin and initials are compared case-sensitively with the upper-cased key, so they have
        // to be upper case themselves: "ab" finds Anna Becker by the initials "AB".
        if (member.name.contains(key, Qt::CaseInsensitive) || member.mobile.contains(key)
            || member.pinyin.contains(upper) || member.initials.contains(upper))
            found.append(&member);
    }
    return found;
}
