#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

class CWQResourceTaskBase;
class CWQResourceThread;

// A platform's resource scheduling: four connection slots, the waiting tasks and the
// running ones by resource id. The platform manager owns one and forwards its
// addResDownload, cancelResDownload and onResDownloadFinished here. Any thread.
class CWQResourceQueue {
public:
    static constexpr int kSlots = 4;

    explicit CWQResourceQueue(quint64 uPlatId);
    ~CWQResourceQueue();

    // Takes the task over; a second task for a resource in transfer is deleted, and when the
    // transfer's last run failed (the second is the user's retry) it is run again at once.
    void addResDownload(CWQResourceTaskBase* task, bool priority);
    // Marks the resource's task cancelled; it ends at its next step.
    void cancelResDownload(const QString& resId);
    // The task ended for good: forgets and deletes it (null: nothing to delete), then starts a
    // waiting task when a connection is free.
    void onResDownloadFinished(CWQResourceTaskBase* task);
    // Tells every connection to stop (the platform's shutdown); waits for none. The queue's
    // destructor waits for them before it deletes the tasks they may still hold.
    void shutDown();

    // The task of that id while the queue owns it; null once it was finished.
    CWQResourceTaskBase* task(quint64 taskId) const;

    int runningConnections() const;
    int waitingCount() const;
    bool isQueued(const QString& resId) const;

private:
    // A slot's connection able to take a task, made when the slot is free; null when none.
    CWQResourceThread* freeConnection();
    void startOn(CWQResourceTaskBase* task, CWQResourceThread* connection);
    // The known task of a resource asked for again. Under m_mutex.
    void retryNow(CWQResourceTaskBase* task);
    // Empties the slots under the lock and returns their connections.
    QList<CWQResourceThread*> takeConnections();

    const quint64 m_uPlatId;
    mutable QMutex m_mutex;
    CWQResourceThread* m_slots[kSlots] = {};
    QList<CWQResourceTaskBase*> m_waiting;
    QHash<QString, CWQResourceTaskBase*> m_tasks;
    QHash<quint64, CWQResourceTaskBase*> m_owned; // every task taken over, also cancelled ones
    QList<CWQResourceThread*> m_stopped; // told to stop by shutDown, owned until the destructor
};
