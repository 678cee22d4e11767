/*
 * Sends audio conference and SIP registration requests and turns their replies, and four pushes,
 * into view notifications. Both createAudioCon forms build a conference and meet in sendCreate;
 * the other requests fill one packet and send it directly. On the way back handleResponse casts
 * each packet by its command number, leaves creation and single-conference replies to onCreated
 * and onQueried, and copies fields of the others into a map for notify. What a reply handler needs
 * to know of its request, such as the new-group tag, travels on the packet.
 */
#include "modules/CWQModuleReqAudio.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "protocol/packets/AudioPackets.h"
#include "records/CKLModelConvGroup.h"
#include "store/CKLConvGroupDB.h"

#include <memory>

namespace {

// The create request remembers in its tag whether the conference makes a new group.
const QString kNewGroup = QStringLiteral("newGroup");

// The caller owns the new record. A key absent from the map gives an empty string, not an error.
// The record domain is the builder's current one, whatever the map holds, and moderator is left
// for the caller to set.
CWQModelAudioConMember* memberFromMap(const QVariantMap& user)
{
    auto* member = new CWQModelAudioConMember;
    member->userUniId = user.value(QStringLiteral("userUniId")).toString();
    member->phoneNumber = user.value(QStringLiteral("phoneNumber")).toString();
    member->name = user.value(QStringLiteral("name")).toString();
    member->recordDomain = CWQBuilder::instance()->getCurrentRecordDomain();
    return member;
}

// Null entries are skipped, so the result can be shorter than the input and its positions need not
// match.
QVariantList memberMaps(const LIST_AudioCon_Member& members)
{
    QVariantList maps;
    for (const CWQModelAudioConMember* member : members) {
        if (member)
            maps.append(member->toMap());
    }
    return maps;
}

// Copies each member by value, so the list stays usable after the group is deleted. With
// activeOnly just members of status 0 pass: statuses 0, 2, 0 give two copies, or three without it.
QVariantList groupMemberCopies(const CKLModelConvGroup& group, bool activeOnly)
{
    QVariantList copies;
    for (const CKLModelConvGroupMember* member : group.members) {
        if (!activeOnly || member->status == 0)
            copies.append(QVariant::fromValue(*member));
    }
    return copies;
}

// Passes on the packet's own state code and description, so a failed reply reaches the views
// through the same path as a good one. The map is the caller's to fill or leave empty.
void notify(CWQPtclBase* packet, WQNR::NOTIFY_TYPE type, const QVariantMap& map)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        packet->uPlatId, type, packet->stateCode, packet->stateDesc, map);
}

// Takes over con, which the packet holds from here on. sendToPlatform may delete the packet before
// it returns, so neither is to be touched after the call.
void sendCreate(qulonglong uPlatId, CWQModelAudioCon* con, const QString& recordDomain)
{
    auto* packet = new CWQPtclCreateAudioCon;
    packet->audioCon = con;
    packet->notifyAll = 0;
    packet->canBeCallin = 0;
    packet->recordDomain = recordDomain;
    // A conference without a group number is tagged "1" and one for group 42 is tagged "0";
    // onCreated reads the tag back as the "newGroup" value.
    packet->reqTag = con->qunId == 0 ? QStringLiteral("1") : QStringLiteral("0");
    CWQModuleReqBase::sendToPlatform(uPlatId, packet);
}

} // namespace

void CWQModuleReqAudio::createDB() { }

void CWQModuleReqAudio::sync(quint64, int) { }

// Each class made here must be the one handleResponse casts to for the same command, so a new push
// needs a case in both places. Request commands give null, as their packets are made by the
// request methods.
CWQPtclBase* CWQModuleReqAudio::createNotifyPacket(int ptclType)
{
    switch (ptclType) {
    case PTCL_NOTIFY_AUDIO_CON_EVENT:
        return new CWQPtclNotifyAudioConEvent;
    case PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT:
        return new CWQPtclNotifyAudioConMemberEvent;
    case PTCL_NOTIFY_REG_SIP_REQUEST:
        return new CWQPtclNotifyRegSipRequest;
    case PTCL_NOTIFY_REG_SIP_STATE:
        return new CWQPtclNotifyRegSipState;
    default:
        return nullptr;
    }
}

// Builds the conference from the stored group and its members. The group is freed on return, so
// con gets its own records filled from the members' fields. Taking over the group's number also
// makes sendCreate tag the request as not creating a new group.
void CWQModuleReqAudio::createAudioCon(qulonglong uPlatId, const QString& dialogId)
{
    // The group of the platform the conference is asked for.
    const std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfo(uPlatId, dialogId));
    if (!group)
        return;
    const QString self = CWQBuilder::instance()->getUserUniId(uPlatId);
    auto* con = new CWQModelAudioCon;
    con->title = group->name;
    con->payAccount = group->payAccount;
    con->qunId = group->id;
    con->creatorUniId = self;
    for (const CKLModelConvGroupMember* member : group->members) {
        auto* entry = new CWQModelAudioConMember;
        entry->userUniId = member->userUniId;
        entry->name = member->name;
        entry->userId = member->userId;
        entry->userDomain = member->userDomain;
        // Marks the user's own entry as moderator; when the user is not among the group's members,
        // no entry is marked.
        entry->moderator = member->userUniId == self ? 1 : 0;
        con->conMemberList.append(entry);
    }
    sendCreate(uPlatId, con, group->recordDomain);
}

// Builds the conference from the picked users without setting a group number, and sends it with an
// empty record domain. Departments go along unexpanded as invitedGroups; only the users become
// member records.
void CWQModuleReqAudio::createAudioCon(qulonglong uPlatId, const QString& name, const QString& payAccount,
    const QVariantList& userList, const QVariantList& groupList)
{
    const QString self = CWQBuilder::instance()->getUserUniId(uPlatId);
    auto* con = new CWQModelAudioCon;
    con->title = name;
    con->payAccount = payAccount;
    con->invitedGroups = groupList;
    for (const QVariant& user : userList) {
        CWQModelAudioConMember* member = memberFromMap(user.toMap());
        // Set here because memberFromMap does not fill it; members invited later through a map do
        // not get it set at all.
        member->moderator = member->userUniId == self ? 1 : 0;
        con->conMemberList.append(member);
    }
    sendCreate(uPlatId, con, QString());
}

void CWQModuleReqAudio::queryAudioConList(qulonglong uPlatId, qlonglong qunId)
{
    auto* packet = new CWQPtclQueryAudioConList;
    packet->qunId = qunId;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAudio::queryAudioConById(qulonglong uPlatId, qlonglong conId, int nFirstLog)
{
    auto* packet = new CWQPtclQueryAudioConById;
    packet->conId = conId;
    packet->nFirstLog = nFirstLog;
    sendToPlatform(uPlatId, packet);
}

// Makes a new member record from each user map and gives it to the packet. The departments are
// passed on as they came.
void CWQModuleReqAudio::inviteAudioConMember(qulonglong uPlatId, qlonglong conId,
    const QVariantList& userList, const QVariantList& groupList, int opCode)
{
    auto* packet = new CWQPtclInviteAudioConMember;
    packet->conId = conId;
    packet->opCode = opCode;
    for (const QVariant& user : userList)
        packet->conMemberList.append(memberFromMap(user.toMap()));
    packet->invitedGroups = groupList;
    sendToPlatform(uPlatId, packet);
}

// Hands over the caller's records themselves, not copies, and skips null entries. They are gone
// for the caller even when the platform is not found, since sendToPlatform then deletes the packet
// and its members with it.
void CWQModuleReqAudio::inviteAudioConMember(
    qulonglong uPlatId, qlonglong conId, const LIST_AudioCon_Member& listConMember, int opCode)
{
    auto* packet = new CWQPtclInviteAudioConMember;
    packet->conId = conId;
    packet->opCode = opCode;
    for (CWQModelAudioConMember* member : listConMember) {
        if (member)
            packet->conMemberList.append(member);
    }
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAudio::audioConControl(qulonglong uPlatId, qlonglong conId, const QString& opcode)
{
    auto* packet = new CWQPtclAudioConControl;
    packet->conId = conId;
    packet->opcode = opcode;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAudio::audioConMemberControl(
    qulonglong uPlatId, qlonglong conId, qlonglong memberId, const QString& opcode)
{
    auto* packet = new CWQPtclAudioConMemberControl;
    packet->conId = conId;
    packet->memberId = memberId;
    packet->opcode = opcode;
    sendToPlatform(uPlatId, packet);
}

// Names only the conference and the operation; unlike audioConMemberControl it carries no member
// id.
void CWQModuleReqAudio::batchAudioConMemberControl(qulonglong uPlatId, qlonglong conId, const QString& opcode)
{
    auto* packet = new CWQPtclBatchAudioConMemberControl;
    packet->conId = conId;
    packet->opcode = opcode;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAudio::regSipServerRequest(
    qulonglong uPlatId, const QString& fromUserUniId, const QString& toUserUniId, int pushFlag)
{
    auto* packet = new CWQPtclRegSipServerRequest;
    packet->fromUserUniId = fromUserUniId;
    packet->toUserUniId = toUserUniId;
    packet->pushFlag = pushFlag;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAudio::regSipServerState(qulonglong uPlatId, int stateCode, const QString& fromUserUniId,
    const QString& toUserUniId, const QString& stateDesc)
{
    auto* packet = new CWQPtclRegSipServerState;
    packet->fromUserUniId = fromUserUniId;
    packet->toUserUniId = toUserUniId;
    packet->stateCode = stateCode;
    packet->stateDesc = stateDesc;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAudio::querySipConfInfo(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQuerySipConfInfo);
}

// Collects what the reply offers: the conference with its members, then the group, or failing that
// just the group's dialog id. Either part may be null, so views must expect those keys to be
// absent; "newGroup" is present in every case.
void CWQModuleReqAudio::onCreated(CWQPtclBase* packet)
{
    auto* reply = static_cast<CWQPtclCreateAudioCon*>(packet);
    QVariantMap map;
    if (reply->audioCon) {
        map.insert(QStringLiteral("audioCon"), reply->audioCon->toMap());
        map.insert(QStringLiteral("conMemberList"), memberMaps(reply->audioCon->conMemberList));
    }
    // With a group record the dialog id is the record's own if it has one. Otherwise it is made
    // from the group number and the group's record domain, or the reply's domain when the group's
    // is empty.
    if (reply->group) {
        map.insert(QStringLiteral("qun"), reply->group->toMap());
        // A group read from a reply map names itself by number only.
        const QString dialogId = reply->group->dialogId.isEmpty()
            ? CWQCommon::makeGroupDialogId(reply->group->id,
                reply->group->recordDomain.isEmpty() ? reply->recordDomain : reply->group->recordDomain)
            : reply->group->dialogId;
        map.insert(QStringLiteral("dialogId"), dialogId);
        map.insert(QStringLiteral("groupName"), reply->group->name);
        map.insert(QStringLiteral("groupPhoto"), reply->group->photoResId);
        // Only members of status 0 are listed here, whereas onQueried lists them whatever their
        // status.
        map.insert(QStringLiteral("qunMemberList"), groupMemberCopies(*reply->group, true));
    } else if (reply->audioCon && reply->audioCon->qunId != 0) {
        // The conference names a group but no record came with it, so the dialog id is all that
        // can be told: there is no name, photo or member list in the map.
        map.insert(QStringLiteral("dialogId"),
            CWQCommon::makeGroupDialogId(reply->audioCon->qunId, reply->recordDomain));
    }
    // The tag "1" becomes 1 and "0" becomes 0; an empty or non-numeric tag also gives 0, as toInt
    // does on failure.
    map.insert(kNewGroup, reply->reqTag.toInt());
    notify(reply, WQNR::NOTIFY_REFRESH_CREATE_AUDIO_CON, map);
}

// Reports the conference in full only if the reply succeeded, holds a conference and the
// platform's user created it. Otherwise the notification carries just conId and nFirstLog with the
// reply's state code, so a view must check for "audioCon" before using it.
void CWQModuleReqAudio::onQueried(CWQPtclBase* packet)
{
    auto* reply = static_cast<CWQPtclQueryAudioConById*>(packet);
    QVariantMap map { { QStringLiteral("conId"), reply->conId },
        { QStringLiteral("nFirstLog"), reply->nFirstLog } };
    const CWQModelAudioCon* con = reply->audioCon;
    if (reply->stateCode == 0 && con
        && con->creatorUniId == CWQBuilder::instance()->getUserUniId(reply->uPlatId)) {
        map.insert(QStringLiteral("audioCon"), con->toMap());
        // Group 42 in domain north gives "Qun-42@north". The number goes in first: its digits
        // cannot hold a place marker, which the second arg call would otherwise replace.
        const QString dialogId = QStringLiteral("Qun-%1@%2").arg(con->qunId).arg(reply->recordDomain);
        map.insert(QStringLiteral("dialogId"), dialogId);
        const std::unique_ptr<CKLModelConvGroup> group(
            CKLConvGroupDB::getGroupInfo(reply->uPlatId, dialogId));
        // The group may not be stored for this platform; the notification then has the dialog id
        // but no "qunMemberList".
        if (group)
            map.insert(QStringLiteral("qunMemberList"), groupMemberCopies(*group, false));
    }
    notify(reply, WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_BY_ID, map);
}

// Each case casts to the class of its command and returns true even for a failed reply, because
// the command is this module's and no other should see it. The packet is only borrowed, so what
// views need is put into the map before returning.
bool CWQModuleReqAudio::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    const bool ok = packet->stateCode == 0;
    switch (packet->header.ptclType) {
    case PTCL_CREATE_AUDIO_CON:
        onCreated(packet);
        return true;
    case PTCL_QUERY_AUDIO_CON_BY_ID:
        onQueried(packet);
        return true;
    case PTCL_QUERY_AUDIO_CON_LIST: {
        auto* reply = static_cast<CWQPtclQueryAudioConList*>(packet);
        QVariantMap map;
        // A failed list reply sends an empty map, so views must look at the state code before
        // reading "audioConList". On success the key is there even when no conference was found,
        // with an empty list.
        if (ok) {
            QVariantList cons;
            for (const CWQModelAudioCon* con : reply->audioCons)
                cons.append(con->toMap());
            map.insert(QStringLiteral("serverSynchTime"), reply->serverSynchTime);
            map.insert(QStringLiteral("audioConList"), cons);
        }
        notify(reply, WQNR::NOTIFY_REFRESH_QUERY_AUDIO_CON_LIST, map);
        return true;
    }
    case PTCL_INVITE_AUDIO_CON_MEMBER: {
        auto* reply = static_cast<CWQPtclInviteAudioConMember*>(packet);
        // The members of the reply replace the requested ones when it lists any.
        notify(reply, WQNR::NOTIFY_REFRESH_INVITE_AUDIO_CON_MEMBER,
            { { QStringLiteral("conId"), reply->conId }, { QStringLiteral("opCode"), reply->opCode },
                { QStringLiteral("conMemberList"), memberMaps(reply->conMemberList.records()) } });
        return true;
    }
    // The control replies return the conference id and operation along with the state code, so a
    // view can tell which of its requests was answered.
    case PTCL_AUDIO_CON_CONTROL: {
        auto* reply = static_cast<CWQPtclAudioConControl*>(packet);
        notify(reply, WQNR::NOTIFY_REFRESH_AUDIO_CON_CONTROL,
            { { QStringLiteral("conId"), reply->conId }, { QStringLiteral("opcode"), reply->opcode } });
        return true;
    }
    case PTCL_AUDIO_CON_MEMBER_CONTROL: {
        auto* reply = static_cast<CWQPtclAudioConMemberControl*>(packet);
        notify(reply, WQNR::NOTIFY_REFRESH_AUDIO_CON_MEMBER_CONTROL,
            { { QStringLiteral("conId"), reply->conId }, { QStringLiteral("memberId"), reply->memberId },
                { QStringLiteral("opcode"), reply->opcode } });
        return true;
    }
    case PTCL_BATCH_AUDIO_CON_MEMBER_CONTROL: {
        auto* reply = static_cast<CWQPtclBatchAudioConMemberControl*>(packet);
        notify(reply, WQNR::NOTIFY_REFRESH_BATCH_AUDIO_CON_MEMBER_CONTROL,
            { { QStringLiteral("conId"), reply->conId }, { QStringLiteral("opcode"), reply->opcode } });
        return true;
    }
    case PTCL_REG_SIP_SERVER_REQUEST: {
        auto* reply = static_cast<CWQPtclRegSipServerRequest*>(packet);
        notify(reply, WQNR::NOTIFY_REFRESH_REG_SIP_SERVER_REQUEST,
            { { QStringLiteral("onlineFlag"), reply->onlineFlag },
                { QStringLiteral("notifyType"), reply->notifyType },
                { QStringLiteral("toUserUniId"), reply->toUserUniId } });
        return true;
    }
    case PTCL_REG_SIP_SERVER_STATE: {
        auto* reply = static_cast<CWQPtclRegSipServerState*>(packet);
        notify(reply, WQNR::NOTIFY_REFRESH_REG_SIP_SERVER_STATE,
            { { QStringLiteral("fromUserUniId"), reply->fromUserUniId } });
        return true;
    }
    // Passes the server's settings on without storing them, so a view that needs them later must
    // keep them or ask again. Map keys are case-sensitive: EnablePSTNCall and EnableINTPSTNCall
    // begin with a capital, the others do not.
    case PTCL_QUERY_SIP_CONF_INFO: {
        auto* reply = static_cast<CWQPtclQuerySipConfInfo*>(packet);
        notify(reply, WQNR::NOTIFY_REFRESH_QUERY_SIP_CONF_INFO,
            { { QStringLiteral("sipVideoFlag"), reply->sipVideoFlag },
                { QStringLiteral("sipSupportFlag"), reply->sipSupportFlag },
                { QStringLiteral("EnablePSTNCall"), reply->EnablePSTNCall },
                { QStringLiteral("EnableINTPSTNCall"), reply->EnableINTPSTNCall },
                { QStringLiteral("serverTime"), reply->serverTime },
                { QStringLiteral("sipPassword"), reply->sipPassword },
                { QStringLiteral("sipServer"), reply->sipServer },
                { QStringLiteral("stunServer"), reply->stunServer },
                { QStringLiteral("udpRelayServer"), reply->udpRelayServer },
                { QStringLiteral("tcpRelayServer"), reply->tcpRelayServer },
                { QStringLiteral("callerPrefix"), reply->callerPrefix },
                { QStringLiteral("calleePrefix"), reply->calleePrefix },
                { QStringLiteral("intercomServer"), reply->intercomServer } });
        return true;
    }
    // From here on the packets are pushes made by createNotifyPacket, not answers to a request;
    // the map names the conference because no request of the view does.
    case PTCL_NOTIFY_AUDIO_CON_EVENT: {
        auto* push = static_cast<CWQPtclNotifyAudioConEvent*>(packet);
        notify(push, WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_EVENT,
            { { QStringLiteral("conId"), push->conId }, { QStringLiteral("event"), push->event } });
        return true;
    }
    case PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT: {
        auto* push = static_cast<CWQPtclNotifyAudioConMemberEvent*>(packet);
        notify(push, WQNR::NOTIFY_REFRESH_NOTIFY_AUDIO_CON_MEMBER_EVENT,
            { { QStringLiteral("conId"), push->conId }, { QStringLiteral("name"), push->name },
                { QStringLiteral("memberId"), push->memberId },
                { QStringLiteral("phoneNumber"), push->phoneNumber },
                { QStringLiteral("event"), push->event } });
        return true;
    }
    case PTCL_NOTIFY_REG_SIP_REQUEST: {
        auto* push = static_cast<CWQPtclNotifyRegSipRequest*>(packet);
        notify(push, WQNR::NOTIFY_REFRESH_NOTIFY_REG_SIP_REQUEST,
            { { QStringLiteral("fromUserUniId"), push->fromUserUniId } });
        return true;
    }
    // The push has its own registration code and description, sent as "code" and "desc". They are
    // separate from the packet's stateCode and stateDesc, which notify passes beside the map.
    case PTCL_NOTIFY_REG_SIP_STATE: {
        auto* push = static_cast<CWQPtclNotifyRegSipState*>(packet);
        notify(push, WQNR::NOTIFY_REFRESH_NOTIFY_REG_SIP_STATE,
            { { QStringLiteral("toUserUniId"), push->toUserUniId },
                { QStringLiteral("code"), push->regStateCode },
                { QStringLiteral("desc"), push->regStateDesc } });
        return true;
    }
    // False leaves the packet to the modules asked after this one.
    default:
        return false;
    }
}
