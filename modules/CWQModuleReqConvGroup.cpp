#include "modules/CWQModuleReqConvGroup.h"

#include "store/CKLConvGroupDB.h"

void CWQModuleReqConvGroup::createDB()
{
    createTable<CKLConvGroupDB>();
}

void CWQModuleReqConvGroup::sync(quint64, int) { }

bool CWQModuleReqConvGroup::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqConvGroup::createNotifyPacket(int)
{
    return nullptr;
}
