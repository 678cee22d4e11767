#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CKLModelFavorite.h"
#include "records/CWQOwnedRecordList.h"

// Command ids of the user's favourites.
enum FavoriteCommand : quint32 {
    PTCL_FAVORITE_CREATE = 11101,
    PTCL_FAVORITE_REMOVE = 11102,
    PTCL_FAVORITE_QUERY_PRE = 11103,
};

// Keeps a message or item as a favourite.
class CKLPtclFavoriteCreate : public CWQPtclBase {
public:
    CKLPtclFavoriteCreate();
    QVariantMap buildRequest() override;

    quint64 sourceId = 0;
    quint32 sourceCategory = 0;
};

// Removes a favourite.
class CKLPtclFavoriteRemove : public CWQPtclBase {
public:
    CKLPtclFavoriteRemove();
    QVariantMap buildRequest() override;

    quint64 favoriteId = 0;
};

// Lists the user's favourites.
class CKLPtclFavoriteQueryPre : public CWQPtclBase {
public:
    CKLPtclFavoriteQueryPre();
    CKLPtclFavoriteQueryPre(const CKLPtclFavoriteQueryPre&) = delete;
    CKLPtclFavoriteQueryPre& operator=(const CKLPtclFavoriteQueryPre&) = delete;
    ~CKLPtclFavoriteQueryPre() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 favoriteId = 0;
    quint32 count = 0;
    // Owned; null until a successful reply, which may list no favourite at all.
    CWQOwnedRecordList<CKLModelFavorite>* favorites = nullptr;
};
