#pragma once

#include "records/CWQModelResourceInfo.h"

#include <QString>

// The resource table as the transfer tasks use it. The store implements it and installs
// itself at start-up; until then the built-in default knows no rows and writes nothing.
// Every call may come from a resource connection's thread or the global pool; the
// implementation holds the platform's database lock for the statement.
class CWQResourceStore {
public:
    virtual ~CWQResourceStore() = default;

    // The installed store, or a built-in one that knows nothing.
    static CWQResourceStore* instance();
    // Installs the store (nullptr restores the built-in default). Not owned.
    static void install(CWQResourceStore* store);

    // Fills *record (local-only fields included); false when there is no row.
    virtual bool getResource(quint64 uPlatId, const QString& resId, CWQModelResourceInfo* record) const;
    virtual bool addResource(quint64 uPlatId, const CWQModelResourceInfo& record);
    virtual bool updateResource(quint64 uPlatId, const CWQModelResourceInfo& record);
    virtual bool updateCipherKey(quint64 uPlatId, const QString& resId, const QString& cipherKey);
};
