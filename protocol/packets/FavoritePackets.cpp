/*
 * Builds the request maps for adding, removing and listing favourites; the listing packet also
 * reads its reply. The base class starts each map and is the first to read that reply, and the
 * records are taken only when stateCode is 0.
 */
#include "protocol/packets/FavoritePackets.h"

#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {
const QString kFavoriteId = QStringLiteral("favoriteId");
}

CKLPtclFavoriteCreate::CKLPtclFavoriteCreate()
{
    header.ptclType = PTCL_FAVORITE_CREATE;
}

QVariantMap CKLPtclFavoriteCreate::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("sourceId"), sourceId);
    map.insert(QStringLiteral("sourceCategory"), sourceCategory);
    return map;
}

CKLPtclFavoriteRemove::CKLPtclFavoriteRemove()
{
    header.ptclType = PTCL_FAVORITE_REMOVE;
}

QVariantMap CKLPtclFavoriteRemove::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kFavoriteId, favoriteId);
    return map;
}

CKLPtclFavoriteQueryPre::CKLPtclFavoriteQueryPre()
{
    header.ptclType = PTCL_FAVORITE_QUERY_PRE;
}

CKLPtclFavoriteQueryPre::~CKLPtclFavoriteQueryPre()
{
    delete favorites;
}

QVariantMap CKLPtclFavoriteQueryPre::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kFavoriteId, favoriteId);
    map.insert(QStringLiteral("count"), count);
    return map;
}

void CKLPtclFavoriteQueryPre::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // Pointers to the list of an earlier reply dangle from here on. A failed reply has already
    // returned above and leaves that list in place.
    delete favorites;
    favorites = new CWQOwnedRecordList<CKLModelFavorite>;
    appendRecords(*favorites, reply.value(QStringLiteral("favorites")));
}
