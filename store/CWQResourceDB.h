#pragma once

#include "store/CWQBaseDB.h"

class CWQModelResourceInfo;

// What the client knows of the server's resources (table resource): local copy, sizes, digests,
// picture size and cipher data, found by resource id or id prefix. Records returned are new and
// owned by the caller.
class CWQResourceDB : public CWQBaseDB {
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    static CWQModelResourceInfo* readResource(const QSqlRecord& row);

    // Stores the record; a resource id already stored has its rows updated instead of duplicated.
    static void addResource(quint64 uPlatId, const CWQModelResourceInfo* resource);
    // Changes every row of the record's resource id; the record domain stays, nothing is added.
    static void updateResource(quint64 uPlatId, const CWQModelResourceInfo* resource);
    static void updateCipherKey(quint64 uPlatId, const QString& resourceId, const QString& cipherKey);
    static CWQModelResourceInfo* getResource(quint64 uPlatId, const QString& resourceId);
    // The widest stored variant of a picture: rows whose id begins with the prefix (taken literally).
    static CWQModelResourceInfo* getResourcesLike(quint64 uPlatId, const QString& prefix);
    // The first stored variant by id, so the bare picture id wins over its suffixed variants.
    static CWQModelResourceInfo* getLikedResource(quint64 uPlatId, const QString& prefix);
};
