#include "modules/CWQModuleReqLibBase.h"

void CWQModuleReqLibBase::createDB() { }

void CWQModuleReqLibBase::sync(quint64, int) { }

bool CWQModuleReqLibBase::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqLibBase::createNotifyPacket(int)
{
    return nullptr;
}
