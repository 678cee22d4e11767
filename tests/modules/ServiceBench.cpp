/*
 * Drives the client modules against a local server inside the test's process and records
 * notifications for the test to look up. start installs the services and the link, so it must
 * succeed before signIn. signIn sends the login packet itself; SessionKeeper sees the reply ahead
 * of the modules and puts the session on the platform, and signIn takes the appearing session id
 * as success.
 */
#include "ServiceBench.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/AccountPackets.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/ClientEnd.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>
#include <QDir>
#include <QThread>
#include <QThreadPool>

const QString ServiceBench::kFirstMobile = QStringLiteral("13800138000");
const QString ServiceBench::kSecondMobile = QStringLiteral("13900139000");
const QString ServiceBench::kFirstUser = QStringLiteral("10001@local.vokara");
const QString ServiceBench::kSecondUser = QStringLiteral("10002@local.vokara");

namespace {

// The random value each sign-in of the bench uses; the session key derives from it.
const QString kRandom = QStringLiteral("bench-random");

// signIn writes the stored password form here before the login goes out, and SessionKeeper reads
// it when the reply comes, possibly on another thread, hence the lock.
QMutex g_passwordsMutex;
QMap<quint64, QString> g_passwords;

// Keeps the session of a successful sign-in reply on its platform, as the account module does.
class SessionKeeper : public CWQPacketHandler {
public:
    // Returns false even for a reply it has used, so that the modules behind it still receive the
    // packet.
    bool handleResponse(CWQPtclBase* packet, const QByteArray&) override
    {
        auto* login = dynamic_cast<CWQPtclLoginWithToken*>(packet);
        if (!login || login->stateCode != 0)
            return false;
        QString stored;
        {
            QMutexLocker lock(&g_passwordsMutex);
            stored = g_passwords.value(login->uPlatId);
        }
        CWQBuilder::instance()->withPlatform(login->uPlatId, [&](CWQUniPlatManager* p) {
            p->setSessionKey(CWQLocalCredential::sessionKey(kRandom, stored));
            p->setUserUniId(login->userUniId);
            // Set last, because signIn waits for this id: once it is there, the key and the user
            // id are there too.
            p->setSessionId(login->sessionId);
        });
        return false;
    }
    CWQPtclBase* createNotifyPacket(int) override { return nullptr; }
};

} // namespace

class ServiceBench::SessionLink : public CWQBuilderLink {
public:
    QList<CWQPacketHandler*> packetHandlers() const override
    {
        QList<CWQPacketHandler*> handlers = CWQBuilderLink::packetHandlers();
        // In front, so that the platform already holds its session when the modules see the login
        // reply.
        handlers.prepend(const_cast<SessionKeeper*>(&m_keeper));
        return handlers;
    }

private:
    SessionKeeper m_keeper;
};

ServiceBench::ServiceBench()
    : m_server(std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0))
    , m_link(std::make_unique<SessionLink>())
{
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        [this](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
            const QVariantMap& map) {
            // The direct connection runs this on the emitting thread, so a notification is
            // recorded even while the test's thread is blocked, and the list needs the lock.
            QMutexLocker lock(&m_mutex);
            m_notified.append({ uPlatId, int(type), statCode, statDesc, map });
        },
        Qt::DirectConnection);
}

ServiceBench::~ServiceBench()
{
    // Web requests still running (some start by themselves at sign-in) wait on the server's
    // thread, this one: let them end before the server goes.
    VkTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 10000);
    VkTest::destroyBuilder();
    m_server.reset();
    QDir data(CWQSettingsGlobal::instance()->getAppPath());
    for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
        data.remove(name);
}

bool ServiceBench::start()
{
    if (!m_server->start() || !m_server->startWeb()) {
        m_error = m_server->error();
        return false;
    }
    CWQServiceStartup::install();
    CWQProtocolLink::install(m_link.get());
    return true;
}

void ServiceBench::onServerThread(const std::function<void()>& fn)
{
    // A blocking queued call to the caller's own thread would deadlock, so fn runs directly there.
    // From another thread the call returns only after fn has ended, so fn may use the caller's
    // locals by reference.
    if (m_server->server()->thread() == QThread::currentThread())
        fn();
    else
        QMetaObject::invokeMethod(m_server->server(), fn, Qt::BlockingQueuedConnection);
}

CWQUniPlatManager* ServiceBench::signIn(quint64 uPlatId, const QString& mobile, const QString& password)
{
    CWQModelRealServerInfo info;
    info.fromMap(m_server->server()->ownServerInfo());
    info.uPlatId = uPlatId;
    // The work bench list is fetched by its own test.
    info.serverAttr.clientWorkbenchVersion = 0;
    const QString stored = CWQLocalCredential::storedPassword(password);
    {
        QMutexLocker lock(&g_passwordsMutex);
        g_passwords.insert(uPlatId, stored);
    }
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->createPlat(info);
    if (builder->getCurrentUPlatId() == 0)
        builder->setSelectedServer(uPlatId);
    else
        platform->startUp();
    if (!VkTest::waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 5000))
        return nullptr;
    auto* login = new CWQPtclLoginWithToken;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    login->loginName = mobile;
    login->random = kRandom;
    login->timestamp = now;
    // The token is made from the same random value and timestamp the packet carries, hence the
    // single clock reading in now.
    login->authToken = CWQLocalCredential::authToken(kRandom, now, stored);
    platform->sendReq(login);
    // A refused login leaves the id empty, so it ends as a null result after the full 5 seconds.
    if (!VkTest::waitUntil([&] { return !platform->sessionId().isEmpty(); }, 5000))
        return nullptr;
    // The database is named after the login name the settings hold at that moment.
    CWQSettingsGlobal::instance()->setLoginMobile(mobile);
    builder->setUserStatus(uPlatId, WQ::WQUserOnline);
    return platform;
}

QList<Notified> ServiceBench::notified(WQNR::NOTIFY_TYPE type, quint64 uPlatId) const
{
    QMutexLocker lock(&m_mutex);
    QList<Notified> found;
    for (const Notified& n : m_notified) {
        if (n.type == int(type) && (uPlatId == 0 || n.uPlatId == uPlatId))
            found.append(n);
    }
    return found;
}

// count is the total since the bench was made or last cleared, not the number still to come, and
// must be at least 1. With two already recorded, count 3 waits for one more and returns index 2,
// even if a fourth has come meanwhile.
Notified ServiceBench::waitFor(WQNR::NOTIFY_TYPE type, quint64 uPlatId, int count, int timeoutMs) const
{
    if (!VkTest::waitUntil([&] { return notified(type, uPlatId).size() >= count; }, timeoutMs))
        return Notified();
    return notified(type, uPlatId).at(count - 1);
}

void ServiceBench::clearNotified()
{
    QMutexLocker lock(&m_mutex);
    m_notified.clear();
}
