// The program's pace on a connection that comes back, wired as main wires it and with its own
// intervals: signed in again soon after the server restarts, and a message written to a server
// that hung ends soon after the server goes on.
#include "app/CWQProgramWiring.h"

#include "../shell/SignedInPlatform.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQPtclBase.h"
#include "records/CWQModelUserMessage.h"
#include "support/LocalProxy.h"
#include "support/LocalServerFixture.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

const QString kUserB = QStringLiteral("10002@local.vokara");
// Well below what the connection took before (minutes, or most of one), well above what a
// busy machine needs after a 500 ms pause.
const qint64 kPromptMs = 15000;
// Long enough for the slow road to show itself when the pace is wrong.
const int kLongWaitMs = 150000;

// The statuses a platform's connection reported, in their order, with their reasons.
struct NetStatuses {
    NotifySpy spy { &CWQNotifyCenter::notifyNetStatus };
    // How many times, from the index on, the platform reported Connecting and then Unconnect
    // with the reason (any reason when empty): series of attempts that failed.
    int failuresAfter(int from, quint64 uPlatId, const QString& reason = QString()) const
    {
        int failures = 0;
        bool connecting = false;
        for (int i = from; i < spy.size(); ++i) {
            const QList<QVariant>& e = spy.at(i);
            if (e.value(0).toULongLong() != uPlatId)
                continue;
            const int status = e.value(1).toInt();
            if (status == WQ::WQNetConnecting) {
                connecting = true;
            } else if (status == WQ::WQNetUnconnect && connecting
                && (reason.isEmpty() || e.value(2).toString() == reason)) {
                ++failures;
                connecting = false;
            }
        }
        return failures;
    }
};

// Signed in with the main window shown, through the synchronisation that follows once the
// account's store is loaded (the conversation list starts it; a new database starts it
// itself), with nothing left to send: a user who is idle.
CWQUniPlatManager* signedInAndIdle(const CWQModelRealServerInfo& serverInfo)
{
    NotifySpy refreshes(&CWQNotifyCenter::notifyRefresh);
    auto seen = [&](quint64 uPlatId, WQNR::NOTIFY_TYPE type) {
        for (const QList<QVariant>& e : qAsConst(refreshes)) {
            if (e.value(0).toULongLong() == uPlatId && e.value(1).toInt() == type)
                return true;
        }
        return false;
    };
    CWQUniPlatManager* platform = SignedInPlatform::start(serverInfo);
    if (!platform)
        return nullptr;
    const quint64 uPlatId = platform->uPlatId();
    CWQBuilder* builder = CWQBuilder::instance();
    builder->setMainWinShowed(true);
    if (!VkTest::waitUntil([&] { return seen(uPlatId, WQNR::NOTIFY_SHOW_LOAD_OK); }))
        return nullptr;
    builder->syncAllModules(uPlatId);
    const bool idle = VkTest::waitUntil([&] {
        return seen(uPlatId, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL)
            && platform->dataProcessThread()->pendingCount() == 0;
    });
    return idle ? platform : nullptr;
}

CWQUniPlatManager* signedInAndIdle(LocalServerFixture& server)
{
    CWQModelRealServerInfo serverInfo;
    serverInfo.fromMap(server.server()->ownServerInfo());
    return signedInAndIdle(serverInfo);
}

} // namespace

class TestReconnectPace : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LocalServerFixture::prepareClientSettings();
        CWQProgramWiring::install();
    }
    void cleanup()
    {
        // Each case signs in afresh; the wiring stays as main made it.
        CWQBuilder::instance()->removeAllPlat(false);
        QVERIFY(VkTest::waitUntil([] { return CWQUniPlatManager::livingPlatforms().isEmpty(); }));
    }
    void cleanupTestCase() { CWQBuilder::destroy(); }

    // The server goes while the client is signed in and is back after the client has failed to
    // reach it more than once: the client finds it again within seconds and resumes its session.
    void signedInAgainSoonAfterTheServerRestarts()
    {
        LocalServerFixture server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        CWQUniPlatManager* platform = signedInAndIdle(server);
        QVERIFY(platform);
        const quint64 uPlatId = platform->uPlatId();
        CWQBuilder* builder = CWQBuilder::instance();

        NetStatuses statuses;
        server.stop();
        // Given up once and tried again: the server stays away longer than one series of attempts.
        QVERIFY(VkTest::waitUntil([&] { return statuses.failuresAfter(0, uPlatId) >= 2; }));
        QVERIFY(builder->getUserStatus(uPlatId) != WQ::WQUserOnline);
        QVERIFY(server.restart());
        QElapsedTimer back;
        back.start();
        QVERIFY(VkTest::waitUntil(
            [&] { return builder->getUserStatus(uPlatId) == WQ::WQUserOnline; }, kLongWaitMs));
        QVERIFY2(back.elapsed() < kPromptMs, qPrintable(QString::number(back.elapsed())));
    }

    // The same behind a proxy asking for credentials, with the server named by a name the proxy
    // resolves: the server's outage is no refusal. A proxy that stops taking the credentials
    // keeps the user offline, saying so, and once it takes them again the user is back within
    // the refusal's pace (shrunk here) without doing anything.
    void signedInAgainBehindAProxy_data()
    {
        LocalProxy::addKinds();
    }
    void signedInAgainBehindAProxy()
    {
        QFETCH(int, kind);
        VK_LOCAL_PROXY(proxy, kind, name);
        const CWQPtclTimings kept = CWQUniPlatManager::connectionTimings();
        struct Restore {
            CWQPtclTimings timings;
            ~Restore()
            {
                CWQUniPlatManager::setConnectionTimings(timings);
                CWQNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
            }
        } restore { kept };
        CWQPtclTimings timings = kept;
        timings.refusedRetryMs = 5000;
        CWQUniPlatManager::setConnectionTimings(timings);
        CWQNetworkProxy::setApplicationProxy(proxy.proxy(QStringLiteral("vokara"), QStringLiteral("secret")));

        LocalServerFixture server;
        server.config().hostName = name;
        QVERIFY2(server.start(), qPrintable(server.error()));
        CWQUniPlatManager* platform = signedInAndIdle(server);
        QVERIFY(platform);
        const quint64 uPlatId = platform->uPlatId();
        CWQBuilder* builder = CWQBuilder::instance();
        auto online = [&] { return builder->getUserStatus(uPlatId) == WQ::WQUserOnline; };
        const QString refused = CWQPtclBase::proxyRefusedText();

        NetStatuses statuses;
        server.stop();
        QVERIFY(VkTest::waitUntil([&] { return statuses.failuresAfter(0, uPlatId) >= 2; }));
        QVERIFY(!online());
        QVERIFY(server.restart());
        QElapsedTimer back;
        back.start();
        QVERIFY(VkTest::waitUntil(online, kLongWaitMs));
        QVERIFY2(back.elapsed() < kPromptMs, qPrintable(QString::number(back.elapsed())));
        QCOMPARE(statuses.failuresAfter(0, uPlatId, refused), 0);

        const int from = statuses.spy.size();
        QVERIFY(proxy.setCredentials(QStringLiteral("vokara"), QStringLiteral("changed")));
        QVERIFY(VkTest::waitUntil([&] { return statuses.failuresAfter(from, uPlatId, refused) >= 1; }));
        QVERIFY(!online());
        QVERIFY(proxy.setCredentials(QStringLiteral("vokara"), QStringLiteral("secret")));
        back.restart();
        QVERIFY(VkTest::waitUntil(online, kLongWaitMs));
        QVERIFY2(back.elapsed() < timings.refusedRetryMs + kPromptMs, qPrintable(QString::number(back.elapsed())));
    }

    // The server process hangs (SIGSTOP) with a message on its way; the client gives the
    // connection up and its new one gets no answer either. Once the server goes on (SIGCONT),
    // the message ends within seconds.
    void pendingMessageEndsSoonAfterAPausedServerGoesOn()
    {
        QTemporaryDir state;
        QProcess process;
        const quint16 port = LocalServerFixture::startProcess(
            process, 0, LocalServerFixture::demoDataPath(), { QStringLiteral("--state"), state.path() });
        QVERIFY(port != 0);
        CWQModelRealServerInfo serverInfo;
        {
            LocalServerFixture describing;
            serverInfo.fromMap(CWQLocalServer(describing.data()).ownServerInfo());
        }
        serverInfo.serverPort = port;
        CWQUniPlatManager* platform = signedInAndIdle(serverInfo);
        QVERIFY(platform);
        const quint64 uPlatId = platform->uPlatId();

        NetStatuses statuses;
        NotifySpy sent(&CWQNotifyCenter::notifyRefresh);
        ::kill(pid_t(process.processId()), SIGSTOP);
        CWQModelUserMessage* message
            = CWQModelUserMessage::newOutgoingMessage(kUserB, WQ::WQDILAOG_TYPE_PERSONAL);
        message->message = QStringLiteral("through a hung server");
        const qulonglong msgId
            = CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->sendMessage(uPlatId, message,
                CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
                    | CWQModuleReqUserMessage::KeepDraft);
        // The hung connection is given up, and the set-up of the next one is not answered either.
        const QString noAnswer = CWQPtclBase::noAnswerText();
        QVERIFY(VkTest::waitUntil(
            [&] { return statuses.failuresAfter(0, uPlatId, noAnswer) >= 1; }, kLongWaitMs));

        ::kill(pid_t(process.processId()), SIGCONT);
        QElapsedTimer back;
        back.start();
        int code = 1;
        auto ended = [&] {
            for (const QList<QVariant>& e : qAsConst(sent)) {
                if (e.value(1).toInt() == WQNR::NOTIFY_USERMESSAGE_SENT
                    && e.value(4).toMap().value(QStringLiteral("msgId")).toULongLong() == msgId) {
                    code = e.value(2).toInt();
                    return true;
                }
            }
            return false;
        };
        QVERIFY(VkTest::waitUntil(ended, kLongWaitMs));
        QVERIFY2(back.elapsed() < kPromptMs, qPrintable(QString::number(back.elapsed())));
        QCOMPARE(code, 0);
        process.terminate();
        process.waitForFinished(5000);
    }
};

VK_TEST_MAIN(TestReconnectPace)
#include "tst_reconnectpace.moc"
