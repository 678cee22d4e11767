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
    // The tasks below may still be in use by a connection: wait for every connection first.
    QList<CWQResourceThread*> connections = takeConnections();
    {
        QMutexLocker lock(&m_mutex);
        connections += m_stopped;
        m_stopped.clear();
    }
    for (CWQResourceThread* connection : qAsConst(connections)) {
        connection->requestStop();
        if (connection->wait(5000))
            delete connection;
        else
            retire(connection);
    }
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_owned);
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

void CWQResourceQueue::startOn(CWQResourceTaskBase* task, CWQResourceThread* connection)
{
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
        retryNow(known.value());
        return;
    }
    m_tasks.insert(resId, task);
    m_owned.insert(task->taskId(), task);
    if (CWQResourceThread* connection = freeConnection()) {
        startOn(task, connection);
    } else if (priority) {
        m_waiting.prepend(task);
    } else {
        m_waiting.append(task);
    }
}

void CWQResourceQueue::retryNow(CWQResourceTaskBase* task)
{
    // A task that is moving bytes, or has yet to fail, goes on as it is: asked again by every
    // showing of its picture, it must not start over.
    if (!task->lastRunFailed())
        return;
    qCDebug(lcProtocol) << "resource asked again after a failed run, retried now:" << task->resourceId();
    // The connection of the failed run may hold a link that says nothing: the retry does not
    // wait for its silence to time out.
    task->wantFreshConnection();
    const int waiting = m_waiting.indexOf(task);
    if (waiting >= 0) {
        m_waiting.removeAt(waiting);
        if (CWQResourceThread* connection = freeConnection())
            startOn(task, connection);
        else
            m_waiting.prepend(task);
    } else if (CWQResourceThread* connection = task->connection()) {
        connection->restartNow();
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
    if (task) {
        auto it = m_tasks.find(task->resourceId());
        if (it != m_tasks.end() && it.value() == task)
            m_tasks.erase(it);
        m_waiting.removeAll(task);
        m_owned.remove(task->taskId());
        delete task;
    }
    // Also without a task: a connection may have become free.
    if (!m_waiting.isEmpty()) {
        if (CWQResourceThread* connection = freeConnection())
            startOn(m_waiting.takeFirst(), connection);
    }
}

QList<CWQResourceThread*> CWQResourceQueue::takeConnections()
{
    QMutexLocker lock(&m_mutex);
    QList<CWQResourceThread*> connections;
    for (CWQResourceThread*& slot : m_slots) {
        if (slot)
            connections.append(slot);
        slot = nullptr;
    }
    return connections;
}

void CWQResourceQueue::shutDown()
{
    // Told to stop outside the lock and not waited for: a connection ending its task may need
    // the queue (its finish report) meanwhile.
    const QList<CWQResourceThread*> connections = takeConnections();
    for (CWQResourceThread* connection : connections)
        connection->requestStop();
    QMutexLocker lock(&m_mutex);
    for (auto it = m_stopped.begin(); it != m_stopped.end();) {
        if ((*it)->wait(0)) {
            delete *it;
            it = m_stopped.erase(it);
        } else {
            ++it;
        }
    }
    m_stopped += connections;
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

CWQResourceTaskBase* CWQResourceQueue::task(quint64 taskId) const
{
    QMutexLocker lock(&m_mutex);
    return m_owned.value(taskId);
}

bool CWQResourceQueue::isQueued(const QString& resId) const
{
    QMutexLocker lock(&m_mutex);
    return m_tasks.contains(resId);
}
