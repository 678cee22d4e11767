/*
 * Translates the transfer tasks' resource calls into reads and writes of one platform's resource
 * table. Reads and existence checks pass through a single lookup helper, which also covers
 * platforms without an open database context. Inserts and key changes look the row up again
 * afterwards to learn whether they took effect.
 */
#include "modules/CWQResourceStoreAdapter.h"

#include "store/CWQDbContext.h"
#include "store/CWQResourceDB.h"

#include <memory>

namespace {

// Null stands for an empty id, a platform without a context, or no row. The unique_ptr owns the
// row, so callers never delete it.
std::unique_ptr<CWQModelResourceInfo> stored(quint64 uPlatId, const QString& resId)
{
    if (resId.isEmpty() || !CWQDbContext::find(uPlatId))
        return nullptr;
    return std::unique_ptr<CWQModelResourceInfo>(CWQResourceDB::getResource(uPlatId, resId));
}

} // namespace

bool CWQResourceStoreAdapter::getResource(
    quint64 uPlatId, const QString& resId, CWQModelResourceInfo* record) const
{
    const std::unique_ptr<CWQModelResourceInfo> row = stored(uPlatId, resId);
    if (!row)
        return false;
    // A null record turns the call into a plain existence test.
    if (record)
        *record = *row;
    return true;
}

bool CWQResourceStoreAdapter::addResource(quint64 uPlatId, const CWQModelResourceInfo& record)
{
    if (!CWQDbContext::find(uPlatId))
        return false;
    CWQResourceDB::addResource(uPlatId, &record);
    return stored(uPlatId, record.resourceId) != nullptr;
}

bool CWQResourceStoreAdapter::updateResource(quint64 uPlatId, const CWQModelResourceInfo& record)
{
    // A finished upload may come back under the id the server gave it: stored as a new row then.
    if (!stored(uPlatId, record.resourceId))
        return addResource(uPlatId, record);
    CWQResourceDB::updateResource(uPlatId, &record);
    return true;
}

bool CWQResourceStoreAdapter::updateCipherKey(quint64 uPlatId, const QString& resId, const QString& cipherKey)
{
    if (!stored(uPlatId, resId))
        return false;
    CWQResourceDB::updateCipherKey(uPlatId, resId, cipherKey);
    const std::unique_ptr<CWQModelResourceInfo> row = stored(uPlatId, resId);
    // The key is compared too, since the row existing proves nothing about this write.
    return row && row->cipherKey == cipherKey;
}
