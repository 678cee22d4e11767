#pragma once

#include "core/CWQRunFunctionTask.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// Per platform: runs queued local-store reads one after another, off the GUI thread.
class CWQDBUIThread : public QThread {
    Q_OBJECT
public:
    explicit CWQDBUIThread(quint64 uPlatId);
    ~CWQDBUIThread() override;

    // Any thread; the thread owns the task from then on.
    void addTask(CWQRunFunctionTask* task);
    // Queues fn(a1..a5), the arguments stored by value as they are now.
    template <typename R, typename... P, typename... A> void addTask(R (*fn)(P...), A&&... args)
    {
        addTask(makeStoredCall5(fn, std::forward<A>(args)...));
    }
    void stop();

    // The pause after each task (100 ms; tests shorten it).
    void setPauseMs(int ms) { _pauseMs = ms; }

protected:
    void run() override;

private:
    QWaitCondition _taskCond;
    QMutex _taskMutex;
    QList<CWQRunFunctionTask*> _tasks;
    quint64 uPlatId;
    bool _stop = false;
    int _pauseMs = 100;
};
