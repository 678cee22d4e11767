/*
 * Turns activity requests into packets and activity replies into notifications. Each request
 * method fills one packet and passes it to sendToPlatform, which takes it over; handleResponse
 * picks the reply by its command number and casts it to the matching type. Detail, join and end
 * replies share one shape, a map under "activity", while the list reply carries its dialog id and
 * result list.
 */
#include "modules/CWQModuleReqActivity.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQModuleNotify.h"
#include "protocol/packets/ActivityPackets.h"
#include "records/CKLModelActivityInfo.h"

namespace {

// An empty map stands for no activity (a failed reply).
QVariantMap activityMap(const CKLModelActivityInfo* activity)
{
    return activity ? activity->toMap() : QVariantMap();
}

// The cast is unchecked, so Packet must be the class that belongs to the packet's command, and it
// must have an activity member.
template <typename Packet> void notifyActivity(const CWQPtclBase* packet, WQNR::NOTIFY_TYPE type)
{
    notifyReply(packet, type,
        { { QStringLiteral("activity"), activityMap(static_cast<const Packet*>(packet)->activity) } });
}

} // namespace

void CWQModuleReqActivity::createDB() { }

void CWQModuleReqActivity::sync(quint64, int) { }

// Null for every command, as the module handles no pushes.
CWQPtclBase* CWQModuleReqActivity::createNotifyPacket(int)
{
    return nullptr;
}

bool CWQModuleReqActivity::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    switch (packet->header.ptclType) {
    case PTCL_ACTIVITY_QUERY_NEW: {
        auto* list = static_cast<CKLPtclActivityQueryNew*>(packet);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_ACTIVITY_QUERYNEW,
            { { QStringLiteral("dialogId"), list->groupDialogId },
                { QStringLiteral("result"), list->activitys } });
        return true;
    }
    case PTCL_QUERY_ACTIVITY:
        notifyActivity<CKLPtclQueryActivity>(packet, WQNR::NOTIFY_REFRESH_ACTIVITY_QUERY_DETAIL);
        return true;
    case PTCL_END_ACTIVITY:
        notifyActivity<CKLPtclEndActivity>(packet, WQNR::NOTIFY_REFRESH_ACTIVITY_END);
        return true;
    case PTCL_JOIN_ACTIVITY:
        notifyActivity<CKLPtclJoinActivity>(packet, WQNR::NOTIFY_REFRESH_ACTIVITY_JOIN);
        return true;
    default:
        return false;
    }
}

void CWQModuleReqActivity::queryActitityNew(qulonglong uPlatId, const QString& groupDialogId)
{
    auto* packet = new CKLPtclActivityQueryNew;
    QString domain;
    // The parse also fills domain, so it must run before the next line reads it. A negative result
    // becomes 0, because a plain cast to quint64 would turn -1 into 18446744073709551615.
    packet->qunId = quint64(qMax<qint64>(0, CWQCommon::parseGroupDialogId(groupDialogId, domain)));
    packet->recordDomain = domain;
    // handleResponse reads this back from the packet as the "dialogId" of the notification.
    packet->groupDialogId = groupDialogId;
    packet->lastSynchTime = 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqActivity::queryActivity(qulonglong uPlatId, qulonglong activityID)
{
    auto* packet = new CKLPtclQueryActivity;
    packet->activityId = activityID;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqActivity::endActivity(qulonglong uPlatId, qulonglong activityID)
{
    auto* packet = new CKLPtclEndActivity;
    packet->activityId = activityID;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqActivity::jionActivity(
    qulonglong uPlatId, qulonglong activityID, const QList<quint64>& listIDs)
{
    auto* packet = new CKLPtclJoinActivity;
    packet->activityId = activityID;
    packet->optionIds = listIDs;
    sendToPlatform(uPlatId, packet);
}
