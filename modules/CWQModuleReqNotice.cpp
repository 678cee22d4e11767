#include "modules/CWQModuleReqNotice.h"

#include "store/CWQNoticeDB.h"

void CWQModuleReqNotice::createDB()
{
    createTable<CWQNoticeDB>();
}

void CWQModuleReqNotice::sync(quint64, int) { }

bool CWQModuleReqNotice::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqNotice::createNotifyPacket(int)
{
    return nullptr;
}
