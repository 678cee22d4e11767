/*
 * Builds the request maps of the account and sign-in packets and reads replies and pushes back
 * into their fields. A caller fills the public fields, buildRequest starts from the base map and
 * adds the packet's own keys, and parseResponse lets CWQPtclBase read the reply first, so that
 * stateCode is set before it is tested. Constructors fix the command id and, for some packets, the
 * flags for resending, dropping and queue expiry. The push classes run the other way round: they
 * parse what the server sent and then answer with the zero acknowledgement from the header.
 */
#include "protocol/packets/AccountPackets.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/ProtocolLog.h"

namespace {

const QString kClientInfo = QStringLiteral("clientInfo");

// Appends one new Record for each element of value and leaves what the list already holds. A
// missing key gives an invalid variant, whose toList is empty, so nothing is added. An element
// that is no map still yields a record, read from an empty map: three elements, one of them a
// number, append three records.
template <class Record> void appendRecords(CWQOwnedRecordList<Record>& list, const QVariant& value)
{
    for (const QVariant& item : value.toList()) {
        auto* record = new Record;
        record->fromMap(item.toMap());
        list.append(record);
    }
}

} // namespace

CWQPtclGetRandom::CWQPtclGetRandom()
{
    header.ptclType = PTCL_GET_RANDOM;
    // Or-ed in, so flags set by the base constructor stay.
    ptclFlags |= ResendOnTimeout;
}

QVariantMap CWQPtclGetRandom::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("loginName"), loginName);
    return map;
}

// Reads both values whatever stateCode says. A missing key gives an empty string and overwrites an
// earlier value, so a caller has to look at stateCode before it uses random or svalue.
void CWQPtclGetRandom::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    random = reply.value(QStringLiteral("random")).toString();
    svalue = reply.value(QStringLiteral("svalue")).toString();
}

CWQPtclInitConnection::CWQPtclInitConnection()
{
    header.ptclType = PTCL_INIT_CONNECTION;
    // Assigned rather than or-ed: flags set by the base constructor are cleared and
    // DropOnReconnect is the only one left. Changing this to |= would bring the base flags back.
    ptclFlags = DropOnReconnect;
}

QVariantMap CWQPtclInitConnection::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // This body goes in clear: the session id, the credential of every later request, stays out
    // of it. The session is resumed by the reconnect that follows, sealed with this seed's key.
    map.remove(QStringLiteral("sessionId"));
    const QString sealed = CWQCommon::rsaEncrypt(initSeq, CWQSettingsGlobal::instance()->getRsaPublicKey());
    // Without the seed the server cannot key the connection: send nothing rather than an empty seed.
    if (sealed.isEmpty())
        failBuild(PTCL_BODY_ENCIPHER_FAILED);
    // This also runs after failBuild, and then initSeq is empty. The refusal to send rests on the
    // recorded failure, not on the returned map, which looks like any other.
    map.insert(QStringLiteral("initSeq"), sealed);
    return map;
}

CWQPtclSendCheckCodeSMS::CWQPtclSendCheckCodeSMS()
{
    header.ptclType = PTCL_SEND_CHECKCODE_SMS;
}

QVariantMap CWQPtclSendCheckCodeSMS::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("mobile"), mobile);
    map.insert(QStringLiteral("clientNativeId"), clientNativeId);
    map.insert(kClientInfo, clientInfo.toMap());
    return map;
}

// Here result is text, while CWQPtclIsMobileRegistered reads the key of the same name as a number.
// Neither field is guarded by stateCode: without the keys, result becomes empty and type becomes
// 0.
void CWQPtclSendCheckCodeSMS::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    result = reply.value(QStringLiteral("result")).toString();
    type = reply.value(QStringLiteral("type")).toInt();
}

CWQPtclBindClientWithCheckCode::CWQPtclBindClientWithCheckCode()
{
    header.ptclType = PTCL_BIND_CLIENT_CHECKCODE;
}

// There is no parseResponse for this packet, so the outcome of the binding is whatever the base
// class reads from the reply.
QVariantMap CWQPtclBindClientWithCheckCode::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("mobile"), mobile);
    map.insert(QStringLiteral("checkCode"), checkCode);
    map.insert(QStringLiteral("clientNativeId"), clientNativeId);
    map.insert(kClientInfo, clientInfo.toMap());
    return map;
}

CWQPtclLoginWithToken::CWQPtclLoginWithToken()
{
    header.ptclType = PTCL_LOGIN_WITH_TOKEN;
    ptclFlags |= ResendOnTimeout;
}

// The random field is an input here: it has to be filled before the build, as nothing in this
// class fetches it. CWQPtclGetRandom is the packet that asks the server for one.
QVariantMap CWQPtclLoginWithToken::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("loginName"), loginName);
    map.insert(QStringLiteral("allowPush"), allowPush);
    map.insert(QStringLiteral("random"), random);
    map.insert(QStringLiteral("timestamp"), timestamp);
    map.insert(QStringLiteral("authToken"), authToken);
    map.insert(QStringLiteral("isSecLogin"), isSecLogin);
    map.insert(QStringLiteral("serverIdentity"), serverIdentity);
    return map;
}

// The sessionId is not a field of this class but the inherited one, so parsing replaces the
// session id the packet held before. No stateCode check guards these reads: a refusal without
// these keys leaves userId 0 and both ids empty, and must be recognised by stateCode.
void CWQPtclLoginWithToken::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    userId = reply.value(QStringLiteral("userId")).toULongLong();
    userUniId = reply.value(QStringLiteral("userUniId")).toString();
    sessionId = reply.value(QStringLiteral("sessionId")).toString();
    contactSynchFlag = reply.value(QStringLiteral("contactSynchFlag")).toInt();
}

CWQPtclLogout::CWQPtclLogout()
{
    header.ptclType = PTCL_LOGOUT;
}

QVariantMap CWQPtclLogout::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    return map;
}

CWQPtclResetPassword::CWQPtclResetPassword()
{
    header.ptclType = PTCL_RESET_PASSWORD;
}

QVariantMap CWQPtclResetPassword::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("oldPassword"), oldPassword);
    map.insert(QStringLiteral("newPassword"), newPassword);
    return map;
}

CWQPtclReconnect::CWQPtclReconnect()
{
    header.ptclType = PTCL_RECONNECT;
    // Added to the base flags, where CWQPtclInitConnection replaces them.
    ptclFlags |= DropOnReconnect;
}

// Names no session itself: the session id comes in with the base map, from which
// CWQPtclInitConnection has to remove it. The keys added here are the client and its proof, which
// the caller must have filled in beforehand.
QVariantMap CWQPtclReconnect::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("random"), random);
    map.insert(QStringLiteral("timestamp"), timestamp);
    map.insert(QStringLiteral("authToken"), authToken);
    return map;
}

CWQPtclGetSSOToken::CWQPtclGetSSOToken()
{
    header.ptclType = PTCL_GET_SSO_TOKEN;
}

QVariantMap CWQPtclGetSSOToken::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("loginName"), loginName);
    return map;
}

void CWQPtclGetSSOToken::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // A failed reply leaves ssoToken and validityPeriod as they were, so on a fresh packet they
    // stay empty and 0.
    if (stateCode != 0)
        return;
    ssoToken = reply.value(QStringLiteral("ssoToken")).toString();
    validityPeriod = reply.value(QStringLiteral("validityPeriod")).toInt();
}

// Presets operationType to "login", so a caller that wants a sign-in code need not set it. Another
// value has to be assigned before buildRequest runs.
CWQPtclGetQRCode::CWQPtclGetQRCode()
    : operationType(QStringLiteral("login"))
{
    header.ptclType = PTCL_GET_QRCODE;
}

QVariantMap CWQPtclGetQRCode::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    // Sent even when empty, so the key is present on the first request too, when there is no
    // earlier code to name.
    map.insert(QStringLiteral("lastQRCode"), lastQRCode);
    map.insert(QStringLiteral("operationType"), operationType);
    return map;
}

// A failed reply keeps the QRCode already held. A non-empty QRCode therefore does not prove that
// the latest request succeeded if the packet is used more than once.
void CWQPtclGetQRCode::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        QRCode = reply.value(QStringLiteral("QRCode")).toString();
}

CWQPtclLoginWithQRCode::CWQPtclLoginWithQRCode()
{
    header.ptclType = PTCL_LOGIN_WITH_QRCODE;
    ptclFlags |= ResendOnTimeout;
}

QVariantMap CWQPtclLoginWithQRCode::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("loginQRCode"), loginQRCode);
    map.insert(QStringLiteral("allowPush"), allowPush);
    return map;
}

// Fills the session fields only on success, unlike CWQPtclLoginWithToken, which reads them from
// any reply. A refused QR sign-in thus cannot overwrite the inherited sessionId with an empty
// string here.
void CWQPtclLoginWithQRCode::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    sessionKey = reply.value(QStringLiteral("sessionKey")).toString();
    sessionId = reply.value(QStringLiteral("sessionId")).toString();
    userId = reply.value(QStringLiteral("userId")).toULongLong();
    contactSynchFlag = reply.value(QStringLiteral("contactSynchFlag")).toInt();
    userUniId = reply.value(QStringLiteral("userUniId")).toString();
}

CWQPtclGetCertByAccount::CWQPtclGetCertByAccount()
{
    header.ptclType = PTCL_GET_CERT_BY_ACCOUNT;
}

QVariantMap CWQPtclGetCertByAccount::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("account"), account);
    map.insert(QStringLiteral("password"), password);
    return map;
}

// These fields follow the reply even on failure: a key that is absent empties its field.
void CWQPtclGetCertByAccount::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    p12cert = reply.value(QStringLiteral("p12cert")).toString();
    mobile = reply.value(QStringLiteral("mobile")).toString();
    vokaraDomain = reply.value(QStringLiteral("vokaraDomain")).toString();
}

CWQPtclQueryMappingManager::CWQPtclQueryMappingManager()
{
    header.ptclType = PTCL_QUERY_MAPPING_MANAGER;
}

// The records are added to the list, not put in place of it. Parsing two successful replies of two
// mappings each into one packet leaves four. The size is logged after a failure as well, and then
// shows what the list held before.
void CWQPtclQueryMappingManager::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        appendRecords(orgManagerMappingList, reply.value(QStringLiteral("orgManagerMappingList")));
    qCDebug(lcProtocol) << "_listOrgMap:" << orgManagerMappingList.size();
}

CWQPtclIsMobileRegistered::CWQPtclIsMobileRegistered()
{
    header.ptclType = PTCL_IS_MOBILE_REGISTERED;
}

QVariantMap CWQPtclIsMobileRegistered::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kClientInfo, clientInfo.toMap());
    map.insert(QStringLiteral("mobile"), mobile);
    map.insert(QStringLiteral("serverIdentity"), serverIdentity);
    return map;
}

void CWQPtclIsMobileRegistered::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // A missing key also reads as 0, so result means something only once stateCode has shown that
    // the request succeeded.
    result = reply.value(QStringLiteral("result")).toInt();
}

CWQPtclQueryRealServerList::CWQPtclQueryRealServerList()
{
    header.ptclType = PTCL_QUERY_REAL_SERVER_LIST;
    // Both flags are added in one step to those of the base class. This is the only packet here
    // that asks for NoQueueExpiry.
    ptclFlags |= ResendOnTimeout | NoQueueExpiry;
}

CWQPtclQueryRealServerList::~CWQPtclQueryRealServerList()
{
    qCDebug(lcProtocol) << "~CWQPtclQueryRealServerList";
}

QVariantMap CWQPtclQueryRealServerList::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("secretMobile"), secretMobile);
    map.insert(QStringLiteral("clientNativeId"), clientNativeId);
    map.insert(kClientInfo, clientInfo.toMap());
    return map;
}

// A failed reply leaves serverList untouched. On success the new servers go behind those already
// held, so a fresh packet is needed for a list that mirrors one reply.
void CWQPtclQueryRealServerList::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        appendRecords(serverList, reply.value(QStringLiteral("serverList")));
}

namespace {

// A push class takes the action of its acknowledgement.
void initPush(PackageHeader& header, quint32 command)
{
    header.ptclType = command;
    header.msgAction = 2;
}

} // namespace

// Like the pushes below, one object serves both directions: parseResponse reads the push, and
// buildRequest then gives its acknowledgement. The header set here is already the one for that
// answer.
CWQPtclNotifyBatchSynch::CWQPtclNotifyBatchSynch()
{
    initPush(header, PTCL_NOTIFY_BATCH_SYNCH);
}

void CWQPtclNotifyBatchSynch::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    synchType = reply.value(QStringLiteral("synchType")).toInt();
}

CWQPtclNotifyQRCodeStatusChanged::CWQPtclNotifyQRCodeStatusChanged()
{
    initPush(header, PTCL_NOTIFY_QRCODE_STATUS);
}

// Carries the code along with its status, so that a receiver can compare it with the code it is
// showing before acting on the change.
void CWQPtclNotifyQRCodeStatusChanged::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    QRCode = reply.value(QStringLiteral("QRCode")).toString();
    status = reply.value(QStringLiteral("status")).toInt();
}

CWQPtclNotifyClientLoginWithQRCode::CWQPtclNotifyClientLoginWithQRCode()
{
    initPush(header, PTCL_NOTIFY_CLIENT_LOGIN_QRCODE);
}

void CWQPtclNotifyClientLoginWithQRCode::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    QRCode = reply.value(QStringLiteral("QRCode")).toString();
    loginName = reply.value(QStringLiteral("loginName")).toString();
    // The record is a plain member, so it exists even if the push names no server. It is then read
    // from an empty map, and its presence says nothing about whether the key came.
    realServerInfo.fromMap(reply.value(QStringLiteral("realServerInfo")).toMap());
}

CWQPtclNotifySelfOnlineStatus::CWQPtclNotifySelfOnlineStatus()
{
    initPush(header, PTCL_NOTIFY_SELF_ONLINE_STATUS);
}

void CWQPtclNotifySelfOnlineStatus::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    sourceClientInfo.fromMap(reply.value(QStringLiteral("sourceClientInfo")).toMap());
    type = reply.value(QStringLiteral("type")).toInt();
}

CWQPtclNotifyForceLogout::CWQPtclNotifyForceLogout()
{
    initPush(header, PTCL_NOTIFY_FORCE_LOGOUT);
}

// The client read here is the one named in the push as its source, not this client. An absent
// reason gives an empty string.
void CWQPtclNotifyForceLogout::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    sourceClientInfo.fromMap(reply.value(QStringLiteral("sourceClientInfo")).toMap());
    reason = reply.value(QStringLiteral("reason")).toString();
}
