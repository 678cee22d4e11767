/*
 * Answers look-ups for callers that know only the core interface, by passing each one to the table
 * class that holds the row. Records come back as new objects, so each is held in a unique_ptr,
 * flattened to a map and freed before the method returns. A row that is not found becomes an empty
 * map, which is how callers recognise it. The two cache updates and the group time are passed
 * straight through.
 */
#include "store/CWQStoreLookupImpl.h"

#include "records/CWQModelCard.h"
#include "records/CWQModelResourceInfo.h"
#include "records/ContactRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQContactDB.h"
#include "store/CWQFavoriteDB.h"
#include "store/CWQResourceDB.h"

#include <memory>

CWQStoreLookupImpl* CWQStoreLookupImpl::instance()
{
    // Built on the first call and kept until the program exits, so the pointer given to core by
    // install() stays valid while the program runs.
    static CWQStoreLookupImpl store;
    return &store;
}

void CWQStoreLookupImpl::install()
{
    CWQStoreLookup::install(instance());
}

QVariantMap CWQStoreLookupImpl::getResource(quint64 uPlatId, const QString& resId) const
{
    const std::unique_ptr<CWQModelResourceInfo> resource(CWQResourceDB::getResource(uPlatId, resId));
    if (!resource)
        return QVariantMap();
    // The local copy and its key never travel in the map form; the readers here need them.
    QVariantMap map = resource->toMap();
    // Added after toMap(), so they replace whatever the map might hold under these two names.
    map.insert(QStringLiteral("localPath"), resource->localPath);
    map.insert(QStringLiteral("cipherKey"), resource->cipherKey);
    return map;
}

QVariantMap CWQStoreLookupImpl::getOrgCard(quint64 uPlatId, const QString& userUniId) const
{
    const std::unique_ptr<CWQModelCard> card(CKLOrganizaionDB::getCard(uPlatId, userUniId));
    return card ? card->toMap() : QVariantMap();
}

qint64 CWQStoreLookupImpl::getConvGroupCreateTime(quint64 uPlatId, const QString& dialogId) const
{
    return CKLConvGroupDB::GetConvGroupCreateTime(uPlatId, dialogId);
}

QVariantMap CWQStoreLookupImpl::getContactByUniId(quint64 uPlatId, const QString& uniId) const
{
    const std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactByUniId(uPlatId, uniId));
    return contact ? contact->toMap() : QVariantMap();
}

void CWQStoreLookupImpl::updateFavoriteCache(quint64 uPlatId, quint64 favId, const QString& cache)
{
    CWQFavoriteDB::updateCache(uPlatId, favId, cache);
}

void CWQStoreLookupImpl::updateMessageCache(quint64 uPlatId, quint64 msgId, const QString& cache)
{
    // The message table takes a signed id; values up to 2^63-1 pass through the cast unchanged.
    CKLUserMessageDB::updateMsgCache(uPlatId, qint64(msgId), cache);
}
