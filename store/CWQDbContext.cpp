#include "store/CWQDbContext.h"

#include "store/CWQSqlFailure.h"
#include "store/StoreLog.h"

#include <QHash>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

struct Registry {
    QMutex mutex;
    QHash<quint64, dbContextPtr> contexts;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

} // namespace

QSqlQuery* dbContext::preparedQuery(const QString& sql)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            return nullptr;
        it = m_prepared.emplace(sql, query).first;
    }
    return &it->second;
}

void dbContext::clearPreparedQueries()
{
    m_prepared.clear();
}

void dbContext::noteFailure(const QSqlError& error)
{
    if (!CWQSqlFailure::meansDamage(error) || m_damaged.exchange(true))
        return;
    qCDebug(lcStore) << "The database file is damaged:" << database.databaseName() << error;
}

dbContextPtr CWQDbContext::find(quint64 uPlatId)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    return r.contexts.value(uPlatId);
}

dbContextPtr CWQDbContext::findByConnection(const QString& connectionName)
{
    static const QRegularExpression name(QStringLiteral("^WQDATABASE_NAME_ID(\\d+)_\\d+$"));
    const QRegularExpressionMatch match = name.match(connectionName);
    return match.hasMatch() ? find(match.captured(1).toULongLong()) : dbContextPtr();
}

dbContextPtr CWQDbContext::create(quint64 uPlatId)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    dbContextPtr& slot = r.contexts[uPlatId];
    if (!slot)
        slot = std::make_shared<dbContext>();
    return slot;
}

QString CWQDbContext::connectionName(quint64 uPlatId, int mode)
{
    return QStringLiteral("WQDATABASE_NAME_ID%1_%2").arg(uPlatId).arg(mode);
}

CWQAccountDatabase::Result CWQDbContext::open(
    quint64 uPlatId, const QString& path, const QString& key, int mode, bool recreate)
{
    const dbContextPtr context = create(uPlatId);
    QMutexLocker lock(&context->mutex);
    context->clearPreparedQueries();
    context->clearDamaged();
    return CWQAccountDatabase::open(
        context->database, connectionName(uPlatId, mode), path, key, mode, recreate);
}

void CWQDbContext::remove(quint64 uPlatId)
{
    const dbContextPtr context = find(uPlatId);
    if (!context)
        return;
    // Taken before the entry goes, so a transaction under way can still find its holder to commit.
    QMutexLocker lock(&context->mutex);
    {
        Registry& r = registry();
        QMutexLocker registryLock(&r.mutex);
        if (r.contexts.value(uPlatId) == context)
            r.contexts.remove(uPlatId);
    }
    context->clearPreparedQueries();
    const QString name = context->database.connectionName();
    context->database.close();
    context->database = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}
