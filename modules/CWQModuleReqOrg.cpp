#include "modules/CWQModuleReqOrg.h"

#include "store/CKLOrganizaionDB.h"

void CWQModuleReqOrg::createDB()
{
    createTable<CKLOrganizaionDB>();
}

void CWQModuleReqOrg::sync(quint64, int) { }

bool CWQModuleReqOrg::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqOrg::createNotifyPacket(int)
{
    return nullptr;
}
