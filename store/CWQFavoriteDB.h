#pragma once

#include "store/CWQBaseDB.h"

#include <QVariantMap>

class CKLModelFavorite;
class CWQModelUserMessage;

// The user's favourites as the server lists them (table favorite, one row per favId), read back as
// records or presented as received chat messages for the renderer. Records returned are new and
// owned by the caller.
class CWQFavoriteDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // Stores the favourite; one already stored is updated in place (its local cache kept unless the
    // record brings one). The row id, 0 on failure.
    static qint64 addFavorite(quint64 uPlatId, const CKLModelFavorite* favorite);
    // favId 0 empties the table.
    static void removeFavorite(quint64 uPlatId, quint64 favId);
    static void updateCache(quint64 uPlatId, quint64 favId, const QString& cache);
    // Column name to value of the favourite on the current platform; empty when there is none.
    static QVariantMap getInfo(quint64 favId);
    static CKLModelFavorite* getFavById(quint64 uPlatId, quint64 favId);

    // Every favourite as a message on the platform's local-query thread, announced as
    // NOTIFY_REFRESH_FAV_QUERY.
    static void getFavMsgsAsync(CWQFavoriteDB* table, quint64 uPlatId, const QString& dialogId);
    static void getFavMsgs(
        CWQFavoriteDB* table, quint64 uPlatId, const QString& dialogId, qint64, int reqCount);

    static CKLModelFavorite* readFavorite(const QSqlRecord& row);
    static void readFavMsg(const QSqlRecord& row, CWQModelUserMessage* message);
};
