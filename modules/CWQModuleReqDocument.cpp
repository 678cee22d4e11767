#include "modules/CWQModuleReqDocument.h"

#include "store/CWQCommonDB.h"

void CWQModuleReqDocument::createDB()
{
    createTable<CWQCommonDB>();
}

void CWQModuleReqDocument::sync(quint64, int) { }

bool CWQModuleReqDocument::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqDocument::createNotifyPacket(int)
{
    return nullptr;
}
