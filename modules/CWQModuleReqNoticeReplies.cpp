// The requests about one notice and their replies: details, replies, members, answers,
// management, answering, replying, unconfirmed members and remind calls.
#include "modules/CWQModuleReqNotice.h"

#include "core/CWQNotifyCenter.h"
#include "protocol/packets/NoticePackets.h"
#include "store/CWQNoticeDB.h"

#include <memory>

namespace {

// Allocates a request of the given packet type with the notice id already set, so that each method
// below fills in only the fields of its own request. The raw pointer has no owner here: each
// caller passes it straight on to sendToPlatform. Packet needs a default constructor and a
// noticeUniId member.
template <typename Packet> Packet* about(const QString& noticeUniId)
{
    auto* packet = new Packet;
    packet->noticeUniId = noticeUniId;
    return packet;
}

} // namespace

void CWQModuleReqNotice::queryNoticeDetail(qulonglong uPlatId, const QString& noticeUniId)
{
    sendToPlatform(uPlatId, about<CWQPtclQueryNoticeDetail>(noticeUniId));
}

void CWQModuleReqNotice::queryNoticeReply(qulonglong uPlatId, const QString& noticeUniId, int batchSize,
    qlonglong lastMsgId, const QString& queryDirection)
{
    auto* packet = about<CWQPtclQueryNoticeReply>(noticeUniId);
    packet->batchSize = batchSize;
    packet->lastMessageId = lastMsgId;
    packet->queryDirection = queryDirection;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::queryNoticeMember(qulonglong uPlatId, const QString& noticeUniId, qlonglong optionId,
    int operationType, int batchSize, qlonglong lastServerRecId)
{
    auto* packet = about<CWQPtclQueryNoticeMember>(noticeUniId);
    packet->optionId = optionId;
    packet->operationType = operationType;
    packet->batchSize = batchSize;
    packet->lastServerRecId = lastServerRecId;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::queryNoticeTopicRecord(qulonglong uPlatId, const QString& noticeUniId,
    qlonglong topicId, int batchSize, qlonglong lastTopicRecordId)
{
    auto* packet = about<CWQPtclQueryNoticeTopicRecord>(noticeUniId);
    packet->topicId = topicId;
    packet->batchSize = batchSize;
    packet->lastTopicRecordId = lastTopicRecordId;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::manageNotice(qulonglong uPlatId, const QString& noticeUniId, int operationType)
{
    auto* packet = about<CWQPtclManageNotice>(noticeUniId);
    packet->operationType = operationType;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::joinNotice(
    qulonglong uPlatId, const QString& noticeUniId, const LIST_NOTICETOPIC_RECORD& listNoticeRec)
{
    auto* packet = about<CWQPtclJoinNotice>(noticeUniId);
    // Null entries are dropped, so the packet's list holds real records only. Just the pointers
    // are copied: the records themselves now belong to the packet, and the caller must not delete
    // them.
    for (CWQModelNoticeTopicRecord* record : listNoticeRec) {
        if (record)
            packet->noticeTopicRecordList.append(record);
    }
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::replyNotice(qulonglong uPlatId, const QString& noticeUniId, const QString& content)
{
    auto* packet = about<CWQPtclReplyNotice>(noticeUniId);
    packet->content = content;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqNotice::queryNoticeUnconfirmMemberMobile(
    qulonglong uPlatId, const QString& noticeUniId, int batchSize, qlonglong lastServerRecId)
{
    auto* packet = about<CWQPtclQueryNoticeUnconfirmMemberMobile>(noticeUniId);
    packet->batchSize = batchSize;
    packet->lastServerRecId = lastServerRecId;
    sendToPlatform(uPlatId, packet);
}

// Fills one of the packet's two callee lists. The conditional picks the member to assign to: with
// isPhone true the entries go into calleeList, otherwise into calleeUserUniIdList, and the other
// list keeps its initial value.
void CWQModuleReqNotice::remindCallRequset(qulonglong uPlatId, const QString& noticeUniId, int type,
    const QString& content, const QStringList& calleeList, bool isPhone)
{
    auto* packet = about<CWQPtclRemindCallRequest>(noticeUniId);
    packet->type = type;
    packet->content = content;
    (isPhone ? packet->calleeList : packet->calleeUserUniIdList) = calleeList;
    sendToPlatform(uPlatId, packet);
}

// Turns one reply into one refresh notification. Each case picks the notification type and adds
// its values to the shared map, and the call at the end sends it with the reply's state code. A
// failed request is therefore notified too, with the reduced map its case leaves.
void CWQModuleReqNotice::onNoticeReply(CWQPtclBase* packet)
{
    // The cast is unchecked and noticeUniId is read before the switch, so every packet handed to
    // this method must derive from CWQPtclNoticeUniIdBase, even one whose type ends in the default
    // branch.
    auto* request = static_cast<CWQPtclNoticeUniIdBase*>(packet);
    const quint64 uPlatId = packet->uPlatId;
    const bool ok = packet->stateCode == 0;
    QVariantMap map { { QStringLiteral("noticeUniId"), request->noticeUniId } };
    // This initial value serves the detail query, the one handled case that sets no type of its
    // own.
    WQNR::NOTIFY_TYPE type = WQNR::NOTIFY_REFRESH_QUERY_NOTICE_DETAIL;

    // Details and answers: stored keeping the local read count, questions reported apart.
    auto detailRule = [&](CWQModelNoticDetail* detail) {
        // A failed reply, or one without a notice, leaves the map with the notice id alone, and
        // nothing is stored.
        if (!ok || !detail || !detail->noticeEntity)
            return;
        // The order matters. The missing role is marked before storing so that the stored rows
        // carry it, and the questions leave the notice before addCopies, which requires a notice
        // without them. The map is filled from the reply, not read back from the tables.
        markNoRole(detail);
        storeDetail(uPlatId, detail, StoreForm::KeepReadCount);
        moveTopics(map, detail);
        addCopies(map, detail);
    };

    switch (packet->header.ptclType) {
    case PTCL_QUERY_NOTICE_DETAIL:
        detailRule(static_cast<CWQPtclQueryNoticeDetail*>(packet)->noticeDetail);
        break;
    case PTCL_JOIN_NOTICE:
        type = WQNR::NOTIFY_REFRESH_JOIN_NOTICE;
        detailRule(static_cast<CWQPtclJoinNotice*>(packet)->noticeDetail);
        break;
    case PTCL_QUERY_NOTICE_REPLY: {
        auto* reply = static_cast<CWQPtclQueryNoticeReply*>(packet);
        type = WQNR::NOTIFY_REFRESH_QUERY_NOTICE_REPLY;
        // The direction goes back on failure as well, so the receiver can tell which of its
        // queries ended; the position and the replies are added only on success.
        map.insert(QStringLiteral("queryDirection"), reply->queryDirection);
        if (ok) {
            map.insert(QStringLiteral("lastMessageId"), reply->lastMessageId);
            map.insert(QStringLiteral("replyList"), reply->noticeReplyList);
        }
        break;
    }
    case PTCL_QUERY_NOTICE_MEMBER: {
        auto* reply = static_cast<CWQPtclQueryNoticeMember*>(packet);
        type = WQNR::NOTIFY_REFRESH_QUERY_NOTICE_MEMBER;
        // The query's own values are returned whatever the state code. lastServerRecId is the
        // field that queryNoticeMember filled, while newServerRecId comes from a separate field,
        // so the receiver sees both positions. memberList is missing after a failure but present
        // and empty when a successful reply has no members.
        map.insert(QStringLiteral("batchSize"), reply->batchSize);
        map.insert(QStringLiteral("optionId"), reply->optionId);
        map.insert(QStringLiteral("operationType"), reply->operationType);
        map.insert(QStringLiteral("lastServerRecId"), reply->lastServerRecId);
        map.insert(QStringLiteral("newServerRecId"), reply->replyLastServerRecId);
        if (ok) {
            QVariantList members;
            for (const CWQModelNoticeMember* member : reply->noticeMemberList)
                members.append(member->toMap());
            map.insert(QStringLiteral("memberList"), members);
        }
        break;
    }
    case PTCL_QUERY_NOTICE_TOPIC_RECORD: {
        auto* reply = static_cast<CWQPtclQueryNoticeTopicRecord*>(packet);
        type = WQNR::NOTIFY_REFRESH_QUERY_NOTICE_TOPIC_RECORD;
        map.insert(QStringLiteral("topicId"), reply->topicId);
        if (ok) {
            QVariantList records;
            // A record without a member still gets its row, with an empty name, so the list stays
            // as long as the reply's.
            for (const CWQModelNoticeTopicRecord* record : reply->noticeTopicRecordList) {
                records.append(QVariantMap {
                    { QStringLiteral("name"), record->noticeMember ? record->noticeMember->name : QString() },
                    { QStringLiteral("content"), record->content },
                    { QStringLiteral("createTime"), record->createTime } });
            }
            map.insert(QStringLiteral("noticeTopicRecordList"), records);
            map.insert(QStringLiteral("lastTopicRecordId"), reply->lastTopicRecordId);
            // The id of the last record is added only when there is one, because last() must not
            // be called on an empty list. Records with the ids 9, 7 and 5 give newTopicRecordId 5;
            // an empty reply leaves the key out.
            if (!reply->noticeTopicRecordList.isEmpty())
                map.insert(QStringLiteral("newTopicRecordId"), reply->noticeTopicRecordList.last()->id);
        }
        break;
    }
    case PTCL_MANAGE_NOTICE: {
        auto* reply = static_cast<CWQPtclManageNotice*>(packet);
        type = WQNR::NOTIFY_REFRESH_MANAGE_NOTICE;
        // A refused action leaves the tables alone and reports neither action nor operationType,
        // just the notice id and the state.
        if (!ok)
            break;
        // Operation 2 is the deletion: the notice is removed from the store and the map gets no
        // copies of it. Any other operation is treated as an update.
        if (reply->operationType == 2) {
            CWQNoticeDB::removeNotice(uPlatId, reply->noticeUniId);
            map.insert(QStringLiteral("action"), int(WQ::SYNC_CMD_ACTION_DEL));
        } else {
            CWQModelNoticDetail* detail = reply->noticeDetail;
            if (detail && detail->noticeEntity) {
                markNoRole(detail);
                // A notice first stored here has all its replies read; a stored one keeps its count.
                detail->noticeEntity->readReplyCount = detail->noticeEntity->replyCount;
                // The questions are discarded here and not reported as "topicList", unlike in the
                // detail and answer replies. They must still be cleared before addCopies.
                storeDetail(uPlatId, detail, StoreForm::KeepReadCount);
                detail->noticeEntity->clearTopicList();
                addCopies(map, detail);
            }
            // Set even when the reply brought no notice, so a receiver must expect an update
            // without "noticeEntity".
            map.insert(QStringLiteral("action"), int(WQ::SYNC_CMD_ACTION_UPDATE));
        }
        map.insert(QStringLiteral("operationType"), reply->operationType);
        break;
    }
    case PTCL_REPLY_NOTICE: {
        auto* reply = static_cast<CWQPtclReplyNotice*>(packet);
        type = WQNR::NOTIFY_REFRESH_REPLY_NOTICE;
        if (ok && !reply->noticeReply.isEmpty()) {
            // The user's own reply leaves no unread replies and lifts the notice to the top.
            CWQBaseDB::beginTransaction(uPlatId);
            // Both changes share one transaction, and the commit comes before the notice is read
            // back, so the count reported below includes this update. A reply without "createTime"
            // yields 0 as the time.
            CWQNoticeDB::updateReplyCount(uPlatId, reply->noticeUniId);
            CWQNoticeDB::updateSortedTime(uPlatId, reply->noticeUniId,
                reply->noticeReply.value(QStringLiteral("createTime")).toLongLong());
            CWQBaseDB::commitTransaction(uPlatId);
            map.insert(QStringLiteral("reply"), reply->noticeReply);
            // Every record of the notice on screen takes the stored count, whichever page hears
            // the reply first: counting it once more per page would depend on their order.
            const std::unique_ptr<CWQModelNoticDetail> stored(
                CWQNoticeDB::getNoticeByUniId(uPlatId, reply->noticeUniId));
            // A notice that is not in the store has no count to report, so "replyCount" is left
            // out.
            if (stored && stored->noticeEntity)
                map.insert(QStringLiteral("replyCount"), stored->noticeEntity->replyCount);
        }
        break;
    }
    case PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE: {
        auto* reply = static_cast<CWQPtclQueryNoticeUnconfirmMemberMobile*>(packet);
        type = WQNR::NOTIFY_REFRESH_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE;
        if (ok) {
            map.insert(QStringLiteral("mobileList"), reply->mobileList);
            map.insert(QStringLiteral("failCount"), reply->failCount);
            map.insert(QStringLiteral("lastServerRecId"), reply->lastServerRecId);
        }
        break;
    }
    // The outcome is the state code alone; the map adds nothing to the notice id.
    case PTCL_REMIND_CALL_REQUEST:
        type = WQNR::NOTIFY_REFRESH_REMIND_CALLREQUSET;
        break;
    // An unknown type ends here without a notification.
    default:
        return;
    }
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, type, packet->stateCode, packet->stateDesc, map);
}
