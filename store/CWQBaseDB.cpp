#include "store/CWQBaseDB.h"

#include "records/CWQModelBase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

bool CWQBaseDB::beginTransaction(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    context->mutex.lock();
    return context->database.transaction();
}

bool CWQBaseDB::commitTransaction(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return false;
    const bool committed = context->database.commit();
    if (!committed) {
        context->database.rollback();
        qDebug() << "commit error:" << context->database.lastError();
    }
    context->mutex.unlock();
    return committed;
}

QVariant CWQBaseDB::executeSql(quint64 uPlatId, const QString& sql)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context) {
        qDebug() << "dbContext is NULL:" << uPlatId;
        return QVariant(QVariantMap());
    }
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    QVariantMap result;
    if (query.exec(sql)) {
        result.insert(QStringLiteral("success"), true);
        result.insert(QStringLiteral("lastInsertId"), query.lastInsertId());
    } else {
        result.insert(QStringLiteral("success"), false);
        result.insert(QStringLiteral("lastInsertId"), 0);
    }
    return QVariant(result);
}

QVariantList CWQBaseDB::querySql(quint64 uPlatId, const QString& sql)
{
    QVariantList rows;
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context) {
        qDebug() << "dbContext is NULL:" << uPlatId;
        return rows;
    }
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        qDebug() << "CWQBaseDB::querySql error:" << query.lastError();
        return rows;
    }
    while (query.next())
        rows.append(rowMap(query.record()));
    return rows;
}

bool CWQBaseDB::tableExists(const QString& name, const QSqlDatabase& db)
{
    if (name.isEmpty())
        return false;
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("select count(*) as c from Sqlite_master where type='table' and name=:name")))
        return false;
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec() || !query.next())
        return false;
    return query.value(0).toInt() > 0;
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

void CWQBaseDB::checkTables(quint64 uPlatId, const QStringList& tables, bool inTransaction)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return;
    QMutexLocker lock(&context->mutex);
    bool complete = true;
    for (const QString& table : tables)
        complete = complete && tableExists(table, context->database);
    if (complete)
        return;
    if (inTransaction)
        beginTransaction(uPlatId);
    createTable(context.get());
    if (inTransaction)
        commitTransaction(uPlatId);
}

QVariantMap CWQBaseDB::rowMap(const QSqlRecord& row)
{
    QVariantMap map;
    for (int i = 0; i < row.count(); ++i)
        map.insert(row.fieldName(i), row.value(i));
    return map;
}

void CWQBaseDB::logFailure(const char* what, const QSqlQuery& query)
{
    qDebug() << what << query.lastError();
}
