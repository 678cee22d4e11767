/*
 * Synchronises notices with the server, stores them and passes copies on to listeners. synchNotice
 * asks for changes since a saved time, and onSynch applies the returned commands as one batch,
 * moving that time forward only after the commit. sendNotice publishes a notice, and onSend stores
 * the detail the server returns. Packet objects hold raw pointers, so topics are stripped or
 * turned into maps before the notice is copied into a notification.
 */
#include "modules/CWQModuleReqNotice.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/NoticePackets.h"
#include "store/CWQNoticeDB.h"

void CWQModuleReqNotice::createDB()
{
    createTable<CWQNoticeDB>();
}

void CWQModuleReqNotice::sync(quint64 uPlatId, int type)
{
    if (type == SyncAll || type == SyncNotices)
        synchNotice(uPlatId);
}

CWQPtclBase* CWQModuleReqNotice::createNotifyPacket(int)
{
    return nullptr;
}

void CWQModuleReqNotice::synchNotice(qulonglong uPlatId)
{
    auto* packet = new CWQPtclSynchNotice;
    const CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // Without settings, or before any synchronisation, the time is 0, which onSynch treats as the
    // first run.
    packet->lastQueryTime = settings ? settings->syncNoticeTime() : 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::sendNotice(qulonglong uPlatId, CWQModelNoticeEntity* notice,
    const QStringList& userUniIdList, const QVariantList& groupList)
{
    auto* packet = new CWQPtclSendNotice;
    // The pointer itself goes into the packet, with no copy made here. onSend reads the uuid of
    // the packet's notice, so it has to be set before sending for the composer to recognise the
    // reply.
    packet->noticeEntity = notice;
    packet->userUniIdList = userUniIdList;
    packet->invitedGroups = groupList;
    sendToPlatform(uPlatId, packet);
}

bool CWQModuleReqNotice::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    switch (packet->header.ptclType) {
    case PTCL_SYNCH_NOTICE:
        onSynch(packet);
        return true;
    case PTCL_SEND_NOTICE:
        onSend(packet);
        return true;
    // These replies share one handler, which has to tell them apart by packet type.
    case PTCL_QUERY_NOTICE_DETAIL:
    case PTCL_QUERY_NOTICE_REPLY:
    case PTCL_QUERY_NOTICE_MEMBER:
    case PTCL_QUERY_NOTICE_TOPIC_RECORD:
    case PTCL_MANAGE_NOTICE:
    case PTCL_JOIN_NOTICE:
    case PTCL_REPLY_NOTICE:
    case PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE:
    case PTCL_REMIND_CALL_REQUEST:
        onNoticeReply(packet);
        return true;
    default:
        return false;
    }
}

// Writes the notice first, then the creator, then the user's own member record, and undoes all of
// it when one step fails. A detail without a notice returns true, so it does not count as a failed
// write. onSynch calls this inside its own transaction and relies on the two nesting.
bool CWQModuleReqNotice::storeDetail(quint64 uPlatId, const CWQModelNoticDetail* detail, StoreForm form)
{
    if (!detail || !detail->noticeEntity)
        return true;
    CWQBaseDB::beginTransaction(uPlatId);
    bool stored = form == StoreForm::KeepReadCount ? CWQNoticeDB::updateNotice(uPlatId, detail->noticeEntity)
                                                   : CWQNoticeDB::addNotice(uPlatId, detail->noticeEntity);
    if (stored && detail->creatorMember)
        stored = CWQNoticeDB::addNoticeMember(uPlatId, detail->creatorMember);
    // The same person may be both creator and self: if both carry the id u1, one member record is
    // written, not two.
    if (stored && detail->selfMember
        && (!detail->creatorMember || detail->selfMember->userUniId != detail->creatorMember->userUniId))
        stored = CWQNoticeDB::addNoticeMember(uPlatId, detail->selfMember);
    if (!stored) {
        CWQBaseDB::rollbackTransaction(uPlatId);
        return false;
    }
    return CWQBaseDB::commitTransaction(uPlatId);
}

// The objects are copied by value so that the map remains valid after the packet and its detail
// are destroyed.
void CWQModuleReqNotice::addCopies(QVariantMap& map, const CWQModelNoticDetail* detail)
{
    if (!detail)
        return;
    if (detail->noticeEntity)
        map.insert(QStringLiteral("noticeEntity"), QVariant::fromValue(*detail->noticeEntity));
    if (detail->creatorMember)
        map.insert(QStringLiteral("creatorMember"), QVariant::fromValue(*detail->creatorMember));
}

void CWQModuleReqNotice::moveTopics(QVariantMap& map, CWQModelNoticDetail* detail)
{
    QVariantList topics;
    if (detail && detail->noticeEntity) {
        // The topics are turned into maps before clearTopicList, as the pointers must not be used
        // afterwards. The key is set even without a detail, so listeners find at least an empty
        // list.
        for (const CWQModelNoticeTopic* topic : detail->noticeEntity->topicList)
            topics.append(topic->toMap());
        detail->noticeEntity->clearTopicList();
    }
    map.insert(QStringLiteral("topicList"), topics);
}

void CWQModuleReqNotice::markNoRole(CWQModelNoticDetail* detail)
{
    // Having no member record and having one with an empty role are treated alike; both set the
    // status to -2.
    if (detail && detail->noticeEntity && (!detail->selfMember || detail->selfMember->roleCode.isEmpty()))
        detail->noticeEntity->selfMemberStatus = -2;
}

void CWQModuleReqNotice::onSynch(CWQPtclBase* packet)
{
    auto* reply = static_cast<CWQPtclSynchNotice*>(packet);
    // A failed synchronisation ends without a notification and leaves the saved time alone, so the
    // next one asks for the same range.
    if (reply->stateCode != 0)
        return;
    const quint64 uPlatId = reply->uPlatId;
    CWQBuilder* builder = CWQBuilder::instance();
    CWQSettings* settings = builder->getPlatSettings(uPlatId);
    // This must be read before the new time is saved below, or a first run would look like a later
    // one.
    const bool first = !settings || settings->syncNoticeTime() == 0;
    QVariantList updated;
    bool stored = true;
    CWQBaseDB::beginTransaction(uPlatId);
    for (CWQModelSynchNoticeCmd* command : reply->synchNoticeCmds) {
        CWQModelNoticDetail* detail = command->noticeDetail;
        // A command without a notice is skipped: it does not fail the batch and is not reported to
        // listeners.
        if (!detail || !detail->noticeEntity)
            continue;
        // For a notice with 5 replies, the first run sets readReplyCount to 5, leaving none
        // unread; a later run sets it to 0, leaving all 5 unread.
        CWQModelNoticeEntity* notice = detail->noticeEntity;
        // The first synchronisation shows old replies as read; later new notices start unread.
        notice->readReplyCount = first ? notice->replyCount : 0;
        // An action other than add, update or delete stores nothing but is still listed in the
        // notification.
        if (command->action == WQ::SYNC_CMD_ACTION_ADD || command->action == WQ::SYNC_CMD_ACTION_UPDATE)
            stored = storeDetail(uPlatId, detail, StoreForm::KeepReadCount);
        else if (command->action == WQ::SYNC_CMD_ACTION_DEL)
            stored = CWQNoticeDB::removeNotice(uPlatId, notice->noticeUniId);
        if (!stored)
            break;
        // The topics are dropped after storing, which may still need them, and before addCopies,
        // so the copy in the notification holds no topic pointers.
        notice->clearTopicList();
        QVariantMap entry { { QStringLiteral("action"), command->action },
            { QStringLiteral("noticeUniId"), notice->noticeUniId } };
        addCopies(entry, detail);
        updated.append(entry);
    }
    if (!stored) {
        // One batch: nothing of it stays, and the unchanged watermark brings it all again.
        CWQBaseDB::rollbackTransaction(uPlatId);
        qCDebug(vkModules) << "notice synchronisation not stored:" << uPlatId;
        return;
    }
    // If the commit fails, the time is not saved and listeners hear nothing, so the same changes
    // are requested again.
    if (!CWQBaseDB::commitTransaction(uPlatId))
        return;
    // A reply for a platform removed meanwhile saves no watermark.
    if (builder->getUniPlatManager(uPlatId) && settings)
        settings->saveSyncNoticeTime(reply->serverTime);
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_SYNCH_NOTICE, 0,
        reply->stateDesc, QVariantMap { { QStringLiteral("updateNoticeList"), updated } });
}

void CWQModuleReqNotice::onSend(CWQPtclBase* packet)
{
    auto* reply = static_cast<CWQPtclSendNotice*>(packet);
    // The request's notice id comes back with every result: a composer knows its own reply.
    QVariantMap map;
    if (reply->noticeEntity && !reply->noticeEntity->uuid.isEmpty())
        map.insert(QStringLiteral("uuid"), reply->noticeEntity->uuid);
    if (reply->stateCode == 0 && reply->noticeDetail && reply->noticeDetail->noticeEntity) {
        storeDetail(reply->uPlatId, reply->noticeDetail, StoreForm::InsertOrReplace);
        // moveTopics has to run before addCopies: it takes the topics out as maps and empties the
        // list, so the copied notice doesn't share topic pointers with the packet.
        moveTopics(map, reply->noticeDetail);
        addCopies(map, reply->noticeDetail);
        map.insert(QStringLiteral("action"), 0);
        map.insert(QStringLiteral("noticeUniId"), reply->noticeDetail->noticeEntity->noticeUniId);
    }
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        reply->uPlatId, WQNR::NOTIFY_REFRESH_SEND_NOTICE, reply->stateCode, reply->stateDesc, map);
}
