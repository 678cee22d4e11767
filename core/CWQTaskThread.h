#pragma once

#include "core/CWQRunFunctionTask.h"
#include "core/CWQTaskQueue.h"

#include <QLoggingCategory>
#include <QThread>

#include <atomic>

// A worker thread that runs queued calls first in, first out, with a pause after each one.
// A stop lets the running call finish; the calls still queued never run.
class CWQTaskThread : public QThread {
    Q_OBJECT

public:
    // name is the class name its log lines carry ("stop <name> 1"), in the given category.
    CWQTaskThread(const char* name, QMessageLogger::CategoryFunction category, int pauseMs);

    // Ends the loop after the running call; the caller then waits for the thread.
    virtual void stop();
    int queuedCount() const { return m_tasks.size(); }
    // The pause after each call (tests shorten it).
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
};
