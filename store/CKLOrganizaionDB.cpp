#include "store/CKLOrganizaionDB.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "store/CWQChatListDB.h"
#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

#include <vector>

namespace {

const char* const kSchema[] = {
    "create table organization (id integer PRIMARY KEY AUTOINCREMENT,orgId integer UNIQUE,userId "
    "integer,LoginName text,name text,contact text,contact_mobile text,email text,homepage text,photoResId "
    "text,org_info_url text,description text,status integer)",
    "create table organizationStruct (id integer PRIMARY KEY AUTOINCREMENT,structId integer UNIQUE,parentId "
    "integer,orgId integer,name text,code text,path text,status inzteger, type integer,memberId integer, seq "
    "integer, level integer, selected integer DEFAULT 0, dirty integer DEFAULT 0)",
    "create table orgcard(userUniId text PRIMARY KEY, id integer,userId integer, orgId ineger, status "
    "integer,registered integer, name text,mobile text, englishName text, sign text,photoResId text, remark "
    "text,  careerList text, educationList text, summary text, recordDomain text)",
    "create table organizationMember (id integer PRIMARY KEY AUTOINCREMENT,memberId integer UNIQUE, userId "
    "integer, userUniId text, orgId integer,name text,english_name text,photoResId text, company text, path "
    "text, position text,mobile text,telephone text,email text,fax text,address text,roleCode text,seq "
    "integer,status integer,registered integer, searched integer DEFAULT 0, busiTags text,posiTags "
    "text,visibleFlag integer,contactExs text, secondPosition text, serialNumber text, sendPrivateMessage "
    "integer)",
    "create table organizationConfig (id integer PRIMARY KEY AUTOINCREMENT,orgId integer UNIQUE,orgName "
    "text,enable_knowlidge_base integer DEFAULT 0)",
    "create table orgManager(id integer PRIMARY KEY AUTOINCREMENT, structId integer, memberId integer)",
    "CREATE INDEX organization_index ON organization('orgId' ASC)",
    "CREATE INDEX organizationStruct_index ON organizationStruct('orgId' ASC, 'structId' ASC, 'parentId' "
    "ASC,'memberId' ASC, 'code' ASC)",
    "CREATE INDEX organizationMember_index ON organizationMember('orgId' ASC, 'userUniId' ASC, 'memberId' "
    "ASC)",
    "CREATE INDEX orgcard_index ON orgcard('userUniId' ASC)",
};

const char kAddStruct[]
    = "REPLACE into organizationStruct(structId, parentId, orgId, name, path, status, type, memberId, seq, "
      "level, dirty, code) values (:structId, :parentId, :orgId, :name, :path, :status, :type, :memberId, "
      ":seq, :level, :dirty, :code)";

const char kAddMember[]
    = "REPLACE into organizationMember(memberId, userId,userUniId, orgId, name,english_name, "
      "photoResId,company, path,position, mobile, telephone, email, fax, address, roleCode, seq , "
      "status,registered,searched,busiTags,posiTags,visibleFlag, secondPosition, serialNumber, "
      "sendPrivateMessage) values (:memberId, :userId,:userUniId, :orgId, :name, :english_name,:photoResId,"
      ":company, :path,:position, :mobile, :telephone, :email, :fax, :address, :roleCode, :seq , :status, "
      ":registered, :searched, :busiTags, :posiTags, :visibleFlag, :secondPosition, :serialNumber, "
      ":sendPrivateMessage)";

const char kNodeDirty[] = "SELECT dirty FROM organizationStruct WHERE structId=:structId";
const char kNodeById[] = "SELECT * FROM organizationStruct WHERE structId=:structId";

using Binds = std::vector<std::pair<QString, QVariant>>;

void logError(const char* label, const QSqlQuery& query)
{
    qDebug() << label << query.lastError();
}

void bindAll(QSqlQuery& query, const Binds& binds)
{
    for (const auto& bind : binds)
        query.bindValue(bind.first, bind.second);
}

bool run(QSqlQuery& query, const QString& sql, const Binds& binds, const char* label)
{
    query.prepare(sql);
    bindAll(query, binds);
    if (query.exec())
        return true;
    logError(label, query);
    return false;
}

bool run(CWQLockedQuery& query, const Binds& binds, const char* label)
{
    bindAll(query.query(), binds);
    return query.exec(label);
}

// One statement under the platform's lock; false without a database or when it fails.
bool runLocked(quint64 uPlatId, const QString& sql, const Binds& binds, const char* label)
{
    CWQLockedQuery query(uPlatId, sql);
    return query && run(query, binds, label);
}

// A statement that runs once per row of a large directory, kept prepared on the context; the
// caller holds the mutex. Null (logged) when it does not prepare.
QSqlQuery* kept(dbContext& context, const char* sql, const char* label)
{
    QSqlQuery* query = context.preparedQuery(QString::fromLatin1(sql));
    if (!query) {
        QSqlQuery failed(context.database);
        failed.prepare(QString::fromLatin1(sql));
        logError(label, failed);
    }
    return query;
}

// Every row of a query through a reader, or only the first.
template <class T>
QList<T*> readRows(quint64 uPlatId, const QString& sql, const Binds& binds, const char* label,
    T* (*reader)(const QSqlRecord&), bool firstOnly = false)
{
    QList<T*> records;
    CWQLockedQuery query(uPlatId, sql);
    if (!query)
        return records;
    query->setForwardOnly(true);
    if (!run(query, binds, label))
        return records;
    while (query->next()) {
        records.append(reader(query->record()));
        if (firstOnly)
            break;
    }
    return records;
}

template <class T>
T* readFirst(quint64 uPlatId, const QString& sql, const Binds& binds, const char* label,
    T* (*reader)(const QSqlRecord&))
{
    const QList<T*> rows = readRows(uPlatId, sql, binds, label, reader, true);
    return rows.isEmpty() ? nullptr : rows.first();
}

// A LIKE pattern for the texts that start with the given one taken literally: the base's escaped
// "%text%" without its leading wildcard.
QString startsWithPattern(const QString& prefix)
{
    return CWQBaseDB::containsPattern(prefix).mid(1);
}

} // namespace

void CKLOrganizaionDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId,
        { QStringLiteral("organization"), QStringLiteral("organizationStruct"), QStringLiteral("orgcard"),
            QStringLiteral("organizationMember"), QStringLiteral("organizationConfig"),
            QStringLiteral("orgManager") },
        true);
}

void CKLOrganizaionDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    for (const char* sql : kSchema)
        query.exec(QString::fromLatin1(sql));
}

void CKLOrganizaionDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    for (const char* table :
        { "organization", "organizationStruct", "organizationMember", "organizationConfig", "orgcard" })
        query.exec(QStringLiteral("drop table ") + QLatin1String(table));
}

qint64 CKLOrganizaionDB::AddOrgEntity(quint64 uPlatId, const CKLModelOrgEntity* entity)
{
    if (!entity)
        return 0;
    CWQLockedQuery query(uPlatId,
        "REPLACE into organization(orgId, userId, loginName, name, contact, contact_mobile, email, "
        "homepage, photoResId, org_info_url, description, status) values (:orgId, :userId, :loginName, "
        ":name, :contact, :contact_mobile, :email, :homepage, :photoResId, :org_info_url, :description, "
        ":status)");
    if (!query)
        return 0;
    // The directory's way of reaching its contact is the entity's contact way.
    if (!run(query,
            { { QStringLiteral(":orgId"), qint64(entity->id) },
                { QStringLiteral(":userId"), qint64(entity->userId) },
                { QStringLiteral(":loginName"), entity->loginName },
                { QStringLiteral(":name"), entity->name }, { QStringLiteral(":contact"), entity->contact },
                { QStringLiteral(":contact_mobile"), entity->contactWay },
                { QStringLiteral(":email"), entity->email },
                { QStringLiteral(":homepage"), entity->homepage },
                { QStringLiteral(":photoResId"), entity->photoResId },
                { QStringLiteral(":org_info_url"), entity->orgInfoResId },
                { QStringLiteral(":description"), entity->description },
                { QStringLiteral(":status"), entity->status } },
            "AddOrgEntity error:"))
        return 0;
    return query->lastInsertId().toLongLong();
}

qint64 CKLOrganizaionDB::AddOrgStruct(quint64 uPlatId, const CKLModelOrgStruct* node)
{
    if (!node)
        return 0;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    QMutexLocker lock(&context->mutex);
    const bool dirty = isDirty(uPlatId, node->id);
    QSqlQuery* query = kept(*context, kAddStruct, "AddOrgStruct error:");
    if (!query)
        return 0;
    query->bindValue(QStringLiteral(":structId"), qint64(node->id));
    query->bindValue(QStringLiteral(":parentId"), qint64(node->parentId));
    query->bindValue(QStringLiteral(":orgId"), qint64(node->orgId));
    query->bindValue(QStringLiteral(":name"), node->name);
    query->bindValue(QStringLiteral(":path"), node->path);
    query->bindValue(QStringLiteral(":status"), qint32(node->status));
    query->bindValue(QStringLiteral(":type"), qint32(node->type));
    query->bindValue(QStringLiteral(":memberId"), qint64(node->orgMemberId));
    query->bindValue(QStringLiteral(":seq"), qint64(node->seq));
    query->bindValue(QStringLiteral(":level"), qint64(node->level));
    query->bindValue(QStringLiteral(":dirty"), dirty ? 1 : 0);
    query->bindValue(QStringLiteral(":code"), node->code);
    if (!query->exec()) {
        logError("AddOrgStruct error:", *query);
        return 0;
    }
    return query->lastInsertId().toLongLong();
}

qint64 CKLOrganizaionDB::AddOrgMember(quint64 uPlatId, const CKLModelOrgMember* member)
{
    if (!member)
        return 0;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    QMutexLocker lock(&context->mutex);
    QSqlQuery* query = kept(*context, kAddMember, "AddOrgMember error:");
    if (!query)
        return 0;
    query->bindValue(QStringLiteral(":memberId"), qint64(member->memberId));
    query->bindValue(QStringLiteral(":userId"), qint64(member->userId));
    query->bindValue(QStringLiteral(":userUniId"), member->userUniId);
    query->bindValue(QStringLiteral(":orgId"), qint64(member->orgId));
    query->bindValue(QStringLiteral(":name"), member->name);
    query->bindValue(QStringLiteral(":english_name"), CWQCommon::toPinyin(member->name));
    query->bindValue(QStringLiteral(":photoResId"), member->photoResId);
    query->bindValue(QStringLiteral(":company"), member->company);
    query->bindValue(QStringLiteral(":path"), member->branchPath);
    query->bindValue(QStringLiteral(":position"), member->position);
    query->bindValue(QStringLiteral(":mobile"), member->mobile);
    query->bindValue(QStringLiteral(":telephone"), member->telephone);
    query->bindValue(QStringLiteral(":email"), member->email);
    query->bindValue(QStringLiteral(":fax"), member->fax);
    query->bindValue(QStringLiteral(":address"), member->address);
    query->bindValue(QStringLiteral(":roleCode"), member->roleCode);
    query->bindValue(QStringLiteral(":seq"), qint64(member->seq));
    query->bindValue(QStringLiteral(":status"), member->status);
    query->bindValue(QStringLiteral(":registered"), member->registered);
    query->bindValue(QStringLiteral(":searched"), 0);
    query->bindValue(QStringLiteral(":busiTags"), member->busiTags);
    query->bindValue(QStringLiteral(":posiTags"), member->posiTags);
    query->bindValue(QStringLiteral(":visibleFlag"), member->visibleFlag);
    query->bindValue(QStringLiteral(":secondPosition"), member->secondPosition);
    query->bindValue(QStringLiteral(":serialNumber"), member->serialNumber);
    query->bindValue(QStringLiteral(":sendPrivateMessage"), member->sendPrivateMessage);
    if (!query->exec()) {
        logError("AddOrgMember error:", *query);
        return 0;
    }
    return query->lastInsertId().toLongLong();
}

qint64 CKLOrganizaionDB::addOrgManager(quint64 uPlatId, qint64 structId, qint64 memberId)
{
    CWQLockedQuery query(
        uPlatId, "INSERT into orgManager (structId, memberId) values (:structId, :memberId)");
    if (!query)
        return 0;
    if (!run(query, { { QStringLiteral(":structId"), structId }, { QStringLiteral(":memberId"), memberId } },
            "addOrgManager error:"))
        return 0;
    return query->lastInsertId().toLongLong();
}

void CKLOrganizaionDB::RemoveOrgEntity(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    run(query, "delete from organization", {}, "RemoveOrgEntity error:");
    run(query, "delete from organizationStruct", {}, "Remove organizationStruct error:");
    run(query, "delete from organizationMember", {}, "delete organizationMember error:");
}

void CKLOrganizaionDB::RemoveStruct(quint64 uPlatId, qint64 structId, const QString& code)
{
    if (structId == 0)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    run(query, "delete from organizationStruct where structId=:structId or parentId=:structId",
        { { QStringLiteral(":structId"), structId } }, "RemoveStruct error:");
    if (code.isEmpty())
        return;
    // Codes come from the server: taken literally, so a "%" or "_" in one cannot reach the nodes
    // under another code.
    const QString pattern
        = startsWithPattern(code + QLatin1Char('-') + QString::number(structId) + QLatin1Char('-'));
    const QString sql
        = QStringLiteral("delete from organizationStruct where code like :code") + likeEscapeClause();
    query.prepare(sql);
    query.bindValue(QStringLiteral(":code"), pattern);
    if (!query.exec())
        logError("RemoveStruct1 children error:", query);
    qDebug() << "RemoveStruct sql:" << sql << pattern;
}

void CKLOrganizaionDB::RemoveMember(quint64 uPlatId, qint64 memberId)
{
    if (memberId == 0)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    const Binds binds { { QStringLiteral(":memberId"), memberId } };
    run(query, "delete from organizationMember where memberId=:memberId", binds,
        "RemoveMember organizationMember error:");
    run(query, "delete from organizationStruct where memberId=:memberId", binds,
        "RemoveMember organizationStruct error:");
}

void CKLOrganizaionDB::removeManagers(quint64 uPlatId)
{
    runLocked(uPlatId, "delete from orgManager", {}, "removeManagers error:");
}

QList<CKLModelOrgStruct*> CKLOrganizaionDB::getChildrenOfStruct(quint64 uPlatId, qint64 parentId)
{
    return readRows(uPlatId, "SELECT * FROM organizationStruct WHERE parentId=:parentId ORDER BY seq ASC",
        { { QStringLiteral(":parentId"), parentId } }, "getChildrenOfStruct error:", &readOrgStruct);
}

QList<CKLModelOrgStruct*> CKLOrganizaionDB::GetAllOrgStruct(quint64 uPlatId, qint64 parentId)
{
    return readRows(uPlatId,
        "SELECT * FROM organizationStruct WHERE parentId=:parentId and type=0 ORDER BY seq ASC",
        { { QStringLiteral(":parentId"), parentId } }, "GetAllOrgStruct error:", &readOrgStruct);
}

CKLModelOrgStruct* CKLOrganizaionDB::GetOrgStruct(quint64 uPlatId, qint64 structId)
{
    return readFirst(uPlatId, kNodeById, { { QStringLiteral(":structId"), structId } },
        "GetOrgStruct error:", &readOrgStruct);
}

CKLModelOrgStruct* CKLOrganizaionDB::GetOrgStructByMemberID(quint64 uPlatId, qint64 memberId)
{
    return readFirst(uPlatId, "SELECT * FROM organizationStruct WHERE memberId=:memberId",
        { { QStringLiteral(":memberId"), memberId } }, "GetOrgStructByMemberID error:", &readOrgStruct);
}

CKLModelOrgStruct* CKLOrganizaionDB::getOrgStructByUserUniId(quint64 uPlatId, const QString& userUniId)
{
    if (userUniId.isEmpty())
        return nullptr;
    return readFirst(uPlatId,
        "SELECT s.id as id, s.structId as structId, s.parentId as parentId,s.orgId as orgId, s.name as name, "
        "s.code as code, s.path as path,s.status as status, s.type as type, s.memberId as memberId, s.seq as "
        "seq,s.level as level,s.selected as selected, s.dirty as dirty FROM organizationMember as "
        "m,organizationStruct as s where m.memberId = s.memberId and m.userUniId=:userUniId order by s.level "
        "ASC",
        { { QStringLiteral(":userUniId"), userUniId } }, "getOrgStructByUserUniId error:", &readOrgStruct);
}

CKLModelOrgMember* CKLOrganizaionDB::GetOrgMemberByStructId(quint64 uPlatId, qint64 structId)
{
    return readFirst(uPlatId,
        "SELECT m.*, s.structId as structId FROM organizationMember as m,organizationStruct as s where "
        "m.memberId = s.memberId and s.structID=:structID and s.type=1 and  m.visibleFlag<>2 order by s.seq "
        "ASC",
        { { QStringLiteral(":structID"), structId } }, "GetOrgMemberByStructId error:", &readOrgMember);
}

QList<CKLModelOrgMember*> CKLOrganizaionDB::GetOrgMembersByStructId(quint64 uPlatId, qint64 parentId)
{
    return readRows(uPlatId,
        "SELECT m.*, s.structId as structId FROM organizationMember as m,organizationStruct as s where "
        "m.memberId = s.memberId and s.parentId=:parentId and s.type=1 and  m.visibleFlag<>2 order by s.code "
        "ASC, s.seq ASC, m.english_name ASC",
        { { QStringLiteral(":parentId"), parentId } }, "GetOrgMembersByStructId error:", &readOrgMember);
}

CKLModelOrgMember* CKLOrganizaionDB::GetOrgMember(quint64 uPlatId, qint64 memberId)
{
    return readFirst(uPlatId, "select * from organizationMember where memberId=:memberId",
        { { QStringLiteral(":memberId"), memberId } }, "GetOrgMember error:", &readOrgMember);
}

CKLModelOrgMember* CKLOrganizaionDB::getOrgMemberByUserUniId(quint64 uPlatId, const QString& userUniId)
{
    return readFirst(uPlatId, "select * from organizationMember where userUniId=:userID",
        { { QStringLiteral(":userID"), userUniId } }, "getOrgMemberByUserUniId error:", &readOrgMember);
}

QList<CKLModelOrgMember*> CKLOrganizaionDB::searchOrgMemberByName(
    quint64 uPlatId, const QString& key, int limit)
{
    const QString sql = QStringLiteral("select * from organizationMember where english_name like :key")
        + likeEscapeClause() + QStringLiteral(" order by english_name ASC limit :limit");
    return readRows(uPlatId, sql,
        { { QStringLiteral(":key"), containsPattern(CWQCommon::toPinyin(key)) },
            { QStringLiteral(":limit"), limit } },
        "searchOrgMemberByName error:", &readOrgMember);
}

QList<OrgManagerItem*> CKLOrganizaionDB::getOrgManagers(quint64 uPlatId)
{
    QList<OrgManagerItem*> items;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return items;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "select a.structId,a.memberId,b.name,c.[name],c.[photoResId],c.[userUniId],c.[registered] from "
            "orgManager as a,organizationStruct as b,organizationMember as c where a.[structId] = "
            "b.[structId] and a.[memberId] = c.[memberId]"))) {
        qDebug() << query.lastError();
        return items;
    }
    while (query.next()) {
        auto* item = new OrgManagerItem;
        item->structId = query.value(0).toULongLong();
        item->memberId = query.value(1).toULongLong();
        item->structName = query.value(2).toString();
        item->name = query.value(3).toString();
        item->photoResId = query.value(4).toString();
        item->userUniId = query.value(5).toString();
        item->registered = query.value(6).toULongLong();
        items.append(item);
    }
    return items;
}

bool CKLOrganizaionDB::GetMemberCount(quint64 uPlatId, const QString& userUniId)
{
    CWQLockedQuery query(uPlatId,
        "select count(*) as membercount from organizationMember where roleCode='ORG-MANAGER' and "
        "userUniId=:userUniId");
    if (!query)
        return false;
    if (!run(query, { { QStringLiteral(":userUniId"), userUniId } }, "GetMemberCount error:"))
        return false;
    return query->next() && query->value(QStringLiteral("membercount")).toLongLong() != 0;
}

bool CKLOrganizaionDB::isDirty(quint64 uPlatId, qint64 structId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return true;
    QMutexLocker lock(&context->mutex);
    QSqlQuery* query = kept(*context, kNodeDirty, "isDirty error:");
    if (!query)
        return true;
    query->bindValue(QStringLiteral(":structId"), structId);
    if (!query->exec()) {
        logError("isDirty error:", *query);
        return true;
    }
    const bool dirty = !query->next() || query->value(0).toLongLong() != 0;
    query->finish();
    return dirty;
}

void CKLOrganizaionDB::markDirty(quint64 uPlatId, qint64 structId, qint64 dirty)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    if (structId == 0) {
        run(query, "UPDATE organizationStruct SET dirty=:dirty WHERE parentId=0",
            { { QStringLiteral(":dirty"), dirty } }, "markDirty update error:");
        return;
    }
    if (!run(query, kNodeById, { { QStringLiteral(":structId"), structId } }, "markDirty select error:"))
        return;
    const bool exists = query.next();
    query.finish();
    const Binds binds { { QStringLiteral(":structId"), structId }, { QStringLiteral(":dirty"), dirty } };
    if (exists)
        run(query, "UPDATE organizationStruct SET dirty=:dirty WHERE structId=:structId", binds,
            "markDirty update error:");
    else
        run(query, "INSERT INTO organizationStruct (structId, dirty) VALUES(:structId, :dirty)", binds,
            "markDirty insert error:");
}

void CKLOrganizaionDB::markChildStructsToBeDeleted(quint64 uPlatId, qint64 structId)
{
    if (structId == 0)
        return;
    runLocked(uPlatId, "UPDATE organizationStruct SET selected=1 WHERE parentId=:structId",
        { { QStringLiteral(":structId"), structId } }, "markChildStructsToBeDeleted error:");
}

void CKLOrganizaionDB::removeThoseToBeDeleted(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    struct Marked {
        qint64 structId;
        qint64 type;
        qint64 memberId;
        QString code;
    };
    // Read the whole selection first: the removals below change the table it comes from. A row
    // that an earlier removal of this pass deleted is still processed, so the member of a place
    // inside a removed department goes too.
    std::vector<Marked> marked;
    {
        QSqlQuery query(context->database);
        query.setForwardOnly(true);
        if (!run(query, "SELECT * FROM organizationStruct WHERE selected=1", {},
                "removeThoseToBeDeleted select error:"))
            return;
        while (query.next()) {
            marked.push_back({ query.value(QStringLiteral("structId")).toLongLong(),
                query.value(QStringLiteral("type")).toLongLong(),
                query.value(QStringLiteral("memberId")).toLongLong(),
                query.value(QStringLiteral("code")).toString() });
        }
    }
    for (const Marked& node : marked) {
        if (node.type == 0) {
            RemoveStruct(uPlatId, node.structId, node.code);
        } else if (node.type == 1) {
            RemoveStruct(uPlatId, node.structId, QString());
            RemoveMember(uPlatId, node.memberId);
        }
    }
}

void CKLOrganizaionDB::addCard(quint64 uPlatId, CWQModelCard* card)
{
    if (!card || card->id == 0)
        return;
    card->englishName = CWQCommon::toPinyin(card->name);
    CWQLockedQuery query(uPlatId,
        "REPLACE into orgcard(id,userId, userUniId, orgId, status ,registered,name,mobile, photoResId, "
        "englishName , sign , remark ,  careerList, educationList, summary, recordDomain) values (:id, "
        ":userId, :userUniId, :orgId, :status ,:registered,:name, :mobile,:photoResId, :englishName "
        ",:sign "
        ",:remark , :careerList, :educationList, :summary, :recordDomain)");
    if (!query)
        return;
    if (!run(query,
            { { QStringLiteral(":id"), card->id }, { QStringLiteral(":userId"), card->userId },
                { QStringLiteral(":userUniId"), card->userUniId }, { QStringLiteral(":orgId"), card->orgId },
                { QStringLiteral(":status"), card->status },
                { QStringLiteral(":registered"), card->registered }, { QStringLiteral(":name"), card->name },
                { QStringLiteral(":mobile"), card->mobile },
                { QStringLiteral(":photoResId"), card->photoResId },
                { QStringLiteral(":englishName"), card->englishName },
                { QStringLiteral(":sign"), card->sign }, { QStringLiteral(":remark"), card->remark },
                { QStringLiteral(":careerList"), card->careerList },
                { QStringLiteral(":educationList"), card->educationList },
                { QStringLiteral(":summary"), card->summary },
                { QStringLiteral(":recordDomain"), card->recordDomain } },
            "addCard error:"))
        return;
    CWQChatListDB::AddRecordOrgCard(uPlatId, card);
}

void CKLOrganizaionDB::updatePhotoAndSign(quint64 uPlatId, const QString& photoResId, const QString& sign)
{
    // Without a signed-in user there is no own card; an empty key would reach cards without an id.
    const QString self = CWQPlatformDirectory::instance()->getUserUniId(uPlatId);
    if (self.isEmpty())
        return;
    runLocked(uPlatId, "update orgcard set photoResId=:photoResId, sign=:sign where userUniId=:userUniId",
        { { QStringLiteral(":photoResId"), photoResId }, { QStringLiteral(":sign"), sign },
            { QStringLiteral(":userUniId"), self } },
        "");
}

void CKLOrganizaionDB::updateCareerEducation(
    quint64 uPlatId, const QString& careerList, const QString& educationList)
{
    const QString mobile = CWQSettingsGlobal::instance()->getLoginMobile();
    if (mobile.isEmpty())
        return; // would reach every card that has no mobile number
    runLocked(uPlatId,
        "update orgcard set careerList=:careerList, educationList=:educationList where mobile=:mobile",
        { { QStringLiteral(":careerList"), careerList }, { QStringLiteral(":educationList"), educationList },
            { QStringLiteral(":mobile"), mobile } },
        "updateCareerEducation error:");
}

void CKLOrganizaionDB::updateCardSummary(quint64 uPlatId, const QString& summary)
{
    const QString mobile = CWQSettingsGlobal::instance()->getLoginMobile();
    if (mobile.isEmpty())
        return; // would reach every card that has no mobile number
    runLocked(uPlatId, "update orgcard set summary=:summary where mobile=:mobile",
        { { QStringLiteral(":summary"), summary }, { QStringLiteral(":mobile"), mobile } },
        "updateCardSummary error:");
}

CWQModelCard* CKLOrganizaionDB::getCard(quint64 uPlatId, const QString& userUniId)
{
    return readFirst(uPlatId, "select * from orgcard where userUniId=:userUniId",
        { { QStringLiteral(":userUniId"), userUniId } }, "getCard error:", &readCard);
}

CKLModelOrgStruct* CKLOrganizaionDB::readOrgStruct(const QSqlRecord& row)
{
    auto* node = new CKLModelOrgStruct;
    readRecordDomain(row, node);
    node->id = row.value(QStringLiteral("structId")).toLongLong();
    node->parentId = row.value(QStringLiteral("parentId")).toLongLong();
    node->orgId = row.value(QStringLiteral("orgId")).toLongLong();
    node->name = row.value(QStringLiteral("name")).toString();
    node->code = row.value(QStringLiteral("code")).toString();
    node->path = row.value(QStringLiteral("path")).toString();
    node->status = row.value(QStringLiteral("status")).toInt();
    node->type = row.value(QStringLiteral("type")).toInt();
    node->orgMemberId = row.value(QStringLiteral("memberId")).toLongLong();
    node->seq = row.value(QStringLiteral("seq")).toInt();
    return node;
}

CKLModelOrgMember* CKLOrganizaionDB::readOrgMember(const QSqlRecord& row)
{
    auto* m = new CKLModelOrgMember;
    readRecordDomain(row, m);
    m->memberId = quint64(row.value(QStringLiteral("memberId")).toLongLong());
    m->userUniId = row.value(QStringLiteral("userUniId")).toString();
    m->orgId = quint64(row.value(QStringLiteral("orgId")).toLongLong());
    m->name = row.value(QStringLiteral("name")).toString();
    m->photoResId = row.value(QStringLiteral("photoResId")).toString();
    m->company = row.value(QStringLiteral("company")).toString();
    m->branchPath = row.value(QStringLiteral("path")).toString();
    m->position = row.value(QStringLiteral("position")).toString();
    m->mobile = row.value(QStringLiteral("mobile")).toString();
    m->telephone = row.value(QStringLiteral("telephone")).toString();
    m->email = row.value(QStringLiteral("email")).toString();
    m->fax = row.value(QStringLiteral("fax")).toString();
    m->address = row.value(QStringLiteral("address")).toString();
    m->roleCode = row.value(QStringLiteral("roleCode")).toString();
    m->seq = row.value(QStringLiteral("seq")).toLongLong();
    m->status = row.value(QStringLiteral("status")).toInt();
    m->registered = row.value(QStringLiteral("registered")).toInt();
    m->busiTags = row.value(QStringLiteral("busiTags")).toString();
    m->posiTags = row.value(QStringLiteral("posiTags")).toString();
    m->visibleFlag = row.value(QStringLiteral("visibleFlag")).toInt();
    m->secondPosition = row.value(QStringLiteral("secondPosition")).toString();
    m->serialNumber = row.value(QStringLiteral("serialNumber")).toString();
    m->sendPrivateMessage = row.value(QStringLiteral("sendPrivateMessage")).toInt();
    const int structColumn = row.indexOf(QStringLiteral("structId"));
    m->structId = structColumn < 0 ? 0 : row.value(structColumn).toLongLong();
    m->namePinyin = CWQCommon::toPinyin(m->name);
    return m;
}

CWQModelCard* CKLOrganizaionDB::readCard(const QSqlRecord& row)
{
    auto* card = new CWQModelCard;
    readRecordDomain(row, card);
    card->userUniId = row.value(QStringLiteral("userUniId")).toString();
    card->id = row.value(QStringLiteral("id")).toLongLong();
    card->userId = row.value(QStringLiteral("userId")).toLongLong();
    card->orgId = row.value(QStringLiteral("orgId")).toLongLong();
    card->status = row.value(QStringLiteral("status")).toInt();
    card->name = row.value(QStringLiteral("name")).toString();
    card->mobile = row.value(QStringLiteral("mobile")).toString();
    card->sign = row.value(QStringLiteral("sign")).toString();
    card->photoResId = row.value(QStringLiteral("photoResId")).toString();
    card->remark = row.value(QStringLiteral("remark")).toString();
    card->careerList = row.value(QStringLiteral("careerList")).toString();
    card->educationList = row.value(QStringLiteral("educationList")).toString();
    card->summary = row.value(QStringLiteral("summary")).toString();
    return card;
}
