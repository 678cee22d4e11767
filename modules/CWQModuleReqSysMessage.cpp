#include "modules/CWQModuleReqSysMessage.h"

#include "store/CKLSysMessageDB.h"

void CWQModuleReqSysMessage::createDB()
{
    createTable<CKLSysMessageDB>();
}

void CWQModuleReqSysMessage::sync(quint64, int) { }

bool CWQModuleReqSysMessage::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqSysMessage::createNotifyPacket(int)
{
    return nullptr;
}
