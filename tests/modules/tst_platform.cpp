// Account platforms against the local server: started, signed in, stamped requests, replies
// and pushes offered to the modules in ascending id, one acknowledgement per push, the resend
// bound, the life cycle in the registry, and the end at exit.
#include "core/CWQCommonCrypto.h"
#include "core/CWQMonotonicClock.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQBuilderSeams.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQModuleReqSysSettings.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQSendRecvThread.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/GroupPackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQDBUIThread.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>

namespace {

const QString kMobile = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("demo1234");
const quint64 kPlat = 7001;
const quint64 kOrg = 300;
const int kTestPush = PTCL_NOTIFY_SYSTEM_MESSAGE;

std::atomic<int> g_pushesDeleted { 0 };

// The push packet of the test, counting its deletions.
// Update answers come from the platform's threads: collected on the test's thread as they arrive,
// each as the notification's arguments.
class UpdateAnswers : public QObject {
public:
    UpdateAnswers()
    {
        connect(
            CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
            [this](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int code, const QString& desc,
                const QVariantMap& map) {
                if (type == WQNR::NOTIFY_REFRESH_QUERY_UPDATEPACKAGE)
                    answers.append({ uPlatId, QVariant::fromValue(type), code, desc, map });
            },
            Qt::QueuedConnection);
    }
    QList<QList<QVariant>> answers;
};

class CountedPush : public CKLPtclSystemMessage {
public:
    ~CountedPush() override { ++g_pushesDeleted; }
};

std::atomic<int> g_requestsDeleted { 0 };

class CountedRequest : public CKLPtclSyncConvGroup {
public:
    ~CountedRequest() override { ++g_requestsDeleted; }
};

struct Offer {
    int module = 0;
    quint32 ptclType = 0;
    bool withPacket = false;
    int stateCode = 0;
    bool withFrame = false;
};

// The registry's link with every module wrapped: it records what each module is offered,
// lets module 5 create the test push (as the system message module will), and plays the
// account module's part of keeping the session of a sign-in reply.
class RecordingLink : public CWQBuilderLink {
public:
    struct Wrapper : CWQPacketHandler {
        RecordingLink* link = nullptr;
        int id = 0;
        bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override
        {
            return link->offer(id, packet, frame);
        }
        CWQPtclBase* createNotifyPacket(int ptclType) override
        {
            if (id == WQ::WQMODULE_ID_SYSMSG && ptclType == kTestPush)
                return new CountedPush;
            return CWQBuilder::instance()->getModule(id)->createNotifyPacket(ptclType);
        }
    };

    RecordingLink()
    {
        for (int id = 1; id <= 15; ++id) {
            m_wrappers[id - 1].link = this;
            m_wrappers[id - 1].id = id;
        }
    }
    QList<CWQPacketHandler*> packetHandlers() const override
    {
        QList<CWQPacketHandler*> handlers;
        for (const Wrapper& w : m_wrappers)
            handlers.append(const_cast<Wrapper*>(&w));
        return handlers;
    }
    bool offer(int id, CWQPtclBase* packet, const QByteArray& frame)
    {
        if (packet && id == WQ::WQMODULE_ID_ACCOUNT && packet->stateCode == 0) {
            if (auto* login = dynamic_cast<CWQPtclLoginWithToken*>(packet)) {
                CWQBuilder::instance()->withPlatform(packet->uPlatId, [login](CWQUniPlatManager* p) {
                    p->setSessionId(login->sessionId);
                    p->setUserUniId(login->userUniId);
                });
            }
        }
        {
            QMutexLocker lock(&m_mutex);
            // A push no module created yet comes without a packet: its command is in the frame.
            const quint32 type = packet ? packet->header.ptclType : CWQPtclBase::parseHeader(frame).ptclType;
            m_offers.append(
                { id, type, packet != nullptr, packet ? packet->stateCode : 0, !frame.isEmpty() });
        }
        return CWQBuilder::instance()->getModule(id)->handleResponse(packet, frame);
    }
    QList<Offer> offersOf(quint32 ptclType) const
    {
        QMutexLocker lock(&m_mutex);
        QList<Offer> found;
        for (const Offer& o : m_offers) {
            if (o.ptclType == ptclType)
                found.append(o);
        }
        return found;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_offers.clear();
    }

private:
    Wrapper m_wrappers[15];
    mutable QMutex m_mutex;
    QList<Offer> m_offers;
};

QList<int> moduleIds(const QList<Offer>& offers)
{
    QList<int> ids;
    for (const Offer& o : offers)
        ids.append(o.module);
    return ids;
}

QList<int> range(int from, int to)
{
    QList<int> ids;
    for (int id = from; id <= to; ++id)
        ids.append(id);
    return ids;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

    static void setTimings(qint64 resendLimitMs)
    {
        CWQPtclTimings timings;
        timings.checkIntervalMs = 100;
        timings.requestTimeoutMs = 300;
        timings.resendLimitMs = resendLimitMs;
        CWQUniPlatManager::setConnectionTimings(timings);
    }

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQSettingsGlobal::instance()->setLoginMobile(kMobile);
    }
    void init()
    {
        // Quick resends; a request outlives the resend bound only where a case shortens it,
        // so a busy machine's slow answer never fails a request as offline.
        setTimings(60000);
        m_server = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 0);
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
        CWQServiceStartup::install();
        CWQProtocolLink::install(&m_link);
        m_link.clear();
        g_pushesDeleted = 0;
        g_requestsDeleted = 0;
    }
    void cleanup()
    {
        VkTest::destroyBuilder();
        m_server.reset();
        // Each case starts with no account database.
        QDir data(CWQSettingsGlobal::instance()->getAppPath());
        for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
            data.remove(name);
    }

    void startedPlatformConnectsAndIsRemoved()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQUniPlatManager* platform = builder->createPlat(localAccount());
        builder->setSelectedServer(kPlat);
        QCOMPARE(builder->getCurrentUPlatId(), kPlat);
        QVERIFY(waitConnected());
        QCOMPARE(platform->threadCount(), 3);
        CWQSendRecvThread* connection = platform->sendRecvThread();
        CWQDataProcessThread* frames = platform->dataProcessThread();

        // A second start keeps the threads and asks the running connection to connect again.
        NotifySpy reconnect(&CWQNotifyCenter::notifyNoUiRefresh);
        platform->startUp();
        QCOMPARE(platform->sendRecvThread(), connection);
        QCOMPARE(platform->dataProcessThread(), frames);
        QCOMPARE(platform->threadCount(), 3);
        QCOMPARE(reconnect.count(), 1);
        QCOMPARE(reconnect.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_NETWORK_RECONN);

        QSignalSpy gone(platform, &QObject::destroyed);
        QStringList ended;
        const QList<QPair<QThread*, QString>> threads { { platform->dbUIThread(), "queries" },
            { connection, "connection" }, { frames, "frames" } };
        for (const auto& thread : threads) {
            const QString name = thread.second;
            connect(thread.first, &QObject::destroyed, this, [&ended, name] { ended << name; });
        }
        builder->removeAllRealPlat();
        QVERIFY(!builder->getUniPlatManager(kPlat));
        QCOMPARE(builder->getCurrentUPlatId(), quint64(0));
        QVERIFY(gone.wait(10000)); // after its three threads ended, deleted in this order
        QCOMPARE(ended, (QStringList { "queries", "connection", "frames" }));
        QVERIFY(CWQUniPlatManager::livingPlatforms().isEmpty());
        QVERIFY(VkTest::waitUntil([&] { return m_server->server()->connectionCount() == 0; }, 5000));
    }

    void requestsAreStampedAndRepliesRouted()
    {
        m_server->server()->handlers().add(7102, [](CWQLocalSession&, const QVariantMap&) {
            return std::optional<QVariantMap>(localReply(-1, QStringLiteral("refused")));
        });
        CWQUniPlatManager* platform = startSignedIn();
        QVERIFY(platform);
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        UpdateAnswers updates;

        // Values a module left in the packet are replaced, a record domain it set stays.
        auto* packet = new CKLPtclSyncConvGroup;
        packet->uPlatId = 1;
        packet->orgId = 2;
        packet->sessionId = QStringLiteral("stale");
        packet->recordDomain = QStringLiteral("group.domain");
        platform->sendReq(packet);
        CWQBuilder::instance()->module<CWQModuleReqSysSettings>()->queryUpdatePackage(
            QStringLiteral("reqTagTimer"));
        QVERIFY(VkTest::waitUntil([&] { return !m_link.offersOf(7102).isEmpty(); }, 5000));

        QVariantMap syncBody, updateBody;
        for (const QList<QVariant>& args : qAsConst(requests)) {
            if (args.at(0).toUInt() == 4106)
                syncBody = args.at(2).toMap();
            if (args.at(0).toUInt() == 7102)
                updateBody = args.at(2).toMap();
        }
        QCOMPARE(syncBody.value("orgId").toULongLong(), kOrg);
        QCOMPARE(syncBody.value("sessionId").toString(), platform->sessionId());
        QCOMPARE(syncBody.value("recordDomain").toString(), QStringLiteral("group.domain"));
        QCOMPARE(updateBody.value("orgId").toULongLong(), kOrg);
        QCOMPARE(updateBody.value("sessionId").toString(), platform->sessionId());
        QCOMPARE(updateBody.value("recordDomain").toString(), QStringLiteral("local.vokara"));
        QCOMPARE(updateBody.value("loginName").toString(), kMobile);

        // A failed answer is notified with the tag only, once every module before it has seen it.
        QVERIFY(VkTest::waitUntil([&] { return !updates.answers.isEmpty(); }, 5000));
        // The reply went to the modules in ascending id and stopped at the one that took it.
        QCOMPARE(moduleIds(m_link.offersOf(7102)), range(1, 9));
        const QList<QVariant> answer = updates.answers.first();
        QCOMPARE(answer.at(0).toULongLong(), kPlat);
        QCOMPARE(answer.at(2).toInt(), -1);
        QCOMPARE(answer.at(4).toMap(),
            (QVariantMap { { "needupdate", 0u }, { "reqTag", QStringLiteral("reqTagTimer") } }));
    }

    void updateAnswersCarryTheirTags()
    {
        m_server->server()->handlers().add(7102, [](CWQLocalSession&, const QVariantMap& request) {
            QVariantMap reply = localReply();
            if (request.value("loginName").toString() == kMobile) {
                reply.insert("needUpdate", 1);
                reply.insert("updatePackageInfo",
                    QVariantMap { { "updateType", 2 }, { "packageUrl", "http://u/p.deb" },
                        { "packageDesc", "fixes" }, { "versionMajor", "3.9" }, { "versionMin", "8" } });
            }
            return std::optional<QVariantMap>(reply);
        });
        QVERIFY(startSignedIn());
        UpdateAnswers updates;
        auto* module = CWQBuilder::instance()->module<CWQModuleReqSysSettings>();
        module->queryUpdatePackage(QStringLiteral("reqTagTimer"));
        module->queryUpdatePackage(QStringLiteral("reqTagSysSettings"));
        QVERIFY(VkTest::waitUntil([&] { return updates.answers.size() == 2; }, 5000));
        QStringList tags;
        for (const QList<QVariant>& args : updates.answers) {
            const QVariantMap map = args.at(4).toMap();
            QCOMPARE(args.at(2).toInt(), 0);
            QCOMPARE(map.value("needupdate").toUInt(), 1u);
            QCOMPARE(map.value("url").toString(), QStringLiteral("http://u/p.deb"));
            QCOMPARE(map.value("desc").toString(), QStringLiteral("fixes"));
            QCOMPARE(map.value("updateType").toUInt(), 2u);
            QCOMPARE(map.value("versionMajor").toString(), QStringLiteral("3.9"));
            QCOMPARE(map.value("versionMin").toString(), QStringLiteral("8"));
            tags << map.value("reqTag").toString();
        }
        QCOMPARE(tags, (QStringList { "reqTagTimer", "reqTagSysSettings" }));

        // Feedback: nothing for an empty text, one notification otherwise.
        module->submitFeedback(kMobile, QStringLiteral("u"), QString());
        module->submitFeedback(kMobile, QStringLiteral("u"), QStringLiteral("works"));
        // Every module is offered the reply in turn: wait for the last offer, not the first.
        VkTest::waitUntil([&] { return moduleIds(m_link.offersOf(7103)).size() >= range(1, 9).size(); });
        QCOMPARE(moduleIds(m_link.offersOf(7103)), range(1, 9));
    }

    void pushReachesEveryModuleAndIsAcknowledgedOnce()
    {
        QSignalSpy acks(m_server->server(), &CWQLocalServer::ackReceived);
        QVERIFY(startSignedIn());
        // The pushes the server sends at sign-in are acknowledged first.
        const int onLogin = m_server->data().pushesOnLogin.size();
        QVERIFY(VkTest::waitUntil([&] { return acks.size() == onLogin; }, 5000));
        acks.clear();
        m_link.clear();
        g_pushesDeleted = 0;
        const QVariantMap body { { "sysMessages",
            QVariantList { QVariantMap { { "id", 1 }, { "message", "hello" }, { "type", 1 } } } } };
        QCOMPARE(m_server->server()->push(kTestPush, body), 1);
        QCOMPARE(m_server->server()->push(6999, body), 1); // a push no module knows
        QVERIFY(VkTest::waitUntil([&] { return !acks.isEmpty(); }, 5000));
        // Frames go in order: once a later request is answered, a second ack would have come.
        roundTrip();
        int pushAcks = 0;
        for (const QList<QVariant>& args : qAsConst(acks)) {
            QVERIFY(args.at(0).toUInt() != 6999);
            pushAcks += args.at(0).toUInt() == quint32(kTestPush) ? 1 : 0;
        }
        QCOMPARE(pushAcks, 1);
        // Modules 1 to 4 were asked with no packet, 5 created it, every later one saw it
        // (none took it), in ascending id; the unknown push reached every module without one.
        const QList<Offer> offers = m_link.offersOf(kTestPush);
        QCOMPARE(moduleIds(offers), range(1, 15));
        for (const Offer& o : offers)
            QCOMPARE(o.withPacket, o.module >= WQ::WQMODULE_ID_SYSMSG);
        const QList<Offer> unknown = m_link.offersOf(6999);
        QCOMPARE(moduleIds(unknown), range(1, 15));
        for (const Offer& o : unknown)
            QVERIFY(!o.withPacket && o.withFrame);
        QCOMPARE(g_pushesDeleted.load(), 1); // the acknowledgement was sent, then freed once
    }

    void acknowledgementWithoutConnectionHasOneOwner()
    {
        CWQBuilder::instance()->createPlat(account()); // never started: no connection thread
        // Straight through the link: the platform takes the packet and frees it.
        auto* push = new CountedPush;
        push->uPlatId = kPlat;
        QVERIFY(CWQProtocolLink::instance()->sendResp(push));
        QCOMPARE(g_pushesDeleted.load(), 1);
        // Without the platform the caller keeps it.
        CountedPush orphan;
        orphan.uPlatId = 424242;
        QVERIFY(!CWQProtocolLink::instance()->sendResp(&orphan));
        QCOMPARE(g_pushesDeleted.load(), 1);

        // A frame-processing thread acknowledging a push for that platform frees it once.
        CKLPtclSystemMessage wire;
        wire.header.msgAction = 1;
        const QByteArray frame = wire.encode();
        CWQDataProcessThread frames(kPlat);
        frames.start();
        frames.pushFrame(kPlat, frame);
        QVERIFY(VkTest::waitUntil([] { return g_pushesDeleted.load() == 2; }, 5000));
        frames.stop();
        QVERIFY(frames.wait(5000));
        QCOMPARE(g_pushesDeleted.load(), 2);
    }

    void requestWithoutConnectionIsDropped()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account());
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        platform->sendReq(new CountedRequest);
        QCOMPARE(g_requestsDeleted.load(), 1);
        QVERIFY(CWQModuleReqBase::sendToPlatform(424242, new CountedRequest) == false);
        QCOMPARE(g_requestsDeleted.load(), 2);
        QVERIFY(m_link.offersOf(4106).isEmpty()); // nobody is told
    }

    // A resendable request (also with the flag that the group and organisation syncs set) never
    // fails for lack of an answer: past the resend bound it is still written again, and the
    // answer that comes at last reaches its module once.
    void resendableSyncOutlivesTheResendBound()
    {
        setTimings(1200);
        CWQUniPlatManager* platform = startSignedIn();
        QVERIFY(platform);
        QSignalSpy requests(m_server->server(), &CWQLocalServer::requestReceived);
        m_server->server()->setSilent(4106, true);
        auto* sync = new CKLPtclSyncConvGroup;
        QVERIFY(sync->hasFlag(CWQPtclBase::ResendOnTimeout) && sync->hasFlag(CWQPtclBase::NoQueueExpiry));
        const qint64 created = sync->createTime;
        platform->sendReq(sync);
        QVERIFY(VkTest::waitUntil(
            [&] {
                int written = 0;
                for (const QList<QVariant>& args : qAsConst(requests))
                    written += args.at(0).toUInt() == 4106;
                return written >= 2 && CWQMonotonicClock::nowMs() - created > 2 * 1200;
            },
            20000));
        QVERIFY(m_link.offersOf(4106).isEmpty());
        m_server->server()->setSilent(4106, false);
        QVERIFY(VkTest::waitUntil([&] { return !m_link.offersOf(4106).isEmpty(); }, 20000));
        roundTrip();
        const QList<Offer> offers = m_link.offersOf(4106);
        QCOMPARE(offers.first().stateCode, 0);
        QVERIFY(offers.first().withFrame);
    }

    void userStatusAndShutdown()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQUniPlatManager* platform = startSignedIn(false);
        QVERIFY(platform);
        NotifySpy status(&CWQNotifyCenter::notifyUserStatus);
        // Notifications come from the platform's threads: counted on this one, as they arrive.
        int loads = 0;
        QObject counter;
        connect(
            CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &counter,
            [&loads](
                qulonglong, WQNR::NOTIFY_TYPE type) { loads += type == WQNR::NOTIFY_SHOW_LOAD_OK ? 1 : 0; },
            Qt::QueuedConnection);
        builder->setUserStatus(kPlat, WQ::WQUserOnline);
        builder->setUserStatus(kPlat, WQ::WQUserOnline);
        QCOMPARE(status.count(), 1);
        QCOMPARE(platform->getDBUserVersion(), 15);
        QVERIFY(builder->isNewInstall(kPlat));
        QVERIFY(platform->_syncStarted.load());
        QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 60000);
        builder->syncCountInc(kPlat);

        // Signed out, kept: no session, WQUserExit, counter 0, flags cleared, still listed.
        builder->logoutServerPlat(kPlat);
        QCOMPARE(platform->sessionId(), QString());
        QCOMPARE(builder->getUserStatus(kPlat), WQ::WQUserExit);
        QCOMPARE(builder->getSyncCount(kPlat), 0);
        QVERIFY(!builder->isNewInstall(kPlat));
        QCOMPARE(builder->getRealPlatManagers(), QList<CWQUniPlatManager*> { platform });
        QVERIFY(
            VkTest::waitUntil([&] { return platform->threadCount() == 0 && !platform->sendRecvThread(); }));
        // Started again with fresh threads.
        platform->startUp();
        QVERIFY(waitConnected());
    }

    void shutDownDeletesWhenAsked()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQModelRealServerInfo other = account();
        other.uPlatId = kPlat + 1;
        CWQUniPlatManager* kept = builder->createPlat(other);
        CWQUniPlatManager* dropped = builder->createPlat(account());
        QSignalSpy keptGone(kept, &QObject::destroyed);
        QSignalSpy droppedGone(dropped, &QObject::destroyed);
        kept->shutDown(false);
        dropped->shutDown(true); // never started: goes at once (at the next event loop turn)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(droppedGone.count(), 1);
        QCOMPARE(keptGone.count(), 0);
        QCOMPARE(kept->userStatus(), WQ::WQUserExit);
    }

    void currentPlatformAndSelection()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQModelRealServerInfo second = account();
        second.uPlatId = kPlat + 1;
        builder->createPlat(account());
        builder->createPlat(second);
        NotifySpy notified(&CWQNotifyCenter::notifyRefresh);
        builder->switchLoginedServer(kPlat); // from none: nothing to leave
        QCOMPARE(notified.count(), 0);
        builder->setMainWinShowed(true);
        builder->switchLoginedServer(kPlat); // the current one: nothing at all
        QVERIFY(builder->getMainWinshowed());
        QCOMPARE(notified.count(), 0);
        builder->switchLoginedServer(kPlat + 1);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(notified.at(0).at(0).toULongLong(), kPlat);
        QCOMPARE(notified.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_UPLATCHANGE_BEFORE);
        QVERIFY(!builder->getMainWinshowed());
        QCOMPARE(CWQSettingsGlobal::instance()->getLastUPlatId(), kPlat + 1);

        // Only trying to connect an offline account starts it without making it current.
        builder->setSelectedServer(kPlat, true);
        QCOMPARE(builder->getCurrentUPlatId(), kPlat + 1);
        QVERIFY(builder->getUniPlatManager(kPlat)->sendRecvThread());

        // An online account is made current and its data announced as loaded, no longer new.
        CWQModelRealServerInfo third = account();
        third.uPlatId = kPlat + 2;
        builder->createPlat(third);
        builder->setUserStatus(kPlat + 2, WQ::WQUserOnline); // never started: stays online
        QVERIFY(builder->isNewInstall(kPlat + 2));
        notified.clear();
        builder->setSelectedServer(kPlat + 2, true);
        QCOMPARE(builder->getCurrentUPlatId(), kPlat + 2);
        QVERIFY(!builder->isNewInstall(kPlat + 2));
        QCOMPARE(notified.size(), 2); // leaving the other one, then the load
        QCOMPARE(notified.at(1).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_SHOW_LOAD_OK);
        QCOMPARE(notified.at(1).at(2).toInt(), 1);
    }

    void autoLoginSkipsForgottenAndOnlineAccounts()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQModelRealServerInfo remembered = account();
        CWQModelRealServerInfo forgotten = account();
        forgotten.uPlatId = kPlat + 1;
        builder->createPlat(remembered);
        builder->createPlat(forgotten);
        builder->setIsRememberPassword(kPlat, true);
        builder->setPassword(kPlat, kPassword);
        builder->autoLoginOthers();
        QVERIFY(builder->getUniPlatManager(kPlat)->_loginWhenConnected.load());
        QVERIFY(builder->getUniPlatManager(kPlat)->sendRecvThread());
        QVERIFY(!builder->getUniPlatManager(kPlat + 1)->_loginWhenConnected.load());
        QVERIFY(!builder->getUniPlatManager(kPlat + 1)->sendRecvThread());
    }

    // At exit the platforms are stopped but kept; the end of the registry then waits for
    // their threads, deletes them and leaves the lower libraries with the default answers.
    void nothingRunsAfterTheRegistryIsGone()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQModelRealServerInfo second = localAccount();
        second.uPlatId = kPlat + 1;
        builder->createPlat(localAccount())->startUp();
        builder->createPlat(second)->startUp();
        QVERIFY(VkTest::waitUntil([&] { return m_server->server()->connectionCount() == 2; }, 5000));
        builder->setQuitStatus(true);
        builder->removeAllPlat();
        QCOMPARE(builder->getRealPlatManagers().size(), 2); // stopped, neither deleted nor removed
        CWQBuilder::destroy();
        QVERIFY(CWQUniPlatManager::livingPlatforms().isEmpty());
        QVERIFY(!CWQBuilder::exists());
        QVERIFY(!CWQPlatformDirectory::instance()->hasPlatform(kPlat));
        QVERIFY(CWQProtocolLink::instance()->packetHandlers().isEmpty());
        QVERIFY(VkTest::waitUntil([&] { return m_server->server()->connectionCount() == 0; }, 5000));
    }

private:
    static CWQModelRealServerInfo account()
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("local");
        info.orgId = kOrg;
        info.uPlatId = kPlat;
        info.orgName = QStringLiteral("Local org");
        info.vokaraDomain = QStringLiteral("local.vokara");
        info.serverIp = QStringLiteral("127.0.0.1");
        return info;
    }
    CWQModelRealServerInfo localAccount() const
    {
        CWQModelRealServerInfo info = account();
        info.serverPort = m_server->port();
        return info;
    }
    bool waitConnected(quint64 uPlatId = kPlat)
    {
        return VkTest::waitUntil(
            [&] { return CWQBuilder::instance()->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 5000);
    }
    // Started, connected and signed in with the demo account, as the account module would
    // (which then marks the user online, unless the case does so itself).
    CWQUniPlatManager* startSignedIn(bool markOnline = true)
    {
        CWQBuilder* builder = CWQBuilder::instance();
        CWQUniPlatManager* platform = builder->createPlat(localAccount());
        builder->setSelectedServer(kPlat);
        if (!waitConnected())
            return nullptr;
        auto* login = new CWQPtclLoginWithToken;
        const QString uuid = QStringLiteral("r-1");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        login->loginName = kMobile;
        login->random = uuid;
        login->timestamp = now;
        login->authToken
            = CWQLocalCredential::authToken(uuid, now, CWQLocalCredential::storedPassword(kPassword));
        platform->sendReq(login);
        if (!VkTest::waitUntil([&] { return !platform->sessionId().isEmpty(); }, 5000))
            return nullptr;
        if (markOnline)
            builder->setUserStatus(kPlat, WQ::WQUserOnline, QString());
        return platform;
    }
    // One request answered: everything the server sent before its reply has been handled.
    void roundTrip()
    {
        const int before = m_link.offersOf(6103).size();
        CWQModuleReqBase::sendToPlatform(kPlat, new CKLPtclQueryPreSystemMessage);
        QVERIFY(VkTest::waitUntil([&] { return m_link.offersOf(6103).size() > before; }, 5000));
    }

    std::unique_ptr<LocalServerFixture> m_server;
    RecordingLink m_link;
};

VK_TEST_MAIN(TestPlatform)
#include "tst_platform.moc"
