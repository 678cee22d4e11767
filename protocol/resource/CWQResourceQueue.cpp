#include "protocol/resource/CWQResourceQueue.h"

#include "protocol/ProtocolLog.h"
#include "protocol/resource/CWQResourceTaskBase.h"
#include "protocol/resource/CWQResourceThread.h"

namespace {

// Ends a connection that will not be used again; it deletes itself once its thread ended.
void retire(CWQResourceThread* connection)
{
    if (!connection)
        return;
    QObject::connect(connection, &QThread::finished, connection, &QObject::deleteLater);
    connection->requestStop();
    if (connection->isFinished() || !connection->isRunning())
        connection->deleteLater();
}

} // namespace

CWQResourceQueue::CWQResourceQueue(quint64 uPlatId)
    : m_uPlatId(uPlatId)
{
}

CWQResourceQueue::~CWQResourceQueue()
{
    shutDown();
    QMutexLocker lock(&m_mutex);
    QList<CWQResourceTaskBase*> tasks = m_tasks.values();
    for (CWQResourceTaskBase* task : qAsConst(m_waiting)) {
        if (!tasks.contains(task))
            tasks.append(task);
    }
    qDeleteAll(tasks);
}

CWQResourceThread* CWQResourceQueue::freeConnection()
{
    for (CWQResourceThread*& slot : m_slots) {
        if (slot && (slot->wasRefused() || slot->stopRequested.load() || slot->isFinished())) {
            // A refused or ended connection is never handed a task again.
            retire(slot);
            slot = nullptr;
        }
        if (!slot) {
            slot = new CWQResourceThread(m_uPlatId);
            return slot;
        }
        if (slot->isReusable())
            return slot;
    }
    return nullptr;
}

void CWQResourceQueue::handOver(CWQResourceTaskBase* task)
{
    CWQResourceThread* connection = freeConnection();
    if (!connection) {
        m_waiting.append(task);
        return;
    }
    task->startOnThread(connection);
    if (!connection->isRunning())
        connection->start(QThread::InheritPriority);
}

void CWQResourceQueue::addResDownload(CWQResourceTaskBase* task, bool priority)
{
    if (!task)
        return;
    QMutexLocker lock(&m_mutex);
    const QString resId = task->resourceId();
    auto known = m_tasks.constFind(resId);
    if (known != m_tasks.constEnd() && known.value() != task) {
        qCDebug(lcProtocol) << "resource is downloading:" << resId << " uPlatId:" << m_uPlatId;
        delete task;
        return;
    }
    m_tasks.insert(resId, task);
    CWQResourceThread* connection = freeConnection();
    if (connection) {
        task->startOnThread(connection);
        if (!connection->isRunning())
            connection->start(QThread::InheritPriority);
    } else if (priority) {
        m_waiting.prepend(task);
    } else {
        m_waiting.append(task);
    }
}

void CWQResourceQueue::cancelResDownload(const QString& resId)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_tasks.find(resId);
    if (it == m_tasks.end())
        return;
    it.value()->cancel();
    m_tasks.erase(it);
}

void CWQResourceQueue::onResDownloadFinished(CWQResourceTaskBase* task)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_tasks.find(task->resourceId());
    if (it != m_tasks.end() && it.value() == task)
        m_tasks.erase(it);
    m_waiting.removeAll(task);
    delete task;
    if (!m_waiting.isEmpty())
        handOver(m_waiting.takeFirst());
}

void CWQResourceQueue::shutDown()
{
    QMutexLocker lock(&m_mutex);
    for (CWQResourceThread*& slot : m_slots) {
        if (slot) {
            retire(slot);
            slot->wait(5000);
        }
        slot = nullptr;
    }
}

int CWQResourceQueue::runningConnections() const
{
    QMutexLocker lock(&m_mutex);
    int count = 0;
    for (CWQResourceThread* slot : m_slots)
        count += slot && !slot->idle.load() ? 1 : 0;
    return count;
}

int CWQResourceQueue::waitingCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_waiting.size();
}

bool CWQResourceQueue::isQueued(const QString& resId) const
{
    QMutexLocker lock(&m_mutex);
    return m_tasks.contains(resId);
}
