#include "modules/CWQModuleReqAudio.h"

void CWQModuleReqAudio::createDB() { }

void CWQModuleReqAudio::sync(quint64, int) { }

bool CWQModuleReqAudio::handleResponse(CWQPtclBase*, const QByteArray&)
{
    return false;
}

CWQPtclBase* CWQModuleReqAudio::createNotifyPacket(int)
{
    return nullptr;
}
