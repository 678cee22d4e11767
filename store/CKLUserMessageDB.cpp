#include "store/CKLUserMessageDB.h"

#include "store/CWQLockedQuery.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/CWQModelUserMessage.h"

#include <QDateTime>
#include <QMutexLocker>

namespace {

const char kCreateMessages[]
    = "create table userMessage (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, messageType "
      "integer, "
      "contentType integer, direction integer, category integer, dialogId text, sender text, message text, "
      "cache "
      "text default \"\", mimeType text, attachmentResId text, attachmentName text, refId integer, "
      "sendingState "
      "integer, sendTime integer, extraContent text, extraProp text, groupId integer, recordDomain text, "
      "clientRecordId text, displayRule text, priority integer default 0, beenRead integer default 0)";

const char* const kMessageIndexes[] = {
    "CREATE INDEX if not exists  message_dialogid_index ON userMessage('dialogId' ASC)",
    "CREATE INDEX if not exists  message_sendTime_index ON userMessage('sendTime' DESC)",
    "CREATE INDEX if not exists  message_serverId_index ON userMessage('serverId' DESC)",
    "CREATE INDEX if not exists  message_clientRecordId ON userMessage('clientRecordId' DESC)",
    "CREATE INDEX if not exists  message_sendingState_index ON userMessage('sendingState' DESC, 'dialogId' "
    "DESC)",
    "CREATE INDEX if not exists  message_readed_index ON userMessage('beenRead' DESC, 'dialogId' DESC)",
};

// Serves the history page and the newest message of a conversation (equality on the conversation,
// then send time in order); without it SQLite sorts the whole conversation for every page.
const char kHistoryIndex[]
    = "CREATE INDEX if not exists message_dialog_sendTime_index ON userMessage(dialogId, sendTime DESC)";

const char kCreateGroupFiles[]
    = "create table convGroupFiles (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, messageType "
      "integer, "
      "contentType integer, direction integer, category integer, dialogId text, sender text, message text, "
      "mimeType text, attachmentResId text, attachmentName text, refId integer, sendingState integer, "
      "sendTime "
      "integer, extraContent text, groupId integer, attachmentType text, recordDomain text)";
const char kGroupFilesIndex[]
    = "create index convGroupFilesIndex on convGroupFiles('dialogId' desc, 'serverId' desc)";

const char kInsertMessage[]
    = "insert into userMessage (sender,dialogId,groupId ,sendTime "
      ",message,cache,contentType,messageType,category,"
      "attachmentResId,attachmentName,direction "
      ",sendingState,serverId,refId,mimeType,extraContent,extraProp, "
      "recordDomain, clientRecordId, displayRule, priority, beenRead) values (:sender , :dialogId, :groupId "
      ",:sendTime ,:message, :cache, :contentType,:messageType,:category,:attachmentResId,:attachmentName,"
      ":direction ,:sendingState,:serverId,:refId,:mimeType,:extraContent,:extraProp, :recordDomain, "
      ":clientRecordId, :displayRule, :priority, :beenRead)";

const char kUpdateAfterSend[]
    = "update userMessage set "
      "serverId=:serverId,sendTime=:sendTime,sendingState=:sendingState,category=:category,"
      "beenRead=:beenRead,message=:message,attachmentResId=:attachmentResId,mimeType=:mimeType,contentType="
      ":contentType,attachmentName=:attachmentName,extraContent=:extraContent where id =:id";

const char kUpdateDraft[]
    = "update userMessage set sender=:sender, dialogId=:dialogId, groupId=:groupId, "
      "clientRecordId=:clientRecordId, "
      "sendTime=:sendTime, message=:message, cache=:cache, contentType=:contentType, "
      "messageType=:messageType, "
      "category=:category, attachmentResId=:attachmentResId, attachmentName=:attachmentName, "
      "direction=:direction, "
      "sendingState=:sendingState, serverId=:serverId, refId=:refId, mimeType=:mimeType, "
      "extraContent=:extraContent, extraProp=:extraProp, displayRule=:displayRule, priority=:priority, "
      "beenRead=:beenRead where id =:id";

// Binds every message column; placeholders a statement does not have are skipped by Qt.
void bindMessage(QSqlQuery& query, const CWQModelUserMessage& m)
{
    query.bindValue(QStringLiteral(":sender"), m.sender);
    query.bindValue(QStringLiteral(":dialogId"), m.dialogId);
    query.bindValue(QStringLiteral(":groupId"), qint64(m.groupId));
    query.bindValue(QStringLiteral(":sendTime"), qint64(m.sendTime));
    query.bindValue(QStringLiteral(":message"), m.message);
    query.bindValue(QStringLiteral(":cache"), m.cache);
    query.bindValue(QStringLiteral(":contentType"), m.contentType);
    query.bindValue(QStringLiteral(":messageType"), m.messageType);
    query.bindValue(QStringLiteral(":category"), m.category);
    query.bindValue(QStringLiteral(":attachmentResId"), m.attachmentResId);
    query.bindValue(QStringLiteral(":attachmentName"), m.attachmentName);
    query.bindValue(QStringLiteral(":direction"), m.direction);
    query.bindValue(QStringLiteral(":sendingState"), int(m.sendingState));
    query.bindValue(QStringLiteral(":serverId"), qint64(m.serverId));
    query.bindValue(QStringLiteral(":refId"), qint64(m.refId));
    query.bindValue(QStringLiteral(":mimeType"), m.mimeType);
    query.bindValue(QStringLiteral(":extraContent"), m.extraContent);
    query.bindValue(QStringLiteral(":extraProp"), m.extraProp);
    query.bindValue(QStringLiteral(":recordDomain"), m.recordDomain);
    query.bindValue(QStringLiteral(":clientRecordId"), m.clientRecordId);
    query.bindValue(QStringLiteral(":displayRule"), m.displayRule);
    query.bindValue(QStringLiteral(":priority"), int(m.priority));
    query.bindValue(QStringLiteral(":beenRead"), int(m.beenRead));
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Where each message column lies in a result; found once per query, not once per row.
struct MessageColumns {
    explicit MessageColumns(const QSqlRecord& r)
        : recordDomain(r.indexOf(QStringLiteral("recordDomain")))
        , id(r.indexOf(QStringLiteral("id")))
        , serverId(r.indexOf(QStringLiteral("serverId")))
        , groupId(r.indexOf(QStringLiteral("groupId")))
        , sendTime(r.indexOf(QStringLiteral("sendTime")))
        , refId(r.indexOf(QStringLiteral("refId")))
        , dialogId(r.indexOf(QStringLiteral("dialogId")))
        , sender(r.indexOf(QStringLiteral("sender")))
        , message(r.indexOf(QStringLiteral("message")))
        , cache(r.indexOf(QStringLiteral("cache")))
        , mimeType(r.indexOf(QStringLiteral("mimeType")))
        , attachmentResId(r.indexOf(QStringLiteral("attachmentResId")))
        , attachmentName(r.indexOf(QStringLiteral("attachmentName")))
        , extraContent(r.indexOf(QStringLiteral("extraContent")))
        , extraProp(r.indexOf(QStringLiteral("extraProp")))
        , displayRule(r.indexOf(QStringLiteral("displayRule")))
        , clientRecordId(r.indexOf(QStringLiteral("clientRecordId")))
        , beenRead(r.indexOf(QStringLiteral("beenRead")))
        , sendingState(r.indexOf(QStringLiteral("sendingState")))
        , direction(r.indexOf(QStringLiteral("direction")))
        , contentType(r.indexOf(QStringLiteral("contentType")))
        , messageType(r.indexOf(QStringLiteral("messageType")))
        , category(r.indexOf(QStringLiteral("category")))
        , priority(r.indexOf(QStringLiteral("priority")))
    {
    }
    int recordDomain, id, serverId, groupId, sendTime, refId, dialogId, sender, message, cache, mimeType,
        attachmentResId, attachmentName, extraContent, extraProp, displayRule, clientRecordId, beenRead,
        sendingState, direction, contentType, messageType, category, priority;
};

// Fills a message from a row (a QSqlRecord or a positioned QSqlQuery); a column the row lacks gives 0
// or the empty text.
template <typename Row> void fillMessage(const Row& row, const MessageColumns& c, CWQModelUserMessage* m)
{
    auto value = [&row](int i) { return i < 0 ? QVariant() : row.value(i); };
    m->recordDomain = value(c.recordDomain).toString();
    m->id = value(c.id).toLongLong();
    m->serverId = value(c.serverId).toLongLong();
    m->groupId = value(c.groupId).toLongLong();
    m->sendTime = value(c.sendTime).toLongLong();
    m->refId = value(c.refId).toLongLong();
    m->dialogId = value(c.dialogId).toString();
    m->sender = value(c.sender).toString();
    m->message = value(c.message).toString();
    m->cache = value(c.cache).toString();
    m->mimeType = value(c.mimeType).toString();
    m->attachmentResId = value(c.attachmentResId).toString();
    m->attachmentName = value(c.attachmentName).toString();
    m->extraContent = value(c.extraContent).toString();
    m->extraProp = value(c.extraProp).toString();
    m->displayRule = value(c.displayRule).toString();
    // Read back too, so a record that is read and written again keeps its own id and read flag.
    m->clientRecordId = value(c.clientRecordId).toString();
    m->beenRead = quint8(value(c.beenRead).toInt());
    m->sendingState = qint8(value(c.sendingState).toInt());
    m->direction = value(c.direction).toInt();
    m->contentType = value(c.contentType).toInt();
    m->messageType = value(c.messageType).toInt();
    m->category = value(c.category).toInt();
    m->priority = qint8(value(c.priority).toInt());
}

// The first row of an executed select as a new message, or null.
CWQModelUserMessage* firstMessage(QSqlQuery& query)
{
    return query.next() ? CKLUserMessageDB::newMessageFromQuery(query) : nullptr;
}

} // namespace

void CKLUserMessageDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, { QStringLiteral("userMessage"), QStringLiteral("convGroupFiles") });
    // Databases made before the history index existed get it here.
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    if (tableExists(QStringLiteral("userMessage"), context->database))
        query.exec(QString::fromLatin1(kHistoryIndex));
}

void CKLUserMessageDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QString::fromLatin1(kCreateMessages));
    for (const char* index : kMessageIndexes) {
        query.clear();
        query.exec(QString::fromLatin1(index));
    }
    query.clear();
    query.exec(QString::fromLatin1(kHistoryIndex));
    query.clear();
    query.exec(QString::fromLatin1(kCreateGroupFiles));
    query.clear();
    query.exec(QString::fromLatin1(kGroupFilesIndex));
}

void CKLUserMessageDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table userMessage"));
    query.exec(QStringLiteral("drop table convGroupFiles"));
}

int CKLUserMessageDB::addMessage(quint64 uPlatId, CWQModelUserMessage* message)
{
    if (!message)
        return AlreadyStored;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return AlreadyStored;
    QMutexLocker lock(&context->mutex);
    // Synchronisation stores messages by the thousand: both statements stay prepared.
    if (message->serverId > 0) {
        QSqlQuery* lookup = context->preparedQuery(message->clientRecordId.isEmpty()
                ? QStringLiteral(
                    "select id, serverId from userMessage where serverId=:serverId and dialogId=:dialogId")
                : QStringLiteral(
                    "select id, serverId from userMessage where clientRecordId=:clientRecordId or "
                    "(serverId=:serverId and dialogId=:dialogId)"));
        if (lookup) {
            if (!message->clientRecordId.isEmpty())
                lookup->bindValue(QStringLiteral(":clientRecordId"), message->clientRecordId);
            lookup->bindValue(QStringLiteral(":serverId"), qint64(message->serverId));
            lookup->bindValue(QStringLiteral(":dialogId"), message->dialogId);
            if (lookup->exec() && lookup->next()) {
                message->id = lookup->value(0).toLongLong();
                const bool hasServerId = lookup->value(1).toLongLong() != 0;
                lookup->finish();
                return hasServerId ? AlreadyStored : StoredWithoutServerId;
            }
            lookup->finish();
        }
    } else if (message->sendTime == 0) {
        message->sendTime = nowMs();
    }

    QSqlQuery* insert = context->preparedQuery(QString::fromLatin1(kInsertMessage));
    if (!insert) {
        QSqlQuery failed(context->database);
        failed.prepare(QString::fromLatin1(kInsertMessage));
        logFailure("insert convgroup message error:", failed);
        message->id = 0;
        return AddFailed;
    }
    bindMessage(*insert, *message);
    if (!insert->exec()) {
        logFailure("insert convgroup message error:", *insert);
        message->id = 0;
        return AddFailed;
    }
    message->id = insert->lastInsertId().toLongLong();
    return Inserted;
}

qint64 CKLUserMessageDB::updateMessageAfterSend(quint64 uPlatId, CWQModelUserMessage* message, bool overwrite)
{
    if (!message)
        return 0;
    if (message->sendTime == 0)
        message->sendTime = nowMs();
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    QMutexLocker lock(&context->mutex);
    if (message->serverId != 0 && message->id == 0) {
        const int added = addMessage(uPlatId, message);
        if (added == AddFailed)
            return 0;
        if (added == Inserted || (added == AlreadyStored && !overwrite))
            return message->id;
    }
    QSqlQuery query(context->database);
    query.prepare(QString::fromLatin1(kUpdateAfterSend));
    bindMessage(query, *message);
    query.bindValue(QStringLiteral(":id"), qint64(message->id));
    if (!query.exec())
        logFailure("update convgroup message error:", query);
    return message->id;
}

qint64 CKLUserMessageDB::updateDraftOrAddMessage(quint64 uPlatId, CWQModelUserMessage* message, bool useDraft)
{
    if (!message)
        return 0;
    if (!useDraft) {
        addMessage(uPlatId, message);
        return message->id;
    }
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    // The draft look-up and the insert or update are one critical section, so two senders never
    // both miss the draft and insert twice.
    QMutexLocker lock(&context->mutex);
    qint64 target = message->id;
    QSqlQuery query(context->database);
    if (target == 0) {
        query.prepare(QStringLiteral(
            "select id from userMessage where dialogId =:dialogId and sendingState=:sendingState"));
        query.bindValue(QStringLiteral(":sendingState"), -1);
        query.bindValue(QStringLiteral(":dialogId"), message->dialogId);
        if (query.exec() && query.next())
            target = query.value(0).toLongLong();
    }
    if (target == 0) {
        addMessage(uPlatId, message);
        return message->id;
    }
    query.prepare(QString::fromLatin1(kUpdateDraft));
    bindMessage(query, *message);
    query.bindValue(QStringLiteral(":id"), qint64(target));
    if (!query.exec())
        logFailure("update convgroup message error:", query);
    return target;
}

void CKLUserMessageDB::updateMsgCache(quint64 uPlatId, qint64 id, const QString& cache)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("update userMessage set cache=:cache where id =:id"));
    if (!query)
        return;
    query.bind(QStringLiteral(":cache"), cache);
    query.bind(QStringLiteral(":id"), qint64(id));
    query.exec("updateMsgCache error:");
}

void CKLUserMessageDB::removeMessageByMsgId(quint64 uPlatId, qint64 id)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("delete from userMessage where id =:id"));
    if (!query)
        return;
    query.bind(QStringLiteral(":id"), qint64(id));
    query.exec("removeMessageByMsgId error:");
}

void CKLUserMessageDB::RemoveMessageByGroupID(quint64 uPlatId, const QString& dialogId)
{
    if (dialogId.isEmpty())
        return;
    CWQLockedQuery query(uPlatId, QStringLiteral("delete from userMessage where dialogId=:dialogId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.exec("RemoveMessageByGroupID convgroup message error:");
}

CWQModelUserMessage* CKLUserMessageDB::getMessageByMsgId(quint64 uPlatId, qint64 id)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("select * from userMessage where id =:id"));
    if (!query)
        return nullptr;
    query.bind(QStringLiteral(":id"), qint64(id));
    if (!query.exec("Get getgetMessageByMsgId error:"))
        return nullptr;
    return firstMessage(query.query());
}

CWQModelUserMessage* CKLUserMessageDB::getMessageById(
    quint64 uPlatId, qint64 serverId, const QString& recordDomain)
{
    CWQLockedQuery query(uPlatId,
        QStringLiteral("select * from userMessage where serverId=:serverId and recordDomain=:recordDomain"));
    if (!query)
        return nullptr;
    query.bind(QStringLiteral(":serverId"), qint64(serverId));
    query.bind(QStringLiteral(":recordDomain"), recordDomain);
    if (!query.exec("Get getMessageById error:"))
        return nullptr;
    return firstMessage(query.query());
}

CWQModelUserMessage* CKLUserMessageDB::GetLastMsgOrderByServerId(quint64 uPlatId, const QString& dialogId)
{
    if (dialogId.isEmpty())
        return nullptr;
    CWQLockedQuery query(uPlatId,
        QStringLiteral("select * from userMessage where dialogId =:dialogId order by serverId desc limit 1"));
    if (!query)
        return nullptr;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec("Get GetLastMsgOrderByServerId error:"))
        return nullptr;
    return firstMessage(query.query());
}

CWQModelUserMessage* CKLUserMessageDB::getLastMsgOrderBySendTime_unsafe(
    const QString& dialogId, const QSqlDatabase& db)
{
    if (dialogId.isEmpty())
        return nullptr;
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("select * from userMessage where dialogId =:dialogId and (sendingState!=-1) order "
                       "by sendTime desc limit 1"));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec()) {
        logFailure("Get GetLastMsgOrderBySendTime error2:", query);
        return nullptr;
    }
    return firstMessage(query);
}

CWQModelUserMessage* CKLUserMessageDB::getDraftMsg_unsafe(const QString& dialogId, const QSqlDatabase& db)
{
    if (dialogId.isEmpty())
        return nullptr;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select * from userMessage where dialogId =:dialogId and sendingState=-1"));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    if (!query.exec()) {
        logFailure("Get GetLastMsgOrderBySendTime error1:", query);
        return nullptr;
    }
    return firstMessage(query);
}

int CKLUserMessageDB::getUserChatUnread_unsafe(
    const QSqlDatabase& db, const QString& dialogId, qint64 lastReadId)
{
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("select count(*) as unreadCount from userMessage where dialogId=:dialogId and "
                       "serverId>:serverId and direction=2 and beenRead=0"));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    query.bindValue(QStringLiteral(":serverId"), qint64(lastReadId));
    if (!query.exec()) {
        logFailure("getUserChatUnread error:", query);
        return 0;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

int CKLUserMessageDB::getUserChatUnread(quint64 uPlatId, const QString& dialogId, qint64 lastReadId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context || dialogId.isEmpty())
        return 0;
    QMutexLocker lock(&context->mutex);
    return getUserChatUnread_unsafe(context->database, dialogId, lastReadId);
}

QStringList CKLUserMessageDB::getMessageList(
    quint64 uPlatId, const QString& dialogId, qint64 lastReadId, int maxCount)
{
    QStringList texts;
    if (dialogId.isEmpty())
        return texts;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return texts;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("select message from userMessage where dialogId=:dialogId and serverId>:serverId "
                       "and direction=2 and beenRead=0 order by sendTime desc limit 0,:msgCount"));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    query.bindValue(QStringLiteral(":serverId"), qint64(lastReadId));
    query.bindValue(QStringLiteral(":msgCount"), maxCount);
    if (!query.exec()) {
        logFailure("getMessageList error:", query);
        return texts;
    }
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

void CKLUserMessageDB::getHistoryMsgs(
    CKLUserMessageDB*, quint64 uPlatId, const QString& dialogId, qint64 sendTime, int count)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("select * from userMessage  where dialogId =:dialogId and (sendingState !=-1)  AND "
                       "sendTime <:sendTime order by sendTime desc limit 0, :count "));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    query.bindValue(QStringLiteral(":sendTime"), qint64(sendTime));
    query.bindValue(QStringLiteral(":count"), count);
    QVariantList messages;
    if (!query.exec()) {
        logFailure("CKLUserMessageDB::getHistoryMsgs error2:", query);
    } else {
        const MessageColumns columns(query.record());
        while (query.next()) {
            CWQModelUserMessage message;
            fillMessage(query, columns, &message);
            if (message.sendingState == 1)
                message.sendingState = -2; // a send that never finished shows as failed
            messages.append(QVariant::fromValue(message));
        }
    }
    QVariantMap result;
    result.insert(QStringLiteral("reqCount"), count);
    result.insert(QStringLiteral("dialogId"), dialogId);
    result.insert(QStringLiteral("msgs"), messages);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0, QString(), result);
}

void CKLUserMessageDB::getHistoryMsgsAsync(quint64 uPlatId, const QString& dialogId, qint64 sendTime)
{
    CWQPlatformDirectory::instance()->queueLocalQuery(uPlatId, CWQRunFunctionTask([=] {
        getHistoryMsgs(nullptr, uPlatId, dialogId, sendTime, int(kHistoryPageSize));
    }));
}

void CKLUserMessageDB::readMessage(const QSqlRecord& row, CWQModelUserMessage* message)
{
    if (message)
        fillMessage(row, MessageColumns(row), message);
}

CWQModelUserMessage* CKLUserMessageDB::newMessageFromQuery(const QSqlQuery& query)
{
    auto* message = new CWQModelUserMessage;
    fillMessage(query, MessageColumns(query.record()), message);
    return message;
}

void CKLUserMessageDB::AddMedia(quint64 uPlatId, CWQModelUserMessage* message, const QString& attachmentType)
{
    if (!message)
        return;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.prepare(
        QStringLiteral("select id from convGroupFiles where serverId=:serverId and dialogId=:dialogId"));
    query.bindValue(QStringLiteral(":serverId"), qint64(message->serverId));
    query.bindValue(QStringLiteral(":dialogId"), message->dialogId);
    if (query.exec() && query.next())
        return; // already listed; the stored entry stays as it is
    query.prepare(QStringLiteral(
        "insert into convGroupFiles (recordDomain, serverId, messageType, contentType, direction, category, "
        "dialogId, sender, message, mimeType, attachmentResId, attachmentName, refId, sendingState, "
        "sendTime, "
        "extraContent, groupId, attachmentType) values (:recordDomain, :serverId, :messageType, "
        ":contentType, "
        ":direction, :category, :dialogId, :sender, :message, :mimeType, :attachmentResId, :attachmentName, "
        ":refId, "
        ":sendingState, :sendTime, :extraContent, :groupId, :attachmentType)"));
    bindMessage(query, *message);
    query.bindValue(QStringLiteral(":attachmentType"), attachmentType);
    if (!query.exec())
        logFailure("AddMedia error:", query);
}

void CKLUserMessageDB::removeMedia(quint64 uPlatId, qint64 serverId, const QString& dialogId)
{
    if (serverId == 0)
        return;
    CWQLockedQuery query(uPlatId,
        QStringLiteral("delete from convGroupFiles where serverId=:serverId and dialogId=:dialogId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":serverId"), qint64(serverId));
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.exec("removeMedia error:");
}

void CKLUserMessageDB::removeMediaByDialogID(quint64 uPlatId, const QString& dialogId)
{
    if (dialogId.isEmpty())
        return;
    CWQLockedQuery query(uPlatId, QStringLiteral("delete from convGroupFiles where dialogId=:dialogId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":dialogId"), dialogId);
    query.exec("removeMediaByDialogID error:");
}

QList<CWQModelUserMessage*> CKLUserMessageDB::getMediaMessageList(quint64 uPlatId, const QString& dialogId,
    qint64 serverId, int count, const QString& attachmentType, bool newer)
{
    QList<CWQModelUserMessage*> messages;
    if (dialogId.isEmpty())
        return messages;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return messages;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    if (serverId == 0) {
        query.prepare(
            QStringLiteral("select * from convGroupFiles where dialogId=:dialogId and "
                           "attachmentType=:attachmentType order by serverId desc limit 0,:nCount"));
    } else if (newer) {
        query.prepare(
            QStringLiteral("select * from convGroupFiles where dialogId=:dialogId and serverId>:serverId and "
                           " attachmentType=:attachmentType order by serverId desc limit 0,:nCount"));
    } else {
        query.prepare(
            QStringLiteral("select * from convGroupFiles where dialogId=:dialogId and serverId<:serverId and "
                           " attachmentType=:attachmentType order by serverId desc limit 0,:nCount"));
    }
    query.bindValue(QStringLiteral(":serverId"), qint64(serverId));
    query.bindValue(QStringLiteral(":dialogId"), dialogId);
    query.bindValue(QStringLiteral(":attachmentType"), attachmentType);
    query.bindValue(QStringLiteral(":nCount"), count);
    if (!query.exec()) {
        logFailure("get Media Message List error:", query);
        return messages;
    }
    const MessageColumns columns(query.record());
    while (query.next()) {
        auto* message = new CWQModelUserMessage;
        fillMessage(query, columns, message);
        messages.append(message);
    }
    return messages;
}
