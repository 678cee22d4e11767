/*
 * Stores the organisation directory: a tree of nodes, the members placed in it, contact cards and
 * managers. A node of type 0 is a department and one of type 1 a member's place, tied to the
 * member row by memberId; children name their parent in parentId. To bring a branch up to date,
 * its children are marked, the nodes that remain are written again, which clears their mark, and
 * what is still marked is removed. Reads build new records through readOrgStruct, readOrgMember
 * and readCard.
 */
#include "store/CKLOrganizaionDB.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelCard.h"
#include "store/CWQChatListDB.h"
#include "store/StoreLog.h"

#include <QSqlError>

#include <vector>

namespace {

// orgId, structId and memberId are UNIQUE beside each table's own AUTOINCREMENT id, and a REPLACE
// finds the old row by them. Cards have userUniId as their primary key. In the tree, selected is
// the removal mark and dirty the flag that isDirty reads.
const CWQBaseDB::Schema kSchema {
    { QStringLiteral("organization"), QStringLiteral("organizationStruct"), QStringLiteral("orgcard"),
        QStringLiteral("organizationMember"), QStringLiteral("organizationConfig"),
        QStringLiteral("orgManager") },
    {
        QStringLiteral(
            R"(create table organization (id integer PRIMARY KEY AUTOINCREMENT,orgId integer UNIQUE,userId integer,LoginName text,name text,contact text,contact_mobile text,email text,homepage text,photoResId text,org_info_url text,description text,status integer))"),
        QStringLiteral(
            R"(create table organizationStruct (id integer PRIMARY KEY AUTOINCREMENT,structId integer UNIQUE,parentId integer,orgId integer,name text,code text,path text,status inzteger, type integer,memberId integer, seq integer, level integer, selected integer DEFAULT 0, dirty integer DEFAULT 0))"),
        QStringLiteral(
            R"(create table orgcard(userUniId text PRIMARY KEY, id integer,userId integer, orgId ineger, status integer,registered integer, name text,mobile text, englishName text, sign text,photoResId text, remark text,  careerList text, educationList text, summary text, recordDomain text))"),
        QStringLiteral(
            R"(create table organizationMember (id integer PRIMARY KEY AUTOINCREMENT,memberId integer UNIQUE, userId integer, userUniId text, orgId integer,name text,english_name text,photoResId text, company text, path text, position text,mobile text,telephone text,email text,fax text,address text,roleCode text,seq integer,status integer,registered integer, searched integer DEFAULT 0, busiTags text,posiTags text,visibleFlag integer,contactExs text, secondPosition text, serialNumber text, sendPrivateMessage integer))"),
        QStringLiteral(
            R"(create table organizationConfig (id integer PRIMARY KEY AUTOINCREMENT,orgId integer UNIQUE,orgName text,enable_knowlidge_base integer DEFAULT 0))"),
        QStringLiteral(
            R"(create table orgManager(id integer PRIMARY KEY AUTOINCREMENT, structId integer, memberId integer))"),
        QStringLiteral("CREATE INDEX organization_index ON organization('orgId' ASC)"),
        QStringLiteral(
            R"(CREATE INDEX organizationStruct_index ON organizationStruct('orgId' ASC, 'structId' ASC, 'parentId' ASC,'memberId' ASC, 'code' ASC))"),
        QStringLiteral(
            R"(CREATE INDEX organizationMember_index ON organizationMember('orgId' ASC, 'userUniId' ASC, 'memberId' ASC))"),
        QStringLiteral("CREATE INDEX orgcard_index ON orgcard('userUniId' ASC)"),
    },
    { QStringLiteral("drop table organization"), QStringLiteral("drop table organizationStruct"),
        QStringLiteral("drop table organizationMember"), QStringLiteral("drop table organizationConfig"),
        QStringLiteral("drop table orgcard") },
};

// The node keeps its stored dirty flag; one seen for the first time is dirty. Read in the same
// statement, before the row is replaced: a sync writes tens of thousands of nodes.
const char kAddStruct[]
    = R"(REPLACE into organizationStruct(structId, parentId, orgId, name, path, status, type, memberId, seq, level, dirty, code) values (:structId, :parentId, :orgId, :name, :path, :status, :type, :memberId, :seq, :level, COALESCE((SELECT dirty<>0 FROM organizationStruct WHERE structId=:storedStructId), 1), :code))";

const char kAddMember[]
    = R"(REPLACE into organizationMember(memberId, userId,userUniId, orgId, name,english_name, photoResId,company, path,position, mobile, telephone, email, fax, address, roleCode, seq , status,registered,searched,busiTags,posiTags,visibleFlag, secondPosition, serialNumber, sendPrivateMessage) values (:memberId, :userId,:userUniId, :orgId, :name, :english_name,:photoResId,:company, :path,:position, :mobile, :telephone, :email, :fax, :address, :roleCode, :seq , :status, :registered, :searched, :busiTags, :posiTags, :visibleFlag, :secondPosition, :serialNumber, :sendPrivateMessage))";

const char kNodeDirty[] = "SELECT dirty FROM organizationStruct WHERE structId=:structId";
const char kNodeById[] = "SELECT * FROM organizationStruct WHERE structId=:structId";

// The id of the row a writer stored, 0 when the statement did not run.
qint64 insertedId(CWQDbSession& session, bool ran)
{
    // This is the table's own AUTOINCREMENT id, not the structId or memberId of the record. A
    // REPLACE deletes the old row first, so writing the same node again returns a new, higher id.
    return ran ? session.query().lastInsertId().toLongLong() : 0;
}

// A LIKE pattern for the texts that start with the given one taken literally: the base's escaped
// "%text%" without its leading wildcard.
QString startsWithPattern(const QString& prefix)
{
    // Drops just the leading wildcard: for ab the base gives "%ab%" and this returns "ab%". An
    // empty prefix would leave "%", which matches every text, so callers must pass a prefix that
    // is not empty.
    return CWQBaseDB::containsPattern(prefix).mid(1);
}

} // namespace

void CKLOrganizaionDB::checkTable(quint64 uPlatId)
{
    // The tables must exist before the indexes can be added, so the schema check comes first. IF
    // NOT EXISTS lets the loop run again on a file that already has them.
    checkTables(uPlatId, kSchema, true);
    // Rows are looked up by parent, by member and by user id, and the schema's indexes lead with
    // the organisation: without these each such statement reads the whole table (a department
    // opened, marked or removed; the user's own place). Added to files of every version; older
    // clients keep them up like any index.
    for (const char* index : { "organizationStruct_parent_index ON organizationStruct('parentId' ASC)",
             "organizationStruct_member_index ON organizationStruct('memberId' ASC)",
             "organizationMember_user_index ON organizationMember('userUniId' ASC)" })
        run(uPlatId, QStringLiteral("CREATE INDEX IF NOT EXISTS ") + QLatin1String(index), {},
            "organisation lookup index error:");
}

void CKLOrganizaionDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CKLOrganizaionDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

// Replaces the row with the same orgId. Some fields change their name on the way: id goes to
// orgId, contactWay to contact_mobile and orgInfoResId to org_info_url. SQLite ignores case in
// column names, so loginName here is the schema's LoginName.
qint64 CKLOrganizaionDB::AddOrgEntity(quint64 uPlatId, const CKLModelOrgEntity* entity)
{
    if (!entity)
        return 0;
    CWQDbSession session(uPlatId);
    // The directory's way of reaching its contact is the entity's contact way.
    const bool ran = session.exec(
        QStringLiteral(
            R"(REPLACE into organization(orgId, userId, loginName, name, contact, contact_mobile, email, homepage, photoResId, org_info_url, description, status) values (:orgId, :userId, :loginName, :name, :contact, :contact_mobile, :email, :homepage, :photoResId, :org_info_url, :description, :status))"),
        { { QStringLiteral(":orgId"), qint64(entity->id) },
            { QStringLiteral(":userId"), qint64(entity->userId) },
            { QStringLiteral(":loginName"), entity->loginName }, { QStringLiteral(":name"), entity->name },
            { QStringLiteral(":contact"), entity->contact },
            { QStringLiteral(":contact_mobile"), entity->contactWay },
            { QStringLiteral(":email"), entity->email }, { QStringLiteral(":homepage"), entity->homepage },
            { QStringLiteral(":photoResId"), entity->photoResId },
            { QStringLiteral(":org_info_url"), entity->orgInfoResId },
            { QStringLiteral(":description"), entity->description },
            { QStringLiteral(":status"), entity->status } },
        "AddOrgEntity error:");
    return insertedId(session, ran);
}

// The nested select in kAddStruct reads the old row's dirty flag before REPLACE deletes that row.
// A stored 0 stays 0, a stored 1 or 5 becomes 1, and a node not stored yet starts at 1. The
// selected column is not listed, so it falls back to its default 0; that is what lifts the mark
// set by markChildStructsToBeDeleted.
qint64 CKLOrganizaionDB::AddOrgStruct(quint64 uPlatId, const CKLModelOrgStruct* node)
{
    if (!node)
        return 0;
    CWQDbSession session(uPlatId);
    if (!session)
        return 0;
    const bool ran = session.execKept(
        QString::fromLatin1(kAddStruct),
        [node](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":structId"), qint64(node->id));
            query.bindValue(QStringLiteral(":parentId"), qint64(node->parentId));
            query.bindValue(QStringLiteral(":orgId"), qint64(node->orgId));
            query.bindValue(QStringLiteral(":name"), node->name);
            query.bindValue(QStringLiteral(":path"), node->path);
            query.bindValue(QStringLiteral(":status"), qint32(node->status));
            query.bindValue(QStringLiteral(":type"), qint32(node->type));
            query.bindValue(QStringLiteral(":memberId"), qint64(node->orgMemberId));
            query.bindValue(QStringLiteral(":seq"), qint64(node->seq));
            query.bindValue(QStringLiteral(":level"), qint64(node->level));
            // The same id as :structId under a second name, for the nested select that looks up
            // the old row.
            query.bindValue(QStringLiteral(":storedStructId"), qint64(node->id));
            query.bindValue(QStringLiteral(":code"), node->code);
        },
        "AddOrgStruct error:");
    return insertedId(session, ran);
}

// Replaces the whole row of the same memberId. Only the person is stored here; the place in the
// tree is a node of type 1 that AddOrgStruct writes with the same memberId. The joins below find a
// member only when both rows exist.
qint64 CKLOrganizaionDB::AddOrgMember(quint64 uPlatId, const CKLModelOrgMember* member)
{
    if (!member)
        return 0;
    CWQDbSession session(uPlatId);
    const bool ran = session.execKept(
        QString::fromLatin1(kAddMember),
        [member](QSqlQuery& query) {
            query.bindValue(QStringLiteral(":memberId"), qint64(member->memberId));
            query.bindValue(QStringLiteral(":userId"), qint64(member->userId));
            query.bindValue(QStringLiteral(":userUniId"), member->userUniId);
            query.bindValue(QStringLiteral(":orgId"), qint64(member->orgId));
            query.bindValue(QStringLiteral(":name"), member->name);
            // searchOrgMemberByName compares against this column, so it has to be made with the
            // same toPinyin as the search key.
            query.bindValue(QStringLiteral(":english_name"), CWQCommon::toPinyin(member->name));
            query.bindValue(QStringLiteral(":photoResId"), member->photoResId);
            query.bindValue(QStringLiteral(":company"), member->company);
            query.bindValue(QStringLiteral(":path"), member->branchPath);
            query.bindValue(QStringLiteral(":position"), member->position);
            query.bindValue(QStringLiteral(":mobile"), member->mobile);
            query.bindValue(QStringLiteral(":telephone"), member->telephone);
            query.bindValue(QStringLiteral(":email"), member->email);
            query.bindValue(QStringLiteral(":fax"), member->fax);
            query.bindValue(QStringLiteral(":address"), member->address);
            query.bindValue(QStringLiteral(":roleCode"), member->roleCode);
            query.bindValue(QStringLiteral(":seq"), qint64(member->seq));
            query.bindValue(QStringLiteral(":status"), member->status);
            query.bindValue(QStringLiteral(":registered"), member->registered);
            query.bindValue(QStringLiteral(":searched"), 0);
            query.bindValue(QStringLiteral(":busiTags"), member->busiTags);
            query.bindValue(QStringLiteral(":posiTags"), member->posiTags);
            query.bindValue(QStringLiteral(":visibleFlag"), member->visibleFlag);
            query.bindValue(QStringLiteral(":secondPosition"), member->secondPosition);
            query.bindValue(QStringLiteral(":serialNumber"), member->serialNumber);
            query.bindValue(QStringLiteral(":sendPrivateMessage"), member->sendPrivateMessage);
        },
        "AddOrgMember error:");
    return insertedId(session, ran);
}

// A plain insert: unlike the writers above it replaces nothing, and getOrgManagers lists a pair
// twice when it was added twice. Call removeManagers before writing a full list anew.
qint64 CKLOrganizaionDB::addOrgManager(quint64 uPlatId, qint64 structId, qint64 memberId)
{
    CWQDbSession session(uPlatId);
    const bool ran = session.exec(
        QStringLiteral("INSERT into orgManager (structId, memberId) values (:structId, :memberId)"),
        { { QStringLiteral(":structId"), structId }, { QStringLiteral(":memberId"), memberId } },
        "addOrgManager error:");
    return insertedId(session, ran);
}

// Empties the organisations, the tree and the members, whichever organisation they belong to.
// Cards, managers and organizationConfig are left; removeManagers clears the managers.
void CKLOrganizaionDB::RemoveOrgEntity(quint64 uPlatId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    session.exec(QStringLiteral("delete from organization"), {}, "RemoveOrgEntity error:");
    session.exec(QStringLiteral("delete from organizationStruct"), {}, "Remove organizationStruct error:");
    session.exec(QStringLiteral("delete from organizationMember"), {}, "delete organizationMember error:");
}

// Removes a node and its descendants in two steps. The first statement takes the node and its
// direct children by id; the second takes deeper nodes by code, and is skipped when the code is
// empty. Member rows are not touched. An id of 0 is refused because top-level nodes have parentId
// 0, and the first statement would delete them all.
void CKLOrganizaionDB::RemoveStruct(quint64 uPlatId, qint64 structId, const QString& code)
{
    if (structId == 0)
        return;
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    session.exec(
        QStringLiteral("delete from organizationStruct where structId=:structId or parentId=:structId"),
        { { QStringLiteral(":structId"), structId } }, "RemoveStruct error:");
    if (code.isEmpty())
        return;
    // Codes come from the server: taken literally, so a "%" or "_" in one cannot reach the nodes
    // under another code.
    const QString pattern
        = startsWithPattern(code + QLatin1Char('-') + QString::number(structId) + QLatin1Char('-'));
    // For code 10 and structId 25 the pattern is "10-25-%". It matches 10-25-31 but, thanks to the
    // closing dash, not 10-256-31. A code of just 10-25 is not matched either, which leaves such
    // nodes to the parentId test above.
    const QString sql
        = QStringLiteral("delete from organizationStruct where code like :code") + likeEscapeClause();
    session.exec(sql, { { QStringLiteral(":code"), pattern } }, "RemoveStruct1 children error:");
    qCDebug(lcStore) << "RemoveStruct sql:" << sql << pattern;
}

// Deletes the person and each node that carries the memberId, so a member with places in several
// departments loses them all. An id of 0 is refused, as it would also match the nodes stored with
// memberId 0.
void CKLOrganizaionDB::RemoveMember(quint64 uPlatId, qint64 memberId)
{
    if (memberId == 0)
        return;
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    const CWQBinds binds { { QStringLiteral(":memberId"), memberId } };
    session.exec(QStringLiteral("delete from organizationMember where memberId=:memberId"), binds,
        "RemoveMember organizationMember error:");
    session.exec(QStringLiteral("delete from organizationStruct where memberId=:memberId"), binds,
        "RemoveMember organizationStruct error:");
}

void CKLOrganizaionDB::removeManagers(quint64 uPlatId)
{
    run(uPlatId, QStringLiteral("delete from orgManager"), {}, "removeManagers error:");
}

// Gives direct children only, departments and member places alike, in the order of seq. A parentId
// of 0 gives the top level.
QList<CKLModelOrgStruct*> CKLOrganizaionDB::getChildrenOfStruct(quint64 uPlatId, qint64 parentId)
{
    return readAll(uPlatId, "SELECT * FROM organizationStruct WHERE parentId=:parentId ORDER BY seq ASC",
        { { QStringLiteral(":parentId"), parentId } }, "getChildrenOfStruct error:", &readOrgStruct);
}

// Reads one level, not the whole tree, and leaves out member places. For deeper departments, call
// it again with the id of each one returned.
QList<CKLModelOrgStruct*> CKLOrganizaionDB::GetAllOrgStruct(quint64 uPlatId, qint64 parentId)
{
    return readAll(uPlatId,
        "SELECT * FROM organizationStruct WHERE parentId=:parentId and type=0 ORDER BY seq ASC",
        { { QStringLiteral(":parentId"), parentId } }, "GetAllOrgStruct error:", &readOrgStruct);
}

CKLModelOrgStruct* CKLOrganizaionDB::GetOrgStruct(quint64 uPlatId, qint64 structId)
{
    return readOne(uPlatId, kNodeById, { { QStringLiteral(":structId"), structId } },
        "GetOrgStruct error:", &readOrgStruct);
}

// Goes from a member to its place in the tree; getOrgStructByUserUniId does the same from the
// user's id.
CKLModelOrgStruct* CKLOrganizaionDB::GetOrgStructByMemberID(quint64 uPlatId, qint64 memberId)
{
    return readOne(uPlatId, "SELECT * FROM organizationStruct WHERE memberId=:memberId",
        { { QStringLiteral(":memberId"), memberId } }, "GetOrgStructByMemberID error:", &readOrgStruct);
}

// One user can have several member rows, as only memberId is unique, so the inner select gathers
// their memberIds and the outer one finds the nodes that carry them. Sorting by level puts the
// node with the smallest level first. An empty id is refused since it would match members stored
// with an empty user id.
CKLModelOrgStruct* CKLOrganizaionDB::getOrgStructByUserUniId(quint64 uPlatId, const QString& userUniId)
{
    if (userUniId.isEmpty())
        return nullptr;
    // The aliases give the joined columns the plain names that readOrgStruct asks for.
    return readOne(uPlatId,
        R"(SELECT s.id as id, s.structId as structId, s.parentId as parentId,s.orgId as orgId, s.name as name, s.code as code, s.path as path,s.status as status, s.type as type, s.memberId as memberId, s.seq as seq,s.level as level,s.selected as selected, s.dirty as dirty FROM organizationStruct as s where s.memberId in (select memberId from organizationMember where userUniId=:userUniId) order by s.level ASC)",
        { { QStringLiteral(":userUniId"), userUniId } }, "getOrgStructByUserUniId error:", &readOrgStruct);
}

// Starts from the node itself and crosses to the member through memberId. Only a node of type 1
// qualifies, so a department gives no member. visibleFlag 2 is filtered out, and so is a NULL
// flag, since NULL<>2 is not true in SQL.
CKLModelOrgMember* CKLOrganizaionDB::GetOrgMemberByStructId(quint64 uPlatId, qint64 structId)
{
    return readOne(uPlatId,
        R"(SELECT m.*, s.structId as structId FROM organizationMember as m,organizationStruct as s where m.memberId = s.memberId and s.structID=:structID and s.type=1 and  m.visibleFlag<>2 order by s.seq ASC)",
        { { QStringLiteral(":structID"), structId } }, "GetOrgMemberByStructId error:", &readOrgMember);
}

// The same join started from the parent: the members placed directly in a department, not those
// further down. Places with equal code and seq are ordered by the pinyin of the name. The added
// s.structId tells readOrgMember which place each record stands for.
QList<CKLModelOrgMember*> CKLOrganizaionDB::GetOrgMembersByStructId(quint64 uPlatId, qint64 parentId)
{
    return readAll(uPlatId,
        R"(SELECT m.*, s.structId as structId FROM organizationMember as m,organizationStruct as s where m.memberId = s.memberId and s.parentId=:parentId and s.type=1 and  m.visibleFlag<>2 order by s.code ASC, s.seq ASC, m.english_name ASC)",
        { { QStringLiteral(":parentId"), parentId } }, "GetOrgMembersByStructId error:", &readOrgMember);
}

// Looks at the member table alone, so the record's structId is 0 and a visibleFlag of 2 does not
// hide the member.
CKLModelOrgMember* CKLOrganizaionDB::GetOrgMember(quint64 uPlatId, qint64 memberId)
{
    return readOne(uPlatId, "select * from organizationMember where memberId=:memberId",
        { { QStringLiteral(":memberId"), memberId } }, "GetOrgMember error:", &readOrgMember);
}

CKLModelOrgMember* CKLOrganizaionDB::getOrgMemberByUserUniId(quint64 uPlatId, const QString& userUniId)
{
    return readOne(uPlatId, "select * from organizationMember where userUniId=:userID",
        { { QStringLiteral(":userID"), userUniId } }, "getOrgMemberByUserUniId error:", &readOrgMember);
}

// The key is turned into pinyin, as AddOrgMember did with the names, and may stand anywhere in
// them. The search covers all stored organisations and does not filter on status or visibleFlag.
// The limit applies after sorting, so the first names in pinyin order are kept; SQLite reads a
// negative limit as no limit.
QList<CKLModelOrgMember*> CKLOrganizaionDB::searchOrgMemberByName(
    quint64 uPlatId, const QString& key, int limit)
{
    const QString sql = QStringLiteral("select * from organizationMember where english_name like :key")
        + likeEscapeClause() + QStringLiteral(" order by english_name ASC limit :limit");
    return readAll(uPlatId, sql,
        { { QStringLiteral(":key"), containsPattern(CWQCommon::toPinyin(key)) },
            { QStringLiteral(":limit"), limit } },
        "searchOrgMemberByName error:", &readOrgMember);
}

// The joins drop a pair whose node or member is not stored, so the list can be shorter than the
// orgManager table. The items are new objects, left to the caller to delete.
QList<OrgManagerItem*> CKLOrganizaionDB::getOrgManagers(quint64 uPlatId)
{
    QList<OrgManagerItem*> items;
    CWQDbSession session(uPlatId);
    if (!session.execText(
            QStringLiteral(
                R"(select a.structId,a.memberId,b.name,c.[name],c.[photoResId],c.[userUniId],c.[registered] from orgManager as a,organizationStruct as b,organizationMember as c where a.[structId] = b.[structId] and a.[memberId] = c.[memberId])"),
            CWQDbSession::kErrorOnly))
        return items;
    while (session.next()) {
        auto* item = new OrgManagerItem;
        // Read by position, which keeps the two columns called name apart: 2 is the node's, 3 the
        // member's.
        item->structId = session.value(0).toULongLong();
        item->memberId = session.value(1).toULongLong();
        item->structName = session.value(2).toString();
        item->name = session.value(3).toString();
        item->photoResId = session.value(4).toString();
        item->userUniId = session.value(5).toString();
        item->registered = session.value(6).toULongLong();
        items.append(item);
    }
    return items;
}

// Answers yes or no in spite of its name: whether the user has at least one member row with the
// role ORG-MANAGER, in whichever organisation. The orgManager table plays no part in it.
bool CKLOrganizaionDB::GetMemberCount(quint64 uPlatId, const QString& userUniId)
{
    return readValue(uPlatId,
               QStringLiteral(
                   R"(select count(*) as membercount from organizationMember where roleCode='ORG-MANAGER' and userUniId=:userUniId)"),
               { { QStringLiteral(":userUniId"), userUniId } }, "GetMemberCount error:", 0)
               .toLongLong()
        != 0;
}

// A node that is unknown or cannot be read counts as dirty, in line with the 1 that AddOrgStruct
// stores for a new node.
bool CKLOrganizaionDB::isDirty(quint64 uPlatId, qint64 structId)
{
    CWQDbSession session(uPlatId);
    if (!session.execKept(
            QString::fromLatin1(kNodeDirty),
            [structId](QSqlQuery& query) { query.bindValue(QStringLiteral(":structId"), structId); },
            "isDirty error:"))
        return true;
    return !session.next() || session.value(0).toLongLong() != 0;
}

// Stores the value given, so 0 clears the flag. An id of 0 stands for the top level: the value
// then goes to each node with parentId 0.
void CKLOrganizaionDB::markDirty(quint64 uPlatId, qint64 structId, qint64 dirty)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    if (structId == 0) {
        session.exec(QStringLiteral("UPDATE organizationStruct SET dirty=:dirty WHERE parentId=0"),
            { { QStringLiteral(":dirty"), dirty } }, "markDirty update error:");
        return;
    }
    if (!session.exec(QString::fromLatin1(kNodeById), { { QStringLiteral(":structId"), structId } },
            "markDirty select error:"))
        return;
    // Decides between update and insert; a REPLACE would wipe the name, parent and code of a
    // stored node. The result is kept because the session goes on to run another statement. An
    // inserted row holds just structId and dirty and has no parent, so no listing by parent shows
    // it until AddOrgStruct fills it in, which keeps the flag.
    const bool exists = session.next();
    const CWQBinds binds { { QStringLiteral(":structId"), structId }, { QStringLiteral(":dirty"), dirty } };
    if (exists)
        session.exec(QStringLiteral("UPDATE organizationStruct SET dirty=:dirty WHERE structId=:structId"),
            binds, "markDirty update error:");
    else
        session.exec(
            QStringLiteral("INSERT INTO organizationStruct (structId, dirty) VALUES(:structId, :dirty)"),
            binds, "markDirty insert error:");
}

// First half of a mark-and-remove pass. Say node 7 has children 8 and 9: both get selected=1, the
// caller writes 8 again, whose new row has selected 0, and removeThoseToBeDeleted then deletes
// only 9. With no writes in between, both would go. An id of 0 is refused, so the top level cannot
// be marked this way.
void CKLOrganizaionDB::markChildStructsToBeDeleted(quint64 uPlatId, qint64 structId)
{
    if (structId == 0)
        return;
    run(uPlatId, QStringLiteral("UPDATE organizationStruct SET selected=1 WHERE parentId=:structId"),
        { { QStringLiteral(":structId"), structId } }, "markChildStructsToBeDeleted error:");
}

// Second half of the pass. It takes marked nodes whichever parent they were marked under, so the
// writes for each marked parent must be finished before the call. A marked node whose type is
// neither 0 nor 1 is left alone.
void CKLOrganizaionDB::removeThoseToBeDeleted(quint64 uPlatId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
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
    if (!session.exec(QStringLiteral("SELECT * FROM organizationStruct WHERE selected=1"), {},
            "removeThoseToBeDeleted select error:"))
        return;
    while (session.next()) {
        marked.push_back({ session.value(QStringLiteral("structId")).toLongLong(),
            session.value(QStringLiteral("type")).toLongLong(),
            session.value(QStringLiteral("memberId")).toLongLong(),
            session.value(QStringLiteral("code")).toString() });
    }
    for (const Marked& node : marked) {
        if (node.type == 0) {
            RemoveStruct(uPlatId, node.structId, node.code);
        } else if (node.type == 1) {
            // The empty code stops RemoveStruct after its first statement, the one that works by
            // id. RemoveMember then deletes the person and any other places with that memberId.
            RemoveStruct(uPlatId, node.structId, QString());
            RemoveMember(uPlatId, node.memberId);
        }
    }
}

// Replaces the card of the same userUniId and passes it to the conversation list only once the row
// is stored. The pinyin is written into the caller's record first, so the row and the list work
// from the same englishName. A card with id 0 is ignored.
void CKLOrganizaionDB::addCard(quint64 uPlatId, CWQModelCard* card)
{
    if (!card || card->id == 0)
        return;
    card->englishName = CWQCommon::toPinyin(card->name);
    if (!run(uPlatId,
            QStringLiteral(
                R"(REPLACE into orgcard(id,userId, userUniId, orgId, status ,registered,name,mobile, photoResId, englishName , sign , remark ,  careerList, educationList, summary, recordDomain) values (:id, :userId, :userUniId, :orgId, :status ,:registered,:name, :mobile,:photoResId, :englishName ,:sign ,:remark , :careerList, :educationList, :summary, :recordDomain))"),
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

// Changes the user's card only; CKLConvGroupDB::updatePhotoAndSign does the same for the group
// member rows.
void CKLOrganizaionDB::updatePhotoAndSign(quint64 uPlatId, const QString& photoResId, const QString& sign)
{
    // Without a signed-in user there is no own card; an empty key would reach cards without an id.
    const QString self = CWQPlatformDirectory::instance()->getUserUniId(uPlatId);
    if (self.isEmpty())
        return;
    run(uPlatId, "update orgcard set photoResId=:photoResId, sign=:sign where userUniId=:userUniId",
        { { QStringLiteral(":photoResId"), photoResId }, { QStringLiteral(":sign"), sign },
            { QStringLiteral(":userUniId"), self } },
        "");
}

// Finds the card by the login mobile number, not the user id, so the number stored in the card
// must equal the one in the settings or no row matches. Both lists are overwritten together: pass
// the current value of one that should not change.
void CKLOrganizaionDB::updateCareerEducation(
    quint64 uPlatId, const QString& careerList, const QString& educationList)
{
    const QString mobile = CWQSettingsGlobal::instance()->getLoginMobile();
    if (mobile.isEmpty())
        return; // would reach every card that has no mobile number
    run(uPlatId,
        "update orgcard set careerList=:careerList, educationList=:educationList where mobile=:mobile",
        { { QStringLiteral(":careerList"), careerList }, { QStringLiteral(":educationList"), educationList },
            { QStringLiteral(":mobile"), mobile } },
        "updateCareerEducation error:");
}

// Uses the same key as updateCareerEducation, in a statement of its own that leaves the two lists
// as they are.
void CKLOrganizaionDB::updateCardSummary(quint64 uPlatId, const QString& summary)
{
    const QString mobile = CWQSettingsGlobal::instance()->getLoginMobile();
    if (mobile.isEmpty())
        return; // would reach every card that has no mobile number
    run(uPlatId, "update orgcard set summary=:summary where mobile=:mobile",
        { { QStringLiteral(":summary"), summary }, { QStringLiteral(":mobile"), mobile } },
        "updateCardSummary error:");
}

CWQModelCard* CKLOrganizaionDB::getCard(quint64 uPlatId, const QString& userUniId)
{
    return readOne(uPlatId, "select * from orgcard where userUniId=:userUniId",
        { { QStringLiteral(":userUniId"), userUniId } }, "getCard error:", &readCard);
}

// Mirrors the binds in AddOrgStruct: the record's id comes from structId, not from the table's own
// id column, and orgMemberId from memberId. The dirty flag is not copied; isDirty reads it.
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

// Serves selects with and without the join to the tree, so the structId column may be missing. The
// pinyin is worked out afresh from the name, not taken from english_name.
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
    // indexOf gives -1 when the select brings no structId, as in GetOrgMember; the 0 then means
    // that no place is known.
    const int structColumn = row.indexOf(QStringLiteral("structId"));
    m->structId = structColumn < 0 ? 0 : row.value(structColumn).toLongLong();
    m->namePinyin = CWQCommon::toPinyin(m->name);
    return m;
}

// Here id is the card's own, while userUniId is the key of the table. NULL columns become 0 or an
// empty string.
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
