#pragma once

#include "core/CWQRunFunctionTask.h"
#include "core/CWQTaskQueue.h"

#include <QLoggingCategory>
#include <QThread>

#include <atomic>

// A worker thread that runs queued calls first in, first out, with a pause after a call: after
// each one, or only after one that leaves the queue empty (a burst then runs in one pass, and
// what trickles in is still gathered for the pause). A stop lets the running call finish; the
// calls still queued never run.
class CWQTaskThread : public QThread {
    Q_OBJECT

public:
    enum PauseRule { PauseAfterEach, PauseWhenIdle };

    // name is the class name its log lines carry ("stop <name> 1"), in the given category.
    CWQTaskThread(const char* name, QMessageLogger::CategoryFunction category, int pauseMs,
        PauseRule rule = PauseAfterEach);

    // Ends the loop after the running call; the caller then waits for the thread.
    virtual void stop();
    int queuedCount() const { return m_tasks.size(); }
    // The length of the pause (tests change it).
    void setPauseMs(int ms) { m_pauseMs = ms; }

protected:
    void run() override;
    // The thread's first log line.
    virtual void logStart() = 0;

    CWQTaskQueue<CWQRunFunctionTask> m_tasks;

private:
    const char* m_name;
    QMessageLogger::CategoryFunction m_category;
    std::atomic<int> m_pauseMs;
    const PauseRule m_pauseRule;
};
