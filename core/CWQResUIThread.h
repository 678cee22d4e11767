#pragma once

#include "core/CWQTaskThread.h"

// The one picture loader thread: runs queued picture tasks first in, first out, one
// every 100 ms at most, and refuses a task whose key is already queued.
class CWQResUIThread : public CWQTaskThread {
    Q_OBJECT

public:
    CWQResUIThread();

    // The process-wide loader, or null before the first background request.
    static CWQResUIThread* instance();
    // The process-wide loader, created and started on first use.
    static CWQResUIThread* startInstance();

    // False, and the task dropped, when one of its key is still queued.
    bool addTask(const CWQRunFunctionTask& task);
    // Drops every queued task unrun; a running task finishes and reports.
    void clearData();

protected:
    void logStart() override;
};
