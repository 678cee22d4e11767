/*
 * Group records live in an ordered map by group number, and each user who has ever been in a group
 * keeps one record there, whose status tells member, left or invited. Changes set the group's
 * updateTime and then save() rewrites the whole set; syncCommands() compares that time with the
 * client's to decide what to send. open() and load() fill the map without saving. changeSettings()
 * only alters memory, so touch() has to follow it for the change to be stamped and saved. The map
 * builders join the records with the directory's personal data.
 */
#include "tools/localserver/CWQLocalGroups.h"

#include "records/CKLModelConvGroup.h"
#include "tools/localserver/CWQLocalDirectory.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalStateFile.h"

#include <QDebug>

namespace {

// Group numbers of groups made at run time start here, above those of the data file.
constexpr quint64 kFirstCreatedQunId = 5000;

} // namespace

// Finds the user's record whatever its status, so someone who left is still found; hasMember() and
// hasInvited() narrow it down. The pointer leads into the members list and holds only until that
// list changes.
const CWQLocalGroups::Member* CWQLocalGroups::Group::member(const QString& userUniId) const
{
    for (const Member& m : members) {
        if (m.userUniId == userUniId)
            return &m;
    }
    return nullptr;
}

bool CWQLocalGroups::Group::hasMember(const QString& userUniId) const
{
    const Member* m = member(userUniId);
    // A dismissed group has no members by this test, though their records keep status 0.
    // syncCommands() relies on that to send a delete for it.
    return !dismissed && m && m->status == 0;
}

bool CWQLocalGroups::Group::hasInvited(const QString& userUniId) const
{
    const Member* m = member(userUniId);
    return !dismissed && m && m->status == 2;
}

QStringList CWQLocalGroups::Group::activeMembers() const
{
    // Unlike hasMember(), this looks at the status alone, so a dismissed group still lists those
    // who were in it.
    QStringList out;
    for (const Member& m : members) {
        if (m.status == 0)
            out.append(m.userUniId);
    }
    return out;
}

void CWQLocalGroups::open(const QString& file)
{
    m_file = file;
    QVariantMap root;
    // The helper gets the address of m_file and so may change the path; save() writes nothing
    // while it is empty. On false the groups already held stay as they are.
    if (!CWQLocalStateFile::readOrMoveAside(
            &m_file, QStringLiteral("groups"), QStringLiteral("the data file's groups are served"), &root))
        return;
    for (const QVariant& item : root.value(QStringLiteral("groups")).toList()) {
        const QVariantMap g = item.toMap();
        Group group;
        group.qunId = g.value(QStringLiteral("qunId")).toULongLong();
        group.name = g.value(QStringLiteral("name")).toString();
        group.sign = g.value(QStringLiteral("sign")).toString();
        group.creator = g.value(QStringLiteral("creator")).toString();
        group.createTime = g.value(QStringLiteral("createTime")).toLongLong();
        group.updateTime = g.value(QStringLiteral("updateTime")).toLongLong();
        group.dismissed = g.value(QStringLiteral("dismissed")).toBool();
        group.confirmFlag = g.value(QStringLiteral("confirmFlag")).toInt();
        const QVariantMap settings = g.value(QStringLiteral("settings")).toMap();
        // Goes through the field list instead of copying the map, so a saved key that
        // settingFields() does not name is dropped.
        keepSettings(group.settings, settings);
        for (const QVariant& mi : g.value(QStringLiteral("members")).toList()) {
            const QVariantMap m = mi.toMap();
            Member member { m.value(QStringLiteral("userUniId")).toString(),
                m.value(QStringLiteral("role")).toString(), m.value(QStringLiteral("status")).toInt(),
                m.value(QStringLiteral("inviter")).toString(), m.value(QStringLiteral("time")).toLongLong(),
                m.value(QStringLiteral("id")).toULongLong() };
            // Keeps new record ids above every saved one: with the counter at 1 and a saved id of
            // 7 it becomes 8, and the next member added gets 8.
            m_nextMemberId = qMax(m_nextMemberId, member.id + 1);
            group.members.append(member);
        }
        m_groups.insert(group.qunId, group);
    }
}

// Writes every group, with dismissed ones and members who left, since syncCommands() needs those
// records after a restart to send deletes. The keys must match those open() reads. A failed write
// is only logged, and the change stays in memory.
void CWQLocalGroups::save() const
{
    if (m_file.isEmpty())
        return;
    QVariantList groups;
    for (const Group& group : m_groups) {
        QVariantList members;
        for (const Member& m : group.members)
            members.append(QVariantMap { { QStringLiteral("userUniId"), m.userUniId },
                { QStringLiteral("role"), m.role }, { QStringLiteral("status"), m.status },
                { QStringLiteral("inviter"), m.inviter }, { QStringLiteral("time"), m.time },
                { QStringLiteral("id"), m.id } });
        groups.append(QVariantMap { { QStringLiteral("qunId"), group.qunId },
            { QStringLiteral("name"), group.name }, { QStringLiteral("sign"), group.sign },
            { QStringLiteral("creator"), group.creator }, { QStringLiteral("createTime"), group.createTime },
            { QStringLiteral("updateTime"), group.updateTime },
            { QStringLiteral("dismissed"), group.dismissed },
            { QStringLiteral("confirmFlag"), group.confirmFlag },
            { QStringLiteral("settings"), group.settings }, { QStringLiteral("members"), members } });
    }
    if (!CWQLocalStateFile::write(m_file, QVariantMap { { QStringLiteral("groups"), groups } }))
        qCWarning(lcLocalServer) << "localserver: cannot save the groups to" << m_file;
}

// Everyone listed becomes a full member at once, even when confirmFlag is 1, with the creator as
// inviter. The creator gets a record only if "members" names them. A group already held under the
// same number is replaced.
void CWQLocalGroups::load(const QVariantMap& g, qint64 when)
{
    Group group;
    group.qunId = g.value(QStringLiteral("qunId")).toULongLong();
    group.name = g.value(QStringLiteral("name")).toString();
    group.creator = g.value(QStringLiteral("creator")).toString();
    group.confirmFlag = g.value(QStringLiteral("confirmFlag")).toInt();
    group.createTime = when;
    group.updateTime = when;
    for (const QString& user : g.value(QStringLiteral("members")).toStringList())
        group.members.append(Member { user, user == group.creator ? QStringLiteral("QUN-CREATOR") : QString(),
            0, group.creator, when, m_nextMemberId++ });
    m_groups.insert(group.qunId, group);
}

const CWQLocalGroups::Group* CWQLocalGroups::group(quint64 qunId) const
{
    auto it = m_groups.constFind(qunId);
    return it == m_groups.constEnd() ? nullptr : &it.value();
}

// The pointer allows changes that bypass the time stamp and the file, so a caller that edits
// through it must call touch() afterwards. It is null for an unknown number.
CWQLocalGroups::Group* CWQLocalGroups::group(quint64 qunId)
{
    auto it = m_groups.find(qunId);
    return it == m_groups.end() ? nullptr : &it.value();
}

const CWQLocalGroups::Group& CWQLocalGroups::create(
    const QString& creator, const QString& name, const QStringList& members, qint64 when)
{
    Group group;
    // The map is ordered, so lastKey() is the highest number in use. With 12 as the highest the
    // new group gets 5000; with 5000 it gets 5001.
    group.qunId = qMax(kFirstCreatedQunId, m_groups.isEmpty() ? 0 : m_groups.lastKey() + 1);
    group.name = name;
    group.creator = creator;
    group.createTime = when;
    group.updateTime = when;
    group.members.append(
        Member { creator, QStringLiteral("QUN-CREATOR"), 0, creator, when, m_nextMemberId++ });
    // The group must be in the map before addMembers(), which looks it up by number. Its
    // confirmFlag is still 0, so the first members join without being asked, and the creator,
    // already a member, is skipped if listed.
    m_groups.insert(group.qunId, group);
    addMembers(group.qunId, members, creator, when);
    // addMembers() saves only when it added someone, so this call covers a group made with its
    // creator alone.
    save();
    return m_groups[group.qunId];
}

QStringList CWQLocalGroups::addMembers(
    quint64 qunId, const QStringList& users, const QString& inviter, qint64 when)
{
    QStringList added;
    Group* g = group(qunId);
    if (!g || g->dismissed)
        return added;
    const int status = g->confirmFlag == 1 ? 2 : 0;
    for (const QString& user : users) {
        // Leaves out those already in or invited, so a repeated invitation neither resets their
        // time nor shows up in the result. A user listed twice is added once.
        if (user.isEmpty() || g->hasMember(user) || g->hasInvited(user) || added.contains(user))
            continue;
        bool back = false;
        // A user who left gets their old record back with its id, which keeps one record per user.
        // The role is cleared, so a former manager returns as a plain member.
        for (Member& m : g->members) {
            if (m.userUniId == user) {
                m.status = status;
                m.role.clear();
                m.inviter = inviter;
                m.time = when;
                back = true;
            }
        }
        if (!back)
            g->members.append(Member { user, QString(), status, inviter, when, m_nextMemberId++ });
        added.append(user);
    }
    if (!added.isEmpty()) {
        g->updateTime = when;
        save();
    }
    return added;
}

bool CWQLocalGroups::answerInvitation(quint64 qunId, const QString& user, bool accepted, qint64 when)
{
    Group* g = group(qunId);
    if (!g || !g->hasInvited(user))
        return false;
    for (Member& m : g->members) {
        if (m.userUniId == user) {
            // A refusal keeps the record with status 1: syncCommands() finds the user by it and
            // sends the delete, and a later invitation can reuse it.
            m.status = accepted ? 0 : 1;
            m.time = when;
        }
    }
    g->updateTime = when;
    save();
    return true;
}

QStringList CWQLocalGroups::removeMembers(quint64 qunId, const QStringList& users, qint64 when)
{
    QStringList removed;
    Group* g = group(qunId);
    if (!g)
        return removed;
    for (Member& m : g->members) {
        // Records already at status 1 are passed over, so the time someone left is not
        // overwritten. The result follows the order of the group's list, not that of the request.
        if ((m.status == 0 || m.status == 2) && users.contains(m.userUniId)) {
            m.status = 1;
            m.time = when;
            removed.append(m.userUniId);
        }
    }
    if (!removed.isEmpty()) {
        g->updateTime = when;
        save();
    }
    return removed;
}

void CWQLocalGroups::setRole(quint64 qunId, const QString& user, const QString& role, qint64 when)
{
    Group* g = group(qunId);
    if (!g)
        return;
    for (Member& m : g->members) {
        if (m.userUniId == user) {
            m.role = role;
            m.time = when;
        }
    }
    g->updateTime = when;
    save();
}

QList<quint64> CWQLocalGroups::groupsOf(const QString& user) const
{
    QList<quint64> out;
    for (const Group& group : m_groups) {
        if (group.hasMember(user))
            out.append(group.qunId);
    }
    return out;
}

void CWQLocalGroups::touch(quint64 qunId, qint64 when)
{
    if (Group* g = group(qunId)) {
        g->updateTime = when;
        save();
    }
}

QVariantMap CWQLocalGroups::memberMap(
    const Group& group, const Member& member, const CWQLocalDirectory& directory, const QString& domain) const
{
    CKLModelConvGroupMember record;
    record.id = member.id;
    record.qunId = group.qunId;
    record.userUniId = member.userUniId;
    record.status = member.status;
    record.roleCode = member.role;
    record.inviterUserUniId = member.inviter;
    record.registered = 1;
    record.recordDomain = domain;
    // For a user the directory does not know, the personal fields keep the record's defaults,
    // while id, status, role and inviter are still sent.
    if (const CWQLocalDirectory::Member* person = directory.memberByUserUniId(member.userUniId)) {
        record.name = person->name;
        record.userId = person->userId;
        record.loginName = person->mobile;
        record.position = person->position;
        record.photoResId = person->photoResId;
        record.company = directory.name();
        record.branchPath = directory.branchPath(*person);
    }
    return record.toMap();
}

QVariantList CWQLocalGroups::memberMaps(const Group& group, const QStringList& users,
    const CWQLocalDirectory& directory, const QString& domain) const
{
    QVariantList out;
    // Takes records of any status, so users just taken out by removeMembers() are found here too,
    // with status 1.
    for (const Member& m : group.members) {
        if (users.contains(m.userUniId))
            out.append(memberMap(group, m, directory, domain));
    }
    return out;
}

// This one list decides which settings are taken from a change, read back from the file and sent
// by groupMap(). Name, sign and confirmFlag have fields of their own in Group.
const QStringList& CWQLocalGroups::settingFields()
{
    static const QStringList fields { QStringLiteral("photoResId"), QStringLiteral("introduction"),
        QStringLiteral("maintainType"), QStringLiteral("privacyFlag"), QStringLiteral("openFlag"),
        QStringLiteral("inviteEnterFlag"), QStringLiteral("locationShareFlag") };
    return fields;
}

void CWQLocalGroups::changeSettings(quint64 qunId, const QVariantMap& record)
{
    Group* changed = group(qunId);
    if (!changed)
        return;
    keepSettings(changed->settings, record);
}

void CWQLocalGroups::keepSettings(QVariantMap& into, const QVariantMap& from)
{
    for (const QString& field : settingFields())
        if (from.contains(field))
            into.insert(field, from.value(field));
}

QVariantMap CWQLocalGroups::groupMap(
    const Group& group, const CWQLocalDirectory& directory, const QString& domain) const
{
    CKLModelConvGroup record;
    record.id = qint64(group.qunId);
    record.name = group.name;
    record.sign = group.sign;
    record.createTime = group.createTime;
    record.creatorUniId = group.creator;
    record.orgId = directory.orgId();
    record.recordDomain = domain;
    if (const CWQLocalDirectory::Member* creator = directory.memberByUserUniId(group.creator)) {
        record.creatorName = creator->name;
        record.creatorLoginName = creator->mobile;
        record.creatorUserId = qint64(creator->userId);
    }
    record.confirmFlag = group.confirmFlag;
    QVariantMap map = record.toMap();
    // Inserted after toMap(), so a stored setting replaces the record's value under the same key,
    // and one never changed leaves the default.
    for (auto it = group.settings.constBegin(); it != group.settings.constEnd(); ++it)
        map.insert(it.key(), it.value());
    // The invited stand in the list too, with their status: their clients show the invitation.
    QVariantList members;
    for (const Member& m : group.members) {
        if (m.status == 0 || m.status == 2)
            members.append(memberMap(group, m, directory, domain));
    }
    map.insert(QStringLiteral("members"), members);
    // Counts the invited with the members: three members, one invited and one who left give 4,
    // where activeMembers() gives 3.
    map.insert(QStringLiteral("memberCount"), members.size());
    return map;
}

QVariantList CWQLocalGroups::syncCommands(
    const QString& user, qint64 since, const CWQLocalDirectory& directory, const QString& domain) const
{
    QVariantList commands;
    for (const Group& group : m_groups) {
        const Member* m = group.member(user);
        // No record means the user was never in the group, so there is nothing to delete either.
        // The comparison is strict: with since at 1000, a group changed at 1000 counts as
        // delivered and one changed at 1001 is sent.
        if (!m || group.updateTime <= since)
            continue;
        QVariantMap command { { QStringLiteral("serverRecId"), group.qunId },
            { QStringLiteral("clientRecID"), 0 }, { QStringLiteral("recordDomain"), domain } };
        if (group.hasMember(user) || group.hasInvited(user)) {
            command.insert(QStringLiteral("action"), 0);
            command.insert(QStringLiteral("qun"), groupMap(group, directory, domain));
        } else {
            // Reached by a user who left, was removed or refused, and by everyone with a record in
            // a dismissed group.
            command.insert(QStringLiteral("action"), 1);
        }
        commands.append(command);
    }
    return commands;
}
