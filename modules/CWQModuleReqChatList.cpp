#include "modules/CWQModuleReqChatList.h"

#include "store/CWQChatListDB.h"

void CWQModuleReqChatList::createDB()
{
    createTable<CWQChatListDB>();
}

void CWQModuleReqChatList::sync(quint64, int) { }

bool CWQModuleReqChatList::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqChatList::createNotifyPacket(int)
{
    return nullptr;
}
