#include "modules/CWQModuleReqResource.h"

#include "store/CWQResourceDB.h"

void CWQModuleReqResource::createDB()
{
    createTable<CWQResourceDB>();
}

void CWQModuleReqResource::sync(quint64, int) { }

bool CWQModuleReqResource::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqResource::createNotifyPacket(int)
{
    return nullptr;
}
