#include "modules/CWQModuleReqActivity.h"

void CWQModuleReqActivity::createDB() { }

void CWQModuleReqActivity::sync(quint64, int) { }

bool CWQModuleReqActivity::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqActivity::createNotifyPacket(int)
{
    return nullptr;
}
