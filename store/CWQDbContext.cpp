#include "store/CWQDbContext.h"

#include "store/CWQCleanCloseStamp.h"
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

namespace {

QString savepointName(int depth)
{
    return QStringLiteral("nested_%1").arg(depth);
}

// A failed statement of the transaction path, logged with its own error before anything
// else (a rollback) can replace it.
bool execLogged(QSqlDatabase& database, const QString& sql)
{
    QSqlQuery query(database);
    if (query.exec(sql))
        return true;
    qCDebug(lcStore) << sql << "error:" << query.lastError();
    return false;
}

} // namespace

bool dbContext::begin()
{
    mutex.lock();
    ++m_depth;
    // A database that could not be opened takes nothing: a batch would only fail, logged, at
    // every one of its statements.
    if (!database.isOpen())
        return false;
    if (m_depth == 1) {
        m_outerOpen = database.transaction();
        if (!m_outerOpen)
            qCDebug(lcStore) << "begin error:" << database.lastError();
        return m_outerOpen;
    }
    return execLogged(database, QStringLiteral("SAVEPOINT ") + savepointName(m_depth));
}

bool dbContext::commit()
{
    return end(true);
}

void dbContext::rollback()
{
    end(false);
}

bool dbContext::end(bool keep)
{
    if (m_depth == 0) {
        // Nothing was begun: nothing to end, but the lock the caller took is released as ever.
        qCDebug(lcStore) << "commit error: no transaction is active";
        mutex.unlock();
        return false;
    }
    bool kept = false;
    if (!database.isOpen()) {
        m_outerOpen = false;
    } else if (m_depth == 1) {
        if (m_outerOpen && keep) {
            kept = database.commit();
            if (!kept) {
                // The commit's own error (a full disk), before the rollback can replace it.
                qCDebug(lcStore) << "commit error:" << database.lastError();
            }
        }
        if (m_outerOpen && !kept && !database.rollback())
            qCDebug(lcStore) << "rollback error:" << database.lastError();
        m_outerOpen = false;
    } else {
        const QString name = savepointName(m_depth);
        if (!keep)
            execLogged(database, QStringLiteral("ROLLBACK TO ") + name);
        kept = execLogged(database, QStringLiteral("RELEASE ") + name) && keep;
    }
    --m_depth;
    mutex.unlock();
    return kept;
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
    const CWQAccountDatabase::Result result = CWQAccountDatabase::open(
        context->database, connectionName(uPlatId, mode), path, key, mode, recreate);
    if (result.status != CWQAccountDatabase::Status::AlreadyOpen)
        context->writtenFile = result.ok() && mode == CWQAccountDatabase::ReadWrite ? path : QString();
    return result;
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
    // A file a statement found damaged gets no mark: the next open checks it and keeps it aside.
    if (!context->writtenFile.isEmpty() && !context->isDamaged())
        CWQCleanCloseStamp::write(context->writtenFile);
    context->writtenFile.clear();
}
