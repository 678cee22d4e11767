#include "core/CWQResUIThread.h"

#include "core/CWQRunFunctionTask.h"

#include <QDebug>

namespace {
QBasicMutex g_instanceLock;
std::atomic<CWQResUIThread*> g_instance { nullptr };
}

CWQResUIThread::~CWQResUIThread()
{
    QMutexLocker locker(&m_lock);
    qDeleteAll(m_queue);
    m_queue.clear();
    m_pendingKeys.clear();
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
        // Lives until the process ends, like the loader it stands for.
        thread = new CWQResUIThread;
        thread->start();
        g_instance.store(thread, std::memory_order_release);
    }
    return thread;
}

bool CWQResUIThread::addTask(CWQRunFunctionTask* task)
{
    if (!task)
        return false;
    QMutexLocker locker(&m_lock);
    const QString key = task->taskKey();
    if (m_pendingKeys.contains(key)) {
        // The queued task reports for both requests.
        delete task;
        return false;
    }
    m_queue.append(task);
    m_pendingKeys.insert(key, task);
    m_wakeUp.wakeAll();
    return true;
}

void CWQResUIThread::clearData()
{
    QMutexLocker locker(&m_lock);
    qDeleteAll(m_queue);
    m_queue.clear();
    m_pendingKeys.clear();
    qDebug() << "CWQResUIThread::clearData()";
}

void CWQResUIThread::stop()
{
    QMutexLocker locker(&m_lock);
    m_stop = true;
    m_wakeUp.wakeAll();
}

int CWQResUIThread::queuedCount() const
{
    QMutexLocker locker(&m_lock);
    return m_queue.size();
}

void CWQResUIThread::run()
{
    qDebug() << "pixmaprun():" << QThread::currentThreadId() << " priority:" << priority();
    while (!m_stop) {
        CWQRunFunctionTask* task = nullptr;
        {
            QMutexLocker locker(&m_lock);
            if (m_queue.isEmpty()) {
                if (!m_stop)
                    m_wakeUp.wait(&m_lock);
            } else {
                task = m_queue.takeFirst();
                m_pendingKeys.remove(task->taskKey());
            }
        }
        if (task) {
            task->run();
            delete task;
            QThread::msleep(100);
        }
        if (m_stop) {
            qDebug() << "stop CWQResUIThread 2";
            break;
        }
    }
    qDebug() << "stop CWQResUIThread 1";
    qDebug() << "end CWQResUIThread::run";
}
