#pragma once

#include "core/CWQSeam.h"

#include "records/CWQModelResourceInfo.h"

#include <QString>

// The resource table as the transfer tasks use it. The store implements it and installs
// itself at start-up; until then the built-in default knows no rows and writes nothing.
// Every call may come from a resource connection's thread or the global pool; the
// implementation holds the platform's database lock for the statement.
class CWQResourceStore : public CWQSeam<CWQResourceStore> {
public:
    virtual ~CWQResourceStore() = default;

    // Fills *record (local-only fields included); false when there is no row.
    virtual bool getResource(quint64 uPlatId, const QString& resId, CWQModelResourceInfo* record) const;
    virtual bool addResource(quint64 uPlatId, const CWQModelResourceInfo& record);
    virtual bool updateResource(quint64 uPlatId, const CWQModelResourceInfo& record);
    virtual bool updateCipherKey(quint64 uPlatId, const QString& resId, const QString& cipherKey);
};

template <> CWQSeamSlot CWQSeam<CWQResourceStore>::s_slot;
