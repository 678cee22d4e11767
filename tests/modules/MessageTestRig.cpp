/*
 * Signs platforms in to a local server for the message tests and records what the notification hub
 * emits meanwhile. signIn starts a platform and blocks while the packet replies drive the
 * exchange: loginWithPassword asks for a random, and handleResponse answers it with a token login,
 * then stores the session and sets the platform online. Replies and waiting tests share the
 * account, secret and count tables under one mutex. An account has to be added before its platform
 * signs in, because the login name and password are looked up there. NotifyLog stands apart and
 * keeps its own lists under its own lock.
 */
#include "MessageTestRig.h"

#include "support/VkTest.h"

#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/AccountPackets.h"
#include "records/CWQModelRealServerInfo.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>

void MessageSignInLink::addAccount(quint64 uPlatId, const Account& account)
{
    QMutexLocker lock(&m_mutex);
    m_accounts.insert(uPlatId, account);
}

QList<CWQPacketHandler*> MessageSignInLink::packetHandlers() const
{
    // The list holds non-const pointers while this method is const, hence the cast. This link goes
    // ahead of the base class's handlers.
    QList<CWQPacketHandler*> handlers { const_cast<MessageSignInLink*>(this) };
    return handlers + CWQBuilderLink::packetHandlers();
}

void MessageSignInLink::loginWithPassword(quint64 uPlatId)
{
    auto* random = new CWQPtclGetRandom;
    {
        QMutexLocker lock(&m_mutex);
        // The lock covers just the lookup, not the send. A platform without an account yields an
        // empty login name.
        random->loginName = m_accounts.value(uPlatId).mobile;
    }
    CWQModuleReqBase::sendToPlatform(uPlatId, random);
}

void MessageSignInLink::reconnectPlat(quint64 uPlatId)
{
    // The server may have lost the session (it was restarted): sign in afresh.
    loginWithPassword(uPlatId);
}

CWQModelRealServerInfo MessageSignInLink::account(quint64 uPlatId, quint16 port)
{
    CWQModelRealServerInfo info;
    // The identity differs per platform: id 7 gives "local-7".
    info.serverIdentity = QStringLiteral("local-%1").arg(uPlatId);
    info.orgId = 1001; // the demo data's organisation, which the server serves
    info.uPlatId = uPlatId;
    info.orgName = QStringLiteral("Local org");
    info.vokaraDomain = QStringLiteral("local.vokara");
    info.serverIp = QStringLiteral("127.0.0.1");
    info.serverPort = port;
    return info;
}

bool MessageSignInLink::signIn(quint64 uPlatId, quint16 port)
{
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->getUniPlatManager(uPlatId);
    // The port takes effect only when the platform is created here; a later call reuses the
    // existing platform.
    if (!platform)
        platform = builder->createPlat(account(uPlatId, port));
    // Taken before startUp so that an earlier sign-in cannot satisfy the wait: with 1 already
    // counted, the wait needs 2.
    const int before = signIns(uPlatId);
    platform->_loginWhenConnected = true;
    platform->startUp();
    if (!VkTest::waitUntil([&] { return signIns(uPlatId) > before; }))
        return false;
    // The count alone is not enough, since handleResponse raises it before the session is put on
    // the platform. Settings that do not exist yet count as not synchronised.
    return VkTest::waitUntil(
        [&] {
            CWQSettings* settings = platform->settings();
            return settings && settings->hasFlag(CWQSettings::MessagesSynced);
        },
        20000);
}

int MessageSignInLink::signIns(quint64 uPlatId) const
{
    QMutexLocker lock(&m_mutex);
    return m_signIns.value(uPlatId);
}

// Returns true for the two sign-in replies, even when they carry an error, and false for a null
// packet or any other type.
bool MessageSignInLink::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    const quint64 uPlatId = packet->uPlatId;
    if (auto* random = dynamic_cast<CWQPtclGetRandom*>(packet)) {
        // A refused request ends the exchange here: no login is sent, the count stays put and
        // signIn runs into its timeout.
        if (random->stateCode != 0)
            return true;
        QMutexLocker lock(&m_mutex);
        const Account account = m_accounts.value(uPlatId);
        const QString secret = CWQLocalCredential::loginSecret(
            CWQLocalCredential::storedPassword(account.password), random->svalue, false);
        // Both values are needed again when the login reply arrives, so they are kept as one
        // string, secret first: "abc" and "xyz" become "abc", a newline, "xyz". The secret must
        // not contain a newline itself, or the split below would cut it short.
        m_secrets.insert(uPlatId, secret + QLatin1Char('\n') + random->random);
        auto* login = new CWQPtclLoginWithToken;
        login->loginName = account.mobile;
        login->random = random->random;
        login->timestamp = QDateTime::currentMSecsSinceEpoch();
        // The token is made from the same random and timestamp that travel in the packet, so the
        // two must not be read afresh here.
        login->authToken = CWQLocalCredential::authToken(login->random, login->timestamp, secret);
        // Released before sending, because m_mutex is not recursive and a handler entered again
        // from the send would deadlock.
        lock.unlock();
        CWQModuleReqBase::sendToPlatform(uPlatId, login);
        return true;
    }
    if (auto* login = dynamic_cast<CWQPtclLoginWithToken*>(packet)) {
        if (login->stateCode != 0)
            return true;
        QString secret, random;
        {
            QMutexLocker lock(&m_mutex);
            const QStringList parts = m_secrets.value(uPlatId).split(QLatin1Char('\n'));
            secret = parts.value(0);
            random = parts.value(1);
            ++m_signIns[uPlatId];
        }
        // The session is stored before the user status changes, so that whatever reacts to the
        // online status finds the id and key in place.
        CWQBuilder::instance()->withPlatform(uPlatId, [&](CWQUniPlatManager* platform) {
            platform->setSessionId(login->sessionId);
            platform->setUserUniId(login->userUniId);
            platform->setSessionKey(CWQLocalCredential::sessionKey(random, secret));
        });
        CWQBuilder::instance()->setUserStatus(uPlatId, WQ::WQUserOnline);
        return true;
    }
    return false;
}

// Direct connections run the lambdas on the emitting thread, so an entry is recorded before the
// emit returns and needs no event loop in the test. That is also why each lambda takes the lock.
NotifyLog::NotifyLog()
{
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        [this](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int code, const QString& desc,
            const QVariantMap& map) {
            QMutexLocker lock(&m_mutex);
            m_entries.append(Entry { uPlatId, int(type), code, desc, map });
        },
        Qt::DirectConnection);
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyNetStatus, this,
        [this](qulonglong uPlatId, WQ::WQNetStatus status, const QString&) {
            QMutexLocker lock(&m_mutex);
            m_netStatuses[uPlatId].append(int(status));
        },
        Qt::DirectConnection);
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
        [this](qulonglong uPlatId, const QString& resId, int status, const QVariantMap& map) {
            QMutexLocker lock(&m_mutex);
            m_resources.append(Resource { uPlatId, resId, status, map });
        },
        Qt::DirectConnection);
}

QList<NotifyLog::Resource> NotifyLog::resources() const
{
    QMutexLocker lock(&m_mutex);
    return m_resources;
}

int NotifyLog::finalStatus(quint64 uPlatId, const QString& resId) const
{
    int status = -99;
    // Works on a copy, so the lock is not held during the scan. There is no early exit, as a later
    // final report replaces an earlier one.
    for (const Resource& report : resources()) {
        const QVariantMap& map = report.map;
        // With "reqTask" a report is final unless "reqKeep" is true, and a missing "reqKeep"
        // counts as false. Without "reqTask" it is final when "currSize" is absent, so a map
        // holding just currSize = 10 is progress and is skipped.
        const bool final
            = map.contains("reqTask") ? !map.value("reqKeep").toBool() : !map.contains("currSize");
        if (report.uPlatId == uPlatId && report.resId == resId && final)
            status = report.status;
    }
    return status;
}

QList<int> NotifyLog::netStatuses(quint64 uPlatId) const
{
    QMutexLocker lock(&m_mutex);
    return m_netStatuses.value(uPlatId);
}

QList<NotifyLog::Entry> NotifyLog::of(quint64 uPlatId, int type) const
{
    QMutexLocker lock(&m_mutex);
    QList<Entry> found;
    for (const Entry& e : m_entries) {
        if (e.uPlatId == uPlatId && e.type == type)
            found.append(e);
    }
    return found;
}

void NotifyLog::clear()
{
    QMutexLocker lock(&m_mutex);
    // Drops the notifications only; resource reports and connection statuses stay.
    m_entries.clear();
}
