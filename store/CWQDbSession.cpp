#include "store/CWQDbSession.h"

#include "store/StoreLog.h"

#include <QSqlError>

namespace {
// An array of its own, so no label text of an operation can share its address.
const char kErrorOnlyMark[1] = { 0 };
} // namespace

const char* const CWQDbSession::kSilent = nullptr;
const char* const CWQDbSession::kErrorOnly = kErrorOnlyMark;

CWQDbSession::CWQDbSession(quint64 uPlatId)
    : m_context(CWQDbContext::find(uPlatId))
{
    if (!m_context)
        return;
    m_lock.emplace(&m_context->mutex);
    // A database that could not be opened (or was closed as unusable) takes no statement: each
    // would only fail and be logged, thousands of them in one synchronisation.
    if (m_context->database.isOpen())
        m_database = m_context->database;
}

CWQDbSession::CWQDbSession(const QSqlDatabase& db)
    : m_database(db)
{
}

CWQDbSession::~CWQDbSession()
{
    endStatement();
}

// The previous statement ends before the next one starts; a kept one is reset for its next use.
void CWQDbSession::endStatement()
{
    if (m_kept)
        m_kept->finish();
    m_kept = nullptr;
    m_query.reset();
}

bool CWQDbSession::start(const QString& sql)
{
    endStatement();
    if (!*this)
        return false;
    m_query.emplace(m_database);
    m_query->setForwardOnly(true);
    m_query->prepare(sql); // a text that does not prepare fails, and is logged, when it runs
    return true;
}

bool CWQDbSession::startKept(const QString& sql, const char* failure)
{
    endStatement();
    if (!m_context || !*this)
        return false;
    m_kept = m_context->preparedQuery(sql);
    if (m_kept)
        return true;
    m_query.emplace(m_database);
    m_query->prepare(sql);
    fail(failure, *m_query);
    return false;
}

bool CWQDbSession::finish(const char* failure)
{
    QSqlQuery& q = query();
    if (q.exec())
        return true;
    fail(failure, q);
    return false;
}

bool CWQDbSession::exec(const QString& sql, const CWQBinds& binds, const char* failure)
{
    if (!start(sql))
        return false;
    for (const auto& bind : binds) {
        if (bind.first.isEmpty())
            m_query->addBindValue(bind.second);
        else
            m_query->bindValue(bind.first, bind.second);
    }
    return finish(failure);
}

bool CWQDbSession::execText(const QString& sql, const char* failure)
{
    endStatement();
    if (!*this)
        return false;
    m_query.emplace(m_database);
    m_query->setForwardOnly(true);
    if (m_query->exec(sql))
        return true;
    fail(failure, *m_query);
    return false;
}

QVariant CWQDbSession::firstValue(const QVariant& fallback)
{
    return next() ? value(0) : fallback;
}

bool CWQDbSession::savepoint(const QString& name, const char* failure)
{
    return execText(QStringLiteral("SAVEPOINT ") + name, failure);
}

bool CWQDbSession::release(const QString& name, const char* failure)
{
    return execText(QStringLiteral("RELEASE ") + name, failure);
}

void CWQDbSession::rollbackTo(const QString& name)
{
    execText(QStringLiteral("ROLLBACK TO ") + name, kSilent);
}

void CWQDbSession::fail(const char* failure, const QSqlQuery& query)
{
    if (failure == kErrorOnly)
        qCDebug(lcStore) << query.lastError();
    else if (failure)
        qCDebug(lcStore) << failure << query.lastError();
    // A session on a database the caller locked finds its holder only when it needs it.
    const dbContextPtr context
        = m_context ? m_context : CWQDbContext::findByConnection(m_database.connectionName());
    if (context)
        context->noteFailure(query.lastError());
}
