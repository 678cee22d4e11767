/*
 * Sends favourite requests to the server and applies the replies to the local favourites table. A
 * successful removal deletes one row and a successful query rewrites the table, while a creation
 * changes nothing locally, so a new favourite shows up only after another queryFavorite. Each
 * handled reply ends in a notification, sent after the table work so that listeners read the new
 * state.
 */
#include "modules/CWQModuleReqFavorite.h"

#include "core/CWQNotifyCenter.h"
#include "protocol/packets/FavoritePackets.h"
#include "records/CKLModelFavorite.h"
#include "store/CWQFavoriteDB.h"

void CWQModuleReqFavorite::createDB()
{
    createTable<CWQFavoriteDB>();
}

// Nothing is fetched at synchronisation; the list is requested through queryFavorite.
void CWQModuleReqFavorite::sync(quint64, int) { }

CWQPtclBase* CWQModuleReqFavorite::createNotifyPacket(int)
{
    return nullptr;
}

void CWQModuleReqFavorite::queryFavorite(quint64 uPlatId)
{
    auto* packet = new CKLPtclFavoriteQueryPre;
    packet->favoriteId = 0;
    packet->count = 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqFavorite::createFavorite(
    quint64 uPlatId, quint64 nSourceID, uint nCategory, const QString& reqTag)
{
    auto* packet = new CKLPtclFavoriteCreate;
    packet->sourceId = nSourceID;
    packet->sourceCategory = nCategory;
    // The tag stays with the request so that handleResponse can return it as "dialogId", letting
    // the caller match the answer to its own request.
    packet->reqTag = reqTag;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqFavorite::removeFavorite(quint64 uPlatId, quint64 favId)
{
    auto* packet = new CKLPtclFavoriteRemove;
    packet->favoriteId = favId;
    sendToPlatform(uPlatId, packet);
}

bool CWQModuleReqFavorite::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    const quint64 uPlatId = packet->uPlatId;
    CWQNotifyCenter* notify = CWQNotifyCenter::instance();
    switch (packet->header.ptclType) {
    case PTCL_FAVORITE_CREATE:
        // The new favourite reaches the table with the next list.
        notify->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_FAV_CREATE, packet->stateCode,
            packet->stateDesc, QVariantMap { { QStringLiteral("dialogId"), packet->reqTag } });
        return true;
    case PTCL_FAVORITE_REMOVE: {
        // The id is read before the state check because the notification carries it after a
        // failure too.
        const quint64 favId = static_cast<CKLPtclFavoriteRemove*>(packet)->favoriteId;
        // favId 0 would empty the whole table.
        if (packet->stateCode == 0 && favId != 0)
            CWQFavoriteDB::removeFavorite(uPlatId, favId);
        notify->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_FAV_REMOVE, packet->stateCode,
            packet->stateDesc, QVariantMap { { QStringLiteral("favoriteId"), favId } });
        return true;
    }
    case PTCL_FAVORITE_QUERY_PRE: {
        auto* reply = static_cast<CKLPtclFavoriteQueryPre*>(packet);
        // On an error code the old rows are kept and only the notification goes out.
        if (reply->stateCode == 0) {
            // One transaction: a reader never sees the table half replaced.
            CWQBaseDB::beginTransaction(uPlatId);
            // Id 0 clears all favourites of the platform, which also drops those deleted
            // elsewhere. The clearing must come before the inserts.
            CWQFavoriteDB::removeFavorite(uPlatId, 0);
            // A successful reply without a list counts as an empty one, so the table ends up
            // empty.
            if (reply->favorites) {
                for (const CKLModelFavorite* favorite : *reply->favorites)
                    CWQFavoriteDB::addFavorite(uPlatId, favorite);
            }
            CWQBaseDB::commitTransaction(uPlatId);
        }
        notify->wqNotifyRefresh(
            uPlatId, WQNR::NOTIFY_REFRESH_FAV_RESP_QUERY, reply->stateCode, reply->stateDesc);
        return true;
    }
    default:
        return false;
    }
}
