#include "store/CWQNoticeDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/NoticeRecords.h"
#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

namespace {

const int kPageSize = 10;

// Every read joins the creator's member row; a notice without it is invisible.
const char kCreatorJoin[] = "n.noticeUniId=m.noticeUniId and n.creatorUniId=m.userUniId";

// Runs one prepared statement of noticeUniId under the platform's lock.
void execForNotice(quint64 uPlatId, const QString& sql, const QString& noticeUniId, const char* failure)
{
    CWQLockedQuery query(uPlatId, sql);
    if (!query)
        return;
    query.bind(QStringLiteral(":noticeUniId"), noticeUniId);
    query.exec(failure);
}

// A count over the visible notices of a platform; 0 on failure or without rows.
int countNotices(quint64 uPlatId, const QString& sql, const char* failure)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        qDebug() << failure << query.lastError();
        return 0;
    }
    return query.next() ? query.value(QStringLiteral("unreadCount")).toInt() : 0;
}

CWQModelNoticDetail* newDetail(const QSqlRecord& row)
{
    auto* detail = new CWQModelNoticDetail(true);
    CWQNoticeDB::readNoticeEntity(row, detail->noticeEntity);
    CWQNoticeDB::readCreatorMember(row, detail->creatorMember);
    return detail;
}

} // namespace

void CWQNoticeDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("notice"), QStringLiteral("noticeMember") });
}

void CWQNoticeDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral(
        "create table notice(noticeUniId text PRIMARY KEY, noticeId integer, uuid text, title text, content "
        "text, realName integer, resId text, resourceName text, resourceMimeType text, createTime integer, "
        "modifyTime integer, status integer, selfMemberStatus integer, creatorUniId text, topicCount "
        "integer, "
        "receiverMemberCount integer, confirmCount integer, replyCount integer, readReplyCount integer "
        "DEFAULT "
        "0, lastReplyTime integer, lastConfirmTime integer, sortedTime integer, attachmentType integer, "
        "recordDomain text)"));
    query.exec(QStringLiteral(
        "CREATE INDEX if not exists notice_selfMemberStatus ON notice('selfMemberStatus' ASC)"));
    query.exec(QStringLiteral("CREATE INDEX if not exists notice_sortedTime ON notice('sortedTime' desc)"));
    query.exec(QStringLiteral(
        "create table noticeMember(memberId integer, noticeUniId text, noticeId integer, userUniId text, "
        "roleCode text, status integer, name text, photoResId text, position text, orgName text, branchPath "
        "text, company text, createTime integer, modifyTime integer, isLocalServer integer, creator "
        "integer)"));
    query.exec(QStringLiteral("CREATE UNIQUE INDEX if not exists noticeMember_memberId_recordDomain ON "
                              "noticeMember('noticeUniId' ASC, 'userUniId' ASC)"));
}

void CWQNoticeDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table notice"));
    query.exec(QStringLiteral("drop table noticeMember"));
}

void CWQNoticeDB::addNotice(quint64 uPlatId, const CWQModelNoticeEntity* entity)
{
    if (!entity || entity->noticeId <= 0)
        return;
    CWQLockedQuery query(uPlatId,
        QStringLiteral(
            "replace into notice(noticeUniId, noticeId, uuid, title, content, realName, resId, "
            "resourceName, resourceMimeType, createTime, modifyTime, status, selfMemberStatus, "
            "creatorUniId, topicCount, receiverMemberCount, confirmCount, replyCount, readReplyCount, "
            "lastReplyTime, lastConfirmTime, sortedTime, attachmentType, recordDomain) "
            "values(:noticeUniId, :noticeId, :uuid, :title, :content, :realName, :resId, :resourceName, "
            ":resourceMimeType, :createTime, :modifyTime, :status, :selfMemberStatus, :creatorUniId, "
            ":topicCount, :receiverMemberCount, :confirmCount, :replyCount, :readReplyCount, "
            ":lastReplyTime, :lastConfirmTime, :sortedTime, :attachmentType, :recordDomain)"));
    if (!query)
        return;
    query.bind(QStringLiteral(":noticeUniId"), entity->noticeUniId);
    query.bind(QStringLiteral(":noticeId"), qint64(entity->noticeId));
    query.bind(QStringLiteral(":uuid"), entity->uuid);
    query.bind(QStringLiteral(":title"), entity->title);
    query.bind(QStringLiteral(":content"), entity->content);
    query.bind(QStringLiteral(":realName"), entity->realName);
    query.bind(QStringLiteral(":resId"), entity->resId);
    query.bind(QStringLiteral(":resourceName"), entity->resourceName);
    query.bind(QStringLiteral(":resourceMimeType"), entity->resourceMimeType);
    query.bind(QStringLiteral(":createTime"), qint64(entity->createTime));
    query.bind(QStringLiteral(":modifyTime"), qint64(entity->modifyTime));
    query.bind(QStringLiteral(":status"), entity->status);
    query.bind(QStringLiteral(":selfMemberStatus"), entity->selfMemberStatus);
    query.bind(QStringLiteral(":creatorUniId"), entity->creatorUniId);
    query.bind(QStringLiteral(":topicCount"), entity->topicCount);
    query.bind(QStringLiteral(":receiverMemberCount"), entity->receiverMemberCount);
    query.bind(QStringLiteral(":confirmCount"), entity->confirmCount);
    query.bind(QStringLiteral(":replyCount"), entity->replyCount);
    query.bind(QStringLiteral(":readReplyCount"), entity->readReplyCount);
    query.bind(QStringLiteral(":lastReplyTime"), qint64(entity->lastReplyTime));
    query.bind(QStringLiteral(":lastConfirmTime"), qint64(entity->lastConfirmTime));
    query.bind(QStringLiteral(":sortedTime"), qint64(entity->sortedTime));
    query.bind(QStringLiteral(":attachmentType"), entity->attachmentType);
    query.bind(QStringLiteral(":recordDomain"), entity->recordDomain);
    query.exec("addNotice error:");
}

void CWQNoticeDB::addNoticeMember(quint64 uPlatId, const CWQModelNoticeMember* member)
{
    if (!member || member->id <= 0)
        return;
    CWQLockedQuery query(uPlatId,
        QStringLiteral(
            "replace into noticeMember(memberId, noticeUniId, noticeId, userUniId, roleCode, status, "
            "name, photoResId, position, orgName, branchPath, company, createTime, modifyTime, "
            "isLocalServer, creator) values(:memberId, :noticeUniId, :noticeId, :userUniId, :roleCode, "
            ":status, :name, :photoResId, :position, :orgName, :branchPath, :company, :createTime, "
            ":modifyTime, :isLocalServer, :creator)"));
    if (!query)
        return;
    query.bind(QStringLiteral(":memberId"), qint64(member->id));
    query.bind(QStringLiteral(":noticeUniId"), member->noticeUniId);
    query.bind(QStringLiteral(":noticeId"), qint64(member->noticeId));
    query.bind(QStringLiteral(":userUniId"), member->userUniId);
    query.bind(QStringLiteral(":roleCode"), member->roleCode);
    query.bind(QStringLiteral(":status"), member->status);
    query.bind(QStringLiteral(":name"), member->name);
    query.bind(QStringLiteral(":photoResId"), member->photoResId);
    query.bind(QStringLiteral(":position"), member->position);
    query.bind(QStringLiteral(":orgName"), member->orgName);
    query.bind(QStringLiteral(":branchPath"), member->branchPath);
    query.bind(QStringLiteral(":company"), member->company);
    query.bind(QStringLiteral(":createTime"), qint64(member->createTime));
    query.bind(QStringLiteral(":modifyTime"), qint64(member->modifyTime));
    query.bind(QStringLiteral(":isLocalServer"), member->isLocalServer);
    query.bind(QStringLiteral(":creator"), member->creator);
    query.exec("addNoticeMember error:");
}

void CWQNoticeDB::updateNotice(quint64 uPlatId, CWQModelNoticeEntity* entity)
{
    if (!entity)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("select readReplyCount from notice WHERE noticeUniId=:noticeUniId"));
    query.bindValue(QStringLiteral(":noticeUniId"), entity->noticeUniId);
    if (!query.exec()) {
        logFailure("updateNotice select error:", query);
        return;
    }
    if (!query.next()) {
        addNotice(uPlatId, entity);
        return;
    }
    entity->readReplyCount = query.value(0).toInt();
    const bool keepSelfStatus = entity->selfMemberStatus == -1; // the server did not say
    query.finish();
    query.prepare(QStringLiteral("update notice set modifyTime=:modifyTime, status=:status, ")
        + (keepSelfStatus ? QString() : QStringLiteral("selfMemberStatus=:selfMemberStatus, "))
        + QStringLiteral("receiverMemberCount=:receiverMemberCount, confirmCount=:confirmCount, "
                         "replyCount=:replyCount, lastReplyTime=:lastReplyTime, sortedTime=:sortedTime "
                         "WHERE noticeUniId=:noticeUniId"));
    query.bindValue(QStringLiteral(":noticeUniId"), entity->noticeUniId);
    query.bindValue(QStringLiteral(":modifyTime"), qint64(entity->modifyTime));
    query.bindValue(QStringLiteral(":status"), entity->status);
    if (!keepSelfStatus)
        query.bindValue(QStringLiteral(":selfMemberStatus"), entity->selfMemberStatus);
    query.bindValue(QStringLiteral(":receiverMemberCount"), entity->receiverMemberCount);
    query.bindValue(QStringLiteral(":confirmCount"), entity->confirmCount);
    query.bindValue(QStringLiteral(":replyCount"), entity->replyCount);
    query.bindValue(QStringLiteral(":lastReplyTime"), qint64(entity->lastReplyTime));
    query.bindValue(QStringLiteral(":sortedTime"), qint64(entity->sortedTime));
    if (!query.exec())
        logFailure("updateNotice error:", query);
}

void CWQNoticeDB::updateReplyCount(quint64 uPlatId, const QString& noticeUniId)
{
    // The confirmed reply is the user's own and so is read; replies not yet seen stay unread.
    execForNotice(uPlatId,
        QStringLiteral("update notice set replyCount=replyCount+1, readReplyCount=ifnull(readReplyCount,0)+1 "
                       "WHERE noticeUniId=:noticeUniId"),
        noticeUniId, "updateReplyCount error:");
}

void CWQNoticeDB::updateSortedTime(quint64 uPlatId, const QString& noticeUniId, qint64 sortedTime)
{
    CWQLockedQuery query(uPlatId,
        QStringLiteral("update notice set sortedTime=:sortedTime WHERE noticeUniId=:noticeUniId and "
                       "sortedTime<:sortedTime"));
    if (!query)
        return;
    query.bind(QStringLiteral(":sortedTime"), qint64(sortedTime));
    query.bind(QStringLiteral(":noticeUniId"), noticeUniId);
    query.exec("updateSortedTime error:");
}

void CWQNoticeDB::updateNoticeReadReplyCount(quint64 uPlatId, const QString& noticeUniId)
{
    execForNotice(uPlatId,
        QStringLiteral("update notice set readReplyCount=replyCount WHERE noticeUniId=:noticeUniId"),
        noticeUniId, "updateNoticeReadReplyCount error:");
}

void CWQNoticeDB::removeNotice(quint64 uPlatId, const QString& noticeUniId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("delete from notice where noticeUniId=:noticeUniId"));
    query.bindValue(QStringLiteral(":noticeUniId"), noticeUniId);
    if (!query.exec()) {
        logFailure("removeNotice error:", query);
        return;
    }
    query.prepare(QStringLiteral("delete from noticeMember where noticeUniId=:noticeUniId"));
    query.bindValue(QStringLiteral(":noticeUniId"), noticeUniId);
    if (!query.exec())
        logFailure("removeNotice members error:", query);
}

QVariantList CWQNoticeDB::getAllNotices(quint64 uPlatId, quint64 sortedTime, quint64 count)
{
    QVariantList list;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return list;
    QString sql
        = QStringLiteral("select n.*, m.name, m.photoResId, m.company, m.branchPath, m.position, "
                         "m.userUniId from notice as n, noticeMember as m WHERE n.selfMemberStatus<>-2 "
                         "and n.status<>1 and ")
        + QLatin1String(kCreatorJoin);
    if (sortedTime != 0)
        sql += QStringLiteral(" AND sortedTime <:sortedTime");
    sql += QStringLiteral(" order by n.sortedTime desc");
    if (count != 0)
        sql += QStringLiteral(" limit 0, :count");
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(sql);
    if (sortedTime != 0)
        query.bindValue(QStringLiteral(":sortedTime"), quint64(sortedTime));
    if (count != 0)
        query.bindValue(QStringLiteral(":count"), quint64(count));
    if (!query.exec()) {
        logFailure("getAllNotices error:", query);
        return list;
    }
    while (query.next())
        list.append(QVariant::fromValue(qulonglong(quintptr(newDetail(query.record())))));
    return list;
}

CWQModelNoticDetail* CWQNoticeDB::getLatestNotice(quint64 uPlatId)
{
    const QVariantList list = getAllNotices(uPlatId, 0, 1);
    if (list.isEmpty())
        return nullptr;
    return reinterpret_cast<CWQModelNoticDetail*>(quintptr(list.first().toULongLong()));
}

CWQModelNoticDetail* CWQNoticeDB::getNoticeByUniId(quint64 uPlatId, const QString& noticeUniId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return nullptr;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select n.*, m.name, m.photoResId, m.company, m.branchPath, m.position from "
                                 "notice as n, noticeMember as m WHERE n.status<>1 and ")
        + QLatin1String(kCreatorJoin) + QStringLiteral(" and n.noticeUniId=:noticeUniId"));
    query.bindValue(QStringLiteral(":noticeUniId"), noticeUniId);
    if (!query.exec()) {
        logFailure("getNoticeByUniId error:", query);
        return nullptr;
    }
    return query.next() ? newDetail(query.record()) : nullptr;
}

int CWQNoticeDB::getNoticeChatUnread(quint64 uPlatId)
{
    // Deleted notices are gone for the user, however their confirmation stood.
    return countNotices(uPlatId,
        QStringLiteral("select count(n.status) as unreadCount from notice as n, noticeMember as m WHERE "
                       "n.selfMemberStatus=0 and n.status<>2 and n.status<>1 and ")
            + QLatin1String(kCreatorJoin),
        "getNoticeChatUnread error:");
}

int CWQNoticeDB::getNoticeUnreadReplyCount(quint64 uPlatId)
{
    return countNotices(uPlatId,
        QStringLiteral(
            "select sum(n.replyCount-n.readReplyCount) as unreadCount from notice as n, noticeMember "
            "as m WHERE n.selfMemberStatus<>-2 and n.status<>1 and ")
            + QLatin1String(kCreatorJoin),
        "getNoticeUnreadReplyCount error:");
}

void CWQNoticeDB::getAllNoticesAsync(CWQNoticeDB* table, quint64 uPlatId, quint64 sortedTime)
{
    CWQPlatformDirectory::instance()->queueLocalQuery(uPlatId,
        CWQRunFunctionTask([=] { notifyAllNotices(table, uPlatId, sortedTime, quint64(kPageSize), 0); }));
}

void CWQNoticeDB::notifyAllNotices(CWQNoticeDB*, quint64 uPlatId, quint64 sortedTime, quint64 count, int)
{
    QVariantMap data;
    data.insert(QStringLiteral("reqCount"), qulonglong(count));
    data.insert(QStringLiteral("dialogId"), QStringLiteral("DIALOGID_NOTICE"));
    data.insert(QStringLiteral("notices"), getAllNotices(uPlatId, sortedTime, count));
    emit CWQNotifyCenter::instance()->notifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_ALLNOTICES, 0, QString(), data);
}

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
}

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
