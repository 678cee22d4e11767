#include "modules/CWQModuleReqAccount.h"

void CWQModuleReqAccount::createDB() { }

void CWQModuleReqAccount::sync(quint64, int) { }

bool CWQModuleReqAccount::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqAccount::createNotifyPacket(int)
{
    return nullptr;
}

void CWQModuleReqAccount::initConnection(quint64) { }

void CWQModuleReqAccount::loginWithPassword(quint64) { }

void CWQModuleReqAccount::reconnect(quint64) { }

void CWQModuleReqAccount::logout(CWQUniPlatManager*) { }
