#include "store/CWQBaseDB.h"

#include "records/CWQModelBase.h"
#include "store/StoreLog.h"

#include <QMutexLocker>
#include <QSqlError>

bool CWQBaseDB::beginTransaction(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    return context->begin();
}

bool CWQBaseDB::commitTransaction(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    return context->commit();
}

void CWQBaseDB::rollbackTransaction(quint64 uPlatId)
{
    if (const dbContextPtr context = CWQDbContext::find(uPlatId))
        context->rollback();
}

QVariant CWQBaseDB::executeSql(quint64 uPlatId, const QString& sql)
{
    CWQDbSession session(uPlatId);
    if (!session) {
        qCDebug(lcStore) << "dbContext is NULL:" << uPlatId;
        return QVariant(QVariantMap());
    }
    QVariantMap result;
    if (session.execText(sql, CWQDbSession::kSilent)) {
        result.insert(QStringLiteral("success"), true);
        result.insert(QStringLiteral("lastInsertId"), session.query().lastInsertId());
    } else {
        result.insert(QStringLiteral("success"), false);
        result.insert(QStringLiteral("lastInsertId"), 0);
    }
    return QVariant(result);
}

QVariantList CWQBaseDB::querySql(quint64 uPlatId, const QString& sql)
{
    QVariantList rows;
    CWQDbSession session(uPlatId);
    if (!session) {
        qCDebug(lcStore) << "dbContext is NULL:" << uPlatId;
        return rows;
    }
    if (!session.execText(sql, "CWQBaseDB::querySql error:"))
        return rows;
    while (session.next())
        rows.append(rowMap(session.query().record()));
    return rows;
}

bool CWQBaseDB::tableExists(const QString& name, const QSqlDatabase& db)
{
    if (name.isEmpty())
        return false;
    CWQDbSession session(db);
    return session.exec(
               QStringLiteral("select count(*) as c from Sqlite_master where type='table' and name=:name"),
               { { QStringLiteral(":name"), name } }, CWQDbSession::kSilent)
        && session.firstValue(0).toInt() > 0;
}

bool CWQBaseDB::run(quint64 uPlatId, const QString& sql, const CWQBinds& binds, const char* failure)
{
    CWQDbSession session(uPlatId);
    return session.exec(sql, binds, failure);
}

QVariant CWQBaseDB::readValue(
    quint64 uPlatId, const QString& sql, const CWQBinds& binds, const char* failure, const QVariant& fallback)
{
    CWQDbSession session(uPlatId);
    return session.exec(sql, binds, failure) ? session.firstValue(fallback) : fallback;
}

void CWQBaseDB::readRecordDomain(const QSqlRecord& row, CWQModelBase* record)
{
    if (record)
        record->recordDomain = row.value(QStringLiteral("recordDomain")).toString();
}

bool CWQBaseDB::isDamaged(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    return context && context->isDamaged();
}

QString CWQBaseDB::containsPattern(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

void CWQBaseDB::checkTables(quint64 uPlatId, const Schema& schema, bool inTransaction)
{
    CWQDbSession session(uPlatId);
    if (!session)
        return;
    bool complete = true;
    for (const QString& table : schema.tables)
        complete = complete && tableExists(table, session.database());
    if (complete)
        return;
    if (inTransaction)
        beginTransaction(uPlatId);
    createTable(session.context());
    if (inTransaction)
        commitTransaction(uPlatId);
}

void CWQBaseDB::createTables(dbContext* context, const Schema& schema)
{
    if (!context)
        return;
    CWQDbSession session(context->database);
    for (const QString& sql : schema.create)
        session.execText(sql, CWQDbSession::kSilent);
}

void CWQBaseDB::dropTables(dbContext* context, const Schema& schema)
{
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    CWQDbSession session(context->database);
    for (const QString& sql : schema.drop)
        session.execText(sql, CWQDbSession::kSilent);
}

QVariantMap CWQBaseDB::rowMap(const QSqlRecord& row)
{
    QVariantMap map;
    for (int i = 0; i < row.count(); ++i)
        map.insert(row.fieldName(i), row.value(i));
    return map;
}
