#include "modules/CWQModuleReqChatList.h"

#include "modules/CWQPublicAccounts.h"
#include "store/CWQChatListDB.h"

void CWQModuleReqChatList::createDB()
{
    createTable<CWQChatListDB>();
}

void CWQModuleReqChatList::sync(quint64, int) { }

bool CWQModuleReqChatList::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    return CWQPublicAccounts::handleResponse(packet);
}

CWQPtclBase* CWQModuleReqChatList::createNotifyPacket(int)
{
    return nullptr;
}
