/*
 * Keeps group conversations and their members in two SQLite tables, joined by dialogId. Writers
 * take a record, derive the pinyin of its name and store the row; adding or updating a group then
 * passes the change on to the conversation list. Readers run a select and turn the rows into new
 * records through readConvGroup and readMember. A member who leaves keeps the row under another
 * status, so the readers differ in which statuses they accept.
 */
#include "store/CKLConvGroupDB.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelCard.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlError>

#include <memory>

namespace {

const char kSelectGroup[] = "select * from conv_group where dialogId=:dialogId";

// Binds the group columns shared by the insert and the update.
void bindGroup(QSqlQuery& query, const CKLModelConvGroup& g)
{
    // recordDomain and id are left out: the insert binds them itself, and the update has no
    // placeholder for them. A column added to both statements needs its bind here.
    query.bindValue(QStringLiteral(":type"), g.type);
    query.bindValue(QStringLiteral(":dialogId"), g.dialogId);
    query.bindValue(QStringLiteral(":name"), g.name);
    // Derived from the name at each write, so the pinyin follows a rename; the record's
    // englishName is not consulted.
    query.bindValue(QStringLiteral(":englishName"), CWQCommon::toPinyin(g.name));
    query.bindValue(QStringLiteral(":photoResId"), g.photoResId);
    query.bindValue(QStringLiteral(":nameByUser"), g.nameByUser);
    // addConvGroup fills in milliseconds since 1970, and a value such as 1700000000000 needs more
    // than 32 bits.
    query.bindValue(QStringLiteral(":createTime"), qint64(g.createTime));
    query.bindValue(QStringLiteral(":creatorUniId"), g.creatorUniId);
    query.bindValue(QStringLiteral(":creatorLoginName"), g.creatorLoginName);
    query.bindValue(QStringLiteral(":creatorName"), g.creatorName);
    query.bindValue(QStringLiteral(":updateTime"), qint64(g.updateTime));
    query.bindValue(QStringLiteral(":vipFlag"), g.vipFlag);
    query.bindValue(QStringLiteral(":vipCapacity"), g.vipCapacity);
    query.bindValue(QStringLiteral(":accountType"), g.accountType);
    query.bindValue(QStringLiteral(":payAccount"), g.payAccount);
    query.bindValue(QStringLiteral(":mode"), g.mode);
    query.bindValue(QStringLiteral(":maintainType"), g.maintainType);
    query.bindValue(QStringLiteral(":privacyFlag"), g.privacyFlag);
    query.bindValue(QStringLiteral(":memberCount"), g.memberCount);
    query.bindValue(QStringLiteral(":locationShareFlag"), g.locationShareFlag);
    query.bindValue(QStringLiteral(":sign"), g.sign);
    query.bindValue(QStringLiteral(":introduction"), g.introduction);
    query.bindValue(QStringLiteral(":creatorStatus"), g.creatorStatus);
    query.bindValue(QStringLiteral(":creatorUserId"), qint64(g.creatorUserId));
    query.bindValue(QStringLiteral(":openFlag"), g.openFlag);
    query.bindValue(QStringLiteral(":confirmFlag"), g.confirmFlag);
    query.bindValue(QStringLiteral(":inviteEnterFlag"), g.inviteEnterFlag);
}

// Holds three lists: the table names, the statements that create them with their index, and the
// statements that drop them. The replace statements below depend on the primary keys: dialogId
// gives one row for a group, dialogId with userUniId one row for a user in a group.
const CWQBaseDB::Schema kSchema {
    { QStringLiteral("conv_group"), QStringLiteral("conv_group_member") },
    {
        QStringLiteral(
            R"(create table conv_group (dialogId text primary key, recordDomain text default '', id integer,type integer, name text,englishName text,photoResId text,nameByUser text, createTime integer,creatorUniId text,creatorLoginName text,creatorName text, updateTime integer,vipFlag integer,vipCapacity integer, accountType integer, payAccount text, mode integer,maintainType integer, privacyFlag integer, memberCount integer, locationShareFlag integer, sign text, introduction text, creatorStatus integer default 0, creatorUserId integer, openFlag integer, confirmFlag integer, inviteEnterFlag integer))"),
        QStringLiteral("CREATE INDEX conv_group_index ON conv_group('updateTime' DESC)"),
        QStringLiteral(
            R"(create table conv_group_member (dialogId text, recordDomain text default '', id integer, registered integer, loginname text, userId integer default 0,userUniId text, userDomain text, name text, english_name text, sign text, photoResId text, status integer, inviterUserUniId text, forbidSmsDown integer, gagged integer, title text, sequence integer, roleCode text, position text, branchPath text, company text, primary key(dialogId, userUniId)))"),
    },
    { QStringLiteral("drop table conv_group"), QStringLiteral("drop table conv_group_member") },
};

} // namespace

void CKLConvGroupDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema, true);
}

void CKLConvGroupDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CKLConvGroupDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

// The last argument is the fallback value. Read as 64 bits because the stored times are in
// milliseconds; addConvGroup itself never writes a time of 0 or below.
qint64 CKLConvGroupDB::GetConvGroupCreateTime(quint64 uPlatId, const QString& dialogId)
{
    return readValue(uPlatId, QStringLiteral("select createTime from conv_group where dialogId=:dialogId"),
        { { QStringLiteral(":dialogId"), dialogId } }, "GetConvGroupCreateTime error:", 0)
        .toLongLong();
}

// The times are settled first, as the row and the conversation list are both written from this
// record. With both times 0, a group added at 1700000000000 gets that value twice; one that brings
// updateTime 5000 keeps it. REPLACE deletes the old row before it inserts, so nothing of the
// stored row survives.
void CKLConvGroupDB::addConvGroup(quint64 uPlatId, CKLModelConvGroup* group)
{
    if (!group)
        return;
    if (group->createTime <= 0)
        group->createTime = QDateTime::currentMSecsSinceEpoch();
    // The update time orders the groups by their last change; only a group that brings none
    // starts from its creation.
    if (group->updateTime <= 0)
        group->updateTime = group->createTime;
    {
        // The block closes this session before the conversation list is called. Without a session
        // the method returns here and the list stays untouched.
        CWQDbSession session(uPlatId);
        if (!session)
            return;
        session.execWith(
            QStringLiteral(
                R"(replace into  conv_group(recordDomain, type,id,dialogId,name,englishName, photoResId ,nameByUser, createTime,creatorUniId,creatorLoginName,creatorName,updateTime,vipFlag,vipCapacity,accountType,payAccount,mode,maintainType,privacyFlag, memberCount, locationShareFlag, sign, introduction, creatorStatus, creatorUserId, openFlag, confirmFlag, inviteEnterFlag) values (:recordDomain, :type,:id,:dialogId,:name,:englishName, :photoResId ,:nameByUser, :createTime,:creatorUniId,:creatorLoginName,:creatorName,:updateTime,:vipFlag,:vipCapacity,:accountType,:payAccount,:mode,:maintainType,:privacyFlag, :memberCount, :locationShareFlag, :sign, :introduction, :creatorStatus, :creatorUserId, :openFlag, :confirmFlag, :inviteEnterFlag))"),
            [group](QSqlQuery& query) {
                query.bindValue(QStringLiteral(":recordDomain"), group->recordDomain);
                query.bindValue(QStringLiteral(":id"), quint64(group->id));
                bindGroup(query, *group);
            },
            "insert the convgroup error:");
    }
    CWQChatListDB::AddRecordConvGroup(uPlatId, group);
}

// An update, not a replace: an unknown dialogId matches no row, and recordDomain and id keep what
// is stored. The times are written as they come, without the defaults of addConvGroup, so the
// record must be complete before the call.
void CKLConvGroupDB::updateConvGroup(quint64 uPlatId, const CKLModelConvGroup* group)
{
    if (!group)
        return;
    {
        CWQDbSession session(uPlatId);
        if (!session)
            return;
        session.execWith(
            QStringLiteral(
                R"(update conv_group set type=:type,name=:name,englishName=:englishName,photoResId=:photoResId,nameByUser=:nameByUser, createTime=:createTime,creatorUniId=:creatorUniId,creatorLoginName=:creatorLoginName,creatorName=:creatorName,updateTime=:updateTime,vipFlag=:vipFlag,vipCapacity=:vipCapacity,accountType=:accountType,payAccount=:payAccount,mode=:mode,maintainType=:maintainType,privacyFlag=:privacyFlag,memberCount=:memberCount, locationShareFlag=:locationShareFlag, sign=:sign, introduction=:introduction, creatorStatus=:creatorStatus, creatorUserId=:creatorUserId, openFlag=:openFlag, confirmFlag=:confirmFlag, inviteEnterFlag=:inviteEnterFlag where dialogId=:dialogId)"),
            [group](QSqlQuery& query) { bindGroup(query, *group); }, "update convgroup");
    }
    CWQChatListDB::updateConvGroupItem(uPlatId, group);
}

// Works under one savepoint: the group row and the member rows go first, then messages, media and
// the conversation-list row. If one of the first two deletes fails, the later steps are skipped;
// otherwise the result of deleteChatItem decides between keeping and rolling back.
void CKLConvGroupDB::removeConvGroup(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    // A savepoint is a transaction of its own when none runs, and nests inside the group
    // synchronisation's transaction when one does.
    const QString savepoint = QStringLiteral("removeConvGroup");
    if (!session.savepoint(savepoint, "removeConvGroup begin error:"))
        return;
    bool removed = true;
    for (const QString& sql : { QStringLiteral("delete from conv_group where dialogId=:dialogId"),
             QStringLiteral("delete from conv_group_member where dialogId=:dialogId") }) {
        if (!session.exec(sql, { { QStringLiteral(":dialogId"), dialogId } }, "removeConvGroup error:")) {
            removed = false;
            break;
        }
    }
    // These run while the savepoint is open, so that a rollback can take them back together with
    // the two deletes above.
    if (removed) {
        CKLUserMessageDB::RemoveMessageByGroupID(uPlatId, dialogId);
        CKLUserMessageDB::removeMediaByDialogID(uPlatId, dialogId);
        removed = CWQChatListDB::deleteChatItem(uPlatId, dialogId);
    }
    // Rolling back undoes the work done since the savepoint but leaves the savepoint itself open,
    // so the release below is needed on both paths. After a success the release keeps the deletes,
    // and with no outer transaction it commits them.
    if (!removed)
        session.rollbackTo(savepoint);
    session.release(savepoint, "removeConvGroup commit error:");
}

// Writes the whole row, so status, gagged, forbidSmsDown and the rest come from the record: one
// filled only in part overwrites stored values with whatever its other fields hold. To change a
// single field of a stored member, use the update methods below.
void CKLConvGroupDB::addMember(quint64 uPlatId, const CKLModelConvGroupMember* member)
{
    if (!member || member->id == 0)
        return;
    run(uPlatId,
        QStringLiteral(
            R"(REPLACE into conv_group_member (dialogId, recordDomain, id, registered, loginname, userId,userUniId, userDomain, name, english_name, sign, photoResId, status, inviterUserUniId, forbidSmsDown, gagged, title, sequence, roleCode,  position, branchPath, company) values (:dialogId, :recordDomain, :id, :registered, :loginname, :userId,:userUniId, :userDomain, :name, :english_name, :sign, :photoResId, :status, :inviterUserUniId, :forbidSmsDown, :gagged, :title, :sequence, :roleCode, :position, :branchPath, :company))"),
        { { QStringLiteral(":dialogId"), member->dialogId },
            { QStringLiteral(":recordDomain"), member->recordDomain },
            { QStringLiteral(":id"), quint64(member->id) },
            { QStringLiteral(":registered"), member->registered },
            { QStringLiteral(":loginname"), member->loginName },
            { QStringLiteral(":userId"), quint64(member->userId) },
            { QStringLiteral(":userUniId"), member->userUniId },
            { QStringLiteral(":userDomain"), member->userDomain }, { QStringLiteral(":name"), member->name },
            { QStringLiteral(":english_name"), CWQCommon::toPinyin(member->name) },
            { QStringLiteral(":sign"), member->sign }, { QStringLiteral(":photoResId"), member->photoResId },
            { QStringLiteral(":status"), member->status },
            { QStringLiteral(":inviterUserUniId"), member->inviterUserUniId },
            { QStringLiteral(":forbidSmsDown"), member->forbidSmsDown },
            { QStringLiteral(":gagged"), member->gagged }, { QStringLiteral(":title"), member->title },
            { QStringLiteral(":sequence"), member->sequence },
            { QStringLiteral(":roleCode"), member->roleCode },
            { QStringLiteral(":position"), member->position },
            { QStringLiteral(":branchPath"), member->branchPath },
            { QStringLiteral(":company"), member->company } },
        "insert conv member error:");
}

// Sets the status as given; a pair that is not stored changes nothing. Lists and counts accept 0
// and 2, while isGroupManager and countsForUnread only turn away WQ::MEMBER_STATUS_DELETED, so a
// new status value would be treated differently by the two sets.
void CKLConvGroupDB::updateMemberStatus(
    quint64 uPlatId, const QString& dialogId, QString userUniId, int status)
{
    run(uPlatId,
        QStringLiteral(
            R"(update conv_group_member set status=:status where dialogId =:dialogId and userUniId =:userUniId)"),
        { { QStringLiteral(":status"), status }, { QStringLiteral(":dialogId"), dialogId },
            { QStringLiteral(":userUniId"), userUniId } },
        "updateMemberStatus error:");
}

// The same update as updateMemberStatus with the status fixed. As the row stays,
// getMemberByUserUniId still finds the person's name and picture. A later addMember for the same
// pair replaces the row and can bring the member back.
void CKLConvGroupDB::removeMemberByUserUniId(
    quint64 uPlatId, const QString& dialogId, const QString& userUniId)
{
    run(uPlatId,
        QStringLiteral(
            R"(update conv_group_member set status=:status where dialogId =:dialogId and userUniId=:userUniId)"),
        { { QStringLiteral(":status"), int(WQ::MEMBER_STATUS_DELETED) },
            { QStringLiteral(":dialogId"), dialogId }, { QStringLiteral(":userUniId"), userUniId } },
        "remove member by userUniId conv member error:");
}

// The flag belongs to one user in one group. countsForUnread reads it back: 0 lets the group
// count, another value mutes it.
void CKLConvGroupDB::updateForbidSmsDown(
    quint64 uPlatId, const QString& dialogId, const QString& userUniId, int forbidSmsDown)
{
    run(uPlatId,
        QStringLiteral(
            R"(update conv_group_member set forbidSmsDown=:forbidSmsDown where dialogId =:dialogId and userUniId =:userUniId)"),
        { { QStringLiteral(":forbidSmsDown"), forbidSmsDown }, { QStringLiteral(":dialogId"), dialogId },
            { QStringLiteral(":userUniId"), userUniId } },
        "updateForbidSmsDown error:");
}

// The condition names only the user, so one statement reaches that person's row in each stored
// group, groups already left included.
void CKLConvGroupDB::updatePhotoAndSign(quint64 uPlatId, const CWQModelCard& card)
{
    // Without a signed-in user an empty id would reach every member row that lacks one.
    const QString self = CWQPlatformDirectory::instance()->getUserUniId(uPlatId);
    if (self.isEmpty())
        return;
    run(uPlatId,
        QStringLiteral(
            "update conv_group_member set photoResId=:photoResId, sign=:sign where userUniId=:userUniId"),
        { { QStringLiteral(":photoResId"), card.photoResId }, { QStringLiteral(":sign"), card.sign },
            { QStringLiteral(":userUniId"), self } },
        "updatePhotoAndSign error:");
}

// Makes a new record from a full conv_group row. Columns are found by name, so their order in the
// table does not matter; one that is NULL or absent reads as 0 or an empty string. The members are
// not filled here: getGroupInfo adds them.
CKLModelConvGroup* CKLConvGroupDB::readConvGroup(const QSqlRecord& row)
{
    auto* g = new CKLModelConvGroup;
    g->id = row.value(QStringLiteral("id")).toLongLong();
    g->createTime = row.value(QStringLiteral("createTime")).toLongLong();
    g->updateTime = row.value(QStringLiteral("updateTime")).toLongLong();
    g->creatorUserId = row.value(QStringLiteral("creatorUserId")).toLongLong();
    g->type = row.value(QStringLiteral("type")).toInt();
    g->vipFlag = row.value(QStringLiteral("vipFlag")).toInt();
    g->vipCapacity = row.value(QStringLiteral("vipCapacity")).toInt();
    g->accountType = row.value(QStringLiteral("accountType")).toInt();
    g->mode = row.value(QStringLiteral("mode")).toInt();
    g->maintainType = row.value(QStringLiteral("maintainType")).toInt();
    g->privacyFlag = row.value(QStringLiteral("privacyFlag")).toInt();
    g->memberCount = row.value(QStringLiteral("memberCount")).toInt();
    g->locationShareFlag = row.value(QStringLiteral("locationShareFlag")).toInt();
    g->creatorStatus = row.value(QStringLiteral("creatorStatus")).toInt();
    g->openFlag = row.value(QStringLiteral("openFlag")).toInt();
    g->confirmFlag = row.value(QStringLiteral("confirmFlag")).toInt();
    g->inviteEnterFlag = row.value(QStringLiteral("inviteEnterFlag")).toInt();
    g->dialogId = row.value(QStringLiteral("dialogId")).toString();
    g->name = row.value(QStringLiteral("name")).toString();
    g->englishName = row.value(QStringLiteral("englishName")).toString();
    g->nameByUser = row.value(QStringLiteral("nameByUser")).toString();
    g->photoResId = row.value(QStringLiteral("photoResId")).toString();
    g->creatorUniId = row.value(QStringLiteral("creatorUniId")).toString();
    g->creatorLoginName = row.value(QStringLiteral("creatorLoginName")).toString();
    g->creatorName = row.value(QStringLiteral("creatorName")).toString();
    g->payAccount = row.value(QStringLiteral("payAccount")).toString();
    g->sign = row.value(QStringLiteral("sign")).toString();
    g->introduction = row.value(QStringLiteral("introduction")).toString();
    return g;
}

CKLModelConvGroupMember* CKLConvGroupDB::readMember(const QSqlRecord& row)
{
    auto* m = new CKLModelConvGroupMember;
    // SQLite integers are signed 64-bit, so ids are read signed and cast back: a stored -1 becomes
    // 18446744073709551615.
    m->id = quint64(row.value(QStringLiteral("id")).toLongLong());
    m->userId = quint64(row.value(QStringLiteral("userId")).toLongLong());
    m->registered = row.value(QStringLiteral("registered")).toInt();
    m->status = row.value(QStringLiteral("status")).toInt();
    m->forbidSmsDown = row.value(QStringLiteral("forbidSmsDown")).toInt();
    m->gagged = row.value(QStringLiteral("gagged")).toInt();
    m->sequence = row.value(QStringLiteral("sequence")).toInt();
    m->dialogId = row.value(QStringLiteral("dialogId")).toString();
    m->loginName = row.value(QStringLiteral("loginname")).toString();
    m->userUniId = row.value(QStringLiteral("userUniId")).toString();
    m->userDomain = row.value(QStringLiteral("userDomain")).toString();
    m->name = row.value(QStringLiteral("name")).toString();
    m->englishName = row.value(QStringLiteral("english_name")).toString();
    m->sign = row.value(QStringLiteral("sign")).toString();
    m->photoResId = row.value(QStringLiteral("photoResId")).toString();
    m->inviterUserUniId = row.value(QStringLiteral("inviterUserUniId")).toString();
    m->title = row.value(QStringLiteral("title")).toString();
    m->roleCode = row.value(QStringLiteral("roleCode")).toString();
    m->position = row.value(QStringLiteral("position")).toString();
    m->branchPath = row.value(QStringLiteral("branchPath")).toString();
    m->company = row.value(QStringLiteral("company")).toString();
    return m;
}

// Reads the group row first and the members only when the group exists. The member records go into
// the group's list as pointers. A failed read of the members shows as an empty list, a missing
// group as null.
CKLModelConvGroup* CKLConvGroupDB::getGroupInfo(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return nullptr;
    CKLModelConvGroup* group = getGroupInfoOnly(uPlatId, dialogId);
    if (group) {
        const QList<CKLModelConvGroupMember*> members = getGroupMembers(uPlatId, dialogId);
        group->members.append(members);
    }
    return group;
}

// Spares the second query when only the group's own fields are wanted. Null stands alike for no
// session, a failed statement and an unknown group.
CKLModelConvGroup* CKLConvGroupDB::getGroupInfoOnly(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return nullptr;
    if (!session.exec(QString::fromLatin1(kSelectGroup), { { QStringLiteral(":dialogId"), dialogId } },
            "get GroupInfo error:"))
        return nullptr;
    return session.next() ? readConvGroup(session.query().record()) : nullptr;
}

// The status condition is the same as in getGroupMemberCount; change both together or the count
// will not match the list. An empty list can mean no visible members, an unknown group or a failed
// read.
QList<CKLModelConvGroupMember*> CKLConvGroupDB::getGroupMembers(quint64 uPlatId, const QString& dialogId)
{
    QList<CKLModelConvGroupMember*> members;
    CWQDbSession session(uPlatId);
    if (!session)
        return members;
    if (!session.exec(
            QStringLiteral(
                R"(select * from conv_group_member where dialogId=:dialogId and (status = 0 or status = 2) order by sequence ASC)"),
            { { QStringLiteral(":dialogId"), dialogId } }, "get GroupMember error:"))
        return members;
    while (session.next())
        members.append(readMember(session.query().record()));
    return members;
}

// Answers false when in doubt: no session, a failed statement, no such member or another role
// code.
bool CKLConvGroupDB::isGroupManager(quint64 uPlatId, const QString& dialogId, const QString& userUniId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return false;
    if (!session.exec(
            QStringLiteral(
                R"(select roleCode, status from conv_group_member where dialogId=:dialogId and userUniId=:userUniId)"),
            { { QStringLiteral(":dialogId"), dialogId }, { QStringLiteral(":userUniId"), userUniId } },
            "get roleCode error:"))
        return false;
    // A creator or manager who left, or was removed, keeps the stored role but no rights.
    if (!session.next() || session.value(1).toInt() == WQ::MEMBER_STATUS_DELETED)
        return false;
    // Positions follow the select list: 0 is roleCode, 1 is status. The codes are compared
    // exactly, case included.
    const QString role = session.value(0).toString();
    return role == QLatin1String("QUN-CREATOR") || role == QLatin1String("QUN-MANAGER");
}

// Keeps its session open until the _unsafe variant returns, since that one works on the session's
// context. Callers must check the status themselves, as countsForUnread does.
CKLModelConvGroupMember* CKLConvGroupDB::getMemberByUserUniId(
    quint64 uPlatId, const QString& userUniId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return nullptr;
    return getMemberByUserUniId_unsafe(session.context(), userUniId, dialogId);
}

// For code that already works inside a context: the session is built on the context's open
// database instead of a platform id. The pair is the primary key, so there is one row at most.
CKLModelConvGroupMember* CKLConvGroupDB::getMemberByUserUniId_unsafe(
    dbContext* context, const QString& userUniId, const QString& dialogId)
{
    if (!context)
        return nullptr;
    CWQDbSession session(context->database);
    if (!session.exec(
            QStringLiteral(
                "select * from conv_group_member where dialogId=:dialogId and userUniId=:userUniId"),
            { { QStringLiteral(":dialogId"), dialogId }, { QStringLiteral(":userUniId"), userUniId } },
            "get MemberByUserUniId error:"))
        return nullptr;
    return session.readFirst(&readMember);
}

// An empty result stands alike for a null context, a failed statement, an unknown group and a
// group without a creator name.
QString CKLConvGroupDB::getCreatorName_unsafe(dbContext* context, const QString& dialogId)
{
    if (!context)
        return QString();
    CWQDbSession session(context->database);
    if (!session.exec(QStringLiteral("select creatorName from conv_group where dialogId=:dialogId"),
            { { QStringLiteral(":dialogId"), dialogId } }, "getCreatorName_unsafe error:"))
        return QString();
    return session.firstValue(QString()).toString();
}

// Counts the stored member rows and does not use the group's memberCount column, which holds
// whatever the last group write brought. Members with statuses 0, 0, 1 and 2 give 3.
int CKLConvGroupDB::getGroupMemberCount(quint64 uPlatId, const QString& dialogId)
{
    return readValue(uPlatId,
        QStringLiteral(
            R"(select count(*) as mcount from conv_group_member where dialogId=:dialogId and (status = 0 or status = 2))"),
        { { QStringLiteral(":dialogId"), dialogId } }, "get Group Member Count error:", 0)
        .toInt();
}

// Both sides of the comparison are pinyin: addMember stores english_name through toPinyin, and the
// key goes through it here. containsPattern escapes wildcards inside the key, which works only
// with the escape clause directly after the like, before the order by. Invited members, status 2,
// are left out here although getGroupMembers lists them.
QVariantList CKLConvGroupDB::searchMemberByGroupID(
    quint64 uPlatId, const QString& dialogId, const QString& key)
{
    QVariantList rows;
    CWQDbSession session(uPlatId);
    if (!session)
        return rows;
    if (!session.exec(
            QStringLiteral(
                R"(select * from conv_group_member where dialogId=:dialogId and status=0 and english_name like :key)")
                + likeEscapeClause() + QStringLiteral(" order by english_name ASC"),
            { { QStringLiteral(":dialogId"), dialogId },
                { QStringLiteral(":key"), containsPattern(CWQCommon::toPinyin(key)) } },
            "searchMemberByGroupID error:"))
        return rows;
    while (session.next())
        rows.append(rowMap(session.query().record()));
    return rows;
}

// The unique_ptr frees the record that getMemberByUserUniId hands over. A user without a row does
// not count. Status 0 with forbidSmsDown 0 gives true, status 0 with forbidSmsDown 1 gives false.
bool CKLConvGroupDB::countsForUnread(quint64 uPlatId, const QString& userUniId, const QString& dialogId)
{
    const std::unique_ptr<CKLModelConvGroupMember> self(getMemberByUserUniId(uPlatId, userUniId, dialogId));
    return self && self->status != WQ::MEMBER_STATUS_DELETED && self->forbidSmsDown == 0;
}
