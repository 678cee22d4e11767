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

void CWQModuleReqResource::getResource(
    quint64, const QString&, const QString&, bool, const QVariantMap&, const QVariantMap&, bool)
{
}
