#include "modules/CWQModuleReqContact.h"

#include "store/CWQContactDB.h"

void CWQModuleReqContact::createDB()
{
    createTable<CWQContactDB>();
}

void CWQModuleReqContact::sync(quint64, int) { }

bool CWQModuleReqContact::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqContact::createNotifyPacket(int)
{
    return nullptr;
}
