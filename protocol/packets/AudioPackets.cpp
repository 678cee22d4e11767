/*
 * Builds the requests that create, query and control audio conferences and exchange SIP
 * registration data, and reads the matching replies and pushes. Each buildRequest extends the base
 * map; two of them refuse to build when a required input is missing, by recording a failure and
 * returning early. Each parseResponse runs the base class first, and those that fill conference
 * records go on only if stateCode is 0. Some fields serve both directions, so a successful reply
 * can change what the caller put in. One push uses the base class's own state keys for its content
 * and has to undo their effect.
 */
#include "protocol/packets/AudioPackets.h"

#include "protocol/ProtocolLog.h"
#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

// Keys used by more than one packet, or by both a request and a reply. Changing one changes each
// message that uses it.
const QString kAudioCon = QStringLiteral("audioCon");
const QString kConId = QStringLiteral("conId");
const QString kOpcode = QStringLiteral("opcode");
const QString kConMemberList = QStringLiteral("conMemberList");
const QString kFromUserUniId = QStringLiteral("fromUserUniId");
const QString kToUserUniId = QStringLiteral("toUserUniId");
const QString kStateCode = QStringLiteral("stateCode");
const QString kStateDesc = QStringLiteral("stateDesc");
const QString kEvent = QStringLiteral("event");

} // namespace

CWQPtclCreateAudioCon::CWQPtclCreateAudioCon()
{
    header.ptclType = PTCL_CREATE_AUDIO_CON;
}

// The packet owns both records, including the audioCon the caller supplied for the request, so
// that one must be allocated with new and not deleted elsewhere.
CWQPtclCreateAudioCon::~CWQPtclCreateAudioCon()
{
    delete audioCon;
    delete group;
}

QVariantMap CWQPtclCreateAudioCon::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // The check protects the toMap call below from a null pointer. On this path the map returned
    // has only the base keys, and the failure recorded by failBuild is what marks it as not fit to
    // send.
    if (!audioCon) {
        qCWarning(lcProtocol) << "create conference without a conference seq:" << header.seq;
        failBuild(PTCL_REQUEST_INCOMPLETE);
        return map;
    }
    map.insert(QStringLiteral("canBeCallin"), canBeCallin);
    map.insert(QStringLiteral("notifyAll"), notifyAll);
    map.insert(kAudioCon, audioCon->toMap());
    return map;
}

// On success audioCon, which held the conference to create, is handed over to take the server's
// version, so a pointer to the old record should not be kept across this call. A failed reply
// leaves the request's record in place.
void CWQPtclCreateAudioCon::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    replaceRecord(audioCon, reply.value(kAudioCon));
    replaceRecord(group, reply.value(QStringLiteral("qun")));
}

CWQPtclQueryAudioConList::CWQPtclQueryAudioConList()
{
    header.ptclType = PTCL_QUERY_AUDIO_CON_LIST;
}

QVariantMap CWQPtclQueryAudioConList::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("qunId"), qunId);
    return map;
}

void CWQPtclQueryAudioConList::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // Read as a 64-bit value, and independently of the list: the time is updated even if the reply
    // brings no conferences.
    serverSynchTime = toLongLong(reply.value(QStringLiteral("serverSynchTime")));
    replaceRecordsIfAny(audioCons, reply.value(QStringLiteral("audioConList")), Elements::Each);
}

CWQPtclQueryAudioConById::CWQPtclQueryAudioConById()
{
    header.ptclType = PTCL_QUERY_AUDIO_CON_BY_ID;
}

CWQPtclQueryAudioConById::~CWQPtclQueryAudioConById()
{
    delete audioCon;
}

QVariantMap CWQPtclQueryAudioConById::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kConId, conId);
    return map;
}

void CWQPtclQueryAudioConById::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // After a failure the record from an earlier reply, if there is one, stays as it was.
    if (stateCode == 0)
        replaceRecord(audioCon, reply.value(kAudioCon));
}

CWQPtclInviteAudioConMember::CWQPtclInviteAudioConMember()
{
    header.ptclType = PTCL_INVITE_AUDIO_CON_MEMBER;
}

QVariantMap CWQPtclInviteAudioConMember::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kConId, conId);
    // Spelled with a capital C, unlike kOpcode. Map keys are case-sensitive, so these are two
    // different keys and the constant cannot stand in for this one.
    map.insert(QStringLiteral("opCode"), opCode);
    map.insert(kConMemberList, toMaps(conMemberList));
    map.insert(QStringLiteral("invitedGroups"), invitedGroups);
    return map;
}

// The list that held the invited members for the request also takes the members from the reply.
// After a refusal it still holds the invited ones.
void CWQPtclInviteAudioConMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        replaceRecordsIfAny(conMemberList, reply.value(kConMemberList), Elements::Each);
}

CWQPtclAudioConControl::CWQPtclAudioConControl()
{
    header.ptclType = PTCL_AUDIO_CON_CONTROL;
}

QVariantMap CWQPtclAudioConControl::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // An unset operation must not go out as an order to end the conference.
    if (opcode.isEmpty()) {
        qCWarning(lcProtocol) << "conference control without an operation seq:" << header.seq
                              << "conId:" << conId;
        // Returning here keeps both conId and the empty opcode out of the map, so it holds just
        // the base keys when the build is marked as failed.
        failBuild(PTCL_REQUEST_INCOMPLETE);
        return map;
    }
    map.insert(kConId, conId);
    map.insert(kOpcode, opcode);
    return map;
}

CWQPtclAudioConMemberControl::CWQPtclAudioConMemberControl()
{
    header.ptclType = PTCL_AUDIO_CON_MEMBER_CONTROL;
}

QVariantMap CWQPtclAudioConMemberControl::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kConId, conId);
    map.insert(QStringLiteral("memberId"), memberId);
    map.insert(kOpcode, opcode);
    return map;
}

CWQPtclRegSipServerRequest::CWQPtclRegSipServerRequest()
{
    header.ptclType = PTCL_REG_SIP_SERVER_REQUEST;
}

QVariantMap CWQPtclRegSipServerRequest::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("pushFlag"), pushFlag);
    map.insert(kFromUserUniId, fromUserUniId);
    map.insert(kToUserUniId, toUserUniId);
    return map;
}

// Both flags are read whatever stateCode says, so a caller has to check it before relying on them.
void CWQPtclRegSipServerRequest::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    onlineFlag = toInt(reply.value(QStringLiteral("onlineFlag")));
    notifyType = toInt(reply.value(QStringLiteral("notifyType")));
}

CWQPtclRegSipServerState::CWQPtclRegSipServerState()
{
    header.ptclType = PTCL_REG_SIP_SERVER_STATE;
}

QVariantMap CWQPtclRegSipServerState::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kFromUserUniId, fromUserUniId);
    map.insert(kToUserUniId, toUserUniId);
    // Here the state is content that the request reports, not the outcome of a reply.
    // CWQPtclNotifyRegSipState reads the same two keys on the receiving side.
    map.insert(kStateCode, stateCode);
    map.insert(kStateDesc, stateDesc);
    return map;
}

CWQPtclBatchAudioConMemberControl::CWQPtclBatchAudioConMemberControl()
{
    header.ptclType = PTCL_BATCH_AUDIO_CON_MEMBER_CONTROL;
}

QVariantMap CWQPtclBatchAudioConMemberControl::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kConId, conId);
    map.insert(kOpcode, opcode);
    return map;
}

CWQPtclQuerySipConfInfo::CWQPtclQuerySipConfInfo()
{
    header.ptclType = PTCL_QUERY_SIP_CONF_INFO;
}

void CWQPtclQuerySipConfInfo::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The two helpers look up a key and convert it to a number or to text. They hold reply by
    // reference, so they must not outlive this call. Each key equals the name of the member it
    // fills, which makes a mismatch easy to spot.
    const auto number = [&reply](const char* key) { return toInt(reply.value(QLatin1String(key))); };
    const auto text = [&reply](const char* key) { return toString(reply.value(QLatin1String(key))); };
    sipVideoFlag = number("sipVideoFlag");
    sipSupportFlag = number("sipSupportFlag");
    EnablePSTNCall = number("EnablePSTNCall");
    EnableINTPSTNCall = number("EnableINTPSTNCall");
    // Read on its own as a 64-bit value, because number would narrow it to an int.
    serverTime = toLongLong(reply.value(QStringLiteral("serverTime")));
    sipPassword = text("sipPassword");
    sipServer = text("sipServer");
    stunServer = text("stunServer");
    udpRelayServer = text("udpRelayServer");
    tcpRelayServer = text("tcpRelayServer");
    callerPrefix = text("callerPrefix");
    calleePrefix = text("calleePrefix");
    intercomServer = text("intercomServer");
}

CWQPtclAudioPush::CWQPtclAudioPush(quint32 command)
{
    header.ptclType = command;
    // The same action the account pushes set in initPush: the header describes the
    // acknowledgement, not the push that arrives.
    header.msgAction = 2;
}

// Only the conference id and the event come from the push; the conference record itself has to be
// queried separately, for instance with CWQPtclQueryAudioConById.
void CWQPtclNotifyAudioConEvent::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    conId = toULongLong(reply.value(kConId));
    event = toString(reply.value(kEvent));
}

void CWQPtclNotifyAudioConMemberEvent::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    conId = toULongLong(reply.value(kConId));
    memberId = toULongLong(reply.value(QStringLiteral("memberId")));
    name = toString(reply.value(QStringLiteral("name")));
    phoneNumber = toString(reply.value(QStringLiteral("phoneNumber")));
    event = toString(reply.value(kEvent));
}

void CWQPtclNotifyRegSipRequest::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    fromUserUniId = toString(reply.value(kFromUserUniId));
}

// The state codes in this push describe the SIP registration of the other side, but they arrive
// under the keys the base class takes for the outcome of the packet. They are therefore copied
// into fields of their own.
void CWQPtclNotifyRegSipState::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    toUserUniId = toString(reply.value(kToUserUniId));
    regStateCode = toInt(reply.value(kStateCode));
    regStateDesc = toString(reply.value(kStateDesc));
    // Has to come after the base parse, which would otherwise set the value again. A push with
    // stateCode 5 ends with regStateCode 5 and stateCode 0, so a failed registration is not taken
    // for a failed packet.
    stateCode = 0;
    stateDesc.clear();
}
