/*
 * Keeps a platform's notices and their members in two tables and answers what the notice list and
 * the unread counts need. Records come in through addNotice, addNoticeMember and updateNotice; the
 * reads join a notice to its creator's member row and build new details from the joined row. A
 * notice therefore shows up once both rows are stored, in whichever order they came. The read
 * reply count is local state: addNotice overwrites it, updateNotice preserves it, and unread
 * replies are the difference between it and the reply count. Paged reads are queued per platform
 * and end in a refresh signal.
 */
#include "store/CWQNoticeDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/NoticeRecords.h"

#include <QDebug>
#include <QSqlError>

namespace {

// Page length of the asynchronous list; it serves both as the SQL limit and as the reqCount
// announced with the page.
const int kPageSize = 10;

// Every read joins the creator's member row; a notice without it is invisible.
const char kCreatorJoin[] = "n.noticeUniId=m.noticeUniId and n.creatorUniId=m.userUniId";

// A count over the visible notices of a platform; 0 on failure or without rows.
int countNotices(quint64 uPlatId, const QString& sql, const char* failure)
{
    CWQDbSession session(uPlatId);
    if (!session.execText(sql, failure))
        return 0;
    // A sum over no rows still yields one row holding NULL, which toInt turns into 0, so the count
    // and the sum query both end in a plain number.
    return session.next() ? session.value(QStringLiteral("unreadCount")).toInt() : 0;
}

// The unique index on (noticeUniId, userUniId) does two jobs: it makes the replace in
// addNoticeMember overwrite instead of append, and it limits the creator join to one row per
// notice, so lists and counts hold no notice twice. A column added here must also go into the
// insert texts and the row readers, which name their columns one by one.
const CWQBaseDB::Schema kSchema {
    { QStringLiteral("notice"), QStringLiteral("noticeMember") },
    {
        QStringLiteral(
            R"(create table notice(noticeUniId text PRIMARY KEY, noticeId integer, uuid text, title text, content text, realName integer, resId text, resourceName text, resourceMimeType text, createTime integer, modifyTime integer, status integer, selfMemberStatus integer, creatorUniId text, topicCount integer, receiverMemberCount integer, confirmCount integer, replyCount integer, readReplyCount integer DEFAULT 0, lastReplyTime integer, lastConfirmTime integer, sortedTime integer, attachmentType integer, recordDomain text))"),
        QStringLiteral(
            "CREATE INDEX if not exists notice_selfMemberStatus ON notice('selfMemberStatus' ASC)"),
        QStringLiteral("CREATE INDEX if not exists notice_sortedTime ON notice('sortedTime' desc)"),
        QStringLiteral(
            R"(create table noticeMember(memberId integer, noticeUniId text, noticeId integer, userUniId text, roleCode text, status integer, name text, photoResId text, position text, orgName text, branchPath text, company text, createTime integer, modifyTime integer, isLocalServer integer, creator integer))"),
        QStringLiteral(
            R"(CREATE UNIQUE INDEX if not exists noticeMember_memberId_recordDomain ON noticeMember('noticeUniId' ASC, 'userUniId' ASC))"),
    },
    { QStringLiteral("drop table notice"), QStringLiteral("drop table noticeMember") },
};

// Row reader handed to readAll and readOne. Entity and creator are read from the same flat row, so
// a query using it has to select n.* and the creator's columns under their plain names.
CWQModelNoticDetail* newDetail(const QSqlRecord& row)
{
    auto* detail = new CWQModelNoticDetail(true);
    CWQNoticeDB::readNoticeEntity(row, detail->noticeEntity);
    CWQNoticeDB::readCreatorMember(row, detail->creatorMember);
    return detail;
}

} // namespace

// The three schema methods all work from kSchema, so the two tables are handled as a pair.
void CWQNoticeDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema);
}

void CWQNoticeDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CWQNoticeDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

// Replace deletes the row with the same noticeUniId and inserts a new one, so the stored
// readReplyCount gives way to the entity's. Use updateNotice for a notice that may already be
// stored.
bool CWQNoticeDB::addNotice(quint64 uPlatId, const CWQModelNoticeEntity* entity)
{
    // The numeric id is only a validity test here. The key is the text noticeUniId, so two notices
    // with equal noticeId but different noticeUniId stay two rows.
    if (!entity || entity->noticeId <= 0)
        return true;
    // The insert names each column of the table, because replace gives an omitted one its default:
    // readReplyCount would fall to 0 and any other to NULL.
    return run(uPlatId,
        QStringLiteral(
            R"(replace into notice(noticeUniId, noticeId, uuid, title, content, realName, resId, resourceName, resourceMimeType, createTime, modifyTime, status, selfMemberStatus, creatorUniId, topicCount, receiverMemberCount, confirmCount, replyCount, readReplyCount, lastReplyTime, lastConfirmTime, sortedTime, attachmentType, recordDomain) values(:noticeUniId, :noticeId, :uuid, :title, :content, :realName, :resId, :resourceName, :resourceMimeType, :createTime, :modifyTime, :status, :selfMemberStatus, :creatorUniId, :topicCount, :receiverMemberCount, :confirmCount, :replyCount, :readReplyCount, :lastReplyTime, :lastConfirmTime, :sortedTime, :attachmentType, :recordDomain))"),
        { { QStringLiteral(":noticeUniId"), entity->noticeUniId },
            { QStringLiteral(":noticeId"), qint64(entity->noticeId) },
            { QStringLiteral(":uuid"), entity->uuid }, { QStringLiteral(":title"), entity->title },
            { QStringLiteral(":content"), entity->content },
            { QStringLiteral(":realName"), entity->realName }, { QStringLiteral(":resId"), entity->resId },
            { QStringLiteral(":resourceName"), entity->resourceName },
            { QStringLiteral(":resourceMimeType"), entity->resourceMimeType },
            { QStringLiteral(":createTime"), qint64(entity->createTime) },
            { QStringLiteral(":modifyTime"), qint64(entity->modifyTime) },
            { QStringLiteral(":status"), entity->status },
            { QStringLiteral(":selfMemberStatus"), entity->selfMemberStatus },
            { QStringLiteral(":creatorUniId"), entity->creatorUniId },
            { QStringLiteral(":topicCount"), entity->topicCount },
            { QStringLiteral(":receiverMemberCount"), entity->receiverMemberCount },
            { QStringLiteral(":confirmCount"), entity->confirmCount },
            { QStringLiteral(":replyCount"), entity->replyCount },
            { QStringLiteral(":readReplyCount"), entity->readReplyCount },
            { QStringLiteral(":lastReplyTime"), qint64(entity->lastReplyTime) },
            { QStringLiteral(":lastConfirmTime"), qint64(entity->lastConfirmTime) },
            { QStringLiteral(":sortedTime"), qint64(entity->sortedTime) },
            { QStringLiteral(":attachmentType"), entity->attachmentType },
            { QStringLiteral(":recordDomain"), entity->recordDomain } },
        "addNotice error:");
}

// The table has no primary key; the unique index decides what counts as the same member. One who
// comes back with a new memberId but the same noticeUniId and userUniId replaces the old row.
bool CWQNoticeDB::addNoticeMember(quint64 uPlatId, const CWQModelNoticeMember* member)
{
    if (!member || member->id <= 0)
        return true;
    // No foreign key ties the tables, so members may be stored before their notice; the join finds
    // nothing until both rows exist.
    return run(uPlatId,
        QStringLiteral(
            R"(replace into noticeMember(memberId, noticeUniId, noticeId, userUniId, roleCode, status, name, photoResId, position, orgName, branchPath, company, createTime, modifyTime, isLocalServer, creator) values(:memberId, :noticeUniId, :noticeId, :userUniId, :roleCode, :status, :name, :photoResId, :position, :orgName, :branchPath, :company, :createTime, :modifyTime, :isLocalServer, :creator))"),
        { { QStringLiteral(":memberId"), qint64(member->id) },
            { QStringLiteral(":noticeUniId"), member->noticeUniId },
            { QStringLiteral(":noticeId"), qint64(member->noticeId) },
            { QStringLiteral(":userUniId"), member->userUniId },
            { QStringLiteral(":roleCode"), member->roleCode }, { QStringLiteral(":status"), member->status },
            { QStringLiteral(":name"), member->name }, { QStringLiteral(":photoResId"), member->photoResId },
            { QStringLiteral(":position"), member->position },
            { QStringLiteral(":orgName"), member->orgName },
            { QStringLiteral(":branchPath"), member->branchPath },
            { QStringLiteral(":company"), member->company },
            { QStringLiteral(":createTime"), qint64(member->createTime) },
            { QStringLiteral(":modifyTime"), qint64(member->modifyTime) },
            { QStringLiteral(":isLocalServer"), member->isLocalServer },
            { QStringLiteral(":creator"), member->creator } },
        "addNoticeMember error:");
}

// Reads the local read count first, then chooses between insert and update. Example: the row holds
// 5 replies, all 5 read, and the entity brings replyCount 7. The entity gets readReplyCount 5, the
// row gets 7 replies, and getNoticeUnreadReplyCount rises by 2.
bool CWQNoticeDB::updateNotice(quint64 uPlatId, CWQModelNoticeEntity* entity)
{
    if (!entity)
        return true;
    CWQDbSession session(uPlatId);
    if (!session.exec(QStringLiteral("select readReplyCount from notice WHERE noticeUniId=:noticeUniId"),
            { { QStringLiteral(":noticeUniId"), entity->noticeUniId } }, "updateNotice select error:"))
        return false;
    // The select doubles as the existence test. Without a row there is no local count to keep, so
    // the entity goes in whole, with its own readReplyCount.
    if (!session.next())
        return addNotice(uPlatId, entity);
    entity->readReplyCount = session.value(0).toInt();
    const bool keepSelfStatus = entity->selfMemberStatus == -1; // the server did not say
    CWQBinds binds { { QStringLiteral(":noticeUniId"), entity->noticeUniId },
        { QStringLiteral(":modifyTime"), qint64(entity->modifyTime) },
        { QStringLiteral(":status"), entity->status } };
    // Placeholder and column must come and go together; the statement text below tests the same
    // flag.
    if (!keepSelfStatus)
        binds.emplace_back(QStringLiteral(":selfMemberStatus"), entity->selfMemberStatus);
    binds.insert(binds.end(),
        { { QStringLiteral(":receiverMemberCount"), entity->receiverMemberCount },
            { QStringLiteral(":confirmCount"), entity->confirmCount },
            { QStringLiteral(":replyCount"), entity->replyCount },
            { QStringLiteral(":lastReplyTime"), qint64(entity->lastReplyTime) },
            { QStringLiteral(":sortedTime"), qint64(entity->sortedTime) } });
    // Title, content, attachment columns, topicCount and lastConfirmTime are not in the set list
    // and keep their stored values. sortedTime is written as given, so unlike updateSortedTime
    // this can also lower it and move the notice down the list.
    return session.exec(QStringLiteral("update notice set modifyTime=:modifyTime, status=:status, ")
            + (keepSelfStatus ? QString() : QStringLiteral("selfMemberStatus=:selfMemberStatus, "))
            + QStringLiteral(
                R"(receiverMemberCount=:receiverMemberCount, confirmCount=:confirmCount, replyCount=:replyCount, lastReplyTime=:lastReplyTime, sortedTime=:sortedTime WHERE noticeUniId=:noticeUniId)"),
        binds, "updateNotice error:");
}

// Both right-hand sides see the old row: 5 replies with 3 read become 6 with 4 read, and the
// unread difference stays 2. The ifnull covers a NULL read count, since NULL+1 would remain NULL.
void CWQNoticeDB::updateReplyCount(quint64 uPlatId, const QString& noticeUniId)
{
    // The confirmed reply is the user's own and so is read; replies not yet seen stay unread.
    run(uPlatId,
        QStringLiteral(
            R"(update notice set replyCount=replyCount+1, readReplyCount=ifnull(readReplyCount,0)+1 WHERE noticeUniId=:noticeUniId)"),
        { { QStringLiteral(":noticeUniId"), noticeUniId } }, "updateReplyCount error:");
}

// Comparing and writing happen in one statement, so no earlier read is needed. With 500 stored,
// 400 and 500 change nothing, while 600 is written and moves the notice up the list.
void CWQNoticeDB::updateSortedTime(quint64 uPlatId, const QString& noticeUniId, qint64 sortedTime)
{
    run(uPlatId,
        QStringLiteral(
            R"(update notice set sortedTime=:sortedTime WHERE noticeUniId=:noticeUniId and sortedTime<:sortedTime)"),
        { { QStringLiteral(":sortedTime"), qint64(sortedTime) },
            { QStringLiteral(":noticeUniId"), noticeUniId } },
        "updateSortedTime error:");
}

// Levels the two counters, which brings this notice's share in getNoticeUnreadReplyCount to 0. It
// goes by the stored replyCount, so replies the row does not count yet appear as unread once
// updateNotice raises it.
void CWQNoticeDB::updateNoticeReadReplyCount(quint64 uPlatId, const QString& noticeUniId)
{
    run(uPlatId, QStringLiteral("update notice set readReplyCount=replyCount WHERE noticeUniId=:noticeUniId"),
        { { QStringLiteral(":noticeUniId"), noticeUniId } }, "updateNoticeReadReplyCount error:");
}

bool CWQNoticeDB::removeNotice(quint64 uPlatId, const QString& noticeUniId)
{
    CWQDbSession session(uPlatId);
    const CWQBinds binds { { QStringLiteral(":noticeUniId"), noticeUniId } };
    if (!session.exec(QStringLiteral("delete from notice where noticeUniId=:noticeUniId"), binds,
            "removeNotice error:"))
        return false;
    // The notice went first: should this statement fail, the leftover members join to no notice
    // and stay invisible, though the caller still gets false.
    return session.exec(QStringLiteral("delete from noticeMember where noticeUniId=:noticeUniId"), binds,
        "removeNotice members error:");
}

QVariantList CWQNoticeDB::getAllNotices(
    quint64 uPlatId, quint64 sortedTime, quint64 count, const QString& boundUniId)
{
    // The member columns are picked one by one because both tables have status, noticeId,
    // createTime and modifyTime. None of those picked shares a name with a notice column, so
    // status in the row is the notice's own.
    QString sql
        = QStringLiteral(
              R"(select n.*, m.name, m.photoResId, m.company, m.branchPath, m.position, m.userUniId from notice as n, noticeMember as m WHERE n.selfMemberStatus<>-2 and n.status<>1 and )")
        + QLatin1String(kCreatorJoin);
    CWQBinds binds;
    // Without a time there is no bound at all: sortedTime 0 starts at the newest notice even when
    // boundUniId is given.
    if (sortedTime != 0 && boundUniId.isEmpty()) {
        sql += QStringLiteral(" AND sortedTime <:sortedTime");
        binds.emplace_back(QStringLiteral(":sortedTime"), quint64(sortedTime));
    } else if (sortedTime != 0) {
        // Example: the last page ended at time 100 with id "b". The next one takes times below 100
        // and, at 100, ids below "b", so "a" follows while "c", shown earlier, is not repeated.
        sql += QStringLiteral(
            " AND (n.sortedTime <:sortedTime OR (n.sortedTime =:boundTime AND n.noticeUniId <:boundUniId))");
        binds.emplace_back(QStringLiteral(":sortedTime"), quint64(sortedTime));
        binds.emplace_back(QStringLiteral(":boundTime"), quint64(sortedTime));
        binds.emplace_back(QStringLiteral(":boundUniId"), boundUniId);
    }
    // The bound above relies on exactly this order; changing one without the other would skip or
    // repeat notices at page borders.
    sql += QStringLiteral(" order by n.sortedTime desc, n.noticeUniId desc");
    // Count 0 has to leave the clause out, since a limit of 0 would return no rows.
    if (count != 0) {
        sql += QStringLiteral(" limit 0, :count");
        binds.emplace_back(QStringLiteral(":count"), quint64(count));
    }
    QVariantList list;
    // The variant carries the address as a plain number, so destroying the list does not delete
    // the details. Whoever takes the list casts each entry back and deletes it.
    for (CWQModelNoticDetail* detail : readAll(uPlatId, sql, binds, "getAllNotices error:", &newDetail))
        list.append(QVariant::fromValue(qulonglong(quintptr(detail))));
    return list;
}

CWQModelNoticDetail* CWQNoticeDB::getLatestNotice(quint64 uPlatId)
{
    // No bound and a limit of 1 give the head of the list; between equal times the greater
    // noticeUniId wins.
    const QVariantList list = getAllNotices(uPlatId, 0, 1);
    if (list.isEmpty())
        return nullptr;
    return reinterpret_cast<CWQModelNoticDetail*>(quintptr(list.first().toULongLong()));
}

// noticeUniId is the primary key and the creator's row is unique within a notice, so at most one
// row matches and neither order nor limit is needed.
CWQModelNoticDetail* CWQNoticeDB::getNoticeByUniId(quint64 uPlatId, const QString& noticeUniId)
{
    return readOne(uPlatId,
        QStringLiteral(
            R"(select n.*, m.name, m.photoResId, m.company, m.branchPath, m.position from notice as n, noticeMember as m WHERE n.status<>1 and )")
            + QLatin1String(kCreatorJoin) + QStringLiteral(" and n.noticeUniId=:noticeUniId"),
        { { QStringLiteral(":noticeUniId"), noticeUniId } }, "getNoticeByUniId error:", &newDetail);
}

// Closed notices (status 2) are left out here but still listed by getAllNotices, so the list can
// show unconfirmed notices that this number does not include.
int CWQNoticeDB::getNoticeChatUnread(quint64 uPlatId)
{
    // Deleted notices are gone for the user, however their confirmation stood.
    return countNotices(uPlatId,
        QStringLiteral(
            R"(select count(n.status) as unreadCount from notice as n, noticeMember as m WHERE n.selfMemberStatus=0 and n.status<>2 and n.status<>1 and )")
            + QLatin1String(kCreatorJoin),
        "getNoticeChatUnread error:");
}

// Example: notices with 7 replies, 5 read, and 3 replies, 3 read, give 2 + 0 = 2. Closed notices
// count as well, because only status 1 and selfMemberStatus -2 are filtered out.
int CWQNoticeDB::getNoticeUnreadReplyCount(quint64 uPlatId)
{
    return countNotices(uPlatId,
        QStringLiteral(
            R"(select sum(n.replyCount-n.readReplyCount) as unreadCount from notice as n, noticeMember as m WHERE n.selfMemberStatus<>-2 and n.status<>1 and )")
            + QLatin1String(kCreatorJoin),
        "getNoticeUnreadReplyCount error:");
}

// To continue a list, pass the sortedTime and noticeUniId of its last notice; sortedTime 0 asks
// for the first page.
void CWQNoticeDB::getAllNoticesAsync(
    CWQNoticeDB* table, quint64 uPlatId, quint64 sortedTime, const QString& boundUniId)
{
    // The lambda captures by value, which matters for boundUniId: the caller's string may be gone
    // when the task runs.
    CWQPlatformDirectory::instance()->queueLocalQuery(uPlatId, CWQRunFunctionTask([=] {
        notifyAllNotices(table, uPlatId, sortedTime, quint64(kPageSize), 0, boundUniId);
    }));
}

// Runs the query on the calling thread and emits the result from there; the table argument is
// unused. reqCount is the number asked for, not the number found.
void CWQNoticeDB::notifyAllNotices(
    CWQNoticeDB*, quint64 uPlatId, quint64 sortedTime, quint64 count, int, const QString& boundUniId)
{
    QVariantMap data;
    data.insert(QStringLiteral("reqCount"), qulonglong(count));
    data.insert(QStringLiteral("dialogId"), QStringLiteral("DIALOGID_NOTICE"));
    // The addresses of new details travel in the signal's data, so the receiver takes over their
    // ownership.
    data.insert(QStringLiteral("notices"), getAllNotices(uPlatId, sortedTime, count, boundUniId));
    emit CWQNotifyCenter::instance()->notifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_ALLNOTICES, 0, QString(), data);
}

// Reads by column name, so the order of the select does not matter. A NULL column becomes 0 or an
// empty string, so afterwards it cannot be told from a stored 0 or empty text.
void CWQNoticeDB::readNoticeEntity(const QSqlRecord& row, CWQModelNoticeEntity* entity)
{
    if (!entity)
        return;
    readRecordDomain(row, entity);
    entity->noticeUniId = row.value(QStringLiteral("noticeUniId")).toString();
    entity->uuid = row.value(QStringLiteral("uuid")).toString();
    entity->title = row.value(QStringLiteral("title")).toString();
    entity->content = row.value(QStringLiteral("content")).toString();
    entity->resId = row.value(QStringLiteral("resId")).toString();
    entity->resourceName = row.value(QStringLiteral("resourceName")).toString();
    entity->resourceMimeType = row.value(QStringLiteral("resourceMimeType")).toString();
    entity->creatorUniId = row.value(QStringLiteral("creatorUniId")).toString();
    entity->noticeId = row.value(QStringLiteral("noticeId")).toLongLong();
    entity->createTime = row.value(QStringLiteral("createTime")).toLongLong();
    entity->modifyTime = row.value(QStringLiteral("modifyTime")).toLongLong();
    entity->lastReplyTime = row.value(QStringLiteral("lastReplyTime")).toLongLong();
    entity->lastConfirmTime = row.value(QStringLiteral("lastConfirmTime")).toLongLong();
    entity->sortedTime = row.value(QStringLiteral("sortedTime")).toLongLong();
    entity->selfMemberStatus = row.value(QStringLiteral("selfMemberStatus")).toInt();
    entity->status = row.value(QStringLiteral("status")).toInt();
    entity->realName = row.value(QStringLiteral("realName")).toInt();
    entity->topicCount = row.value(QStringLiteral("topicCount")).toInt();
    entity->receiverMemberCount = row.value(QStringLiteral("receiverMemberCount")).toInt();
    entity->confirmCount = row.value(QStringLiteral("confirmCount")).toInt();
    entity->replyCount = row.value(QStringLiteral("replyCount")).toInt();
    entity->readReplyCount = row.value(QStringLiteral("readReplyCount")).toInt();
    // The list shows a stored notice's attachment by its kind.
    entity->attachmentType = row.value(QStringLiteral("attachmentType")).toInt();
}

// Takes only the creator's descriptive columns. The member's own status, noticeId and times are
// not read, because in a joined row those names belong to the notice.
void CWQNoticeDB::readCreatorMember(const QSqlRecord& row, CWQModelNoticeMember* member)
{
    if (!member)
        return;
    member->name = row.value(QStringLiteral("name")).toString();
    member->photoResId = row.value(QStringLiteral("photoResId")).toString();
    member->company = row.value(QStringLiteral("company")).toString();
    member->branchPath = row.value(QStringLiteral("branchPath")).toString();
    member->position = row.value(QStringLiteral("position")).toString();
    member->userUniId = row.value(QStringLiteral("userUniId")).toString();
}
