/*
 * Queues one platform's local reads on a worker thread, merging keyed tasks that are still
 * waiting, and leaves the loop itself to the base class.
 */
#include "store/CWQDBUIThread.h"

#include "core/CoreLog.h"

CWQDBUIThread::CWQDBUIThread(quint64 platId)
    : CWQTaskThread("CWQDBUIThread", lcCore, 100, PauseWhenIdle)
    , uPlatId(platId)
{
}

CWQDBUIThread::~CWQDBUIThread()
{
    qCDebug(lcCore) << "~CWQDBUIThread";
}

void CWQDBUIThread::addTask(const CWQRunFunctionTask& task)
{
    if (task.isNull())
        return;
    // Without a key there is nothing to match on, so identical unkeyed tasks each run.
    if (task.taskKey().isEmpty())
        m_tasks.push(task);
    else
        m_tasks.pushUnique(task.taskKey(), task);
}

void CWQDBUIThread::stop()
{
    qCDebug(lcCore) << "will stop CWQDBUIThread";
    CWQTaskThread::stop();
}

void CWQDBUIThread::logStart()
{
    qCDebug(lcCore) << "dbuirun():" << QThread::currentThreadId() << " plat:" << uPlatId
                    << " priority:" << priority();
}
