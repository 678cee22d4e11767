#pragma once

#include "core/CWQTaskThread.h"

// Per platform: runs queued local-store reads one after another, off the GUI thread.
class CWQDBUIThread : public CWQTaskThread {
    Q_OBJECT
public:
    explicit CWQDBUIThread(quint64 uPlatId);
    ~CWQDBUIThread() override;

    // Any thread.
    void addTask(const CWQRunFunctionTask& task);
    // Queues fn(args...), the arguments stored by value as they are now.
    template <typename R, typename... P, typename... A> void addTask(R (*fn)(P...), A&&... args)
    {
        addTask(CWQRunFunctionTask::bind(fn, std::forward<A>(args)...));
    }
    void stop() override;

protected:
    void logStart() override;

private:
    quint64 uPlatId;
};
