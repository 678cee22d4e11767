#include "store/CWQFavoriteDB.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRunFunctionTask.h"
#include "core/WQ.h"
#include "records/CKLModelFavorite.h"
#include "records/CWQModelUserMessage.h"
#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

namespace {

const char kFavoriteColumnsSet[]
    = "qunId=:qunId, title=:title, authorName=:authorName, authorResId=:authorResId, content=:content, "
      "cache=coalesce(nullif(:cache, ''), cache), resId=:resId, mimeType=:mimeType, "
      "attachmentName=:attachmentName, sourceCategory=:sourceCategory, sourceId=:sourceId, "
      "createTime=:createTime, sourceCreateTime=:sourceCreateTime, contentType=:contentType, "
      "extraContent=:extraContent, recordDomain=:recordDomain";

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
    checkTables(uPlatId, { QStringLiteral("favorite") });
}

void CWQFavoriteDB::createTable(dbContext* context)
{
    if (!context)
        return;
    QSqlQuery query(context->database);
    query.exec(QStringLiteral(
        "create table favorite(id integer PRIMARY KEY AUTOINCREMENT, favId integer UNIQUE, qunId integer, "
        "title "
        "text, authorName text, authorResId text, content text, cache text, resId text, mimeType text, "
        "attachmentName text, sourceCategory integer, sourceId integer, createTime integer, sourceCreateTime "
        "integer, contentType integer, extraContent text, recordDomain text default '')"));
}

void CWQFavoriteDB::dropTable(dbContext* context)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.exec(QStringLiteral("drop table favorite"));
}

qint64 CWQFavoriteDB::addFavorite(quint64 uPlatId, const CKLModelFavorite* favorite)
{
    if (!favorite)
        return 0;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return 0;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    // Every synchronisation lists the favourites again: a known one is brought up to date in place,
    // keeping its row id and the rich content cached for it.
    query.prepare(QStringLiteral("select id from favorite where favId=:favId"));
    query.bindValue(QStringLiteral(":favId"), quint64(favorite->id));
    if (!query.exec()) {
        logFailure("CWQFavoriteDB::addFavorite error:", query);
        return 0;
    }
    if (query.next()) {
        const qint64 rowId = query.value(0).toLongLong();
        query.finish();
        query.prepare(QStringLiteral("update favorite set ") + QLatin1String(kFavoriteColumnsSet)
            + QStringLiteral(" where favId=:favId"));
        bindFavorite(query, *favorite);
        if (!query.exec()) {
            logFailure("CWQFavoriteDB::addFavorite error:", query);
            return 0;
        }
        return rowId;
    }
    query.finish();
    query.prepare(QStringLiteral(
        "insert into favorite (favId, qunId, title, authorName, authorResId, content, cache, resId, "
        "mimeType, "
        "attachmentName, sourceCategory, sourceId, createTime, sourceCreateTime, contentType, extraContent, "
        "recordDomain) values (:favId, :qunId, :title, :authorName, :authorResId, :content, :cache, :resId, "
        ":mimeType, :attachmentName, :sourceCategory, :sourceId, :createTime, :sourceCreateTime, "
        ":contentType, :extraContent, :recordDomain)"));
    bindFavorite(query, *favorite);
    if (!query.exec()) {
        logFailure("CWQFavoriteDB::addFavorite error:", query);
        return 0;
    }
    return query.lastInsertId().toLongLong();
}

void CWQFavoriteDB::removeFavorite(quint64 uPlatId, quint64 favId)
{
    CWQLockedQuery query(uPlatId,
        favId != 0 ? QStringLiteral("delete from favorite where favId=:favId")
                   : QStringLiteral("delete from favorite"));
    if (!query)
        return;
    if (favId != 0)
        query.bind(QStringLiteral(":favId"), favId);
    query.exec("removeFavorite error:");
}

void CWQFavoriteDB::updateCache(quint64 uPlatId, quint64 favId, const QString& cache)
{
    CWQLockedQuery query(uPlatId, QStringLiteral("update favorite set cache=:cache where favId =:favId"));
    if (!query)
        return;
    query.bind(QStringLiteral(":cache"), cache);
    query.bind(QStringLiteral(":favId"), favId);
    query.exec("CWQFavoriteDB updateCache error:");
}

QVariantMap CWQFavoriteDB::getInfo(quint64 favId)
{
    QVariantMap info;
    const dbContextPtr context = CWQDbContext::find(CWQPlatformDirectory::instance()->getCurrentPlatId());
    if (!context)
        return info;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from favorite where favId = ?"));
    query.addBindValue(favId); // the whole 64 bits: server ids do not fit 32
    if (!query.exec()) {
        logFailure("CWQFavoriteDB::getInfo error2:", query);
        return info;
    }
    return query.next() ? rowMap(query.record()) : info;
}

CKLModelFavorite* CWQFavoriteDB::getFavById(quint64 uPlatId, quint64 favId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return nullptr;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("select * from favorite where favId = ?"));
    query.addBindValue(favId);
    if (!query.exec()) {
        logFailure("CWQFavoriteDB::getFavById error:", query);
        return nullptr;
    }
    return query.next() ? readFavorite(query.record()) : nullptr;
}

void CWQFavoriteDB::getFavMsgsAsync(CWQFavoriteDB* table, quint64 uPlatId, const QString& dialogId)
{
    CWQPlatformDirectory::instance()->queueLocalQuery(
        uPlatId, CWQRunFunctionTask([=] { getFavMsgs(table, uPlatId, dialogId, 0, 0); }));
}

void CWQFavoriteDB::getFavMsgs(CWQFavoriteDB*, quint64 uPlatId, const QString& dialogId, qint64, int reqCount)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    QVariantList messages;
    if (!query.exec(QStringLiteral("select * from favorite order by favId desc"))) {
        logFailure("CWQFavoriteDB::getFavMsgs error2:", query);
    } else {
        while (query.next()) {
            CWQModelUserMessage message;
            readFavMsg(query.record(), &message);
            messages.append(QVariant::fromValue(message));
        }
    }
    QVariantMap data;
    data.insert(QStringLiteral("reqCount"), reqCount);
    data.insert(QStringLiteral("dialogId"), dialogId);
    data.insert(QStringLiteral("msgs"), messages);
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_FAV_QUERY, 0, QString(), data);
}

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

void CWQFavoriteDB::readFavMsg(const QSqlRecord& row, CWQModelUserMessage* message)
{
    if (!message)
        return;
    readRecordDomain(row, message);
    for (const char* key : { "favId", "title", "authorName", "authorResId", "createTime", "sourceId" })
        message->extraValues.insert(QLatin1String(key), row.value(QLatin1String(key)));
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
