#pragma once

#include "store/CWQDbContext.h"

// One transaction on a platform's database, held by a reply handler for a whole batch (the
// platform's database mutex is held from construction to commit). The batch is committed only
// when every write it counted went through; otherwise, or when the object goes out of scope
// uncommitted, it is rolled back, so a batch that failed half-way never leaves half a refresh
// (or the deletions of a refresh) behind.
class CWQModuleTransaction {
public:
    explicit CWQModuleTransaction(quint64 uPlatId);
    ~CWQModuleTransaction();
    CWQModuleTransaction(const CWQModuleTransaction&) = delete;
    CWQModuleTransaction& operator=(const CWQModuleTransaction&) = delete;

    // Counts a write: a failed one makes the batch roll back.
    void check(bool ok)
    {
        if (!ok)
            m_failed = true;
    }
    // Commits when nothing failed, else rolls back; true when the batch is in the store.
    bool commit();

private:
    void end(bool keep);

    const quint64 m_uPlatId;
    dbContextPtr m_context;
    bool m_open = false;
    bool m_failed = false;
};
