/*
 * Builds the request maps of the notice service's commands and reads the replies back into the
 * packet's own fields. Each constructor hands its command id down to CWQPtclNoticeBase, which
 * stores it in the header. A request grows from the base outward: the common map, the application
 * code, the id for requests about one notice, then the command's own keys. A reply also goes
 * through the base first, so stateCode is current before any code here tests it. The replies that
 * carry a notice detail share one helper, which replaces the packet's owned record.
 */
#include "protocol/packets/NoticePackets.h"

#include "core/CWQCommonText.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

const QString kNoticeDetail = QStringLiteral("noticeDetail");
const QString kNoticeTopicRecordList = QStringLiteral("noticeTopicRecordList");
const QString kBatchSize = QStringLiteral("batchSize");
const QString kLastServerRecId = QStringLiteral("lastServerRecId");
const QString kOperationType = QStringLiteral("operationType");
const QString kContent = QStringLiteral("content");

// The detail of a successful send, query, manage or answer reply. Only an object is a detail:
// a reply without one leaves the pointer null, as a failed reply does.
void readNoticeDetail(const CWQPtclBase& packet, const QVariantMap& reply, CWQModelNoticDetail*& detail)
{
    if (packet.stateCode != 0)
        return;
    // A missing key gives an invalid QVariant, whose type is not Map either, so an absent detail
    // and one of the wrong kind leave by the same return. Both returns come before the delete, so
    // whatever the pointer held stays valid.
    const QVariant value = reply.value(kNoticeDetail);
    if (value.type() != QVariant::Map)
        return;
    // detail is a reference to the packet's own member, so the old record is freed before the
    // member is pointed at the new one; otherwise a second reply read into the same packet would
    // leak the first. Deleting null on the first reply does nothing.
    delete detail;
    detail = new CWQModelNoticDetail;
    detail->fromMap(value.toMap());
}

} // namespace

CWQPtclNoticeBase::CWQPtclNoticeBase(quint32 command)
{
    header.ptclType = command;
}

QVariantMap CWQPtclNoticeBase::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // Inserted after the base map is built, so this value wins over any the base may have put
    // under the same key.
    map.insert(QStringLiteral("appCode"), QStringLiteral("NOTICE"));
    return map;
}

CWQPtclNoticeUniIdBase::CWQPtclNoticeUniIdBase(quint32 command)
    : CWQPtclNoticeBase(command)
{
}

// Splits noticeUniId afresh and drops the domain, so unlike buildRequest it does not touch
// recordDomain. "12@abc" gives 12.
quint64 CWQPtclNoticeUniIdBase::noticeIdPart() const
{
    QString domain;
    return quint64(CWQCommon::splitUniId(noticeUniId, domain));
}

QVariantMap CWQPtclNoticeUniIdBase::buildRequest()
{
    // The notice's own domain goes out as the record domain; without one the base falls back
    // to the platform's.
    QString domain;
    const quint64 noticeId = quint64(CWQCommon::splitUniId(noticeUniId, domain));
    // Must be set before the base call, which uses it while building the map; set later, the
    // domain would miss this request. It overwrites any recordDomain the caller put on the packet,
    // so the domain has to be given through noticeUniId.
    recordDomain = domain;
    QVariantMap map = CWQPtclNoticeBase::buildRequest();
    map.insert(QStringLiteral("noticeId"), noticeId);
    return map;
}

CWQPtclSynchNotice::CWQPtclSynchNotice()
    : CWQPtclNoticeBase(PTCL_SYNCH_NOTICE)
{
}

QVariantMap CWQPtclSynchNotice::buildRequest()
{
    QVariantMap map = CWQPtclNoticeBase::buildRequest();
    // Sent even while it is still 0, so the key is present on a first synchronisation too.
    map.insert(QStringLiteral("lastQueryTime"), lastQueryTime);
    return map;
}

void CWQPtclSynchNotice::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeBase::parseResponse(reply);
    serverTime = toLongLong(reply.value(QStringLiteral("serverTime")));
    replaceRecordsIfAny(synchNoticeCmds, reply.value(QStringLiteral("synchNoticeCmds")));
}

CWQPtclSendNotice::CWQPtclSendNotice()
    : CWQPtclNoticeBase(PTCL_SEND_NOTICE)
{
}

CWQPtclSendNotice::~CWQPtclSendNotice()
{
    // The packet owns both records. A notice handed in through noticeEntity must come from new,
    // and the code that set it must not delete it as well.
    delete noticeEntity;
    delete noticeDetail;
}

QVariantMap CWQPtclSendNotice::buildRequest()
{
    QVariantMap map = CWQPtclNoticeBase::buildRequest();
    // Without an entity there is nothing to publish. The failure is reported through failBuild,
    // not through the return value: the map returned still holds the base keys, so an empty map is
    // not the sign to look for.
    if (!noticeEntity) {
        qCWarning(lcProtocol) << "send notice without a notice seq:" << header.seq;
        failBuild(PTCL_REQUEST_INCOMPLETE);
        return map;
    }
    map.insert(QStringLiteral("userUniIdList"), userUniIdList);
    map.insert(QStringLiteral("invitedGroups"), invitedGroups);
    // The entity is turned into its map form here, so changes made to it before the build are sent
    // and later ones are not.
    map.insert(QStringLiteral("noticeEntity"), noticeEntity->toMap());
    return map;
}

void CWQPtclSendNotice::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeBase::parseResponse(reply);
    // Relies on the base call above: the helper takes stateCode from the packet, not from the
    // reply.
    readNoticeDetail(*this, reply, noticeDetail);
}

// This query has no buildRequest of its own, since the notice id and domain added by the base
// class are the whole request.
CWQPtclQueryNoticeDetail::CWQPtclQueryNoticeDetail()
    : CWQPtclNoticeUniIdBase(PTCL_QUERY_NOTICE_DETAIL)
{
}

CWQPtclQueryNoticeDetail::~CWQPtclQueryNoticeDetail()
{
    delete noticeDetail;
}

void CWQPtclQueryNoticeDetail::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    readNoticeDetail(*this, reply, noticeDetail);
}

CWQPtclQueryNoticeReply::CWQPtclQueryNoticeReply()
    : CWQPtclNoticeUniIdBase(PTCL_QUERY_NOTICE_REPLY)
    , queryDirection(QStringLiteral("new"))
{
}

// The paging fields go out as they stand. batchSize is 0 until the caller sets it, while
// queryDirection already holds "new" from the constructor.
QVariantMap CWQPtclQueryNoticeReply::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(kBatchSize, batchSize);
    map.insert(QStringLiteral("lastMessageId"), lastMessageId);
    map.insert(QStringLiteral("queryDirection"), queryDirection);
    return map;
}

void CWQPtclQueryNoticeReply::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    // Assigned rather than appended, so the packet holds the replies of one page; a caller that
    // wants them all has to collect each page itself.
    noticeReplyList = toList(reply.value(QStringLiteral("noticeReplyList")));
}

CWQPtclQueryNoticeMember::CWQPtclQueryNoticeMember()
    : CWQPtclNoticeUniIdBase(PTCL_QUERY_NOTICE_MEMBER)
{
}

QVariantMap CWQPtclQueryNoticeMember::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(kBatchSize, batchSize);
    map.insert(kLastServerRecId, lastServerRecId);
    map.insert(QStringLiteral("optionId"), optionId);
    map.insert(kOperationType, operationType);
    return map;
}

void CWQPtclQueryNoticeMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    // The reply's cursor goes into a field of its own and the one that was sent stays as it was.
    // After sending 0 and receiving 120, lastServerRecId is still 0 and replyLastServerRecId is
    // 120, so the caller must carry 120 over to ask for the next page.
    replyLastServerRecId = toLongLong(reply.value(kLastServerRecId));
    replaceRecordsIfAny(noticeMemberList, reply.value(QStringLiteral("noticeMemberList")));
    // The member's map form does not name its notice.
    for (CWQModelNoticeMember* member : noticeMemberList)
        member->noticeUniId = noticeUniId;
}

CWQPtclQueryNoticeTopicRecord::CWQPtclQueryNoticeTopicRecord()
    : CWQPtclNoticeUniIdBase(PTCL_QUERY_NOTICE_TOPIC_RECORD)
{
}

QVariantMap CWQPtclQueryNoticeTopicRecord::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(QStringLiteral("topicId"), topicId);
    map.insert(kBatchSize, batchSize);
    map.insert(QStringLiteral("lastTopicRecordId"), lastTopicRecordId);
    return map;
}

void CWQPtclQueryNoticeTopicRecord::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    replaceRecordsIfAny(noticeTopicRecordList, reply.value(kNoticeTopicRecordList));
}

CWQPtclManageNotice::CWQPtclManageNotice()
    : CWQPtclNoticeUniIdBase(PTCL_MANAGE_NOTICE)
{
}

CWQPtclManageNotice::~CWQPtclManageNotice()
{
    delete noticeDetail;
}

QVariantMap CWQPtclManageNotice::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(kOperationType, operationType);
    return map;
}

void CWQPtclManageNotice::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    readNoticeDetail(*this, reply, noticeDetail);
}

CWQPtclJoinNotice::CWQPtclJoinNotice()
    : CWQPtclNoticeUniIdBase(PTCL_JOIN_NOTICE)
{
}

CWQPtclJoinNotice::~CWQPtclJoinNotice()
{
    delete noticeDetail;
}

QVariantMap CWQPtclJoinNotice::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    // Sent even when empty: a notice without questions is confirmed by an empty answer list.
    map.insert(kNoticeTopicRecordList, toMaps(noticeTopicRecordList));
    return map;
}

// Only the detail is read. noticeTopicRecordList belongs to the request and still holds the
// answers that were sent.
void CWQPtclJoinNotice::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    readNoticeDetail(*this, reply, noticeDetail);
}

CWQPtclReplyNotice::CWQPtclReplyNotice()
    : CWQPtclNoticeUniIdBase(PTCL_REPLY_NOTICE)
{
}

QVariantMap CWQPtclReplyNotice::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(kContent, content);
    return map;
}

void CWQPtclReplyNotice::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    // A failed reply leaves noticeReply as it was, which is an empty map on a fresh packet.
    if (stateCode == 0)
        noticeReply = toMap(reply.value(QStringLiteral("noticeReply")));
}

CWQPtclQueryNoticeUnconfirmMemberMobile::CWQPtclQueryNoticeUnconfirmMemberMobile()
    : CWQPtclNoticeUniIdBase(PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE)
{
}

// The same packet can fetch page after page, because parseResponse moves lastServerRecId on: if 0
// was sent and the reply gives 80, the next build sends 80.
QVariantMap CWQPtclQueryNoticeUnconfirmMemberMobile::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(kBatchSize, batchSize);
    map.insert(kLastServerRecId, lastServerRecId);
    return map;
}

void CWQPtclQueryNoticeUnconfirmMemberMobile::parseResponse(const QVariantMap& reply)
{
    CWQPtclNoticeUniIdBase::parseResponse(reply);
    // Leaving before the cursor is read means that building again after a failure asks for the
    // same page.
    if (stateCode != 0)
        return;
    // The cursor moves only when the reply gives a new one: falling back to 0 would page from
    // the start again.
    const QVariant cursor = reply.value(kLastServerRecId);
    if (isNumber(cursor))
        lastServerRecId = toLongLong(cursor);
    failCount = toInt(reply.value(QStringLiteral("failCount")));
    // Replaced with each page, so the numbers must be taken out before the next reply is parsed.
    mobileList = toStringList(reply.value(QStringLiteral("mobileList")));
}

CWQPtclRemindCallRequest::CWQPtclRemindCallRequest()
    : CWQPtclNoticeUniIdBase(PTCL_REMIND_CALL_REQUEST)
{
}

QVariantMap CWQPtclRemindCallRequest::buildRequest()
{
    QVariantMap map = CWQPtclNoticeUniIdBase::buildRequest();
    map.insert(QStringLiteral("type"), type);
    map.insert(kContent, content);
    // An empty list is left out instead of being sent as an empty one. The two lists are tested
    // separately and not against type, so if both are filled both go out.
    if (!calleeList.isEmpty())
        map.insert(QStringLiteral("calleeList"), calleeList);
    if (!calleeUserUniIdList.isEmpty())
        map.insert(QStringLiteral("calleeUserUniIdList"), calleeUserUniIdList);
    // The notice's number travels twice, as noticeId from the base class and again as remindId:
    // for "77@abc" both are 77.
    map.insert(QStringLiteral("remindId"), noticeIdPart());
    return map;
}
