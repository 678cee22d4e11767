/*
 * Runs the queued calls one at a time on this thread until the queue is stopped.
 */
#include "core/CWQTaskThread.h"

CWQTaskThread::CWQTaskThread(
    const char* name, QMessageLogger::CategoryFunction category, int pauseMs, PauseRule rule)
    : m_name(name)
    , m_category(category)
    , m_pauseMs(pauseMs)
    , m_pauseRule(rule)
{
}

void CWQTaskThread::stop()
{
    m_tasks.stop();
}

void CWQTaskThread::run()
{
    logStart();
    while (!m_tasks.isStopped()) {
        CWQRunFunctionTask task;
        if (m_tasks.take(task)) {
            task.run();
            // Drops the finished call before the pause, so it is not held while the thread sleeps.
            task = CWQRunFunctionTask();
            // The sleep is not woken by stop(), which then takes effect once the pause is over.
            if (m_pauseRule == PauseAfterEach || m_tasks.size() == 0)
                QThread::msleep(ulong(m_pauseMs.load()));
        }
        if (m_tasks.isStopped()) {
            qCDebug(m_category).nospace() << "stop " << m_name << " 2";
            break;
        }
    }
    qCDebug(m_category).nospace() << "stop " << m_name << " 1";
    qCDebug(m_category).nospace() << "end " << m_name << "::run";
}
