#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 7: the user's favourites. Adds and removes them on the server and replaces the
// platform's favorite table with the server's list; the views read the table themselves.
class CWQModuleReqFavorite : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_FAVORITE;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // Answered by NOTIFY_REFRESH_FAV_RESP_QUERY once the table holds the server's list.
    Q_INVOKABLE void queryFavorite(quint64 uPlatId);
    // Answered by NOTIFY_REFRESH_FAV_CREATE with "dialogId" = reqTag (not sent to the server).
    Q_INVOKABLE void createFavorite(
        quint64 uPlatId, quint64 nSourceID, uint nCategory, const QString& reqTag = QString());
    // Answered by NOTIFY_REFRESH_FAV_REMOVE with "favoriteId".
    Q_INVOKABLE void removeFavorite(quint64 uPlatId, quint64 favId);
};
