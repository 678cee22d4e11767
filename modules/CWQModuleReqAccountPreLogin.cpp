// The account module's second half: requests made before a session exists (server list,
// check codes, certificate, registration test), a few requests of a signed-in user, and the
// account pushes (own online status, forced sign-out, batch synchronisation).
#include "modules/CWQModuleReqAccount.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQTcpShortConnect.h"
#include "protocol/packets/AccountPackets.h"

#include <QMutex>

namespace {

// Guards the host and the port below as one pair. Both are written and read under it, so a
// certificate request cannot combine the host of one setting with the port of another.
QMutex g_certMutex;
QString g_certHost;
quint16 g_certPort = CWQModuleReqAccount::kCertServerPort;

// For requests that need no platform. The address is read from the settings at each call, so a
// changed directory server applies from the next request on.
void sendToDirectory(CWQPtclBase* packet)
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    CWQTcpShortConnect::start(packet, settings->getServerIp(), settings->getServerPort());
}

QString sealedNativeId(const CWQClientInfo& info)
{
    return CWQCommon::rsaEncrypt(info.clientNativeId);
}

} // namespace

// The pair is shared by the whole process. A new one counts from the next getCertByAccount; a
// request already started keeps the address it copied.
void CWQModuleReqAccount::setCertServer(const QString& host, quint16 port)
{
    QMutexLocker lock(&g_certMutex);
    g_certHost = host;
    g_certPort = port;
}

// The 16-byte digest becomes 32 characters. Nothing random or timed goes in, so the same name
// gives the same text in each query.
QString CWQModuleReqAccount::secretMobile(const QString& loginName)
{
    return QString::fromLatin1(CWQCommon::md5(loginName).toHex());
}

void CWQModuleReqAccount::getCheckCode(const QString& mobile)
{
    auto* packet = new CWQPtclSendCheckCodeSMS;
    packet->mobile = mobile;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    // Has to follow the clientInfo assignment, because it encrypts the id found in the packet's
    // own copy.
    packet->clientNativeId = sealedNativeId(packet->clientInfo);
    sendToDirectory(packet);
}

void CWQModuleReqAccount::bindClientWithCheckCode(const QString& mobile, const QString& checkCode)
{
    auto* packet = new CWQPtclBindClientWithCheckCode;
    packet->mobile = mobile;
    packet->checkCode = checkCode;
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->clientNativeId = sealedNativeId(packet->clientInfo);
    sendToDirectory(packet);
}

// The login name must already be the current login mobile in the settings when the reply comes, or
// respQueryRealServerList drops it. That is why the QR confirmation sets it before calling here.
// It passes 0, which takes the directory road and so does not depend on the platforms it removes
// next.
void CWQModuleReqAccount::queryRealServerInfo(qulonglong uPlatId, const QString& loginName)
{
    auto* packet = new CWQPtclQueryRealServerList;
    // The name the list is asked for stays with the packet (never sent): a reply for a name the
    // user has changed since is dropped.
    packet->reqTag = loginName;
    packet->secretMobile = secretMobile(loginName);
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    packet->clientNativeId = sealedNativeId(packet->clientInfo);
    if (uPlatId != 0) {
        // Clears this one bit and leaves the other flags as they were; the cast brings the int
        // that ~ yields back to 16 bits. The directory road leaves the flag untouched.
        packet->ptclFlags &= quint16(~CWQPtclBase::MayEncrypt);
        sendToPlatform(uPlatId, packet);
    } else {
        sendToDirectory(packet);
    }
}

void CWQModuleReqAccount::getCertByAccount(const QString& account, const QString& password)
{
    auto* packet = new CWQPtclGetCertByAccount;
    packet->account = account;
    packet->password = CWQCommon::rsaEncrypt(password);
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    QString host;
    quint16 port = kCertServerPort;
    {
        // Held just long enough to copy the pair, so the connection is started without the lock.
        QMutexLocker lock(&g_certMutex);
        host = g_certHost;
        port = g_certPort;
    }
    // Only the host falls back, the port stays as set: an empty host with port 5000 leads to the
    // directory server's host on port 5000.
    if (host.isEmpty())
        host = CWQSettingsGlobal::instance()->getServerIp();
    CWQTcpShortConnect::start(packet, host, port);
}

void CWQModuleReqAccount::isMobileRegistered(qulonglong uPlatId)
{
    auto* packet = new CWQPtclIsMobileRegistered;
    // The number tested is the platform's own login name, not the login mobile of the settings. It
    // has to be filled in before the packet is handed over for sending.
    CWQBuilder::instance()->withPlatform(
        uPlatId, [packet](CWQUniPlatManager* p) { packet->mobile = p->loginName(); });
    packet->clientInfo = CWQSettingsGlobal::instance()->getClientInfo();
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::resetPassword(
    qulonglong uPlatId, const QString& oldPassword, const QString& password)
{
    auto* packet = new CWQPtclResetPassword;
    packet->oldPassword = oldPassword;
    packet->newPassword = password;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqAccount::queryOrgManagerMapping(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQueryMappingManager);
}

void CWQModuleReqAccount::respIsMobileRegistered(CWQPtclBase* base)
{
    // The cast is unchecked. It is valid because handleResponse picks the handler by protocol
    // type, so an entry in its table must match the class its handler casts to.
    auto* packet = static_cast<CWQPtclIsMobileRegistered*>(base);
    notify(packet, WQNR::NOTIFY_REFRESH_RESP_IsMobileRegistered,
        { { QStringLiteral("registered"), packet->result } });
}

void CWQModuleReqAccount::respResetPassword(CWQPtclBase* packet)
{
    notify(packet, WQNR::NOTIFY_REFRESH_RESET_PASSWORD);
}

void CWQModuleReqAccount::respGetCertByAccount(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclGetCertByAccount*>(base);
    notify(packet, WQNR::NOTIFY_REFRESH_QUERY_CERTBYACCOUNT,
        { { QStringLiteral("mobile"), packet->mobile }, { QStringLiteral("p12cert"), packet->p12cert },
            { QStringLiteral("vokaraDomain"), packet->vokaraDomain } });
}

void CWQModuleReqAccount::respSendCheckCode(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclSendCheckCodeSMS*>(base);
    notify(packet, WQNR::NOTIFY_REFRESH_SEND_CHECKCODE, { { QStringLiteral("checkcode"), packet->result } });
}

void CWQModuleReqAccount::respBindClientWithCheckCode(CWQPtclBase* packet)
{
    notify(packet, WQNR::NOTIFY_REFRESH_BINDCLIENTWITH_CODE);
}

void CWQModuleReqAccount::respQueryRealServerList(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclQueryRealServerList*>(base);
    // If the list was asked for one number and the user has entered another since, the reply
    // creates no platforms and sends no notification. requestUnanswered makes the same comparison
    // before asking again.
    if (packet->reqTag != CWQSettingsGlobal::instance()->getLoginMobile()) {
        qCDebug(vkModules) << "server list of a login name no longer current dropped";
        return;
    }
    QList<CWQModelRealServerInfo> servers;
    // The entries are copied by value, skipping null pointers, so what is passed on does not point
    // into the packet.
    for (const CWQModelRealServerInfo* info : qAsConst(packet->serverList)) {
        if (info)
            servers.append(*info);
    }
    // Comes before the notification, so whoever reacts to it finds the new list already handed to
    // the registry.
    CWQBuilder::instance()->createPlats(servers, packet->reqTag);
    notify(packet, WQNR::NOTIFY_REFRESH_QUERY_REALSERVER);
}

void CWQModuleReqAccount::respQueryMappingManager(CWQPtclBase* packet)
{
    notify(packet, WQNR::NOTIFY_REFRESH_NOTIFY_QUERY_ORGMAPPING);
}

void CWQModuleReqAccount::onNotifySelfOnlineStatus(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclNotifySelfOnlineStatus*>(base);
    notify(packet, WQNR::NOTIFY_REFRESH_NOTIFY_SELFONLINE_STATUS,
        { { QStringLiteral("type"), uint(packet->type) } });
}

void CWQModuleReqAccount::onNotifyForceLogout(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclNotifyForceLogout*>(base);
    // Does not go through notify(): the state code is a fixed 0 and the text is the push's reason,
    // which the map repeats. The user status is not changed here.
    CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId, WQNR::NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT, 0,
        packet->reason, { { QStringLiteral("reason"), packet->reason } });
}

void CWQModuleReqAccount::onNotifyBatchSynch(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclNotifyBatchSynch*>(base);
    // The push carries only the kind of synchronisation, and the registry passes it on. This
    // module's own sync() is empty.
    CWQBuilder::instance()->syncModules(packet->uPlatId, packet->synchType);
}
