/*
 * Begins a database transaction on construction and funnels both commit() and the destructor
 * through end(), which settles it at most once.
 */
#include "modules/CWQModuleTransaction.h"

#include "modules/CWQModulesLog.h"

CWQModuleTransaction::CWQModuleTransaction(quint64 uPlatId)
    : m_uPlatId(uPlatId)
    , m_context(CWQDbContext::find(uPlatId))
{
    if (!m_context)
        return;
    m_open = m_context->begin();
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
    if (keep)
        keep = m_context->commit();
    else
        m_context->rollback();
    if (!keep)
        qCDebug(vkModules) << "batch rolled back:" << m_uPlatId;
    // Dropping the context makes later end() calls return early, so the destructor rolls nothing
    // back after commit().
    m_context.reset();
    // commit() reports what happened through the flag.
    m_failed = !keep;
}
