#include "store/CKLUserMessageDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "records/CWQModelUserMessage.h"

#include <QDateTime>

namespace {

const char kCreateMessages[]
    = R"(create table userMessage (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, messageType integer, contentType integer, direction integer, category integer, dialogId text, sender text, message text, cache text default "", mimeType text, attachmentResId text, attachmentName text, refId integer, sendingState integer, sendTime integer, extraContent text, extraProp text, groupId integer, recordDomain text, clientRecordId text, displayRule text, priority integer default 0, beenRead integer default 0))";

// Serves the history page and the newest message of a conversation (equality on the conversation,
// then send time in order); without it SQLite sorts the whole conversation for every page.
const char kHistoryIndex[]
    = "CREATE INDEX if not exists message_dialog_sendTime_index ON userMessage(dialogId, sendTime DESC)";

// Serves the unread count that every arriving message asks for: conversation, read flag and
// direction by equality, then the range above the read mark, all inside the index. Reading moves
// the mark, not the flags, so the read-flag index alone left every message the conversation ever
// received to visit in the table.
const char kUnreadIndex[] = "CREATE INDEX if not exists message_dialog_unread_index ON userMessage(dialogId, "
                            "beenRead, direction, serverId)";

// Serves the conversation's last message by server id, read when a chat is left and marked read,
// and the look-up of every message stored by its server id. Without it SQLite sorts the whole
// conversation for the first, and reads all of it in the unread index for the second.
const char kServerIdIndex[]
    = "CREATE INDEX if not exists message_dialog_serverId_index ON userMessage(dialogId, serverId)";

// Indexes of the first schema that no query uses any more: the conversation alone leads the
// composite indexes above, and nothing asks by send time across conversations. Each was one
// more page written for every message stored, and the second for every answer to a send too.
const char* const kUnusedIndexes[] = { "message_dialogid_index", "message_sendTime_index" };

// The unread count of a conversation at a read mark, kept on the connection beside the file:
// an open chat that is not read gets message after message, each asking for its conversation's
// count, and counting would visit every unread message so far. Triggers keep each kept count up
// to date with every write to the messages; a count at another mark is counted again. A temporary
// table and temporary triggers leave the file as it was for every other version of the program.
const char* const kUnreadTally[] = {
    "DROP TABLE IF EXISTS temp.unreadTally",
    "CREATE TEMP TABLE unreadTally (dialogId text PRIMARY KEY, readMark integer, unread integer)",
    "CREATE TEMP TRIGGER IF NOT EXISTS unreadTally_insert AFTER INSERT ON main.userMessage "
    "WHEN new.direction=2 AND new.beenRead=0 BEGIN UPDATE unreadTally SET unread=unread+1 "
    "WHERE dialogId=new.dialogId AND new.serverId>readMark; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS unreadTally_delete AFTER DELETE ON main.userMessage "
    "WHEN old.direction=2 AND old.beenRead=0 BEGIN UPDATE unreadTally SET unread=unread-1 "
    "WHERE dialogId=old.dialogId AND old.serverId>readMark; END",
    "CREATE TEMP TRIGGER IF NOT EXISTS unreadTally_update AFTER UPDATE OF dialogId, serverId, "
    "direction, beenRead ON main.userMessage BEGIN UPDATE unreadTally SET unread=unread-1 "
    "WHERE old.direction=2 AND old.beenRead=0 AND dialogId=old.dialogId AND old.serverId>readMark; "
    "UPDATE unreadTally SET unread=unread+1 WHERE new.direction=2 AND new.beenRead=0 AND "
    "dialogId=new.dialogId AND new.serverId>readMark; END",
};

// Messages the user deleted on this client only: the server still holds them, and its
// synchronisation and history pages would bring them back.
const char kCreateDeleted[]
    = "create table deletedMessage (dialogId text, serverId integer, clientRecordId text)";

const CWQBaseDB::Schema kSchema {
    { QStringLiteral("userMessage"), QStringLiteral("convGroupFiles"), QStringLiteral("deletedMessage") },
    {
        QString::fromLatin1(kCreateMessages),
        QStringLiteral("CREATE INDEX if not exists  message_serverId_index ON userMessage('serverId' DESC)"),
        QStringLiteral(
            "CREATE INDEX if not exists  message_clientRecordId ON userMessage('clientRecordId' DESC)"),
        QStringLiteral(
            R"(CREATE INDEX if not exists  message_sendingState_index ON userMessage('sendingState' DESC, 'dialogId' DESC))"),
        QStringLiteral(
            R"(CREATE INDEX if not exists  message_readed_index ON userMessage('beenRead' DESC, 'dialogId' DESC))"),
        QString::fromLatin1(kHistoryIndex),
        QString::fromLatin1(kUnreadIndex),
        QString::fromLatin1(kServerIdIndex),
        QStringLiteral(
            R"(create table convGroupFiles (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, messageType integer, contentType integer, direction integer, category integer, dialogId text, sender text, message text, mimeType text, attachmentResId text, attachmentName text, refId integer, sendingState integer, sendTime integer, extraContent text, groupId integer, attachmentType text, recordDomain text))"),
        QStringLiteral(
            "create index convGroupFilesIndex on convGroupFiles('dialogId' desc, 'serverId' desc)"),
        QString::fromLatin1(kCreateDeleted),
        QStringLiteral(
            "CREATE INDEX if not exists deleted_serverId_index ON deletedMessage(serverId, dialogId)"),
        QStringLiteral(
            "CREATE INDEX if not exists deleted_clientRecordId_index ON deletedMessage(clientRecordId)"),
    },
    { QStringLiteral("drop table userMessage"), QStringLiteral("drop table convGroupFiles"),
        QStringLiteral("drop table deletedMessage") },
};

const char kInsertMessage[]
    = R"(insert into userMessage (sender,dialogId,groupId ,sendTime ,message,cache,contentType,messageType,category,attachmentResId,attachmentName,direction ,sendingState,serverId,refId,mimeType,extraContent,extraProp, recordDomain, clientRecordId, displayRule, priority, beenRead) values (:sender , :dialogId, :groupId ,:sendTime ,:message, :cache, :contentType,:messageType,:category,:attachmentResId,:attachmentName,:direction ,:sendingState,:serverId,:refId,:mimeType,:extraContent,:extraProp, :recordDomain, :clientRecordId, :displayRule, :priority, :beenRead))";

const char kUpdateAfterSend[]
    = R"(update userMessage set serverId=:serverId,sendTime=:sendTime,sendingState=:sendingState,category=:category,beenRead=:beenRead,message=:message,attachmentResId=:attachmentResId,mimeType=:mimeType,contentType=:contentType,attachmentName=:attachmentName,extraContent=:extraContent where id =:id)";

const char kUpdateDraft[]
    = R"(update userMessage set sender=:sender, dialogId=:dialogId, groupId=:groupId, clientRecordId=:clientRecordId, sendTime=:sendTime, message=:message, cache=:cache, contentType=:contentType, messageType=:messageType, category=:category, attachmentResId=:attachmentResId, attachmentName=:attachmentName, direction=:direction, sendingState=:sendingState, serverId=:serverId, refId=:refId, mimeType=:mimeType, extraContent=:extraContent, extraProp=:extraProp, displayRule=:displayRule, priority=:priority, beenRead=:beenRead where id =:id)";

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
    checkTables(uPlatId, kSchema);
    // Databases made before the history, unread and server id indexes existed get them here, and
    // lose the ones those took over from.
    CWQDbSession session(uPlatId);
    if (session && tableExists(QStringLiteral("userMessage"), session.database())) {
        for (const char* index : { kHistoryIndex, kUnreadIndex, kServerIdIndex })
            session.execText(QString::fromLatin1(index), CWQDbSession::kSilent);
        for (const char* index : kUnusedIndexes)
            session.execText(
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)), CWQDbSession::kSilent);
        // Counts kept from before this check may have missed a table made again.
        for (const char* statement : kUnreadTally)
            session.execText(QString::fromLatin1(statement), "unread tally error:");
    }
}

void CKLUserMessageDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CKLUserMessageDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

int CKLUserMessageDB::addMessage(quint64 uPlatId, CWQModelUserMessage* message)
{
    if (!message)
        return AlreadyStored;
    CWQDbSession session(uPlatId);
    if (!session)
        return AlreadyStored;
    // Synchronisation stores messages by the thousand: both statements stay prepared.
    if (message->serverId > 0) {
        const QString lookup = message->clientRecordId.isEmpty()
            ? QStringLiteral(
                "select id, serverId from userMessage where serverId=:serverId and dialogId=:dialogId")
            : QStringLiteral(
                R"(select id, serverId from userMessage where clientRecordId=:clientRecordId or (serverId=:serverId and dialogId=:dialogId))");
        const bool found
            = session.execKept(
                  lookup,
                  [message](QSqlQuery& query) {
                      if (!message->clientRecordId.isEmpty())
                          query.bindValue(QStringLiteral(":clientRecordId"), message->clientRecordId);
                      query.bindValue(QStringLiteral(":serverId"), qint64(message->serverId));
                      query.bindValue(QStringLiteral(":dialogId"), message->dialogId);
                  },
                  CWQDbSession::kSilent)
            && session.next();
        if (found) {
            message->id = session.value(0).toLongLong();
            return session.value(1).toLongLong() != 0 ? AlreadyStored : StoredWithoutServerId;
        }
    } else if (message->sendTime == 0) {
        message->sendTime = nowMs();
    }

    if (!session.execKept(
            QString::fromLatin1(kInsertMessage),
            [message](QSqlQuery& query) { bindMessage(query, *message); },
            "insert convgroup message error:")) {
        message->id = 0;
        return AddFailed;
    }
    message->id = session.query().lastInsertId().toLongLong();
    return Inserted;
}

qint64 CKLUserMessageDB::updateMessageAfterSend(
    quint64 uPlatId, CWQModelUserMessage* message, bool overwrite, bool* written)
{
    if (written)
        *written = true;
    if (!message)
        return 0;
    if (message->sendTime == 0)
        message->sendTime = nowMs();
    CWQDbSession session(uPlatId);
    if (!session)
        return 0;
    if (message->serverId != 0 && message->id == 0) {
        const int added = addMessage(uPlatId, message);
        if (added == AddFailed)
            return 0;
        if (added == AlreadyStored && !overwrite && written)
            *written = false;
        if (added == Inserted || (added == AlreadyStored && !overwrite))
            return message->id;
    }
    const bool updated = session.execWith(
        QString::fromLatin1(kUpdateAfterSend),
        [message](QSqlQuery& query) {
            bindMessage(query, *message);
            query.bindValue(QStringLiteral(":id"), qint64(message->id));
        },
        "update convgroup message error:");
    return updated ? message->id : 0;
}

qint64 CKLUserMessageDB::updateDraftOrAddMessage(quint64 uPlatId, CWQModelUserMessage* message, bool useDraft)
{
    if (!message)
        return 0;
    if (!useDraft) {
        addMessage(uPlatId, message);
        return message->id;
    }
    // The draft look-up and the insert or update are one critical section, so two senders never
    // both miss the draft and insert twice.
    CWQDbSession session(uPlatId);
    if (!session)
        return 0;
    qint64 target = message->id;
    if (target == 0
        && session.exec(
            QStringLiteral(
                "select id from userMessage where dialogId =:dialogId and sendingState=:sendingState"),
            { { QStringLiteral(":sendingState"), -1 }, { QStringLiteral(":dialogId"), message->dialogId } },
            CWQDbSession::kSilent))
        target = session.firstValue(0).toLongLong();
    if (target == 0) {
        addMessage(uPlatId, message);
        return message->id;
    }
    session.execWith(
        QString::fromLatin1(kUpdateDraft),
        [message, target](QSqlQuery& query) {
            bindMessage(query, *message);
            query.bindValue(QStringLiteral(":id"), qint64(target));
        },
        "update convgroup message error:");
    return target;
}

void CKLUserMessageDB::updateMsgCache(quint64 uPlatId, qint64 id, const QString& cache)
{
    run(uPlatId, QStringLiteral("update userMessage set cache=:cache where id =:id"),
        { { QStringLiteral(":cache"), cache }, { QStringLiteral(":id"), qint64(id) } },
        "updateMsgCache error:");
}

void CKLUserMessageDB::removeMessageByMsgId(quint64 uPlatId, qint64 id)
{
    run(uPlatId, QStringLiteral("delete from userMessage where id =:id"),
        { { QStringLiteral(":id"), qint64(id) } }, "removeMessageByMsgId error:");
}

bool CKLUserMessageDB::deleteByUser(quint64 uPlatId, const CWQModelUserMessage& message)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return false;
    const QString savepoint = QStringLiteral("deleteByUser");
    if (!session.savepoint(savepoint, "deleteByUser error:"))
        return false;
    // A message the server never took has nothing to bring back.
    const bool remember = message.serverId != 0 || !message.clientRecordId.isEmpty();
    const bool done = (!remember
                          || session.exec(QStringLiteral("insert into deletedMessage (dialogId, serverId, "
                                                         "clientRecordId) values (:dialogId, :serverId, "
                                                         ":clientRecordId)"),
                              { { QStringLiteral(":dialogId"), message.dialogId },
                                  { QStringLiteral(":serverId"), qint64(message.serverId) },
                                  { QStringLiteral(":clientRecordId"), message.clientRecordId } },
                              "deleteByUser error:"))
        && session.exec(QStringLiteral("delete from userMessage where id =:id"),
            { { QStringLiteral(":id"), qint64(message.id) } }, "deleteByUser error:");
    if (!done)
        session.rollbackTo(savepoint);
    return session.release(savepoint, "deleteByUser error:") && done;
}

bool CKLUserMessageDB::isDeletedByUser(quint64 uPlatId, const CWQModelUserMessage& message)
{
    if (message.serverId == 0 && message.clientRecordId.isEmpty())
        return false;
    CWQDbSession session(uPlatId);
    // Synchronisation asks this for every message it brings: the statement stays prepared.
    return session
        && session.execKept(
            QStringLiteral(
                R"(select 1 from deletedMessage where (serverId=:serverId and serverId<>0 and dialogId=:dialogId) or (clientRecordId=:clientRecordId and clientRecordId<>''))"),
            [&message](QSqlQuery& query) {
                query.bindValue(QStringLiteral(":serverId"), qint64(message.serverId));
                query.bindValue(QStringLiteral(":dialogId"), message.dialogId);
                query.bindValue(QStringLiteral(":clientRecordId"), message.clientRecordId);
            },
            CWQDbSession::kSilent)
        && session.next();
}

void CKLUserMessageDB::RemoveMessageByGroupID(quint64 uPlatId, const QString& dialogId)
{
    if (dialogId.isEmpty())
        return;
    run(uPlatId, QStringLiteral("delete from userMessage where dialogId=:dialogId"),
        { { QStringLiteral(":dialogId"), dialogId } }, "RemoveMessageByGroupID convgroup message error:");
}

CWQModelUserMessage* CKLUserMessageDB::getMessageByMsgId(quint64 uPlatId, qint64 id)
{
    CWQDbSession session(uPlatId);
    return session.exec(QStringLiteral("select * from userMessage where id =:id"),
               { { QStringLiteral(":id"), qint64(id) } }, "Get getgetMessageByMsgId error:")
        ? firstMessage(session.query())
        : nullptr;
}

CWQModelUserMessage* CKLUserMessageDB::getMessageById(
    quint64 uPlatId, qint64 serverId, const QString& recordDomain)
{
    CWQDbSession session(uPlatId);
    // Rows of earlier versions were written with an empty domain; the exact one comes first.
    return session.exec(
               QStringLiteral(
                   "select * from userMessage where serverId=:serverId and (recordDomain=:recordDomain or "
                   "recordDomain='') order by recordDomain<>:recordDomain limit 1"),
               { { QStringLiteral(":serverId"), qint64(serverId) },
                   { QStringLiteral(":recordDomain"), recordDomain } },
               "Get getMessageById error:")
        ? firstMessage(session.query())
        : nullptr;
}

CWQModelUserMessage* CKLUserMessageDB::GetLastMsgOrderByServerId(quint64 uPlatId, const QString& dialogId)
{
    if (dialogId.isEmpty())
        return nullptr;
    CWQDbSession session(uPlatId);
    return session.exec(
               QStringLiteral(
                   "select * from userMessage where dialogId =:dialogId order by serverId desc limit 1"),
               { { QStringLiteral(":dialogId"), dialogId } }, "Get GetLastMsgOrderByServerId error:")
        ? firstMessage(session.query())
        : nullptr;
}

CWQModelUserMessage* CKLUserMessageDB::getLastMsgOrderBySendTime_unsafe(
    const QString& dialogId, const QSqlDatabase& db)
{
    if (dialogId.isEmpty())
        return nullptr;
    CWQDbSession session(db);
    return session.exec(
               QStringLiteral(
                   R"(select * from userMessage where dialogId =:dialogId and (sendingState!=-1) order by sendTime desc limit 1)"),
               { { QStringLiteral(":dialogId"), dialogId } }, "Get GetLastMsgOrderBySendTime error2:")
        ? firstMessage(session.query())
        : nullptr;
}

CWQModelUserMessage* CKLUserMessageDB::getDraftMsg_unsafe(const QString& dialogId, const QSqlDatabase& db)
{
    if (dialogId.isEmpty())
        return nullptr;
    CWQDbSession session(db);
    return session.exec(
               QStringLiteral("select * from userMessage where dialogId =:dialogId and sendingState=-1"),
               { { QStringLiteral(":dialogId"), dialogId } }, "Get GetLastMsgOrderBySendTime error1:")
        ? firstMessage(session.query())
        : nullptr;
}

int CKLUserMessageDB::getUserChatUnread_unsafe(
    const QSqlDatabase& db, const QString& dialogId, qint64 lastReadId)
{
    CWQDbSession session(db);
    const CWQBinds binds { { QStringLiteral(":dialogId"), dialogId },
        { QStringLiteral(":serverId"), qint64(lastReadId) } };
    // Without the kept counts (a connection the table was not checked on) every call counts.
    const bool kept = session.exec(
        QStringLiteral("select unread from temp.unreadTally where dialogId=:dialogId and readMark=:serverId"),
        binds, CWQDbSession::kSilent);
    if (kept && session.next())
        return session.value(0).toInt();
    if (!session.exec(
            QStringLiteral(
                R"(select count(*) as unreadCount from userMessage where dialogId=:dialogId and serverId>:serverId and direction=2 and beenRead=0)"),
            binds, "getUserChatUnread error:"))
        return 0;
    const int unread = session.firstValue(0).toInt();
    if (kept) {
        session.exec(QStringLiteral("replace into temp.unreadTally (dialogId, readMark, unread) values "
                                    "(:dialogId, :serverId, :unread)"),
            { binds[0], binds[1], { QStringLiteral(":unread"), unread } }, "getUserChatUnread error:");
    }
    return unread;
}

namespace {

QSet<QString> dialogsWhere(quint64 uPlatId, const QString& sql, const char* failure)
{
    QSet<QString> dialogs;
    CWQDbSession session(uPlatId);
    if (session.exec(sql, {}, failure)) {
        while (session.next())
            dialogs.insert(session.value(0).toString());
    }
    return dialogs;
}

} // namespace

QSet<QString> CKLUserMessageDB::dialogsWithDraft(quint64 uPlatId)
{
    return dialogsWhere(uPlatId,
        QStringLiteral("select distinct dialogId from userMessage where sendingState=-1"),
        "dialogsWithDraft error:");
}

QSet<QString> CKLUserMessageDB::dialogsWithUnread(quint64 uPlatId)
{
    // Reading moves the conversation's mark, not the flags, so nearly every received message
    // matches: rather than visit them all, step from one conversation to the next in the index
    // and ask each whether it has one.
    return dialogsWhere(uPlatId,
        QStringLiteral(
            "with recursive d(id) as (select min(dialogId) from userMessage union all select (select "
            "min(dialogId) from userMessage where dialogId>d.id) from d where d.id is not null) select id "
            "from d where id is not null and exists (select 1 from userMessage where dialogId=d.id and "
            "beenRead=0 and direction=2)"),
        "dialogsWithUnread error:");
}

int CKLUserMessageDB::getUserChatUnread(quint64 uPlatId, const QString& dialogId, qint64 lastReadId)
{
    CWQDbSession session(uPlatId);
    if (!session || dialogId.isEmpty())
        return 0;
    return getUserChatUnread_unsafe(session.database(), dialogId, lastReadId);
}

QStringList CKLUserMessageDB::getMessageList(
    quint64 uPlatId, const QString& dialogId, qint64 lastReadId, int maxCount)
{
    QStringList texts;
    if (dialogId.isEmpty())
        return texts;
    CWQDbSession session(uPlatId);
    if (!session.exec(
            QStringLiteral(
                R"(select message from userMessage where dialogId=:dialogId and serverId>:serverId and direction=2 and beenRead=0 order by sendTime desc limit 0,:msgCount)"),
            { { QStringLiteral(":dialogId"), dialogId }, { QStringLiteral(":serverId"), qint64(lastReadId) },
                { QStringLiteral(":msgCount"), maxCount } },
            "getMessageList error:"))
        return texts;
    while (session.next())
        texts << session.value(0).toString();
    return texts;
}

namespace {
// The page beside sendTime (older, or newer when newer), nearest first for older pages and
// oldest first for newer ones. It ends at the send time of its count-th message and takes every
// message of that time: the next page starts beyond it, and one of the same time left out would
// never come. A send that never finished shows as failed.
QVariantList readPage(CWQDbSession& session, const QString& dialogId, qint64 sendTime, int count, bool newer,
    const char* errorText)
{
    QVariantList messages;
    // Only this function's own words go into the text; the values are bound.
    const QString query = QStringLiteral(
        R"(select * from userMessage where dialogId=:dialogId and sendingState!=-1 and sendTime%1:sendTime and sendTime%2(select %3(sendTime) from (select sendTime from userMessage where dialogId=:dialogId2 and sendingState!=-1 and sendTime%1:sendTime2 order by sendTime %4 limit :count)) order by sendTime %4, id %4)")
                              .arg(newer ? QStringLiteral(">") : QStringLiteral("<"),
                                  newer ? QStringLiteral("<=") : QStringLiteral(">="),
                                  newer ? QStringLiteral("max") : QStringLiteral("min"),
                                  newer ? QStringLiteral("asc") : QStringLiteral("desc"));
    if (!session.exec(query,
            { { QStringLiteral(":dialogId"), dialogId }, { QStringLiteral(":sendTime"), sendTime },
                { QStringLiteral(":dialogId2"), dialogId }, { QStringLiteral(":sendTime2"), sendTime },
                { QStringLiteral(":count"), count } },
            errorText))
        return messages;
    const MessageColumns columns(session.query().record());
    while (session.next()) {
        CWQModelUserMessage message;
        fillMessage(session.query(), columns, &message);
        if (message.sendingState == 1)
            message.sendingState = -2;
        messages.append(QVariant::fromValue(message));
    }
    return messages;
}

void notifyPage(quint64 uPlatId, const QString& dialogId, int count, const QVariantList& messages,
    QVariantMap result = QVariantMap())
{
    result.insert(QStringLiteral("reqCount"), count);
    result.insert(QStringLiteral("dialogId"), dialogId);
    result.insert(QStringLiteral("msgs"), messages);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS, 0, QString(), result);
}
} // namespace

void CKLUserMessageDB::getHistoryMsgs(
    CKLUserMessageDB*, quint64 uPlatId, const QString& dialogId, qint64 sendTime, int count)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    const QVariantList messages
        = readPage(session, dialogId, sendTime, count, false, "CKLUserMessageDB::getHistoryMsgs error2:");
    notifyPage(uPlatId, dialogId, count, messages);
}

void CKLUserMessageDB::getHistoryMsgsAsync(
    quint64 uPlatId, const QString& dialogId, qint64 sendTime, bool newer)
{
    CWQPlatformDirectory::instance()->queueLocalQuery(uPlatId, CWQRunFunctionTask([=] {
        if (newer)
            getNewerMsgs(uPlatId, dialogId, sendTime, int(kHistoryPageSize));
        else
            getHistoryMsgs(nullptr, uPlatId, dialogId, sendTime, int(kHistoryPageSize));
    }));
}

void CKLUserMessageDB::getNewerMsgs(quint64 uPlatId, const QString& dialogId, qint64 sendTime, int count)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    const QVariantList messages
        = readPage(session, dialogId, sendTime, count, true, "CKLUserMessageDB::getNewerMsgs error:");
    bool newer = false;
    if (!messages.isEmpty()
        && session.exec(
            QStringLiteral(
                R"(select 1 from userMessage where dialogId=:dialogId and sendingState!=-1 and sendTime>:sendTime limit 1)"),
            { { QStringLiteral(":dialogId"), dialogId },
                { QStringLiteral(":sendTime"), messages.last().value<CWQModelUserMessage>().sendTime } },
            "CKLUserMessageDB::getNewerMsgs error2:"))
        newer = session.next();
    notifyPage(uPlatId, dialogId, count, messages,
        { { QStringLiteral("newer"), true }, { QStringLiteral("hasNewer"), newer } });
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
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    if (session.exec(
            QStringLiteral("select id from convGroupFiles where serverId=:serverId and dialogId=:dialogId"),
            { { QStringLiteral(":serverId"), qint64(message->serverId) },
                { QStringLiteral(":dialogId"), message->dialogId } },
            CWQDbSession::kSilent)
        && session.next())
        return; // already listed; the stored entry stays as it is
    session.execWith(
        QStringLiteral(
            R"(insert into convGroupFiles (recordDomain, serverId, messageType, contentType, direction, category, dialogId, sender, message, mimeType, attachmentResId, attachmentName, refId, sendingState, sendTime, extraContent, groupId, attachmentType) values (:recordDomain, :serverId, :messageType, :contentType, :direction, :category, :dialogId, :sender, :message, :mimeType, :attachmentResId, :attachmentName, :refId, :sendingState, :sendTime, :extraContent, :groupId, :attachmentType))"),
        [message, &attachmentType](QSqlQuery& query) {
            bindMessage(query, *message);
            query.bindValue(QStringLiteral(":attachmentType"), attachmentType);
        },
        "AddMedia error:");
}

void CKLUserMessageDB::removeMedia(quint64 uPlatId, qint64 serverId, const QString& dialogId)
{
    if (serverId == 0)
        return;
    run(uPlatId, QStringLiteral("delete from convGroupFiles where serverId=:serverId and dialogId=:dialogId"),
        { { QStringLiteral(":serverId"), qint64(serverId) }, { QStringLiteral(":dialogId"), dialogId } },
        "removeMedia error:");
}

void CKLUserMessageDB::removeMediaByDialogID(quint64 uPlatId, const QString& dialogId)
{
    if (dialogId.isEmpty())
        return;
    run(uPlatId, QStringLiteral("delete from convGroupFiles where dialogId=:dialogId"),
        { { QStringLiteral(":dialogId"), dialogId } }, "removeMediaByDialogID error:");
}

QList<CWQModelUserMessage*> CKLUserMessageDB::getMediaMessageList(quint64 uPlatId, const QString& dialogId,
    qint64 serverId, int count, const QString& attachmentType, bool newer)
{
    QList<CWQModelUserMessage*> messages;
    if (dialogId.isEmpty())
        return messages;
    QString sql;
    if (serverId == 0) {
        sql = QStringLiteral(
            R"(select * from convGroupFiles where dialogId=:dialogId and attachmentType=:attachmentType order by serverId desc limit 0,:nCount)");
    } else if (newer) {
        // The next ones above the anchor, not the highest: read upwards, handed out newest first.
        sql = QStringLiteral(
            R"(select * from (select * from convGroupFiles where dialogId=:dialogId and serverId>:serverId and attachmentType=:attachmentType order by serverId asc limit 0,:nCount) order by serverId desc)");
    } else {
        sql = QStringLiteral(
            R"(select * from convGroupFiles where dialogId=:dialogId and serverId<:serverId and  attachmentType=:attachmentType order by serverId desc limit 0,:nCount)");
    }
    CWQDbSession session(uPlatId);
    if (!session.exec(sql,
            { { QStringLiteral(":serverId"), qint64(serverId) }, { QStringLiteral(":dialogId"), dialogId },
                { QStringLiteral(":attachmentType"), attachmentType }, { QStringLiteral(":nCount"), count } },
            "get Media Message List error:"))
        return messages;
    const MessageColumns columns(session.query().record());
    while (session.next()) {
        auto* message = new CWQModelUserMessage;
        fillMessage(session.query(), columns, message);
        messages.append(message);
    }
    return messages;
}
