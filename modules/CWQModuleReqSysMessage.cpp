/*
 * Asks the server for earlier system messages and stores both the replies and the messages the
 * server pushes. Either way the records are written first and the views are notified afterwards,
 * so a view that reads the table on the notice finds the new rows. The packet's type number alone
 * decides how it is read.
 */
#include "modules/CWQModuleReqSysMessage.h"

#include "core/CWQNotifyCenter.h"
#include "protocol/packets/SysMessagePackets.h"
#include "store/CKLSysMessageDB.h"

namespace {

// The records are written whatever the state: a failed reply carries none.
void storeAll(quint64 uPlatId, const CWQOwnedRecordList<CKLModelSysMessage>& messages)
{
    // One transaction spans the whole list, so a batch costs one commit instead of one for every
    // message.
    CWQBaseDB::beginTransaction(uPlatId);
    for (const CKLModelSysMessage* message : messages)
        CKLSysMessageDB::AddSysMessage(uPlatId, message);
    CWQBaseDB::commitTransaction(uPlatId);
}

} // namespace

void CWQModuleReqSysMessage::createDB()
{
    createTable<CKLSysMessageDB>();
}

void CWQModuleReqSysMessage::sync(quint64, int) { }

void CWQModuleReqSysMessage::queryPreSystemMessage(qulonglong uPlatId)
{
    auto* packet = new CKLPtclQueryPreSystemMessage;
    packet->sysMessageId = 0;
    packet->count = 50;
    sendToPlatform(uPlatId, packet);
}

bool CWQModuleReqSysMessage::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    if (packet->header.ptclType == PTCL_QUERY_PRE_SYSTEM_MESSAGE) {
        auto* reply = static_cast<CKLPtclQueryPreSystemMessage*>(packet);
        storeAll(reply->uPlatId, reply->sysMessageList);
        // Sent for a failed reply too; the state code tells the views which it was.
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            reply->uPlatId, WQNR::NOTIFY_SYSMESSAGE_QUERY_PRE, reply->stateCode, reply->stateDesc);
    } else if (packet->header.ptclType == PTCL_NOTIFY_SYSTEM_MESSAGE) {
        auto* push = static_cast<CKLPtclSystemMessage*>(packet);
        storeAll(push->uPlatId, push->sysMessages);
        CWQNotifyCenter::instance()->wqNotifyRefresh(push->uPlatId, WQNR::NOTIFY_SYSMESSAGE_RECV,
            push->stateCode, push->stateDesc,
            QVariantMap { { QStringLiteral("dialogId"), QStringLiteral("DIALOGID_TARVIK") } });
    }
    return false;
}

CWQPtclBase* CWQModuleReqSysMessage::createNotifyPacket(int ptclType)
{
    // The class made here must be the one handleResponse casts this type to.
    return ptclType == PTCL_NOTIFY_SYSTEM_MESSAGE ? new CKLPtclSystemMessage : nullptr;
}
