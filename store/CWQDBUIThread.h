#pragma once

#include "core/CWQTaskThread.h"

// Per platform: runs queued local-store reads one after another, off the GUI thread. Waiting
// reads run at once, one after the other; the pause comes only once the queue is empty, so a
// burst of reads is answered in one pass.
class CWQDBUIThread : public CWQTaskThread {
    Q_OBJECT
public:
    explicit CWQDBUIThread(quint64 uPlatId);
    ~CWQDBUIThread() override;

    // Any thread. A keyed task is dropped while one of the same key still waits: that one has
    // not read yet, so it answers for both.
    void addTask(const CWQRunFunctionTask& task);
    // Queues fn(args...), the arguments stored by value as they are now.
    template <typename R, typename... P, typename... A> void addTask(R (*fn)(P...), A&&... args)
    {
        addTask(CWQRunFunctionTask::bind(fn, std::forward<A>(args)...));
    }
    // The same under a key naming what the task reads.
    template <typename R, typename... P, typename... A>
    void addKeyedTask(const QString& key, R (*fn)(P...), A&&... args)
    {
        addTask(CWQRunFunctionTask::bind(fn, std::forward<A>(args)...).withKey(key));
    }
    void stop() override;

protected:
    void logStart() override;

private:
    quint64 uPlatId;
};
