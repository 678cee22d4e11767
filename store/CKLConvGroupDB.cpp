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
    query.bindValue(QStringLiteral(":type"), g.type);
    query.bindValue(QStringLiteral(":dialogId"), g.dialogId);
    query.bindValue(QStringLiteral(":name"), g.name);
    query.bindValue(QStringLiteral(":englishName"), CWQCommon::toPinyin(g.name));
    query.bindValue(QStringLiteral(":photoResId"), g.photoResId);
    query.bindValue(QStringLiteral(":nameByUser"), g.nameByUser);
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

qint64 CKLConvGroupDB::GetConvGroupCreateTime(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral("select createTime from conv_group where dialogId=:dialogId")))
        return 0;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.run("GetConvGroupCreateTime error:"))
        return 0;
    return query.next() ? query.value(0).toLongLong() : 0;
}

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
        CWQDbSession query(uPlatId);
        if (!query.prepare(QStringLiteral(
                R"(replace into  conv_group(recordDomain, type,id,dialogId,name,englishName, photoResId ,nameByUser, createTime,creatorUniId,creatorLoginName,creatorName,updateTime,vipFlag,vipCapacity,accountType,payAccount,mode,maintainType,privacyFlag, memberCount, locationShareFlag, sign, introduction, creatorStatus, creatorUserId, openFlag, confirmFlag, inviteEnterFlag) values (:recordDomain, :type,:id,:dialogId,:name,:englishName, :photoResId ,:nameByUser, :createTime,:creatorUniId,:creatorLoginName,:creatorName,:updateTime,:vipFlag,:vipCapacity,:accountType,:payAccount,:mode,:maintainType,:privacyFlag, :memberCount, :locationShareFlag, :sign, :introduction, :creatorStatus, :creatorUserId, :openFlag, :confirmFlag, :inviteEnterFlag))")))
            return;
        query.bind(QStringLiteral(":recordDomain"), group->recordDomain);
        query.bind(QStringLiteral(":id"), quint64(group->id));
        bindGroup(query.query(), *group);
        query.run("insert the convgroup error:");
    }
    CWQChatListDB::AddRecordConvGroup(uPlatId, group);
}

void CKLConvGroupDB::updateConvGroup(quint64 uPlatId, const CKLModelConvGroup* group)
{
    if (!group)
        return;
    {
        CWQDbSession query(uPlatId);
        if (!query.prepare(QStringLiteral(
                R"(update conv_group set type=:type,name=:name,englishName=:englishName,photoResId=:photoResId,nameByUser=:nameByUser, createTime=:createTime,creatorUniId=:creatorUniId,creatorLoginName=:creatorLoginName,creatorName=:creatorName,updateTime=:updateTime,vipFlag=:vipFlag,vipCapacity=:vipCapacity,accountType=:accountType,payAccount=:payAccount,mode=:mode,maintainType=:maintainType,privacyFlag=:privacyFlag,memberCount=:memberCount, locationShareFlag=:locationShareFlag, sign=:sign, introduction=:introduction, creatorStatus=:creatorStatus, creatorUserId=:creatorUserId, openFlag=:openFlag, confirmFlag=:confirmFlag, inviteEnterFlag=:inviteEnterFlag where dialogId=:dialogId)")))
            return;
        bindGroup(query.query(), *group);
        query.run("update convgroup");
    }
    CWQChatListDB::updateConvGroupItem(uPlatId, group);
}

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
    if (removed) {
        CKLUserMessageDB::RemoveMessageByGroupID(uPlatId, dialogId);
        CKLUserMessageDB::removeMediaByDialogID(uPlatId, dialogId);
        removed = CWQChatListDB::deleteChatItem(uPlatId, dialogId);
    }
    if (!removed)
        session.rollbackTo(savepoint);
    session.release(savepoint, "removeConvGroup commit error:");
}

void CKLConvGroupDB::addMember(quint64 uPlatId, const CKLModelConvGroupMember* member)
{
    if (!member || member->id == 0)
        return;
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(REPLACE into conv_group_member (dialogId, recordDomain, id, registered, loginname, userId,userUniId, userDomain, name, english_name, sign, photoResId, status, inviterUserUniId, forbidSmsDown, gagged, title, sequence, roleCode,  position, branchPath, company) values (:dialogId, :recordDomain, :id, :registered, :loginname, :userId,:userUniId, :userDomain, :name, :english_name, :sign, :photoResId, :status, :inviterUserUniId, :forbidSmsDown, :gagged, :title, :sequence, :roleCode, :position, :branchPath, :company))")))
        return;
    query.bind(QStringLiteral(":dialogId"), member->dialogId);
    query.bind(QStringLiteral(":recordDomain"), member->recordDomain);
    query.bind(QStringLiteral(":id"), quint64(member->id));
    query.bind(QStringLiteral(":registered"), member->registered);
    query.bind(QStringLiteral(":loginname"), member->loginName);
    query.bind(QStringLiteral(":userId"), quint64(member->userId));
    query.bind(QStringLiteral(":userUniId"), member->userUniId);
    query.bind(QStringLiteral(":userDomain"), member->userDomain);
    query.bind(QStringLiteral(":name"), member->name);
    query.bind(QStringLiteral(":english_name"), CWQCommon::toPinyin(member->name));
    query.bind(QStringLiteral(":sign"), member->sign);
    query.bind(QStringLiteral(":photoResId"), member->photoResId);
    query.bind(QStringLiteral(":status"), member->status);
    query.bind(QStringLiteral(":inviterUserUniId"), member->inviterUserUniId);
    query.bind(QStringLiteral(":forbidSmsDown"), member->forbidSmsDown);
    query.bind(QStringLiteral(":gagged"), member->gagged);
    query.bind(QStringLiteral(":title"), member->title);
    query.bind(QStringLiteral(":sequence"), member->sequence);
    query.bind(QStringLiteral(":roleCode"), member->roleCode);
    query.bind(QStringLiteral(":position"), member->position);
    query.bind(QStringLiteral(":branchPath"), member->branchPath);
    query.bind(QStringLiteral(":company"), member->company);
    query.run("insert conv member error:");
}

void CKLConvGroupDB::updateMemberStatus(
    quint64 uPlatId, const QString& dialogId, QString userUniId, int status)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(update conv_group_member set status=:status where dialogId =:dialogId and userUniId =:userUniId)")))
        return;
    query.bind(QStringLiteral(":status"), status);
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.bind(QStringLiteral(":userUniId"), userUniId);
    query.run("updateMemberStatus error:");
}

void CKLConvGroupDB::removeMemberByUserUniId(
    quint64 uPlatId, const QString& dialogId, const QString& userUniId)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(update conv_group_member set status=:status where dialogId =:dialogId and userUniId=:userUniId)")))
        return;
    query.bind(QStringLiteral(":status"), int(WQ::MEMBER_STATUS_DELETED));
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.bind(QStringLiteral(":userUniId"), userUniId);
    query.run("remove member by userUniId conv member error:");
}

void CKLConvGroupDB::updateForbidSmsDown(
    quint64 uPlatId, const QString& dialogId, const QString& userUniId, int forbidSmsDown)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(update conv_group_member set forbidSmsDown=:forbidSmsDown where dialogId =:dialogId and userUniId =:userUniId)")))
        return;
    query.bind(QStringLiteral(":forbidSmsDown"), forbidSmsDown);
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.bind(QStringLiteral(":userUniId"), userUniId);
    query.run("updateForbidSmsDown error:");
}

void CKLConvGroupDB::updatePhotoAndSign(quint64 uPlatId, const CWQModelCard& card)
{
    // Without a signed-in user an empty id would reach every member row that lacks one.
    const QString self = CWQPlatformDirectory::instance()->getUserUniId(uPlatId);
    if (self.isEmpty())
        return;
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            "update conv_group_member set photoResId=:photoResId, sign=:sign where userUniId=:userUniId")))
        return;
    query.bind(QStringLiteral(":photoResId"), card.photoResId);
    query.bind(QStringLiteral(":sign"), card.sign);
    query.bind(QStringLiteral(":userUniId"), self);
    query.run("updatePhotoAndSign error:");
}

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

CKLModelConvGroup* CKLConvGroupDB::getGroupInfoOnly(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QString::fromLatin1(kSelectGroup)))
        return nullptr;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.run("get GroupInfo error:"))
        return nullptr;
    return query.next() ? readConvGroup(query.query().record()) : nullptr;
}

QList<CKLModelConvGroupMember*> CKLConvGroupDB::getGroupMembers(quint64 uPlatId, const QString& dialogId)
{
    QList<CKLModelConvGroupMember*> members;
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(select * from conv_group_member where dialogId=:dialogId and (status = 0 or status = 2) order by sequence ASC)")))
        return members;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.run("get GroupMember error:"))
        return members;
    while (query.next())
        members.append(readMember(query.query().record()));
    return members;
}

bool CKLConvGroupDB::isGroupManager(quint64 uPlatId, const QString& dialogId, const QString& userUniId)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(select roleCode, status from conv_group_member where dialogId=:dialogId and userUniId=:userUniId)")))
        return false;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.bind(QStringLiteral(":userUniId"), userUniId);
    if (!query.run("get roleCode error:"))
        return false;
    // A creator or manager who left, or was removed, keeps the stored role but no rights.
    if (!query.next() || query.value(1).toInt() == WQ::MEMBER_STATUS_DELETED)
        return false;
    const QString role = query.value(0).toString();
    return role == QLatin1String("QUN-CREATOR") || role == QLatin1String("QUN-MANAGER");
}

CKLModelConvGroupMember* CKLConvGroupDB::getMemberByUserUniId(
    quint64 uPlatId, const QString& userUniId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return nullptr;
    return getMemberByUserUniId_unsafe(session.context(), userUniId, dialogId);
}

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

int CKLConvGroupDB::getGroupMemberCount(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession query(uPlatId);
    if (!query.prepare(QStringLiteral(
            R"(select count(*) as mcount from conv_group_member where dialogId=:dialogId and (status = 0 or status = 2))")))
        return 0;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.run("get Group Member Count error:"))
        return 0;
    return query.next() ? query.value(QStringLiteral("mcount")).toInt() : 0;
}

QVariantList CKLConvGroupDB::searchMemberByGroupID(
    quint64 uPlatId, const QString& dialogId, const QString& key)
{
    QVariantList rows;
    CWQDbSession query(uPlatId);
    if (!query.prepare(
            QStringLiteral(
                R"(select * from conv_group_member where dialogId=:dialogId and status=0 and english_name like :key)")
            + likeEscapeClause() + QStringLiteral(" order by english_name ASC")))
        return rows;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.bind(QStringLiteral(":key"), containsPattern(CWQCommon::toPinyin(key)));
    if (!query.run("searchMemberByGroupID error:"))
        return rows;
    while (query.next())
        rows.append(rowMap(query.query().record()));
    return rows;
}

bool CKLConvGroupDB::countsForUnread(quint64 uPlatId, const QString& userUniId, const QString& dialogId)
{
    const std::unique_ptr<CKLModelConvGroupMember> self(getMemberByUserUniId(uPlatId, userUniId, dialogId));
    return self && self->status != WQ::MEMBER_STATUS_DELETED && self->forbidSmsDown == 0;
}
