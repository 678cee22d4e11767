#include "modules/CWQModuleTransaction.h"

#include "modules/CWQModulesLog.h"

#include <QSqlError>

CWQModuleTransaction::CWQModuleTransaction(quint64 uPlatId)
    : m_uPlatId(uPlatId)
    , m_context(CWQDbContext::find(uPlatId))
{
    if (!m_context)
        return;
    m_context->mutex.lock();
    m_open = m_context->database.transaction();
}

CWQModuleTransaction::~CWQModuleTransaction()
{
    end(false);
}

bool CWQModuleTransaction::commit()
{
    if (!m_context)
        return false;
    end(m_open && !m_failed);
    return !m_failed;
}

void CWQModuleTransaction::end(bool keep)
{
    if (!m_context)
        return;
    if (keep && !m_context->database.commit()) {
        qCDebug(vkModules) << "commit error:" << m_context->database.lastError();
        keep = false;
    }
    if (!keep) {
        if (m_open)
            m_context->database.rollback();
        qCDebug(vkModules) << "batch rolled back:" << m_uPlatId;
    }
    m_context->mutex.unlock();
    m_context.reset();
    // commit() reports what happened through the flag.
    m_failed = !keep;
}
