#include "core/CWQResUIThread.h"

#include "core/CoreLog.h"

#include <QCoreApplication>

namespace {
QBasicMutex g_instanceLock;
std::atomic<CWQResUIThread*> g_instance { nullptr };

// Pictures are made only while the application object exists: a task still running when
// it goes would construct a pixmap without one, which Qt ends the process for.
void stopWithTheApplication()
{
    if (CWQResUIThread* thread = g_instance.load(std::memory_order_acquire)) {
        thread->stop();
        thread->wait();
    }
}
}

CWQResUIThread::CWQResUIThread()
    : CWQTaskThread("CWQResUIThread", lcCore, 100)
{
}

CWQResUIThread* CWQResUIThread::instance()
{
    return g_instance.load(std::memory_order_acquire);
}

CWQResUIThread* CWQResUIThread::startInstance()
{
    QMutexLocker locker(&g_instanceLock);
    CWQResUIThread* thread = g_instance.load(std::memory_order_acquire);
    if (!thread) {
        // Lives until the application object goes, like the loader it stands for.
        thread = new CWQResUIThread;
        thread->start();
        g_instance.store(thread, std::memory_order_release);
        qAddPostRoutine(stopWithTheApplication);
    }
    return thread;
}

bool CWQResUIThread::addTask(const CWQRunFunctionTask& task)
{
    // A task already queued for the same picture reports for both requests.
    return !task.isNull() && m_tasks.pushUnique(task.taskKey(), task);
}

void CWQResUIThread::clearData()
{
    m_tasks.clear();
    qCDebug(lcCore) << "CWQResUIThread::clearData()";
}

void CWQResUIThread::logStart()
{
    qCDebug(lcCore) << "pixmaprun():" << QThread::currentThreadId() << " priority:" << priority();
}
