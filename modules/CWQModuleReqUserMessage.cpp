#include "modules/CWQModuleReqUserMessage.h"

#include "store/CKLUserMessageDB.h"

void CWQModuleReqUserMessage::createDB()
{
    createTable<CKLUserMessageDB>();
}

void CWQModuleReqUserMessage::sync(quint64, int) { }

bool CWQModuleReqUserMessage::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqUserMessage::createNotifyPacket(int)
{
    return nullptr;
}
