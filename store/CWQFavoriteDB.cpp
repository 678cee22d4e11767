/*
 * Stores a platform's favourites, one row per favId, and turns the rows into favourite records, a
 * variant map or chat messages. The insert and the update share one binder, so both write the same
 * set of values from a record. Methods that open a session themselves hold the platform's database
 * lock until they return. The full list can also be queued on the platform's local-query thread;
 * its result then arrives as a refresh notification, not as a return value.
 */
#include "store/CWQFavoriteDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "core/WQ.h"
#include "records/CKLModelFavorite.h"
#include "records/CWQModelUserMessage.h"

#include <QDebug>
#include <QSqlError>

namespace {

// The update's columns, without favId, which picks the row. An empty or NULL cache keeps the
// stored one: with "abc" stored, binding '' makes nullif give NULL and coalesce falls back to
// "abc", while binding "x" stores "x". Every other column is overwritten, even by an empty value.
const char kFavoriteColumnsSet[]
    = R"(qunId=:qunId, title=:title, authorName=:authorName, authorResId=:authorResId, content=:content, cache=coalesce(nullif(:cache, ''), cache), resId=:resId, mimeType=:mimeType, attachmentName=:attachmentName, sourceCategory=:sourceCategory, sourceId=:sourceId, createTime=:createTime, sourceCreateTime=:sourceCreateTime, contentType=:contentType, extraContent=:extraContent, recordDomain=:recordDomain)";

// The id column is the local row id and favId the favourite's own id. UNIQUE on favId makes a
// plain insert of a known favourite fail, which is why addFavorite looks the row up first.
const CWQBaseDB::Schema kSchema {
    { QStringLiteral("favorite") },
    { QStringLiteral(
        R"(create table favorite(id integer PRIMARY KEY AUTOINCREMENT, favId integer UNIQUE, qunId integer, title text, authorName text, authorResId text, content text, cache text, resId text, mimeType text, attachmentName text, sourceCategory integer, sourceId integer, createTime integer, sourceCreateTime integer, contentType integer, extraContent text, recordDomain text default ''))") },
    { QStringLiteral("drop table favorite") },
};

// Binding by name lets one function serve both statements, although their placeholders stand in a
// different order. A column added here needs its placeholder in the insert text and in the
// update's column set, and its read in readFavorite.
void bindFavorite(QSqlQuery& query, const CKLModelFavorite& f)
{
    query.bindValue(QStringLiteral(":favId"), quint64(f.id));
    query.bindValue(QStringLiteral(":qunId"), quint64(f.qunId));
    query.bindValue(QStringLiteral(":title"), f.title);
    query.bindValue(QStringLiteral(":authorName"), f.authorName);
    query.bindValue(QStringLiteral(":authorResId"), f.authorResId);
    query.bindValue(QStringLiteral(":content"), f.content);
    query.bindValue(QStringLiteral(":cache"), f.cache);
    query.bindValue(QStringLiteral(":resId"), f.resId);
    query.bindValue(QStringLiteral(":mimeType"), f.mimeType);
    query.bindValue(QStringLiteral(":attachmentName"), f.attachmentName);
    query.bindValue(QStringLiteral(":sourceCategory"), quint64(f.sourceCategory));
    query.bindValue(QStringLiteral(":sourceId"), quint64(f.sourceId));
    query.bindValue(QStringLiteral(":createTime"), quint64(f.createTime));
    query.bindValue(QStringLiteral(":sourceCreateTime"), quint64(f.sourceCreateTime));
    query.bindValue(QStringLiteral(":contentType"), quint64(f.contentType));
    query.bindValue(QStringLiteral(":extraContent"), f.extraContent);
    query.bindValue(QStringLiteral(":recordDomain"), f.recordDomain);
}

} // namespace

void CWQFavoriteDB::checkTable(quint64 uPlatId)
{
    checkTables(uPlatId, kSchema);
}

void CWQFavoriteDB::createTable(dbContext* context)
{
    createTables(context, kSchema);
}

void CWQFavoriteDB::dropTable(dbContext* context)
{
    dropTables(context, kSchema);
}

// Returns the local row id, not the favId, and 0 for a null favourite or a failed statement. One
// session spans the look-up and the write, so its lock keeps another session from inserting the
// same favId in between. For example, favId 900 first stored as row 5 returns 5, and storing it
// again updates row 5 and returns 5.
qint64 CWQFavoriteDB::addFavorite(quint64 uPlatId, const CKLModelFavorite* favorite)
{
    if (!favorite)
        return 0;
    CWQDbSession session(uPlatId);
    // Every synchronisation lists the favourites again: a known one is brought up to date in place,
    // keeping its row id and the rich content cached for it.
    if (!session.exec(QStringLiteral("select id from favorite where favId=:favId"),
            { { QStringLiteral(":favId"), quint64(favorite->id) } }, "CWQFavoriteDB::addFavorite error:"))
        return 0;
    const auto bind = [favorite](QSqlQuery& query) { bindFavorite(query, *favorite); };
    if (session.next()) {
        // Read before the update runs, because starting the next statement on the session ends the
        // select and discards its row.
        const qint64 rowId = session.value(0).toLongLong();
        if (!session.execWith(QStringLiteral("update favorite set ") + QLatin1String(kFavoriteColumnsSet)
                    + QStringLiteral(" where favId=:favId"),
                bind, "CWQFavoriteDB::addFavorite error:"))
            return 0;
        return rowId;
    }
    if (!session.execWith(
            QStringLiteral(
                R"(insert into favorite (favId, qunId, title, authorName, authorResId, content, cache, resId, mimeType, attachmentName, sourceCategory, sourceId, createTime, sourceCreateTime, contentType, extraContent, recordDomain) values (:favId, :qunId, :title, :authorName, :authorResId, :content, :cache, :resId, :mimeType, :attachmentName, :sourceCategory, :sourceId, :createTime, :sourceCreateTime, :contentType, :extraContent, :recordDomain))"),
            bind, "CWQFavoriteDB::addFavorite error:"))
        return 0;
    // As an integer primary key, id is SQLite's own rowid, so this is the same number the update
    // branch would return for the row later.
    return session.query().lastInsertId().toLongLong();
}

// A favId of 0 empties the whole table, so a caller that means one favourite must be sure its id
// is set.
void CWQFavoriteDB::removeFavorite(quint64 uPlatId, quint64 favId)
{
    if (favId != 0)
        run(uPlatId, QStringLiteral("delete from favorite where favId=:favId"),
            { { QStringLiteral(":favId"), favId } }, "removeFavorite error:");
    else
        run(uPlatId, QStringLiteral("delete from favorite"), {}, "removeFavorite error:");
}

// Unlike addFavorite, this writes an empty cache as given, so it can clear stored content. A favId
// without a row changes nothing.
void CWQFavoriteDB::updateCache(quint64 uPlatId, quint64 favId, const QString& cache)
{
    run(uPlatId, QStringLiteral("update favorite set cache=:cache where favId =:favId"),
        { { QStringLiteral(":cache"), cache }, { QStringLiteral(":favId"), favId } },
        "CWQFavoriteDB updateCache error:");
}

// Reads from the platform that is current at the time of the call, as there is no platform
// parameter. An empty map stands for both a failed query and an unknown favId.
QVariantMap CWQFavoriteDB::getInfo(quint64 favId)
{
    CWQDbSession session(CWQPlatformDirectory::instance()->getCurrentPlatId());
    // The whole 64 bits: server ids do not fit 32.
    if (!session.exec(QStringLiteral("select * from favorite where favId = ?"), { { QString(), favId } },
            "CWQFavoriteDB::getInfo error2:"))
        return QVariantMap();
    return session.next() ? rowMap(session.query().record()) : QVariantMap();
}

CKLModelFavorite* CWQFavoriteDB::getFavById(quint64 uPlatId, quint64 favId)
{
    return readOne(uPlatId, QStringLiteral("select * from favorite where favId = ?"),
        { { QString(), favId } }, "CWQFavoriteDB::getFavById error:", &readFavorite);
}

void CWQFavoriteDB::getFavMsgsAsync(CWQFavoriteDB* table, quint64 uPlatId, const QString& dialogId)
{
    // The lambda captures by value, so the dialog id outlives this call until the task runs.
    CWQPlatformDirectory::instance()->queueLocalQuery(
        uPlatId, CWQRunFunctionTask([=] { getFavMsgs(table, uPlatId, dialogId, 0, 0); }));
}

// Lists all favourites, highest favId first. reqCount does not limit the query; it goes back with
// dialogId in the notification. Without an open database no notification is sent, whereas a failed
// query still sends one with an empty list, just as an empty table does.
void CWQFavoriteDB::getFavMsgs(CWQFavoriteDB*, quint64 uPlatId, const QString& dialogId, qint64, int reqCount)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    QVariantList messages;
    if (session.execText(QStringLiteral("select * from favorite order by favId desc"),
            "CWQFavoriteDB::getFavMsgs error2:")) {
        while (session.next()) {
            CWQModelUserMessage message;
            readFavMsg(session.query().record(), &message);
            // The variant takes its own copy, so the entry stays valid after the local message is
            // gone.
            messages.append(QVariant::fromValue(message));
        }
    }
    QVariantMap data;
    data.insert(QStringLiteral("reqCount"), reqCount);
    data.insert(QStringLiteral("dialogId"), dialogId);
    data.insert(QStringLiteral("msgs"), messages);
    // The session still holds the platform's lock here. The mutex is recursive, so a handler
    // called directly on this thread can open a session of its own.
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_FAV_QUERY, 0, QString(), data);
}

// Allocates a new record for each row, to be freed by whoever receives it. Columns are read by
// name, so their order in the table does not matter, and a NULL becomes 0 or an empty string. The
// record's id is the favId; the local row id is not carried over.
CKLModelFavorite* CWQFavoriteDB::readFavorite(const QSqlRecord& row)
{
    auto* f = new CKLModelFavorite;
    readRecordDomain(row, f);
    f->id = qint64(row.value(QStringLiteral("favId")).toULongLong());
    f->qunId = qint64(row.value(QStringLiteral("qunId")).toULongLong());
    f->sourceId = qint64(row.value(QStringLiteral("sourceId")).toULongLong());
    f->createTime = qint64(row.value(QStringLiteral("createTime")).toULongLong());
    f->sourceCreateTime = qint64(row.value(QStringLiteral("sourceCreateTime")).toULongLong());
    f->sourceCategory = row.value(QStringLiteral("sourceCategory")).toInt();
    f->contentType = row.value(QStringLiteral("contentType")).toInt();
    f->title = row.value(QStringLiteral("title")).toString();
    f->authorName = row.value(QStringLiteral("authorName")).toString();
    f->authorResId = row.value(QStringLiteral("authorResId")).toString();
    f->content = row.value(QStringLiteral("content")).toString();
    f->cache = row.value(QStringLiteral("cache")).toString();
    f->resId = row.value(QStringLiteral("resId")).toString();
    f->mimeType = row.value(QStringLiteral("mimeType")).toString();
    f->attachmentName = row.value(QStringLiteral("attachmentName")).toString();
    f->extraContent = row.value(QStringLiteral("extraContent")).toString();
    return f;
}

// Presents a favourite as a received message, so message views can show it. Its id is the favId,
// and its send time is the source's creation time; the favourite's own createTime travels in
// extraValues with the other fields copied there by column name.
void CWQFavoriteDB::readFavMsg(const QSqlRecord& row, CWQModelUserMessage* message)
{
    if (!message)
        return;
    readRecordDomain(row, message);
    for (const char* key : { "favId", "title", "authorName", "authorResId", "createTime", "sourceId" })
        message->extraValues.insert(QLatin1String(key), row.value(QLatin1String(key)));
    // Only a NULL column takes the current domain. An empty text, the column's default, is not
    // NULL and is passed on unchanged.
    const QVariant domain = row.value(QStringLiteral("recordDomain"));
    message->extraValues.insert(QStringLiteral("recordDomain"),
        domain.isNull() ? QVariant(CWQPlatformDirectory::instance()->getCurrentRecordDomain()) : domain);
    message->id = row.value(QStringLiteral("favId")).toLongLong();
    message->cache = row.value(QStringLiteral("cache")).toString();
    message->message = row.value(QStringLiteral("content")).toString();
    message->sendTime = row.value(QStringLiteral("sourceCreateTime")).toLongLong();
    message->direction = WQ::MESSAGEDIRECTION_RECEIVE;
    message->contentType = row.value(QStringLiteral("contentType")).toInt();
    message->mimeType = row.value(QStringLiteral("mimeType")).toString();
    message->category = row.value(QStringLiteral("sourceCategory")).toInt();
    message->attachmentResId = row.value(QStringLiteral("resId")).toString();
    message->attachmentName = row.value(QStringLiteral("attachmentName")).toString();
    message->extraContent = row.value(QStringLiteral("extraContent")).toString();
}
