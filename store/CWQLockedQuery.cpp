/*
 * Locks a platform's database and runs one prepared statement on it.
 */
#include "store/CWQLockedQuery.h"

#include <QDebug>
#include <QSqlError>

CWQLockedQuery::CWQLockedQuery(quint64 uPlatId, const QString& sql)
    : m_context(CWQDbContext::find(uPlatId))
{
    if (!m_context)
        return;
    // Members die in reverse order, so the query ends before the lock opens.
    m_lock.emplace(&m_context->mutex);
    m_query.emplace(m_context->database);
    m_query->prepare(sql);
}

bool CWQLockedQuery::exec(const char* failureText)
{
    if (m_query->exec())
        return true;
    qDebug() << failureText << m_query->lastError();
    m_context->noteFailure(m_query->lastError());
    return false;
}
