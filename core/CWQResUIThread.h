#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class CWQRunFunctionTask;

// The one picture loader thread: runs queued picture tasks first in, first out, one
// every 100 ms at most, and refuses a task whose key is already queued.
class CWQResUIThread : public QThread {
    Q_OBJECT

public:
    CWQResUIThread() = default;
    // Deletes the tasks that never ran. Stop and wait for the thread first.
    ~CWQResUIThread() override;

    // The process-wide loader, or null before the first background request.
    static CWQResUIThread* instance();
    // The process-wide loader, created and started on first use.
    static CWQResUIThread* startInstance();

    // Takes the task; false, and the task deleted, when one of its key is still queued.
    bool addTask(CWQRunFunctionTask* task);
    // Deletes every queued task unrun; a running task finishes and reports.
    void clearData();
    // Ends the loop after the running task; the caller then waits for the thread.
    void stop();
    int queuedCount() const;

protected:
    void run() override;

private:
    QWaitCondition m_wakeUp;
    mutable QMutex m_lock;
    QList<CWQRunFunctionTask*> m_queue;
    QHash<QString, CWQRunFunctionTask*> m_pendingKeys;
    std::atomic<bool> m_stop { false };
};
