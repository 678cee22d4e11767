#include "modules/CWQModuleReqFavorite.h"

#include "store/CWQFavoriteDB.h"

void CWQModuleReqFavorite::createDB()
{
    createTable<CWQFavoriteDB>();
}

void CWQModuleReqFavorite::sync(quint64, int) { }

bool CWQModuleReqFavorite::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqFavorite::createNotifyPacket(int)
{
    return nullptr;
}
