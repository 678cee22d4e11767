// The account module's dispatch and its sign-in and session half: connection set-up, the
// password and QR roads, reconnect, logout and single sign-on.
#include "modules/CWQModuleReqAccount.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/AccountPackets.h"

#include <QDateTime>
#include <QHash>

namespace {

using Handler = void (CWQModuleReqAccount::*)(CWQPtclBase*);

bool isEnciphered(quint64 uPlatId)
{
    return CWQPlatformDirectory::instance()->getEncryptType(uPlatId) > 1;
}

// A sign-in request goes out once, on the connection it was made for: a late reply fails it
// (the platform ends offline) instead of a second login on the same connection, and one still
// queued when the connection is rebuilt is dropped, since the new connection signs in afresh.
void sendSignInRequest(quint64 uPlatId, CWQPtclBase* packet, const QString& tag)
{
    // Written again on its connection, under its number, until answered; never carried to the
    // next connection, which signs in afresh: one login per connection.
    packet->ptclFlags |= CWQPtclBase::DropOnReconnect;
    packet->reqTag = tag;
    CWQModuleReqBase::sendToPlatform(uPlatId, packet);
}

// uuid;time;secret and its Base64 MD5: the credential of a login and of a reconnect.
struct Credential {
    QString random;
    qint64 timestamp = 0;
    QString authToken;
};

Credential makeCredential(const QString& secret)
{
    Credential credential;
    credential.random = CWQCommon::createUuid();
    credential.timestamp = QDateTime::currentMSecsSinceEpoch();
    credential.authToken = CWQCommon::md5Base64(credential.random + QLatin1Char(';')
        + QString::number(credential.timestamp) + QLatin1Char(';') + secret);
    return credential;
}

} // namespace

void CWQModuleReqAccount::notify(const CWQPtclBase* packet, WQNR::NOTIFY_TYPE type, const QVariantMap& map)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        packet->uPlatId, type, packet->stateCode, packet->stateDesc, map);
}

CWQModuleReqAccount::CWQModuleReqAccount()
{
    // Direct: the statuses are emitted on the thread that changes them, and an exchange whose
    // platform went offline must be forgotten before that thread signs in again.
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyUserStatus, this,
        [this](
            qulonglong uPlatId, WQ::WQUserStatus status, const QString&) { onUserStatus(uPlatId, status); },
        Qt::DirectConnection);
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyNetStatus, this,
        [this](qulonglong uPlatId, WQ::WQNetStatus status, const QString&) {
            // A connection lost or being rebuilt takes its exchange with it; the sign-in it
            // carried ends as one the server did not answer, so that it has an outcome.
            if (status != WQ::WQNetConnected && m_attempts.abandon(uPlatId))
                applyFailureRule(uPlatId, PTCL_NO_ANSWER, CWQPtclBase::noAnswerText());
        },
        Qt::DirectConnection);
}

void CWQModuleReqAccount::createDB() { }

void CWQModuleReqAccount::sync(quint64, int) { }

void CWQModuleReqAccount::onUserStatus(qulonglong uPlatId, WQ::WQUserStatus status)
{
    if (status == WQ::WQUserOffline || status == WQ::WQUserExit)
        m_attempts.abandon(uPlatId);
}

bool CWQModuleReqAccount::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    static const QHash<int, Handler> handlers {
        { PTCL_INIT_CONNECTION, &CWQModuleReqAccount::respInitConnection },
        { PTCL_GET_RANDOM, &CWQModuleReqAccount::respGetRandom },
        { PTCL_LOGIN_WITH_TOKEN, &CWQModuleReqAccount::respLoginWithToken },
        { PTCL_GET_QRCODE, &CWQModuleReqAccount::respGetQRCode },
        { PTCL_NOTIFY_QRCODE_STATUS, &CWQModuleReqAccount::onNotifyQRCodeStatusChanged },
        { PTCL_NOTIFY_CLIENT_LOGIN_QRCODE, &CWQModuleReqAccount::onNotifyClientLoginWithQRCode },
        { PTCL_LOGIN_WITH_QRCODE, &CWQModuleReqAccount::respLoginWithQRCode },
        { PTCL_RECONNECT, &CWQModuleReqAccount::respReconnect },
        { PTCL_LOGOUT, nullptr },
        { PTCL_GET_SSO_TOKEN, &CWQModuleReqAccount::respGetSSOToken },
        { PTCL_IS_MOBILE_REGISTERED, &CWQModuleReqAccount::respIsMobileRegistered },
        { PTCL_RESET_PASSWORD, &CWQModuleReqAccount::respResetPassword },
        { PTCL_GET_CERT_BY_ACCOUNT, &CWQModuleReqAccount::respGetCertByAccount },
        { PTCL_SEND_CHECKCODE_SMS, &CWQModuleReqAccount::respSendCheckCode },
        { PTCL_BIND_CLIENT_CHECKCODE, &CWQModuleReqAccount::respBindClientWithCheckCode },
        { PTCL_QUERY_REAL_SERVER_LIST, &CWQModuleReqAccount::respQueryRealServerList },
        { PTCL_QUERY_MAPPING_MANAGER, &CWQModuleReqAccount::respQueryMappingManager },
        { PTCL_NOTIFY_SELF_ONLINE_STATUS, &CWQModuleReqAccount::onNotifySelfOnlineStatus },
        { PTCL_NOTIFY_FORCE_LOGOUT, &CWQModuleReqAccount::onNotifyForceLogout },
        { PTCL_NOTIFY_BATCH_SYNCH, &CWQModuleReqAccount::onNotifyBatchSynch },
    };
    const auto it = handlers.constFind(int(packet->header.ptclType));
    if (it == handlers.constEnd())
        return false;
    if (it.value())
        (this->*it.value())(packet);
    return true;
}

CWQPtclBase* CWQModuleReqAccount::createNotifyPacket(int ptclType)
{
    switch (ptclType) {
    case PTCL_NOTIFY_BATCH_SYNCH:
        return new CWQPtclNotifyBatchSynch;
    case PTCL_NOTIFY_QRCODE_STATUS:
        return new CWQPtclNotifyQRCodeStatusChanged;
    case PTCL_NOTIFY_SELF_ONLINE_STATUS:
        return new CWQPtclNotifySelfOnlineStatus;
    case PTCL_NOTIFY_CLIENT_LOGIN_QRCODE:
        return new CWQPtclNotifyClientLoginWithQRCode;
    case PTCL_NOTIFY_FORCE_LOGOUT:
        return new CWQPtclNotifyForceLogout;
    default:
        return nullptr;
    }
}

bool CWQModuleReqAccount::requestUnanswered(CWQPtclBase* packet)
{
    switch (packet->header.ptclType) {
    case PTCL_GET_RANDOM:
    case PTCL_LOGIN_WITH_TOKEN:
    case PTCL_LOGIN_WITH_QRCODE:
        // Sent once more, then the sign-in is over: the user reads that the server does not answer
        // and may try again, which a sign-in still under way would refuse. A late answer then
        // belongs to an abandoned exchange and changes nothing, so the request is not sent again.
        if (packet->unanswered < kSignInResends + 1)
            return true;
        qCDebug(vkModules) << "sign-in request unanswered, giving up, type:" << packet->header.ptclType
                           << "uPlatId:" << packet->uPlatId;
        if (m_attempts.finish(packet->uPlatId, packet->reqTag))
            applyFailureRule(packet->uPlatId, PTCL_NO_ANSWER, CWQPtclBase::noAnswerText());
        return false;
    case PTCL_QUERY_REAL_SERVER_LIST:
        // A number the user has replaced since is asked no more.
        if (packet->reqTag != CWQSettingsGlobal::instance()->getLoginMobile())
            return false;
        // Still asked, and still answered late if the server recovers; the window is told once
        // why no list comes, as for a failed query.
        if (packet->unanswered == 1)
            CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId,
                WQNR::NOTIFY_REFRESH_QUERY_REALSERVER, PTCL_NO_ANSWER, CWQPtclBase::noAnswerText(),
                QVariantMap());
        return true;
    default:
        return true;
    }
}

bool CWQModuleReqAccount::takeAttempt(const CWQPtclBase* packet)
{
    if (m_attempts.finish(packet->uPlatId, packet->reqTag))
        return true;
    qCDebug(vkModules) << "sign-in reply of an abandoned exchange ignored, type:" << packet->header.ptclType
                       << "uPlatId:" << packet->uPlatId << "state:" << packet->stateCode;
    return false;
}

void CWQModuleReqAccount::applyFailureRule(quint64 uPlatId, int stateCode, const QString& text)
{
    CWQUniPlatManager* platform = CWQBuilder::instance()->getUniPlatManager(uPlatId);
    if (!platform || platform->userStatus() != WQ::WQUserLogining)
        return;
    // An automatic sign-in the server refused is over: the stored password is not tried again at
    // every reconnect. A failure of our own (offline, no reply) keeps it for the next connection.
    if (stateCode > 0)
        platform->_loginWhenConnected.store(false);
    platform->setUserStatus(WQ::WQUserOffline, text);
}

void CWQModuleReqAccount::initConnection(quint64 uPlatId)
{
    auto* packet = new CWQPtclInitConnection;
    packet->initSeq = CWQBuilder::instance()->getInitSeq(uPlatId);
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::respInitConnection(CWQPtclBase* packet)
{
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 uPlatId = packet->uPlatId;
    if (packet->stateCode == 0) {
        builder->setNetStatus(uPlatId, WQ::WQNetConnected);
        return;
    }
    qCDebug(vkModules) << "init connection failed:" << packet->stateCode << packet->stateDesc;
    CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId);
    // The set-up is dropped when its connection goes, so failing offline means its time ran out
    // on a connection that works: the server does not answer. An organisation signed in
    // automatically is told so too: kept connecting, it waited with no end and no reason while
    // nothing could pass (its sign-in follows a set-up that succeeds).
    const QString reason
        = packet->stateCode == WQ::PTCLSTATECODE_OFFLINE ? CWQPtclBase::noAnswerText() : packet->stateDesc;
    if (platform && builder->getNetStatus(uPlatId) == WQ::WQNetConnecting)
        builder->setNetStatus(uPlatId, WQ::WQNetUnconnect, reason);
}

void CWQModuleReqAccount::loginWithPassword(quint64 uPlatId)
{
    CWQUniPlatManager* platform = CWQBuilder::instance()->getUniPlatManager(uPlatId);
    if (!platform)
        return;
    if (platform->userStatus() == WQ::WQUserOnline) {
        qCDebug(vkModules) << "online, not send login req:" << uPlatId;
        return;
    }
    const QString tag = m_attempts.begin(uPlatId);
    if (tag.isEmpty()) {
        qCDebug(vkModules) << "sign-in under way, not send login req:" << uPlatId;
        return;
    }
    platform->setUserStatus(WQ::WQUserLogining, QString());
    if (isEnciphered(uPlatId)) {
        auto* packet = new CWQPtclGetRandom;
        packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
        packet->loginName = platform->loginName();
        sendSignInRequest(uPlatId, packet, tag);
    } else {
        loginWithToken(uPlatId, QString(), tag);
    }
}

void CWQModuleReqAccount::respGetRandom(CWQPtclBase* packet)
{
    // The exchange goes on into the login itself.
    if (!m_attempts.isCurrent(packet->uPlatId, packet->reqTag)) {
        takeAttempt(packet);
        return;
    }
    if (packet->stateCode == 0) {
        loginWithToken(packet->uPlatId, static_cast<CWQPtclGetRandom*>(packet)->svalue, packet->reqTag);
        return;
    }
    m_attempts.finish(packet->uPlatId, packet->reqTag);
    applyFailureRule(packet->uPlatId, packet->stateCode, packet->stateDesc);
}

void CWQModuleReqAccount::loginWithToken(quint64 uPlatId, const QString& svalue, const QString& tag)
{
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId);
    const bool enciphered = platform && isEnciphered(uPlatId);
    QString secret = builder->getPassword(uPlatId);
    if (enciphered && !svalue.isEmpty())
        secret = QString::fromLatin1(CWQCommon::md5(svalue + secret).toBase64());
    const Credential credential = makeCredential(secret);
    if (platform)
        platform->setSessionKey(
            CWQCommon::md5Salted(QByteArray::fromBase64(secret.toUtf8()), credential.random));

    auto* packet = new CWQPtclLoginWithToken;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->loginName = platform ? platform->loginName() : QString();
    packet->random = credential.random;
    packet->timestamp = credential.timestamp;
    packet->authToken = credential.authToken;
    packet->allowPush = 1;
    packet->isSecLogin = enciphered ? 1 : 0;
    sendSignInRequest(uPlatId, packet, tag);
}

void CWQModuleReqAccount::respLoginWithToken(CWQPtclBase* base)
{
    if (!takeAttempt(base))
        return;
    auto* packet = static_cast<CWQPtclLoginWithToken*>(base);
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 uPlatId = packet->uPlatId;
    if (CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId))
        platform->setSessionId(packet->sessionId);
    builder->setUserUniId(uPlatId, packet->userUniId);
    qCDebug(vkModules) << "login resp StateCod:" << packet->stateCode;
    if (packet->stateCode == 0) {
        notify(packet, WQNR::NOTIFY_REFRESH_RESP_LOGIN);
        builder->setUserStatus(uPlatId, WQ::WQUserOnline, QString());
        return;
    }
    applyFailureRule(uPlatId, packet->stateCode, packet->stateDesc);
}

void CWQModuleReqAccount::getQRCode(quint64 uPlatId)
{
    auto* packet = new CWQPtclGetQRCode;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::respGetQRCode(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclGetQRCode*>(base);
    if (packet->stateCode == 0 && !packet->QRCode.isEmpty())
        m_attempts.setQRCode(packet->uPlatId, packet->QRCode);
    notify(packet, WQNR::NOTIFY_REFRESH_GETQRCODE, { { QStringLiteral("QRCode"), packet->QRCode } });
}

void CWQModuleReqAccount::onNotifyQRCodeStatusChanged(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclNotifyQRCodeStatusChanged*>(base);
    notify(packet, WQNR::NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS,
        { { QStringLiteral("status"), uint(packet->status) } });
}

void CWQModuleReqAccount::onNotifyClientLoginWithQRCode(CWQPtclBase* base)
{
    auto* push = static_cast<CWQPtclNotifyClientLoginWithQRCode*>(base);
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 qrPlatId = push->uPlatId;
    // Only the QR platform that was handed a code may be signed in through it, and only for that
    // code: a confirmation arriving on any other connection removes nothing and signs nobody in.
    const QString asked = m_attempts.qrCode(qrPlatId);
    if (qrPlatId != CWQBuilder::qrCodePlatId() || asked.isEmpty()
        || (!push->QRCode.isEmpty() && push->QRCode != asked) || builder->isQuitStatus()) {
        qCWarning(vkModules) << "QR sign-in push ignored on platform" << qrPlatId;
        return;
    }
    m_attempts.takeQRCode(qrPlatId);

    // The QR platform goes below, and with it the frame thread's acknowledgement path: the push is
    // acknowledged here, ahead of the stop, so the connection still writes it before it closes.
    if (CWQUniPlatManager* qrPlatform = builder->getUniPlatManager(qrPlatId)) {
        auto* ack = new CWQPtclNotifyClientLoginWithQRCode;
        ack->header = push->header;
        ack->uPlatId = qrPlatId;
        qrPlatform->sendResp(ack);
        push->acknowledged = true;
    }

    // The rest runs on the thread the platforms live on, where the ends of their threads are
    // handled and they are deleted: a platform stopped from this frame thread could be deleted
    // while its stop still runs.
    const QString loginName = push->loginName;
    const CWQModelRealServerInfo serverInfo = push->realServerInfo;
    const int stateCode = push->stateCode;
    const QString stateDesc = push->stateDesc;
    QMetaObject::invokeMethod(this, [this, loginName, serverInfo, stateCode, stateDesc] {
        CWQBuilder* registry = CWQBuilder::instance();
        if (registry->isQuitStatus())
            return;
        CWQSettingsGlobal::instance()->setLoginMobile(loginName);
        queryRealServerInfo(0, loginName);
        registry->removeAllPlat(false);
        registry->createPlats({ serverInfo }, loginName);
        const quint64 userPlatId = serverInfo.getUPlatId();
        registry->withPlatform(userPlatId, [](CWQUniPlatManager* p) { p->_loginWhenConnected.store(false); });
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            userPlatId, WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE, stateCode, stateDesc);
    });
}

void CWQModuleReqAccount::loginWithQRCode(quint64 uPlatId, const QString& QRCode)
{
    CWQUniPlatManager* platform = CWQBuilder::instance()->getUniPlatManager(uPlatId);
    if (!platform)
        return;
    const WQ::WQUserStatus status = platform->userStatus();
    QString tag;
    if (status == WQ::WQUserOnline || status == WQ::WQUserLogining
        || (tag = m_attempts.begin(uPlatId)).isEmpty()) {
        qCDebug(vkModules) << "online or loging not send login req";
        return;
    }
    platform->setUserStatus(WQ::WQUserLogining, QString());
    auto* packet = new CWQPtclLoginWithQRCode;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->loginQRCode = QRCode;
    packet->allowPush = 1;
    sendSignInRequest(uPlatId, packet, tag);
}

void CWQModuleReqAccount::respLoginWithQRCode(CWQPtclBase* base)
{
    if (!takeAttempt(base))
        return;
    auto* packet = static_cast<CWQPtclLoginWithQRCode*>(base);
    CWQBuilder* builder = CWQBuilder::instance();
    const quint64 uPlatId = packet->uPlatId;
    if (CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId)) {
        platform->setSessionId(packet->sessionId);
        platform->setSessionKey(QByteArray::fromBase64(packet->sessionKey.toUtf8()));
    }
    builder->setUserUniId(uPlatId, packet->userUniId);
    if (packet->stateCode == 0)
        builder->setUserStatus(uPlatId, WQ::WQUserOnline, QString());
    else
        builder->setUserStatus(uPlatId, WQ::WQUserOffline, packet->stateDesc);
}

void CWQModuleReqAccount::reconnect(quint64 uPlatId)
{
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId);
    if (!platform)
        return;
    const QByteArray sessionKey = platform->sessionKey();
    if (platform->sessionId().isEmpty() || sessionKey.isEmpty()) {
        qCDebug(vkModules) << "SESSIONID or SESSIONKEY IS EMPTY, not send RECONNECT req";
        return;
    }
    const QString tag = m_attempts.begin(uPlatId);
    if (tag.isEmpty()) {
        qCDebug(vkModules) << "sign-in under way, not send reconnect req:" << uPlatId;
        return;
    }
    platform->setUserStatus(WQ::WQUserLogining, QString());
    const Credential credential = makeCredential(QString::fromLatin1(sessionKey.toBase64()));
    auto* packet = new CWQPtclReconnect;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->random = credential.random;
    packet->timestamp = quint64(credential.timestamp);
    packet->authToken = credential.authToken;
    packet->reqTag = tag;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::respReconnect(CWQPtclBase* packet)
{
    if (!takeAttempt(packet))
        return;
    if (packet->stateCode == 0)
        CWQBuilder::instance()->setUserStatus(packet->uPlatId, WQ::WQUserOnline, QString());
    else
        applyFailureRule(packet->uPlatId, packet->stateCode, packet->stateDesc);
}

void CWQModuleReqAccount::logout(quint64 uPlatId)
{
    auto* packet = new CWQPtclLogout;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::logout(CWQUniPlatManager* platform)
{
    if (!platform)
        return;
    auto* packet = new CWQPtclLogout;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    platform->sendReq(packet);
}

void CWQModuleReqAccount::syncSSOToken(quint64 uPlatId)
{
    if (CWQBuilder::instance()->getSessionId(uPlatId).isEmpty())
        return;
    qCDebug(vkModules) << "will reqeust SSO Token:" << uPlatId;
    auto* packet = new CWQPtclGetSSOToken;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->loginName = CWQSettingsGlobal::instance()->getLoginMobile();
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::respGetSSOToken(CWQPtclBase* packet)
{
    notify(packet, WQNR::NOTIFY_REFRESH_GET_SSOTOKEN);
}
