#include "store/CWQChatListDB.h"

#include "core/CWQCommonPinyin.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "store/CWQSettingsDB.h"
#include "store/StoreLog.h"

#include <QSqlError>

namespace {

const char kInsertRow[]
    = R"(insert into chatList(dialogId, dialogType, headerResId, name, searchName, lastReadChatSeverId, topFlag, noticeType) values (:dialogId, :dialogType, :headerResId, :name, :searchName, :lastReadChatSeverId, :topFlag, :noticeType))";

const CWQBaseDB::Schema kSchema {
    { QStringLiteral("chatList"), QStringLiteral("spokesperson") },
    {
        QStringLiteral(
            R"(create table chatList (dialogId text PRIMARY KEY, dialogType integer, headerResId text, name text, searchName text, lastReadChatSeverId integer default 0, topFlag integer default 0, menuJson text, noticeType integer default 0))"),
        QStringLiteral(
            R"(create table spokesperson (userUniId text PRIMARY KEY, sId integer, orgId integer, loginName text, name text, photoResId text, type integer, description text, canBeSearched integer, isSubscribed integer, status integer))"),
    },
    { QStringLiteral("drop table chatList") },
};

const QString kNoticeDialogId = QStringLiteral("DIALOGID_NOTICE");

bool hasRow(CWQDbSession& session, const QString& dialogId)
{
    return session.execWith(
               QStringLiteral("select dialogType from chatList where dialogId=?"),
               [&dialogId](QSqlQuery& query) { query.addBindValue(dialogId); }, CWQDbSession::kSilent)
        && session.next();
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
    checkTables(uPlatId, kSchema);
}

void CWQChatListDB::createTable(dbContext* context)
{
    if (!context)
        return;
    createTables(context, kSchema);
    // Fails harmlessly when the notice row is already there.
    CWQDbSession session(context->database);
    session.exec(QString::fromLatin1(kInsertRow),
        { { QStringLiteral(":dialogId"), kNoticeDialogId }, { QStringLiteral(":dialogType"), -3 },
            { QStringLiteral(":headerResId"), QStringLiteral("") },
            { QStringLiteral(":name"),
                CWQCommon::getMapString(*CWQCommon::supplementMap(), QStringLiteral("Notice")) },
            { QStringLiteral(":searchName"), QStringLiteral("TONGZHI") },
            { QStringLiteral(":lastReadChatSeverId"), 0 }, { QStringLiteral(":topFlag"), 0 },
            { QStringLiteral(":noticeType"), 0 } },
        CWQDbSession::kSilent);
}

void CWQChatListDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

void CWQChatListDB::updateDialogTopFlag(quint64 uPlatId, const QString& dialogId, int topFlag)
{
    if (dialogId.isEmpty())
        return;
    run(uPlatId, QStringLiteral("update chatList set topFlag=:topFlag where dialogId = :dialogId"),
        { { QStringLiteral(":topFlag"), topFlag }, { QStringLiteral(":dialogId"), dialogId } },
        "updateDialogTopFlag error:");
}

void CWQChatListDB::markDialogLastReadId(quint64 uPlatId, const QString& dialogId, qint64 lastReadChatSeverId)
{
    if (dialogId.isEmpty())
        return;
    run(uPlatId,
        QStringLiteral(
            R"(update chatList set lastReadChatSeverId=:lastReadChatSeverId where dialogId=:dialogId and lastReadChatSeverId<:lastReadChatSeverId)"),
        { { QStringLiteral(":lastReadChatSeverId"), qint64(lastReadChatSeverId) },
            { QStringLiteral(":dialogId"), dialogId } },
        "mark dialog last read id error:");
}

void CWQChatListDB::updatePublicPlatformMenu(
    quint64 uPlatId, const QString& dialogId, const QString& menuJson)
{
    if (dialogId.isEmpty() || menuJson.isEmpty())
        return;
    CWQDbSession session(uPlatId);
    if (!session.exec(QStringLiteral("select * FROM chatList where dialogId = :dialogId"),
            { { QStringLiteral(":dialogId"), dialogId } }, "update Public Platform Menu error:"))
        return;
    if (!session.next()) {
        qCDebug(lcStore) << "update Public Platform Menu error not in list";
        return;
    }
    session.exec(QStringLiteral("update chatList set menuJson=:menuJson where dialogId = :dialogId"),
        { { QStringLiteral(":menuJson"), menuJson }, { QStringLiteral(":dialogId"), dialogId } },
        "update Public Platform Menu error:");
}

bool CWQChatListDB::updateUserDialogInfo(quint64 uPlatId, const CWQUserDialog* dialog)
{
    if (!dialog)
        return false;
    CWQDbSession session(uPlatId);
    if (!session.exec(QStringLiteral("select dialogType FROM chatList where dialogId = :dialogId"),
            { { QStringLiteral(":dialogId"), dialog->dialogId } }, "update User Dialog Info error:"))
        return false;
    const bool exists = session.next();
    if (!exists) {
        const CWQBinds binds { { QStringLiteral(":lastReadChatSeverId"), 0 },
            { QStringLiteral(":noticeType"), 0 }, { QStringLiteral(":dialogId"), dialog->dialogId },
            { QStringLiteral(":dialogType"), dialog->dialogType },
            { QStringLiteral(":topFlag"), dialog->topFlag }, { QStringLiteral(":name"), dialog->name },
            { QStringLiteral(":searchName"), CWQCommon::toPinyin(dialog->name) },
            { QStringLiteral(":headerResId"), dialog->photoResId } };
        session.exec(QString::fromLatin1(kInsertRow), binds, "updateUserDialogInfo error:");
        return false;
    }
    // A field the answer left out keeps the value the row has.
    QStringList columns;
    CWQBinds binds { { QStringLiteral(":dialogId"), dialog->dialogId } };
    const auto set = [&](const QString& column, const QVariant& value) {
        columns.append(column + QStringLiteral("=:") + column);
        binds.push_back({ QLatin1Char(':') + column, value });
    };
    if (dialog->has(CWQUserDialog::TypeField))
        set(QStringLiteral("dialogType"), dialog->dialogType);
    if (dialog->has(CWQUserDialog::TopField))
        set(QStringLiteral("topFlag"), dialog->topFlag);
    if (dialog->has(CWQUserDialog::NameField)) {
        set(QStringLiteral("name"), dialog->name);
        set(QStringLiteral("searchName"), CWQCommon::toPinyin(dialog->name));
    }
    if (dialog->has(CWQUserDialog::PhotoField))
        set(QStringLiteral("headerResId"), dialog->photoResId);
    if (columns.isEmpty())
        return true;
    return session.exec(QStringLiteral("update chatList set %1 where dialogId = :dialogId")
                            .arg(columns.join(QStringLiteral(", "))),
        binds, "updateUserDialogInfo error:");
}

void CWQChatListDB::updateSpokesperson(quint64 uPlatId, const CWQModelSpokesperson* s)
{
    if (!s)
        return;
    run(uPlatId,
        QStringLiteral(
            R"(replace into spokesperson (userUniId, sId, orgId, loginName, name, photoResId, type, description, canBeSearched, isSubscribed, status) values (:userUniId, :sId, :orgId, :loginName, :name, :photoResId, :type, :description, :canBeSearched, :isSubscribed, :status))"),
        { { QStringLiteral(":userUniId"), s->userUniId }, { QStringLiteral(":sId"), qint64(s->id) },
            { QStringLiteral(":orgId"), qulonglong(s->orgId) },
            { QStringLiteral(":loginName"), s->loginName }, { QStringLiteral(":name"), s->name },
            { QStringLiteral(":photoResId"), s->photoResId }, { QStringLiteral(":type"), s->type },
            { QStringLiteral(":description"), s->description },
            { QStringLiteral(":canBeSearched"), s->canBeSearched },
            { QStringLiteral(":isSubscribed"), s->isSubscribed }, { QStringLiteral(":status"), s->status } },
        "update Spokesperson error:");
}

QList<CWQModelChatItem*> CWQChatListDB::getChatItem(
    quint64 uPlatId, const QString& searchText, bool forwardUsage)
{
    const QString forwardOnly = QStringLiteral(" (dialogType=2 or dialogType=0)");
    if (searchText.isEmpty()) {
        return readAll(uPlatId,
            forwardUsage ? QStringLiteral("SELECT * FROM chatList WHERE") + forwardOnly
                         : QStringLiteral("SELECT * FROM chatList"),
            {}, "getChatItem error:", &readChatItem);
    }
    QString sql
        = QStringLiteral("SELECT * FROM chatList WHERE searchName like :searchText") + likeEscapeClause();
    if (forwardUsage)
        sql += QStringLiteral(" and") + forwardOnly;
    return readAll(uPlatId, sql, { { QStringLiteral(":searchText"), containsPattern(searchText) } },
        "getChatItem error:", &readChatItem);
}

CWQModelChatItem* CWQChatListDB::getChatItemByDialogId(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return nullptr;
    if (!session.exec(QStringLiteral("SELECT * FROM chatList WHERE dialogId=:dialogId"),
            { { QStringLiteral(":dialogId"), dialogId } }, "getChatItemByDialogId error:"))
        return nullptr;
    return session.next() ? readChatItem(session.query().record()) : nullptr;
}

bool CWQChatListDB::deleteChatItem(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return false;
    if (!session.exec(QStringLiteral("delete from chatList where dialogId=:dialogId"),
            { { QStringLiteral(":dialogId"), dialogId } }, "deleteChatItem error:"))
        return false;
    return true;
}

namespace {
QString removedKey(const QString& dialogId)
{
    return QStringLiteral("removedConversation/") + dialogId;
}
} // namespace

void CWQChatListDB::noteRemovedConversation(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session || dialogId.isEmpty())
        return;
    if (!session.exec(QStringLiteral("select max(serverId) from userMessage where dialogId=:dialogId"),
            { { QStringLiteral(":dialogId"), dialogId } }, "noteRemovedConversation error:")
        || !session.next())
        return;
    const qint64 newest = qMax(session.value(0).toLongLong(), removedUpTo(uPlatId, dialogId));
    if (newest > 0)
        CWQSettingsDB::setValue(uPlatId, removedKey(dialogId), QString::number(newest));
}

qint64 CWQChatListDB::removedUpTo(quint64 uPlatId, const QString& dialogId)
{
    return CWQSettingsDB::getInt64Value(uPlatId, removedKey(dialogId));
}

QStringList CWQChatListDB::dropRowsOfUnknownGroups(quint64 uPlatId)
{
    QStringList dropped;
    CWQDbSession session(uPlatId);
    if (!session
        || !session.exec(QStringLiteral("select dialogId from chatList where dialogType=:dialogType and "
                                        "dialogId not in (select dialogId from conv_group)"),
            { { QStringLiteral(":dialogType"), int(WQ::WQDILAOG_TYPE_CONVGROUP) } },
            "dropRowsOfUnknownGroups error:"))
        return dropped;
    while (session.next())
        dropped.append(session.value(0).toString());
    for (const QString& dialogId : qAsConst(dropped)) {
        noteRemovedConversation(uPlatId, dialogId);
        deleteChatItem(uPlatId, dialogId);
    }
    return dropped;
}

void CWQChatListDB::AddRecordConvGroup(quint64 uPlatId, const CKLModelConvGroup* group)
{
    if (!group || group->dialogId.isEmpty()) {
        qCDebug(lcStore) << "CWQChatListDB AddRecordConvGroup error";
        return;
    }
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    const bool exists = hasRow(session, group->dialogId);
    CWQBinds binds;
    if (!exists) {
        binds = { { QStringLiteral(":lastReadChatSeverId"), 0 }, { QStringLiteral(":topFlag"), 0 },
            { QStringLiteral(":noticeType"), 0 } };
    }
    const bool multiSend = group->mode == 1 || group->mode == 2;
    binds.insert(binds.end(),
        { { QStringLiteral(":dialogId"), group->dialogId },
            { QStringLiteral(":dialogType"), multiSend ? 1 : 0 },
            { QStringLiteral(":headerResId"), group->photoResId }, { QStringLiteral(":name"), group->name },
            { QStringLiteral(":searchName"), CWQCommon::toPinyin(group->name) } });
    session.exec(
        exists ? QStringLiteral(
            R"(update chatList set dialogType=:dialogType, headerResId=:headerResId, name=:name, searchName=:searchName where dialogId =:dialogId)")
               : QString::fromLatin1(kInsertRow),
        binds, "insert the convgroup error:");
}

void CWQChatListDB::updateConvGroupItem(quint64 uPlatId, const CKLModelConvGroup* group)
{
    if (!group)
        return;
    run(uPlatId,
        QStringLiteral(
            R"(update chatList set headerResId=:headerResId, name=:name, searchName=:searchName where dialogId =:dialogId)"),
        { { QStringLiteral(":headerResId"), group->photoResId }, { QStringLiteral(":name"), group->name },
            { QStringLiteral(":searchName"), CWQCommon::toPinyin(group->name) },
            { QStringLiteral(":dialogId"), group->dialogId } },
        "update convgroup");
}

void CWQChatListDB::AddRecordUserMessage(
    quint64 uPlatId, const CWQModelUserMessage* message, bool raiseLastRead)
{
    if (!message || message->dialogId.isEmpty())
        return;
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    if (session.execWith(
            QStringLiteral("select lastReadChatSeverId from chatList where dialogId=?"),
            [message](QSqlQuery& query) { query.addBindValue(message->dialogId); }, CWQDbSession::kSilent)
        && session.next()) {
        const qint64 stored = session.value(0).toLongLong();
        if (!raiseLastRead || message->serverId <= stored)
            return;
        session.exec(
            QStringLiteral(
                "update chatList set lastReadChatSeverId=:lastReadChatSeverId where dialogId=:dialogId"),
            { { QStringLiteral(":lastReadChatSeverId"), qint64(message->serverId) },
                { QStringLiteral(":dialogId"), message->dialogId } },
            "AddRecordUserMessage");
        return;
    }
    int dialogType = -2;
    if (message->messageType == 1)
        dialogType = 2;
    else if (message->messageType == 2)
        dialogType = 0;
    session.exec(
        QStringLiteral(
            R"(insert into chatList(dialogId, dialogType, lastReadChatSeverId, topFlag, noticeType) values (:dialogId, :dialogType, :lastReadChatSeverId, :topFlag, :noticeType))"),
        { { QStringLiteral(":dialogId"), message->dialogId }, { QStringLiteral(":dialogType"), dialogType },
            { QStringLiteral(":lastReadChatSeverId"), raiseLastRead ? qint64(message->serverId) : qint64(0) },
            { QStringLiteral(":topFlag"), 0 }, { QStringLiteral(":noticeType"), 0 } },
        "insert the user message error:");
}

void CWQChatListDB::AddRecordOrgCard(quint64 uPlatId, const CWQModelCard* card)
{
    if (!card)
        return;
    CWQDbSession session(uPlatId);
    if (!session || !hasRow(session, card->userUniId))
        return; // a card never creates a conversation
    session.exec(
        QStringLiteral(
            R"(update chatList set name=:name, searchName=:searchName, headerResId=:headerResId where dialogId =:dialogId)"),
        { { QStringLiteral(":name"), card->name },
            { QStringLiteral(":searchName"), CWQCommon::toPinyin(card->name) },
            { QStringLiteral(":headerResId"), card->photoResId },
            { QStringLiteral(":dialogId"), card->userUniId } },
        "AddRecordOrgCard");
}

bool CWQChatListDB::AddRecordContact(quint64 uPlatId, const CWQModelContact* contact)
{
    if (!contact)
        return false;
    CWQDbSession session(uPlatId);
    if (!session)
        return false;
    // A row the first message made has no name or head yet (null, which no comparison matches).
    if (!session.exec(
            QStringLiteral(
                R"(update chatList set name=:name, searchName=:searchName, headerResId=:headerResId where dialogId =:dialogId and (ifnull(headerResId, '') <>:headerResId or ifnull(name, '')<>:name))"),
            { { QStringLiteral(":name"), contact->name },
                { QStringLiteral(":searchName"), CWQCommon::toPinyin(contact->name) },
                { QStringLiteral(":headerResId"), contact->photoResId },
                { QStringLiteral(":dialogId"), contact->userUniId } },
            "AddRecordContact"))
        return false;
    return session.query().numRowsAffected() > 0;
}

void CWQChatListDB::addChatItem(
    quint64 uPlatId, const QString& dialogId, int dialogType, const QString& name, const QString& headerResId)
{
    // Look-up and write under one lock; an existing row is updated, not replaced, so the
    // conversation keeps its read mark, pin and public-account menu.
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    const bool exists = hasRow(session, dialogId);
    session.exec(exists
            ? QStringLiteral(
                R"(update chatList set dialogType=:dialogType, name=:name, searchName=:searchName, headerResId=:headerResId where dialogId=:dialogId)")
            : QStringLiteral(
                R"(insert into chatList(dialogId, dialogType, name, searchName, headerResId) values(:dialogId, :dialogType, :name, :searchName, :headerResId))"),
        { { QStringLiteral(":dialogId"), dialogId }, { QStringLiteral(":dialogType"), dialogType },
            { QStringLiteral(":name"), name }, { QStringLiteral(":searchName"), CWQCommon::toPinyin(name) },
            { QStringLiteral(":headerResId"), headerResId } },
        "addChatItem error");
}

QVariantList CWQChatListDB::getSpokespersons(quint64 uPlatId, bool typeFlag)
{
    QVariantList list;
    CWQDbSession session(uPlatId);
    if (!session.exec(QStringLiteral("select * from spokesperson where type=:type"),
            { { QStringLiteral(":type"), typeFlag ? 1 : 0 } }, CWQDbSession::kErrorOnly))
        return list;
    while (session.next())
        list.append(QVariant::fromValue(quintptr(readSpokesperson(session.query()))));
    return list;
}

CWQModelSpokesperson* CWQChatListDB::getSpokespersonByDialogId(quint64 uPlatId, const QString& dialogId)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return nullptr;
    if (!session.exec(QStringLiteral("select * from spokesperson where userUniId=:dialogId"),
            { { QStringLiteral(":dialogId"), dialogId } }, "getSpokespersonByDialogId error:"))
        return nullptr;
    return session.next() ? readSpokesperson(session.query()) : nullptr;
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
