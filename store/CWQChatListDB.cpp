#include "store/CWQChatListDB.h"

#include "store/CWQLockedQuery.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

namespace {

const char kInsertRow[]
    = "insert into chatList(dialogId, dialogType, headerResId, name, searchName, lastReadChatSeverId, "
      "topFlag, "
      "noticeType) values (:dialogId, :dialogType, :headerResId, :name, :searchName, :lastReadChatSeverId, "
      ":topFlag, :noticeType)";

const QString kNoticeDialogId = QStringLiteral("DIALOGID_NOTICE");

// Whether the conversation has a row; a failed look-up counts as none.
bool hasRow(QSqlQuery& query, const QString& dialogId)
{
    query.prepare(QStringLiteral("select dialogType from chatList where dialogId=?"));
    query.addBindValue(dialogId);
    return query.exec() && query.next();
}

CWQModelSpokesperson* readSpokesperson(const QSqlQuery& query)
{
    auto* s = new CWQModelSpokesperson;
    const QSqlRecord row = query.record();
    CWQBaseDB::readRecordDomain(row, s);
    s->id = row.value(QStringLiteral("sId")).toLongLong();
    s->userUniId = row.value(QStringLiteral("userUniId")).toString();
    s->orgId = row.value(QStringLiteral("orgId")).toULongLong();
    s->loginName = row.value(QStringLiteral("loginName")).toString();
    s->name = row.value(QStringLiteral("name")).toString();
    s->photoResId = row.value(QStringLiteral("photoResId")).toString();
    s->type = row.value(QStringLiteral("type")).toInt();
    s->description = row.value(QStringLiteral("description")).toString();
    s->canBeSearched = row.value(QStringLiteral("canBeSearched")).toInt();
    s->isSubscribed = row.value(QStringLiteral("isSubscribed")).toInt();
    s->status = row.value(QStringLiteral("status")).toInt();
    return s;
}

} // namespace

void CWQChatListDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("chatList"), QStringLiteral("spokesperson") });
}

void CWQChatListDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(
        QStringLiteral("create table chatList (dialogId text PRIMARY KEY, dialogType integer, headerResId "
                       "text, name text, searchName text, lastReadChatSeverId integer default 0, topFlag "
                       "integer default 0, menuJson text, noticeType integer default 0)"));
    query.exec(
        QStringLiteral("create table spokesperson (userUniId text PRIMARY KEY, sId integer, orgId integer, "
                       "loginName text, name text, photoResId text, type integer, description text, "
                       "canBeSearched integer, isSubscribed integer, status integer)"));
    // Fails harmlessly when the notice row is already there.
    query.prepare(QString::fromLatin1(kInsertRow));
    query.bindValue(QStringLiteral(":dialogId"), kNoticeDialogId);
    query.bindValue(QStringLiteral(":dialogType"), -3);
    query.bindValue(QStringLiteral(":headerResId"), QStringLiteral(""));
    query.bindValue(QStringLiteral(":name"),
        CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("Notice")));
    query.bindValue(QStringLiteral(":searchName"), QStringLiteral("TONGZHI"));
    query.bindValue(QStringLiteral(":lastReadChatSeverId"), 0);
    query.bindValue(QStringLiteral(":topFlag"), 0);
    query.bindValue(QStringLiteral(":noticeType"), 0);
    query.exec();
}

void CWQChatListDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table chatList"));
}

void CWQChatListDB::updateDialogTopFlag(quint64 uPlatId, const QString& dialogId, int topFlag)
{
    if (dialogId.isEmpty())
        return;
    CWQLockedQuery query(
        uPlatId, QStringLiteral("update chatList set topFlag=:topFlag where dialogId = :dialogId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":topFlag"), topFlag);
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.exec("updateDialogTopFlag error:");
}

void CWQChatListDB::markDialogLastReadId(quint64 uPlatId, const QString& dialogId, qint64 lastReadChatSeverId)
{
    if (dialogId.isEmpty())
        return;
    CWQLockedQuery query(uPlatId,
        QStringLiteral("update chatList set lastReadChatSeverId=:lastReadChatSeverId where "
                       "dialogId=:dialogId and lastReadChatSeverId<:lastReadChatSeverId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":lastReadChatSeverId"), qint64(lastReadChatSeverId));
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.exec("mark dialog last read id error:");
}

void CWQChatListDB::updatePublicPlatformMenu(
    quint64 uPlatId, const QString& dialogId, const QString& menuJson)
{
    if (dialogId.isEmpty() || menuJson.isEmpty())
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("select * FROM chatList where dialogId = :dialogId"));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec()) {
        logFailure("update Public Platform Menu error:", query);
        return;
    }
    if (!query.next()) {
        qDebug() << "update Public Platform Menu error not in list";
        return;
    }
    query.clear();
    query.prepare(QStringLiteral("update chatList set menuJson=:menuJson where dialogId = :dialogId"));
    query.bindValue(QStringLiteral(":menuJson"), menuJson);
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec())
        logFailure("update Public Platform Menu error:", query);
}

bool CWQChatListDB::updateUserDialogInfo(quint64 uPlatId, const CWQUserDialog* dialog)
{
    if (!dialog)
        return false;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("select dialogType FROM chatList where dialogId = :dialogId"));
    query.bindValue(QStringLiteral(":dialogId"), dialog->dialogId);
    if (!query.exec()) {
        logFailure("update User Dialog Info error:", query);
        return false;
    }
    const bool exists = query.next();
    query.clear();
    if (exists) {
        query.prepare(
            QStringLiteral("update chatList set dialogType=:dialogType, topFlag=:topFlag, name=:name, "
                           "searchName=:searchName, headerResId=:headerResId where dialogId = :dialogId"));
    } else {
        query.prepare(QString::fromLatin1(kInsertRow));
        query.bindValue(QStringLiteral(":lastReadChatSeverId"), 0);
        query.bindValue(QStringLiteral(":noticeType"), 0);
    }
    query.bindValue(QStringLiteral(":dialogId"), dialog->dialogId);
    query.bindValue(QStringLiteral(":dialogType"), dialog->dialogType);
    query.bindValue(QStringLiteral(":topFlag"), dialog->topFlag);
    query.bindValue(QStringLiteral(":name"), dialog->name);
    query.bindValue(QStringLiteral(":searchName"), CWQCommon::toPinyin(dialog->name));
    query.bindValue(QStringLiteral(":headerResId"), dialog->photoResId);
    if (!query.exec()) {
        logFailure("updateUserDialogInfo error:", query);
        return false;
    }
    return exists;
}

void CWQChatListDB::updateSpokesperson(quint64 uPlatId, const CWQModelSpokesperson* s)
{
    if (!s)
        return;
    CWQLockedQuery query(uPlatId,
        QStringLiteral("replace into spokesperson (userUniId, sId, orgId, loginName, name, photoResId, "
                       "type, description, canBeSearched, isSubscribed, status) values (:userUniId, :sId, "
                       ":orgId, :loginName, :name, :photoResId, :type, :description, :canBeSearched, "
                       ":isSubscribed, :status)"));
    if (!query)
        return;
    query.bind(QStringLiteral(":userUniId"), s->userUniId);
    query.bind(QStringLiteral(":sId"), qint64(s->id));
    query.bind(QStringLiteral(":orgId"), qulonglong(s->orgId));
    query.bind(QStringLiteral(":loginName"), s->loginName);
    query.bind(QStringLiteral(":name"), s->name);
    query.bind(QStringLiteral(":photoResId"), s->photoResId);
    query.bind(QStringLiteral(":type"), s->type);
    query.bind(QStringLiteral(":description"), s->description);
    query.bind(QStringLiteral(":canBeSearched"), s->canBeSearched);
    query.bind(QStringLiteral(":isSubscribed"), s->isSubscribed);
    query.bind(QStringLiteral(":status"), s->status);
    query.exec("update Spokesperson error:");
}

QList<CWQModelChatItem*> CWQChatListDB::getChatItem(
    quint64 uPlatId, const QString& searchText, bool forwardUsage)
{
    QList<CWQModelChatItem*> items;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return items;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    const QString forwardOnly = QStringLiteral(" (dialogType=2 or dialogType=0)");
    if (searchText.isEmpty()) {
        query.prepare(forwardUsage ? QStringLiteral("SELECT * FROM chatList WHERE") + forwardOnly
                                   : QStringLiteral("SELECT * FROM chatList"));
    } else {
        QString sql
            = QStringLiteral("SELECT * FROM chatList WHERE searchName like :searchText") + likeEscapeClause();
        if (forwardUsage)
            sql += QStringLiteral(" and") + forwardOnly;
        query.prepare(sql);
        query.bindValue(QStringLiteral(":searchText"), containsPattern(searchText));
    }
    if (!query.exec()) {
        logFailure("getChatItem error:", query);
        return items;
    }
    while (query.next())
        items.append(readChatItem(query.record()));
    return items;
}

CWQModelChatItem* CWQChatListDB::getChatItemByDialogId(quint64 uPlatId, const QString& dialogId)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("SELECT * FROM chatList WHERE dialogId=:dialogId"));
    if (!query)
        return nullptr;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec("getChatItemByDialogId error:"))
        return nullptr;
    return query->next() ? readChatItem(query->record()) : nullptr;
}

bool CWQChatListDB::deleteChatItem(quint64 uPlatId, const QString& dialogId)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("delete from chatList where dialogId=:dialogId"));
    if (!query)
        return false;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec("deleteChatItem error:"))
        return false;
    return true;
}

void CWQChatListDB::AddRecordConvGroup(quint64 uPlatId, const CKLModelConvGroup* group)
{
    if (!group || group->dialogId.isEmpty()) {
        qDebug() << "CWQChatListDB AddRecordConvGroup error";
        return;
    }
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    const bool exists = hasRow(query, group->dialogId);
    query.clear();
    if (exists) {
        query.prepare(QStringLiteral("update chatList set dialogType=:dialogType, headerResId=:headerResId, "
                                     "name=:name, searchName=:searchName where dialogId =:dialogId"));
    } else {
        query.prepare(QString::fromLatin1(kInsertRow));
        query.bindValue(QStringLiteral(":lastReadChatSeverId"), 0);
        query.bindValue(QStringLiteral(":topFlag"), 0);
        query.bindValue(QStringLiteral(":noticeType"), 0);
    }
    const bool multiSend = group->mode == 1 || group->mode == 2;
    query.bindValue(QStringLiteral(":dialogId"), group->dialogId);
    query.bindValue(QStringLiteral(":dialogType"), multiSend ? 1 : 0);
    query.bindValue(QStringLiteral(":headerResId"), group->photoResId);
    query.bindValue(QStringLiteral(":name"), group->name);
    query.bindValue(QStringLiteral(":searchName"), CWQCommon::toPinyin(group->name));
    if (!query.exec())
        logFailure("insert the convgroup error:", query);
}

void CWQChatListDB::updateConvGroupItem(quint64 uPlatId, const CKLModelConvGroup* group)
{
    if (!group)
        return;
    CWQLockedQuery query(uPlatId,
        QStringLiteral("update chatList set headerResId=:headerResId, name=:name, searchName=:searchName "
                       "where dialogId =:dialogId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":headerResId"), group->photoResId);
    query.bind(QStringLiteral(":name"), group->name);
    query.bind(QStringLiteral(":searchName"), CWQCommon::toPinyin(group->name));
    query.bind(QStringLiteral(":dialogId"), group->dialogId);
    query.exec("update convgroup");
}

void CWQChatListDB::AddRecordUserMessage(
    quint64 uPlatId, const CWQModelUserMessage* message, bool raiseLastRead)
{
    if (!message || message->dialogId.isEmpty())
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(QStringLiteral("select lastReadChatSeverId from chatList where dialogId=?"));
    query.addBindValue(message->dialogId);
    if (query.exec() && query.next()) {
        const qint64 stored = query.value(0).toLongLong();
        if (!raiseLastRead || message->serverId <= stored)
            return;
        query.clear();
        query.prepare(QStringLiteral(
            "update chatList set lastReadChatSeverId=:lastReadChatSeverId where dialogId=:dialogId"));
        query.bindValue(QStringLiteral(":lastReadChatSeverId"), qint64(message->serverId));
        query.bindValue(QStringLiteral(":dialogId"), message->dialogId);
        if (!query.exec())
            logFailure("AddRecordUserMessage", query);
        return;
    }
    query.clear();
    int dialogType = -2;
    if (message->messageType == 1)
        dialogType = 2;
    else if (message->messageType == 2)
        dialogType = 0;
    query.prepare(
        QStringLiteral("insert into chatList(dialogId, dialogType, lastReadChatSeverId, topFlag, "
                       "noticeType) values (:dialogId, :dialogType, :lastReadChatSeverId, :topFlag, "
                       ":noticeType)"));
    query.bindValue(QStringLiteral(":dialogId"), message->dialogId);
    query.bindValue(QStringLiteral(":dialogType"), dialogType);
    query.bindValue(
        QStringLiteral(":lastReadChatSeverId"), raiseLastRead ? qint64(message->serverId) : qint64(0));
    query.bindValue(QStringLiteral(":topFlag"), 0);
    query.bindValue(QStringLiteral(":noticeType"), 0);
    if (!query.exec())
        logFailure("insert the user message error:", query);
}

void CWQChatListDB::AddRecordOrgCard(quint64 uPlatId, const CWQModelCard* card)
{
    if (!card)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    if (!hasRow(query, card->userUniId))
        return; // a card never creates a conversation
    query.clear();
    query.prepare(
        QStringLiteral("update chatList set name=:name, searchName=:searchName, headerResId=:headerResId "
                       "where dialogId =:dialogId"));
    query.bindValue(QStringLiteral(":name"), card->name);
    query.bindValue(QStringLiteral(":searchName"), CWQCommon::toPinyin(card->name));
    query.bindValue(QStringLiteral(":headerResId"), card->photoResId);
    query.bindValue(QStringLiteral(":dialogId"), card->userUniId);
    if (!query.exec())
        logFailure("AddRecordOrgCard", query);
}

bool CWQChatListDB::AddRecordContact(quint64 uPlatId, const CWQModelContact* contact)
{
    if (!contact)
        return false;
    CWQLockedQuery query(uPlatId,
        QStringLiteral("update chatList set name=:name, searchName=:searchName, headerResId=:headerResId "
                       "where dialogId =:dialogId and (headerResId <>:headerResId or name<>:name)"));
    if (!query)
        return false;
    query.bind(QStringLiteral(":name"), contact->name);
    query.bind(QStringLiteral(":searchName"), CWQCommon::toPinyin(contact->name));
    query.bind(QStringLiteral(":headerResId"), contact->photoResId);
    query.bind(QStringLiteral(":dialogId"), contact->userUniId);
    if (!query.exec("AddRecordContact"))
        return false;
    return query->numRowsAffected() > 0;
}

void CWQChatListDB::addChatItem(
    quint64 uPlatId, const QString& dialogId, int dialogType, const QString& name, const QString& headerResId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    // Look-up and write under one lock; an existing row is updated, not replaced, so the
    // conversation keeps its read mark, pin and public-account menu.
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    const bool exists = hasRow(query, dialogId);
    query.clear();
    if (exists) {
        query.prepare(
            QStringLiteral("update chatList set dialogType=:dialogType, name=:name, searchName=:searchName, "
                           "headerResId=:headerResId where dialogId=:dialogId"));
    } else {
        query.prepare(
            QStringLiteral("insert into chatList(dialogId, dialogType, name, searchName, headerResId) "
                           "values(:dialogId, :dialogType, :name, :searchName, :headerResId)"));
    }
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    query.bindValue(QStringLiteral(":dialogType"), dialogType);
    query.bindValue(QStringLiteral(":name"), name);
    query.bindValue(QStringLiteral(":searchName"), CWQCommon::toPinyin(name));
    query.bindValue(QStringLiteral(":headerResId"), headerResId);
    if (!query.exec())
        logFailure("addChatItem error", query);
}

QVariantList CWQChatListDB::getSpokespersons(quint64 uPlatId, bool typeFlag)
{
    QVariantList list;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return list;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from spokesperson where type=:type"));
    query.bindValue(QStringLiteral(":type"), typeFlag ? 1 : 0);
    if (!query.exec()) {
        qDebug() << query.lastError();
        return list;
    }
    while (query.next())
        list.append(QVariant::fromValue(quintptr(readSpokesperson(query))));
    return list;
}

CWQModelSpokesperson* CWQChatListDB::getSpokespersonByDialogId(quint64 uPlatId, const QString& dialogId)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("select * from spokesperson where userUniId=:dialogId"));
    if (!query)
        return nullptr;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec("getSpokespersonByDialogId error:"))
        return nullptr;
    return query->next() ? readSpokesperson(query.query()) : nullptr;
}

CWQModelChatItem* CWQChatListDB::readChatItem(const QSqlRecord& row)
{
    auto* item = new CWQModelChatItem;
    item->dialogId = row.value(QStringLiteral("dialogId")).toString();
    item->dialogType = qint8(row.value(QStringLiteral("dialogType")).toInt());
    item->headerResId = row.value(QStringLiteral("headerResId")).toString();
    item->name = row.value(QStringLiteral("name")).toString();
    item->searchName = row.value(QStringLiteral("searchName")).toString();
    item->lastReadChatSeverId = row.value(QStringLiteral("lastReadChatSeverId")).toLongLong();
    item->topFlag = qint8(row.value(QStringLiteral("topFlag")).toInt());
    item->menuJson = row.value(QStringLiteral("menuJson")).toString();
    item->noticeType = qint8(row.value(QStringLiteral("noticeType")).toInt());
    return item;
}
