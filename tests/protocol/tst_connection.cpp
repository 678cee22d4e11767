// The platform connection against the local server on loopback.
#include "ProtocolTestPlatform.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQMonotonicClock.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQSendRecvThread.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/LocalProxy.h"
#include "support/LocalServerFixture.h"
#include "support/LogWatch.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kMobile = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("demo1234");

// Intervals short enough for tests, long enough not to fire by accident: an answered
// request must meet its reply however late a loaded machine delivers it.
CWQPtclTimings quickTimings()
{
    CWQPtclTimings t;
    t.checkIntervalMs = 50;
    t.requestTimeoutMs = 60000;
    t.heartbeatBusyMs = 60000;
    t.heartbeatIdleMs = 60000;
    t.reconnectBusyMs = 60000;
    t.reconnectIdleMs = 60000;
    t.reconnectPauseMs = 10;
    t.connectWaitsMs[0] = 1000;
    t.connectWaitsMs[1] = 500;
    t.connectWaitsMs[2] = 100;
    return t;
}

// For the cases about a server that stays silent: requests time out soon.
CWQPtclTimings silentServerTimings()
{
    CWQPtclTimings t = quickTimings();
    t.requestTimeoutMs = 300;
    return t;
}

// A slow link's bounds, scaled down: judged over a second, at least 4 KiB/s.
CWQPtclTimings slowLinkTimings()
{
    CWQPtclTimings t = quickTimings();
    t.partialFrameMs = 1000;
    t.frameArrivalWindowMs = 1000;
    t.frameArrivalLeastBytesPerSecond = 4096;
    t.requestTimeoutMs = 1500;
    return t;
}

struct Recorded {
    quint32 command;
    quint16 seq;
    QVariantMap body;
};

// A reply frame in clear as the server writes it.
QByteArray replyFrame(quint16 seq, quint32 command, const QByteArray& json)
{
    PackageHeader header;
    header.msgAction = 2;
    header.seq = seq;
    header.ptclType = command;
    return CWQFrameCodec::buildFrame(header, json, QByteArray());
}

// How many times the connection reported itself unconnected for that reason.
int unconnectedFor(const NotifySpy& statuses, const QString& reason)
{
    int n = 0;
    for (const QList<QVariant>& e : statuses)
        n += e.value(1).toInt() == WQ::WQNetUnconnect && e.value(2).toString() == reason;
    return n;
}

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<LocalProxy> m_proxy;
    std::unique_ptr<LocalServerFixture> m_fixture;
    std::unique_ptr<ProtocolTestPlatform> m_platform;
    QList<Recorded> m_requests;
    QList<Recorded> m_acks;
    int m_heartbeats = 0;

    // Starts the server and the platform and waits until the connection is usable. With a host
    // name, the server is reached by that name, as the server list hands it out.
    bool bringUp(
        int encryptType, const CWQPtclTimings& timings = quickTimings(), const QString& hostName = QString())
    {
        if (!startServer(encryptType, hostName))
            return false;
        connect(m_fixture->server(), &CWQLocalServer::requestReceived, this,
            [this](quint32 c, quint16 s, const QVariantMap& b) {
                m_requests.append({ c, s, b });
            });
        connect(m_fixture->server(), &CWQLocalServer::ackReceived, this,
            [this](quint32 c, quint16 s, const QVariantMap& b) {
                m_acks.append({ c, s, b });
            });
        connect(m_fixture->server(), &CWQLocalServer::heartbeatReceived, this, [this] { ++m_heartbeats; });
        m_platform = std::make_unique<ProtocolTestPlatform>(m_fixture->port(), encryptType);
        CWQModelRealServerInfo info;
        info.fromMap(m_fixture->server()->ownServerInfo());
        m_platform->setServerAddress(info.serverIp);
        m_platform->start(timings);
        return VkTest::waitUntil([this] { return m_platform->netStatus() == WQ::WQNetConnected; });
    }

    bool startServer(int encryptType, const QString& hostName)
    {
        m_fixture = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), encryptType);
        m_fixture->config().hostName = hostName;
        return m_fixture->start();
    }

    // A proxy of that kind asking for vokara / secret, which the application uses with the
    // credentials given; false when it could not start.
    bool useProxy(LocalProxy::Kind kind, const QString& user = QStringLiteral("vokara"),
        const QString& password = QStringLiteral("secret"))
    {
        m_proxy = std::make_unique<LocalProxy>(kind, QStringLiteral("vokara"), QStringLiteral("secret"));
        if (!m_proxy->start()) {
            qWarning().noquote() << m_proxy->error();
            return false;
        }
        CWQNetworkProxy::setApplicationProxy(m_proxy->proxy(user, password));
        return true;
    }

    int requestsOf(quint32 command) const
    {
        int n = 0;
        for (const Recorded& r : m_requests)
            n += r.command == command;
        return n;
    }

    QList<quint16> seqsOf(quint32 command, int from = 0) const
    {
        QList<quint16> seqs;
        for (int i = from; i < m_requests.size(); ++i) {
            if (m_requests.at(i).command == command)
                seqs.append(m_requests.at(i).seq);
        }
        return seqs;
    }

    // Starts the platform against a bare listening socket of the test (at that address, which
    // names the server behind a proxy) and returns the descriptor of the connection it accepted,
    // -1 when none came. receiveBuffer, when not 0, is that connection's receive buffer size.
    int connectRawPeer(const QString& address, const CWQPtclTimings& timings, int receiveBuffer = 0)
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener < 0)
            return -1;
        if (receiveBuffer > 0)
            ::setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in bound {};
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(CWQLocalServer::loopbackAddressOf(address).toIPv4Address());
        socklen_t length = sizeof(bound);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0
            || ::listen(listener, 1) != 0
            || ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            ::close(listener);
            return -1;
        }
        m_platform = std::make_unique<ProtocolTestPlatform>(ntohs(bound.sin_port), 0);
        m_platform->setServerAddress(address);
        m_platform->start(timings);
        int peer = -1;
        // The relay in front of the proxy runs on this thread: the wait lets it work.
        VkTest::waitUntil([&] {
            pollfd waiting { listener, POLLIN, 0 };
            if (::poll(&waiting, 1, 0) == 1)
                peer = ::accept(listener, nullptr, nullptr);
            return peer >= 0;
        });
        ::close(listener);
        return peer;
    }

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
    }

    void cleanup()
    {
        m_platform.reset();
        m_fixture.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        m_proxy.reset();
        m_requests.clear();
        m_acks.clear();
        m_heartbeats = 0;
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
    }

    void requestMeetsItsReply_data()
    {
        QTest::addColumn<int>("encryptType");
        QTest::newRow("in clear") << 0;
        QTest::newRow("enciphered") << 2;
    }
    void requestMeetsItsReply()
    {
        QFETCH(int, encryptType);
        QVERIFY(bringUp(encryptType));
        QCOMPARE(requestsOf(PTCL_INIT_CONNECTION), encryptType > 1 ? 1 : 0);
        QVERIFY(m_platform->login(kMobile, kPassword));

        auto* query = new CKLPtclQueryPreSystemMessage;
        query->count = 50;
        const quint16 seq = query->header.seq;
        m_platform->sendReq(query);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).isEmpty(); }));
        const HandledPacket reply = m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).first();
        QCOMPARE(reply.seq, seq);
        QCOMPARE(reply.action, quint8(2));
        QCOMPARE(reply.stateCode, 0);
        QCOMPARE(reply.values.value(QStringLiteral("messages")).toStringList(),
            (QStringList { QStringLiteral("Welcome to Vokara."),
                QStringLiteral("This server runs on your own machine for trying the client.") }));
        const Recorded& sent = m_requests.last();
        QCOMPARE(sent.command, quint32(PTCL_QUERY_PRE_SYSTEM_MESSAGE));
        QCOMPARE(sent.body.value(QStringLiteral("count")).toInt(), 50);
        QCOMPARE(sent.body.value(QStringLiteral("sysMessageId")).toInt(), 0);
        QVERIFY(!sent.body.value(QStringLiteral("sessionId")).toString().isEmpty());
    }

    void wrongPasswordIsRefused()
    {
        QVERIFY(bringUp(2));
        QVERIFY(!m_platform->login(kMobile, QStringLiteral("wrong")));
        QCOMPARE(m_platform->handledOf(PTCL_LOGIN_WITH_TOKEN).last().stateCode, 3);
    }

    void pushIsAcknowledged_data()
    {
        QTest::addColumn<int>("encryptType");
        QTest::newRow("in clear") << 0;
        QTest::newRow("enciphered") << 2;
    }
    void pushIsAcknowledged()
    {
        QFETCH(int, encryptType);
        QVERIFY(bringUp(encryptType));
        QVERIFY(m_platform->login(kMobile, kPassword));
        // The demo server greets every sign-in with a system message push.
        QVERIFY(VkTest::waitUntil([&] { return !m_acks.isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_NOTIFY_SYSTEM_MESSAGE)
                     .first()
                     .values.value(QStringLiteral("messages")),
            QVariant(QStringList { QStringLiteral("You signed in to the local server.") }));

        m_acks.clear();
        QCOMPARE(
            m_fixture->server()->push(PTCL_NOTIFY_FORCE_LOGOUT,
                { { QStringLiteral("stateCode"), 9 }, { QStringLiteral("reason"), QStringLiteral("x") } }),
            1);
        QVERIFY(VkTest::waitUntil([&] { return !m_acks.isEmpty(); }));
        const Recorded ack = m_acks.first();
        QCOMPARE(ack.command, quint32(PTCL_NOTIFY_FORCE_LOGOUT));
        QCOMPARE(ack.seq, m_platform->handledOf(PTCL_NOTIFY_FORCE_LOGOUT).first().seq);
        QCOMPARE(ack.body.value(QStringLiteral("stateCode")).toInt(), 0);
        QCOMPARE(ack.body.value(QStringLiteral("stateDesc")).toString(), QString());

        // A push no handler knows is not acknowledged: the known push behind it on the same
        // stream is handled after it, so its acknowledgement ends the wait.
        m_fixture->server()->push(9999, {});
        m_fixture->server()->push(PTCL_NOTIFY_SYSTEM_MESSAGE, {});
        QVERIFY(VkTest::waitUntil([&] {
            return !m_acks.isEmpty() && m_acks.last().command == quint32(PTCL_NOTIFY_SYSTEM_MESSAGE);
        }));
        QCOMPARE(m_acks.size(), 2);
    }

    void unansweredRequestFailsOffline()
    {
        QVERIFY(bringUp(0, silentServerTimings()));
        m_fixture->server()->setSilent(PTCL_LOGOUT, true);
        auto* logout = new CWQPtclLogout;
        m_platform->sendReq(logout);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_LOGOUT).isEmpty(); }));
        const HandledPacket failed = m_platform->handledOf(PTCL_LOGOUT).first();
        QCOMPARE(failed.stateCode, -12);
        QCOMPARE(failed.stateDesc, QStringLiteral("You are offline"));
        QVERIFY(failed.withoutFrame);
        QCOMPARE(requestsOf(PTCL_LOGOUT), 1);
    }

    void resendableRequestIsSentAgain()
    {
        QVERIFY(bringUp(0, silentServerTimings()));
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, true);
        auto* random = new CWQPtclGetRandom;
        const quint16 seq = random->header.seq;
        m_platform->sendReq(random);
        QVERIFY(VkTest::waitUntil([&] { return requestsOf(PTCL_GET_RANDOM) >= 2; }));
        QVERIFY(m_platform->handledOf(PTCL_GET_RANDOM).isEmpty());
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, false);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).first().stateCode, 0);
        // A late answer to one of the resends is dropped: a request sent after them is
        // answered after them, so its answer ends the wait.
        auto* later = new CWQPtclGetRandom;
        const quint16 laterSeq = later->header.seq;
        m_platform->sendReq(later);
        QVERIFY(VkTest::waitUntil([&] { return m_platform->handledOf(PTCL_GET_RANDOM).size() >= 2; }));
        const QList<HandledPacket> handled = m_platform->handledOf(PTCL_GET_RANDOM);
        QCOMPARE(handled.size(), 2);
        QCOMPARE(handled.at(0).seq, seq);
        QCOMPARE(handled.at(1).seq, laterSeq);
        for (const Recorded& r : m_requests) {
            if (r.command == PTCL_GET_RANDOM && r.seq != laterSeq)
                QCOMPARE(r.seq, seq);
        }
    }

    // A request resent until answered outlives the resend queue's bound: it is answered, not failed.
    void resendingOutlastsTheBound()
    {
        CWQPtclTimings timings = silentServerTimings();
        timings.resendLimitMs = 800;
        QVERIFY(bringUp(0, timings));
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, true);
        auto* random = new CWQPtclGetRandom;
        const qint64 created = random->createTime;
        m_platform->sendReq(random);
        QVERIFY(VkTest::waitUntil(
            [&] { return requestsOf(PTCL_GET_RANDOM) >= 2 && CWQMonotonicClock::nowMs() - created > 1600; }));
        QVERIFY(m_platform->handledOf(PTCL_GET_RANDOM).isEmpty());
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, false);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).first().stateCode, 0);
    }

    void reconnectsAfterServerRestart()
    {
        CWQPtclTimings timings = quickTimings();
        timings.reconnectBusyMs = 300;
        timings.reconnectIdleMs = 300;
        QVERIFY(bringUp(2, timings));
        QVERIFY(m_platform->login(kMobile, kPassword));
        m_fixture->stop();
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() != WQ::WQNetConnected; }));

        // Queued while the server is away: the resendable request must survive, the
        // one dropped on reconnect must vanish without a report.
        auto* random = new CWQPtclGetRandom;
        const quint16 seq = random->header.seq;
        m_platform->sendReq(random);
        auto* reconnect = new CWQPtclReconnect;
        m_platform->sendReq(reconnect);
        QTest::qWait(100);
        const int initsBefore = requestsOf(PTCL_INIT_CONNECTION);
        QVERIFY(m_fixture->restart());
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() == WQ::WQNetConnected; }, 8000));
        QCOMPARE(requestsOf(PTCL_INIT_CONNECTION), initsBefore + 1);
        // The login's own random-value request came first.
        QVERIFY(VkTest::waitUntil([&] { return m_platform->handledOf(PTCL_GET_RANDOM).size() == 2; }, 8000));
        const HandledPacket answered = m_platform->handledOf(PTCL_GET_RANDOM).last();
        QCOMPARE(answered.seq, seq);
        QCOMPARE(answered.stateCode, 0);
        QVERIFY(!answered.withoutFrame);
        QVERIFY(m_platform->handledOf(PTCL_RECONNECT).isEmpty());
        QCOMPARE(requestsOf(PTCL_RECONNECT), 0);
    }

    // A platform the registry has let go (a new sign-in or a sign-out does, while its connection
    // still flushes) seals what it writes last as it sealed everything before: the header's mark
    // and the body agree, so the server reads it, whether the platform left before the flush or
    // while the flush was asking how it enciphers.
    void requestOfALeavingPlatformIsSealed_data()
    {
        QTest::addColumn<bool>("whileAsked");
        QTest::newRow("before the flush") << false;
        QTest::newRow("between the flush's questions") << true;
    }

    void requestOfALeavingPlatformIsSealed()
    {
        QFETCH(bool, whileAsked);
        QVERIFY(bringUp(2));
        QVERIFY(m_platform->login(kMobile, kPassword));
        int refused = 0;
        QObject scope;
        connect(m_fixture->server(), &CWQLocalServer::frameRefused, &scope, [&refused] { ++refused; });
        auto* query = new CKLPtclQueryPreSystemMessage;
        const quint32 command = query->header.ptclType;
        if (whileAsked)
            m_platform->leaveRegistryWhileAsked();
        else
            m_platform->leaveRegistry();
        m_platform->sendReq(query);
        QVERIFY(VkTest::waitUntil([&] { return requestsOf(command) == 1; }));
        QCOMPARE(refused, 0);
        QVERIFY(m_requests.last().body.contains(QStringLiteral("sessionId")));
    }

    // A requested stop ends the stream after its last frame (a logout), never with a reset:
    // closing a socket that holds unread data sends one, and a server may then drop what it has
    // not read yet. The peer here is a bare socket that reads only once the client has stopped.
    // Behind a SOCKS5 proxy the socket is Qt's own, whose descriptor is a number Qt made up: the
    // close must not go through it, and must not wait for the longest time either.
    void requestedStopEndsTheStreamWithoutAReset_data()
    {
        QTest::addColumn<bool>("behindProxy");
        QTest::newRow("direct") << false;
        QTest::newRow("behind a SOCKS5 proxy") << true;
    }
    void requestedStopEndsTheStreamWithoutAReset()
    {
        QFETCH(bool, behindProxy);
        QString address = QStringLiteral("127.0.0.1");
        CWQPtclTimings timings = quickTimings();
        if (behindProxy) {
            address = LocalProxy::loopbackHostName();
            if (address.isEmpty())
                QSKIP("no name but localhost resolves to a loopback address here");
            QVERIFY(useProxy(LocalProxy::Socks5));
            // Longer than the peer waits: a close that waits for the peer to hang up fails.
            timings.gracefulCloseMs = 2 * VkTest::kWaitLimitMs;
        }
        const int peer = connectRawPeer(address, timings);
        QVERIFY(peer >= 0);
        QVERIFY(VkTest::waitUntil([this] { return m_platform->netStatus() == WQ::WQNetConnected; }));

        m_platform->holdConnectionThread();
        m_platform->sendReq(new CKLPtclQueryPreSystemMessage);
        QVERIFY(m_platform->waitUntilHeld());
        // A heartbeat the client has not read when it closes.
        QCOMPARE(::send(peer, "\0\0\0\0", 4, 0), ssize_t(4));
        // As the platform's shut-down asks: flush, then end.
        m_platform->connection()->setStopRequested(true);
        emit m_platform->connection()->ready_send();
        m_platform->releaseConnectionThread();

        QByteArray received;
        ssize_t last = 1;
        int error = 0;
        QVERIFY(VkTest::waitUntil([&] {
            pollfd readable { peer, POLLIN, 0 };
            while (last > 0 && ::poll(&readable, 1, 0) == 1) {
                char buffer[4096];
                last = ::recv(peer, buffer, sizeof(buffer), 0);
                error = errno;
                if (last > 0)
                    received.append(buffer, int(last));
            }
            return last <= 0;
        }));
        ::close(peer);
        QVERIFY2(
            last == 0, qPrintable(QStringLiteral("the stream ended with: %1").arg(qt_error_string(error))));
        QCOMPARE(CWQFrameCodec::parseHeader(received).ptclType, quint32(PTCL_QUERY_PRE_SYSTEM_MESSAGE));
        if (behindProxy)
            QCOMPARE(m_proxy->connections(), 1);
    }

    // A quit right after the sign-in: the server keeps answering and reads nothing for a while,
    // so the sign-out, behind what was written before it, still waits in the client's socket.
    // Closed then, the socket would be reset by the answers still coming and the sign-out
    // dropped: the close waits for its answer (or the server's hang-up) instead.
    void signOutAtAQuickQuitReachesTheServer_data()
    {
        QTest::addColumn<int>("proxy"); // -1: none
        QTest::newRow("direct") << -1;
        QTest::newRow("behind a SOCKS5 proxy") << int(LocalProxy::Socks5);
        QTest::newRow("behind an HTTP proxy") << int(LocalProxy::Http);
    }
    void signOutAtAQuickQuitReachesTheServer()
    {
        QFETCH(int, proxy);
        QString address = QStringLiteral("127.0.0.1");
        CWQPtclTimings timings = quickTimings();
        timings.gracefulCloseMs = VkTest::kWaitLimitMs;
        if (proxy >= 0) {
            address = LocalProxy::loopbackHostName();
            if (address.isEmpty())
                QSKIP("no name but localhost resolves to a loopback address here");
            QVERIFY(useProxy(LocalProxy::Kind(proxy)));
        }
        const int peer = connectRawPeer(address, timings, 4096);
        QVERIFY(peer >= 0);
        QVERIFY(VkTest::waitUntil([this] { return m_platform->netStatus() == WQ::WQNetConnected; }));

        // More than the server's window takes while it reads nothing: what follows stays behind.
        auto* before = new CWQPtclLoginWithToken;
        QByteArray filler(12 * 1024, '\0');
        for (char& byte : filler)
            byte = char(QRandomGenerator::global()->bounded(256));
        before->loginName = QString::fromLatin1(filler.toHex());
        auto* logout = new CWQPtclLogout;
        const quint16 logoutSeq = logout->header.seq;
        m_platform->holdConnectionThread();
        m_platform->sendReq(before);
        m_platform->sendReq(logout);
        QVERIFY(m_platform->waitUntilHeld());
        m_platform->connection()->setStopRequested(true);
        emit m_platform->connection()->ready_send();
        m_platform->releaseConnectionThread();

        PackageHeader pushHeader;
        pushHeader.ptclType = PTCL_NOTIFY_SYSTEM_MESSAGE;
        const QByteArray push = CWQFrameCodec::buildFrame(pushHeader, QByteArray(1024, 'p'), QByteArray());
        const QByteArray answer = replyFrame(logoutSeq, PTCL_LOGOUT, "{\"stateCode\":0}");
        QElapsedTimer since;
        since.start();
        qint64 lastPush = -10;
        CWQFrameCodec::Splitter received;
        bool signedOut = false;
        QVERIFY(VkTest::waitUntil([&] {
            // The server answers on, every few milliseconds, until the client has gone.
            if (since.elapsed() - lastPush >= 10) {
                lastPush = since.elapsed();
                ::send(peer, push.constData(), size_t(push.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            if (since.elapsed() < 500)
                return false;
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::recv(peer, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0)
                received.append(QByteArray(buffer, int(n)));
            const bool ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            QByteArray frame;
            while (!signedOut && received.next(&frame) == CWQFrameCodec::Splitter::Frame) {
                const PackageHeader header = CWQFrameCodec::parseHeader(frame);
                if (header.ptclType == PTCL_LOGOUT && header.seq == logoutSeq) {
                    signedOut = true;
                    ::send(peer, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
            return ended;
        }));
        ::close(peer);
        QVERIFY(signedOut);
        QVERIFY(m_platform->connection()->wait(VkTest::kWaitLimitMs));
    }

    void oversizedLengthRebuildsTheConnection()
    {
        QVERIFY(bringUp(0));
        QVERIFY(VkTest::waitUntil([&] { return m_fixture->server()->connectionCount() == 1; }));
        QSignalSpy connections(m_fixture->server(), &CWQLocalServer::connectionCountChanged);
        QByteArray huge(4, '\0');
        qToBigEndian<quint32>(CWQFrameCodec::kMaxFrameLength + 1, huge.data());
        m_fixture->server()->sendRawToAll(huge);
        // The client drops the stream and connects again.
        QVERIFY(VkTest::waitUntil([&] {
            return connections.size() >= 2 && m_fixture->server()->connectionCount() == 1
                && m_platform->netStatus() == WQ::WQNetConnected;
        }));
        m_platform->sendReq(new CWQPtclGetRandom);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
    }

    // The server goes away with a request written and unanswered, and one more is sent while it
    // is away: on the new connection the first goes out again first, then the later ones, not
    // the later ones first and the first only once its time-out comes (here never).
    void unansweredRequestsGoFirstOnTheNextConnection()
    {
        QVERIFY(bringUp(0));
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, true);
        QList<quint16> sent;
        auto send = [&] {
            auto* random = new CWQPtclGetRandom;
            sent.append(random->header.seq);
            m_platform->sendReq(random);
        };
        send();
        QVERIFY(VkTest::waitUntil([&] { return requestsOf(PTCL_GET_RANDOM) == 1; }));
        m_fixture->stop();
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() != WQ::WQNetConnected; }));
        send();
        const int before = m_requests.size();
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, false);
        QVERIFY(m_fixture->restart());
        send(); // asks the connection to try again
        QVERIFY(VkTest::waitUntil([&] { return m_platform->handledOf(PTCL_GET_RANDOM).size() == 3; }));
        QCOMPARE(seqsOf(PTCL_GET_RANDOM, before), sent);
        const QList<HandledPacket> handled = m_platform->handledOf(PTCL_GET_RANDOM);
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(handled.at(i).seq, sent.at(i));
            QCOMPARE(handled.at(i).stateCode, 0);
        }
    }

    // A server that writes the start of a frame and then only heartbeats: the bytes arrive, so
    // the connection never falls silent, but nothing can pass until the stream is started anew.
    void stalledFrameRebuildsTheConnection()
    {
        CWQPtclTimings timings = quickTimings();
        timings.partialFrameMs = 300;
        QVERIFY(bringUp(0, timings));
        QVERIFY(VkTest::waitUntil([&] { return m_fixture->server()->connectionCount() == 1; }));
        QSignalSpy connections(m_fixture->server(), &CWQLocalServer::connectionCountChanged);
        QByteArray start(200, 'x');
        qToBigEndian<quint32>(1032, start.data());
        m_fixture->server()->sendRawToAll(start);
        m_fixture->server()->sendRawToAll(QByteArray(4, '\0'));
        QVERIFY(VkTest::waitUntil([&] {
            return connections.size() >= 2 && m_fixture->server()->connectionCount() == 1
                && m_platform->netStatus() == WQ::WQNetConnected;
        }));
        m_platform->sendReq(new CWQPtclGetRandom);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).first().stateCode, 0);
    }

    // A frame cut short, then heartbeats answered all the while: each answer comes where the
    // frame's rest should, so the stream is rebuilt, and a request sent behind the cut frame is
    // answered on the next one rather than swallowed as more of it.
    void cutFrameIsNotKeptOpenByHeartbeats()
    {
        CWQPtclTimings timings = quickTimings();
        timings.heartbeatBusyMs = 100;
        timings.heartbeatIdleMs = 100;
        QVERIFY(bringUp(0, timings));
        CWQLocalServer* server = m_fixture->server();
        QVERIFY(VkTest::waitUntil([&] { return server->connectionCount() == 1; }));
        PackageHeader header;
        header.ptclType = PTCL_NOTIFY_SYSTEM_MESSAGE;
        const QByteArray cut = CWQFrameCodec::buildFrame(header, QByteArray(64 * 1024, 'c'), QByteArray());
        server->sendRawToAll(cut.left(200));
        auto* random = new CWQPtclGetRandom;
        const quint16 seq = random->header.seq;
        m_platform->sendReq(random);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        const HandledPacket answered = m_platform->handledOf(PTCL_GET_RANDOM).first();
        QCOMPARE(answered.seq, seq);
        QCOMPARE(answered.stateCode, 0);
        QVERIFY(server->acceptedConnections() >= 2);
    }

    // Zero words that arrive alone inside a frame are the frame's own (the header's unused word
    // and the high half of its command, a compressed body's time stamp), not heartbeats: the
    // frame is delivered, the stream kept. Each piece is sent once the client has read the last.
    void pushInPiecesWithZeroWordsIsDelivered_data()
    {
        QTest::addColumn<int>("step"); // 0: cut after header bytes 26 and 30
        QTest::newRow("cut at the header's zero word") << 0;
        QTest::newRow("four bytes a read") << 4;
    }
    void pushInPiecesWithZeroWordsIsDelivered()
    {
        QFETCH(int, step);
        QVERIFY(bringUp(0));
        CWQLocalServer* server = m_fixture->server();
        QVERIFY(VkTest::waitUntil([&] { return server->connectionCount() == 1; }));
        PackageHeader header;
        header.seq = server->nextPushSeq();
        header.ptclType = PTCL_NOTIFY_SYSTEM_MESSAGE;
        header.time = quint64(QDateTime::currentMSecsSinceEpoch());
        header.compress = CWQFrameCodec::kCompressed;
        const QByteArray json
            = "{\"sysMessages\":[{\"id\":7,\"type\":1,\"message\":\"in pieces\",\"createTime\":1}]}";
        const QByteArray frame = CWQFrameCodec::buildFrame(header, CWQCommon::compress(json), QByteArray());
        QCOMPARE(frame.mid(26, 4), QByteArray(4, '\0'));
        QList<int> cuts { 26, 30 };
        if (step > 0) {
            cuts.clear();
            for (int cut = step; cut < frame.size(); cut += step)
                cuts.append(cut);
        }
        cuts.append(frame.size());
        LogWatch log;
        const QStringList rebuilt { QStringLiteral("frame cut short") };
        int sent = 0;
        for (int cut : qAsConst(cuts)) {
            server->sendRawToAll(frame.mid(sent, cut - sent));
            sent = cut;
            if (sent == frame.size())
                break;
            const QStringList read { QStringLiteral("need wait for data recv: %1 ").arg(sent) };
            QVERIFY(VkTest::waitUntil([&] { return log.count(read) > 0 || log.count(rebuilt) > 0; }));
            QCOMPARE(log.count(rebuilt), 0);
        }
        QVERIFY(
            VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_NOTIFY_SYSTEM_MESSAGE).isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_NOTIFY_SYSTEM_MESSAGE)
                     .first()
                     .values.value(QStringLiteral("messages")),
            QVariant(QStringList { QStringLiteral("in pieces") }));
        QVERIFY(VkTest::waitUntil([&] { return !m_acks.isEmpty(); }));
        QCOMPARE(m_acks.first().seq, header.seq);
        QCOMPARE(server->acceptedConnections(), 1);
    }

    // A proxy that refuses the credentials is not asked again with them soon: a proxy that locks
    // an account after a few failures would lock the user's. The user is told why, a request
    // meets no new try and fails saying why, credentials set again are tried once more and new
    // ones at once.
    void refusedProxyCredentialsWaitForNewOnes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        const QString user = QStringLiteral("vokara");
        QTest::newRow("SOCKS5, wrong password") << int(LocalProxy::Socks5) << user << QStringLiteral("wrong");
        QTest::newRow("SOCKS5, password not read yet") << int(LocalProxy::Socks5) << user << QString();
        QTest::newRow("SOCKS5, no credentials") << int(LocalProxy::Socks5) << QString() << QString();
        QTest::newRow("HTTP, wrong password") << int(LocalProxy::Http) << user << QStringLiteral("wrong");
        QTest::newRow("HTTP, password not read yet") << int(LocalProxy::Http) << user << QString();
        QTest::newRow("HTTP, no credentials") << int(LocalProxy::Http) << QString() << QString();
    }
    void refusedProxyCredentialsWaitForNewOnes()
    {
        QFETCH(int, kind);
        QFETCH(QString, user);
        QFETCH(QString, password);
        const QString name = LocalProxy::loopbackHostName();
        if (name.isEmpty())
            QSKIP("no name but localhost resolves to a loopback address here");
        QVERIFY(useProxy(LocalProxy::Kind(kind), user, password));
        QVERIFY(startServer(0, name));
        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        m_platform = std::make_unique<ProtocolTestPlatform>(m_fixture->port(), 0);
        m_platform->setServerAddress(name);
        m_platform->start(silentServerTimings());
        const QString refused = CWQPtclBase::proxyRefusedText();
        QVERIFY(VkTest::waitUntil([&] { return unconnectedFor(statuses, refused) == 1; }));
        const int tries = m_proxy->connections();

        // Time enough for many tries: the request fails as one that cannot be sent, saying why.
        m_platform->sendReq(new CKLPtclQueryPreSystemMessage);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).isEmpty(); }));
        const HandledPacket failed = m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).first();
        QCOMPARE(failed.stateCode, -12);
        QCOMPARE(failed.stateDesc, refused);
        QCOMPARE(m_proxy->connections(), tries);
        // Whoever waits for the connection (the sign-in page) hears it again when it asks.
        QVERIFY(unconnectedFor(statuses, refused) >= 2);
        QCOMPARE(m_fixture->server()->acceptedConnections(), 0);

        // The same ones set again, as the user confirms them in the settings: one more try.
        const int told = unconnectedFor(statuses, refused);
        CWQNetworkProxy::setApplicationProxy(m_proxy->proxy(user, password));
        QVERIFY(VkTest::waitUntil([&] { return unconnectedFor(statuses, refused) > told; }));
        const int confirmed = m_proxy->connections();
        QVERIFY(confirmed > tries);
        QVERIFY(confirmed <= 2 * tries);

        CWQNetworkProxy::setApplicationProxy(
            m_proxy->proxy(QStringLiteral("vokara"), QStringLiteral("secret")));
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() == WQ::WQNetConnected; }));
        QVERIFY(m_proxy->connections() > confirmed);
        QCOMPARE(m_fixture->server()->acceptedConnections(), 1);
    }

    // A server named by a host name is reached through the proxy, by the signed-in connection,
    // its reconnection after the server's restart and its close alike. A server away is no
    // refusal, through either proxy; credentials the proxy stops taking are tried again at the
    // slow pace of a refusal, and the connection is back once the proxy takes them again.
    void signedInConnectionGoesThroughTheProxy_data()
    {
        QTest::addColumn<int>("kind");
        // Qt's HTTP proxy engine asks without credentials first, then again with them.
        QTest::addColumn<int>("connectionsOfOneConnect");
        QTest::newRow("SOCKS5") << int(LocalProxy::Socks5) << 1;
        QTest::newRow("HTTP") << int(LocalProxy::Http) << 2;
    }
    void signedInConnectionGoesThroughTheProxy()
    {
        QFETCH(int, kind);
        QFETCH(int, connectionsOfOneConnect);
        const QString name = LocalProxy::loopbackHostName();
        if (name.isEmpty())
            QSKIP("no name but localhost resolves to a loopback address here");
        QVERIFY(useProxy(LocalProxy::Kind(kind)));
        CWQPtclTimings timings = quickTimings();
        timings.reconnectBusyMs = 300;
        timings.reconnectIdleMs = 300;
        timings.refusedRetryMs = 1500;
        QVERIFY(bringUp(2, timings, name));
        CWQLocalServer* server = m_fixture->server();
        CWQModelRealServerInfo info;
        info.fromMap(server->ownServerInfo());
        QCOMPARE(info.serverIp, name);
        QVERIFY(m_platform->login(kMobile, kPassword));
        QCOMPARE(m_proxy->connections(), connectionsOfOneConnect);

        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        const QString refused = CWQPtclBase::proxyRefusedText();
        m_fixture->stop();
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() != WQ::WQNetConnected; }));
        // Tried and failed more than once while the server is away.
        QVERIFY(VkTest::waitUntil([&] { return m_proxy->connections() >= 3 * connectionsOfOneConnect; }));
        QVERIFY(m_fixture->restart());
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() == WQ::WQNetConnected; }));
        QCOMPARE(unconnectedFor(statuses, refused), 0);
        // The name is reached only through the proxy.
        QVERIFY(server->acceptedConnections() >= 2);

        // The proxy's administrator changes the password: the connection through it ends, and
        // the proxy refuses the one the client has, then takes it again.
        QVERIFY(m_proxy->setCredentials(QStringLiteral("vokara"), QStringLiteral("changed")));
        QVERIFY(VkTest::waitUntil([&] { return unconnectedFor(statuses, refused) >= 1; }));
        const int refusedAt = m_proxy->connections();
        QVERIFY(m_proxy->setCredentials(QStringLiteral("vokara"), QStringLiteral("secret")));
        QVERIFY(VkTest::waitUntil([&] { return m_platform->netStatus() == WQ::WQNetConnected; }));
        QVERIFY(m_proxy->connections() > refusedAt);

        const int accepted = server->acceptedConnections();
        m_platform->connection()->setStopRequested(true);
        emit m_platform->connection()->ready_send();
        QVERIFY(VkTest::waitUntil([&] { return server->connectionCount() == 0; }));
        QVERIFY(m_platform->connection()->wait(VkTest::kWaitLimitMs));
        QCOMPARE(server->acceptedConnections(), accepted);
    }

    // A long reply over a slow link arrives whole however long it takes, as long as its bytes
    // keep a slow link's pace; and the replies the server wrote behind it are waited for with it,
    // neither failed nor asked for again. One whose bytes stop midway is a stalled stream,
    // rebuilt soon after the last byte; one that trickles in slower than that is rebuilt too:
    // either way the server does not answer.
    void longReplyOverASlowLink_data()
    {
        QTest::addColumn<qint64>("bytesPerSecond"); // 0: stalls after a thousand bytes
        QTest::addColumn<bool>("whole");
        QTest::newRow("slow") << qint64(16 * 1024) << true;
        QTest::newRow("stalled") << qint64(0) << false;
        QTest::newRow("trickling") << qint64(1024) << false;
    }
    void longReplyOverASlowLink()
    {
        QFETCH(qint64, bytesPerSecond);
        QFETCH(bool, whole);
        // 64 KiB: 4 s at the slow rate; the trickle falls short of the least rate at once. The
        // request time-out is shorter than the reply takes: a request whose reply is arriving,
        // or comes behind it, is not failed or sent again.
        QVERIFY(bringUp(0, slowLinkTimings()));
        CWQLocalServer* server = m_fixture->server();
        server->setSilent(PTCL_GET_RANDOM, true);
        server->setSilent(PTCL_QUERY_PRE_SYSTEM_MESSAGE, true);
        auto* random = new CWQPtclGetRandom;
        auto* resendable = new CWQPtclGetRandom;
        auto* failing = new CKLPtclQueryPreSystemMessage;
        const quint16 seq = random->header.seq;
        const QByteArray behind
            = replyFrame(resendable->header.seq, PTCL_GET_RANDOM, "{\"stateCode\":0,\"svalue\":\"s\"}")
            + replyFrame(failing->header.seq, PTCL_QUERY_PRE_SYSTEM_MESSAGE, "{\"stateCode\":0}");
        m_platform->sendReq(random);
        m_platform->sendReq(resendable);
        m_platform->sendReq(failing);
        QVERIFY(VkTest::waitUntil([&] {
            return requestsOf(PTCL_GET_RANDOM) == 2 && requestsOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE) == 1;
        }));
        const QByteArray json = "{\"stateCode\":0,\"svalue\":\"" + QByteArray(64 * 1024, 'v') + "\"}";
        const QByteArray frame = replyFrame(seq, PTCL_GET_RANDOM, json);
        QSignalSpy connections(server, &CWQLocalServer::connectionCountChanged);
        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        if (!whole) {
            if (bytesPerSecond == 0) {
                server->sendRawToAll(frame.left(1000));
                server->setWriteRate({ 0, true });
                server->sendRawToAll(frame.mid(1000));
            } else {
                server->setWriteRate({ bytesPerSecond, false });
                server->sendRawToAll(frame);
            }
            QVERIFY(VkTest::waitUntil([&] {
                return server->acceptedConnections() == 2
                    && unconnectedFor(statuses, CWQPtclBase::noAnswerText()) > 0;
            }));
            for (const HandledPacket& handled : m_platform->handledOf(PTCL_GET_RANDOM))
                QVERIFY(handled.seq != seq);
            return;
        }
        server->setWriteRate({ bytesPerSecond, false });
        server->sendRawToAll(frame + behind);
        QVERIFY(VkTest::waitUntil([&] {
            return m_platform->handledOf(PTCL_GET_RANDOM).size() == 2
                && !m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).isEmpty();
        }));
        const QList<HandledPacket> answered
            = m_platform->handledOf(PTCL_GET_RANDOM) + m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE);
        QCOMPARE(answered.size(), 3);
        QCOMPARE(answered.first().seq, seq);
        for (const HandledPacket& handled : answered) {
            QCOMPARE(handled.stateCode, 0);
            QVERIFY(!handled.withoutFrame);
        }
        QCOMPARE(server->acceptedConnections(), 1);
        QVERIFY(connections.isEmpty());
        QCOMPARE(requestsOf(PTCL_GET_RANDOM), 2);
        QCOMPARE(requestsOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE), 1);
    }

    // A reply that stalls midway on every connection it is asked on: after a few times its
    // request fails and says why, instead of being asked for ever.
    void replyCutInARowIsTold()
    {
        CWQPtclTimings timings = quickTimings();
        timings.partialFrameMs = 300;
        QVERIFY(bringUp(0, timings));
        CWQLocalServer* server = m_fixture->server();
        server->setSilent(PTCL_GET_RANDOM, true);
        auto* random = new CWQPtclGetRandom;
        QVERIFY(random->hasFlag(CWQPtclBase::ResendOnTimeout));
        const QByteArray json = "{\"stateCode\":0,\"svalue\":\"" + QByteArray(4096, 'v') + "\"}";
        const QByteArray cut = replyFrame(random->header.seq, PTCL_GET_RANDOM, json).left(200);
        QObject context;
        connect(server, &CWQLocalServer::requestReceived, &context,
            [server, cut](quint32 command, quint16, const QVariantMap&) {
                if (command == PTCL_GET_RANDOM)
                    server->sendRawToAll(cut);
            });
        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        m_platform->sendReq(random);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).first().stateCode, int(PTCL_REPLY_TOO_SLOW));
        QCOMPARE(requestsOf(PTCL_GET_RANDOM), timings.mostSlowCuts);
        // The connection that gave it up says so too.
        QVERIFY(VkTest::waitUntil(
            [&] { return unconnectedFor(statuses, CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW)) == 1; }));
    }

    // A link that stays too slow for whatever is asked on it: the cuts are counted for the
    // connection, not for one command, so after the bound the client stays connected, says once
    // that the network is too slow and lets the replies come at the link's pace. One too large
    // for its bound (its size at the least rate) still fails, and a request waiting behind it
    // hears why at its usual time-out instead of waiting as long as the trickle lasts.
    void trickleSettlesOnTheConnection_data()
    {
        QTest::addColumn<bool>("goodStart");
        QTest::newRow("a trickle from the start") << false;
        QTest::newRow("a trickle after a good start") << true;
    }
    void trickleSettlesOnTheConnection()
    {
        QFETCH(bool, goodStart);
        CWQPtclTimings timings = slowLinkTimings();
        // The least time a reply let trickle is given.
        timings.reconnectBusyMs = 4000;
        QVERIFY(bringUp(0, timings));
        CWQLocalServer* server = m_fixture->server();
        server->setSilent(PTCL_GET_RANDOM, true);
        server->setSilent(PTCL_QUERY_REAL_SERVER_LIST, true);
        server->setSilent(PTCL_QUERY_PRE_SYSTEM_MESSAGE, true);
        const auto reply = [](quint16 seq, quint32 command, int size) {
            const QByteArray json = "{\"stateCode\":0,\"svalue\":\"" + QByteArray(size, 'v') + "\"}";
            return replyFrame(seq, command, json);
        };
        if (goodStart) {
            // A long reply at a slow link's pace comes whole.
            auto* first = new CWQPtclGetRandom;
            const quint16 seq = first->header.seq;
            m_platform->sendReq(first);
            QVERIFY(VkTest::waitUntil([&] { return requestsOf(PTCL_GET_RANDOM) == 1; }));
            server->setWriteRate({ 16 * 1024, false });
            server->sendRawToAll(reply(seq, PTCL_GET_RANDOM, 32 * 1024));
            QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
            QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).first().stateCode, 0);
        }
        QVERIFY(VkTest::waitUntil([&] { return server->connectionCount() == 1; }));
        const int connectionsBefore = server->acceptedConnections();
        server->setWriteRate({ 1024, false });
        // Four requests of two commands, each answered on one connection only, the k-th on the
        // k-th: every cut is of another command than the one before. The fourth reply is small
        // enough to come within its bound.
        QList<CWQPtclBase*> asked { new CWQPtclGetRandom, new CWQPtclQueryRealServerList,
            new CWQPtclGetRandom, new CWQPtclQueryRealServerList };
        QList<quint16> seqs;
        for (CWQPtclBase* packet : asked)
            seqs << packet->header.seq;
        auto* large = new CWQPtclGetRandom;
        const quint16 largeSeq = large->header.seq;
        QSet<QPair<int, quint16>> answered;
        QObject context;
        connect(server, &CWQLocalServer::requestReceived, &context,
            [&, server](quint32 command, quint16 seq, const QVariantMap&) {
                const int connection = server->acceptedConnections() - connectionsBefore;
                if (answered.contains({ connection, seq }))
                    return;
                answered.insert({ connection, seq });
                if (seq == largeSeq)
                    server->sendRawToAll(reply(seq, command, 16 * 1024));
                else if (seqs.indexOf(seq) == connection)
                    server->sendRawToAll(reply(seq, command, seq == seqs.last() ? 1500 : 8 * 1024));
            });
        NotifySpy statuses(&CWQNotifyCenter::notifyNetStatus);
        const QString tooSlow = CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW);
        const auto told = [&] {
            int n = 0;
            for (const QList<QVariant>& e : qAsConst(statuses))
                n += e.value(2).toString() == tooSlow;
            return n;
        };
        for (CWQPtclBase* packet : asked)
            m_platform->sendReq(packet);
        QVERIFY(VkTest::waitUntil(
            [&] {
                for (const HandledPacket& handled : m_platform->handledOf(PTCL_QUERY_REAL_SERVER_LIST)) {
                    if (handled.seq == seqs.last())
                        return true;
                }
                return false;
            },
            30000));
        for (const HandledPacket& handled : m_platform->handledOf(PTCL_QUERY_REAL_SERVER_LIST)) {
            if (handled.seq == seqs.last()) {
                QCOMPARE(handled.stateCode, 0);
                QVERIFY(!handled.withoutFrame);
            }
        }
        // Cut as often as the bound, then kept; told once.
        QCOMPARE(server->acceptedConnections() - connectionsBefore, timings.mostSlowCuts);
        QCOMPARE(told(), 1);
        QCOMPARE(m_platform->netStatus(), WQ::WQNetConnected);

        // A reply that would take four times its bound, and a request behind it.
        auto* behind = new CKLPtclQueryPreSystemMessage;
        QVERIFY(!behind->hasFlag(CWQPtclBase::ResendOnTimeout));
        m_platform->sendReq(large);
        m_platform->sendReq(behind);
        QVERIFY(VkTest::waitUntil(
            [&] { return !m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).isEmpty(); }, 15000));
        QCOMPARE(m_platform->handledOf(PTCL_QUERY_PRE_SYSTEM_MESSAGE).first().stateDesc, tooSlow);
        QCOMPARE(server->acceptedConnections() - connectionsBefore, timings.mostSlowCuts);
        QVERIFY(VkTest::waitUntil(
            [&] {
                for (const HandledPacket& handled : m_platform->handledOf(PTCL_GET_RANDOM)) {
                    if (handled.seq == largeSeq)
                        return handled.stateCode == int(PTCL_REPLY_TOO_SLOW);
                }
                return false;
            },
            15000));
    }

    // A proxy that takes the connection and never answers its CONNECT holds the attempt, not the
    // thread: a stop, or the exit a quitting program asks for, ends it at once instead of after
    // the attempt's wait.
    void unansweredConnectLeavesTheThreadFree_data()
    {
        QTest::addColumn<bool>("stopRequested");
        QTest::newRow("stop requested") << true;
        QTest::newRow("exit asked") << false;
    }
    void unansweredConnectLeavesTheThreadFree()
    {
        QFETCH(bool, stopRequested);
        const QString name = LocalProxy::loopbackHostName();
        if (name.isEmpty())
            QSKIP("no name but localhost resolves to a loopback address here");
        QTcpServer mute;
        QVERIFY(mute.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> taken;
        connect(&mute, &QTcpServer::newConnection, &mute, [&] {
            while (QTcpSocket* socket = mute.nextPendingConnection())
                taken << socket;
        });
        CWQNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), mute.serverPort()));
        CWQPtclTimings timings = quickTimings();
        timings.connectWaitsMs[0] = 30000;
        QVERIFY(startServer(0, name));
        m_platform = std::make_unique<ProtocolTestPlatform>(m_fixture->port(), 0);
        m_platform->setServerAddress(name);
        m_platform->start(timings);
        QVERIFY(VkTest::waitUntil([&] { return !taken.isEmpty(); }));
        CWQSendRecvThread* connection = m_platform->connection();
        if (stopRequested) {
            connection->setStopRequested(true);
            emit connection->ready_send();
        } else {
            connection->exit(0);
        }
        QVERIFY(connection->wait(5000));
        QCOMPARE(m_fixture->server()->acceptedConnections(), 0);
    }

    // A reply body may inflate as far as real records need, but a few kilobytes that claim tens
    // of megabytes are refused before they are held.
    void inflatedBodyIsBounded_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("stateCode");
        QByteArray records("{\"stateCode\":0,\"svalue\":\"");
        for (int i = 0; records.size() < 4 * 1024 * 1024; ++i)
            records += "member " + QByteArray::number(i) + " 1380013" + QByteArray::number(i * 7919 % 10000)
                + ";";
        records += "\"}";
        const auto filled = [](int size) {
            const QByteArray head("{\"stateCode\":0,\"svalue\":\"");
            return head + QByteArray(size - head.size() - 2, 'a') + "\"}";
        };
        QTest::newRow("records") << records << 0;
        QTest::newRow("small and repetitive") << filled(1024 * 1024) << 0;
        QTest::newRow("40 MB from a few kilobytes")
            << filled(40 * 1000 * 1000) << int(PTCL_BODY_INFLATE_FAILED);
    }
    void inflatedBodyIsBounded()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, stateCode);
        QVERIFY(bringUp(0));
        m_fixture->server()->setSilent(PTCL_GET_RANDOM, true);
        auto* random = new CWQPtclGetRandom;
        PackageHeader reply;
        reply.msgAction = 2;
        reply.seq = random->header.seq;
        reply.ptclType = PTCL_GET_RANDOM;
        reply.compress = CWQFrameCodec::kCompressed;
        m_platform->sendReq(random);
        QVERIFY(VkTest::waitUntil([&] { return requestsOf(PTCL_GET_RANDOM) == 1; }));
        const QByteArray body = CWQCommon::compress(json);
        m_fixture->server()->sendRawToAll(CWQFrameCodec::buildFrame(reply, body, QByteArray()));
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).first().stateCode, stateCode);
    }

    void heartbeatWhenTheServerIsQuiet()
    {
        CWQPtclTimings timings = quickTimings();
        timings.heartbeatIdleMs = 100;
        QVERIFY(bringUp(0, timings));
        // The check timer starts with the first send.
        m_platform->sendReq(new CWQPtclGetRandom);
        QVERIFY(VkTest::waitUntil([&] { return m_heartbeats >= 2; }));
    }

    // The wall clock stepped while signed in (run under faketime, which steps it for the whole
    // process as NTP or a user would and leaves the monotonic clock alone): the heartbeats go on,
    // a working connection is kept, and a server that hangs is still found out.
    void wallClockStepLeavesTheWatchAlone_data()
    {
        QTest::addColumn<QByteArray>("offset");
        QTest::addColumn<qint64>("stepS");
        QTest::newRow("back 10 minutes") << QByteArray("-10m") << qint64(-600);
        QTest::newRow("forward 2 hours") << QByteArray("+2h") << qint64(7200);
    }
    void wallClockStepLeavesTheWatchAlone()
    {
        QFETCH(QByteArray, offset);
        QFETCH(qint64, stepS);
        const QString stepFile = qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE");
        if (!qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("faketime")) || stepFile.isEmpty())
            QSKIP("runs under faketime (the run tst_connection_steppedclock)");
        auto step = [&stepFile](const QByteArray& to) {
            QFile file(stepFile);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(to + '\n') > 0;
        };
        QVERIFY(step("+0"));
        CWQPtclTimings timings = quickTimings();
        timings.heartbeatBusyMs = 200;
        timings.heartbeatIdleMs = 200;
        timings.reconnectBusyMs = 2000;
        timings.reconnectIdleMs = 2000;
        QVERIFY(bringUp(0, timings));
        CWQLocalServer* server = m_fixture->server();
        m_platform->sendReq(new CWQPtclGetRandom); // starts the check timer
        QVERIFY(VkTest::waitUntil([&] { return m_heartbeats >= 1; }));

        const qint64 wallBefore = QDateTime::currentMSecsSinceEpoch() - CWQMonotonicClock::nowMs();
        QVERIFY(step(offset));
        const qint64 stepped = QDateTime::currentMSecsSinceEpoch() - CWQMonotonicClock::nowMs() - wallBefore;
        QVERIFY2(qAbs(stepped - stepS * 1000) < 60000, qPrintable(QString::number(stepped)));
        const int heartbeats = m_heartbeats;
        QVERIFY(VkTest::waitUntil([&] { return m_heartbeats >= heartbeats + 5; }));
        QCOMPARE(server->acceptedConnections(), 1);

        // The server hangs: nothing it would write leaves it.
        server->setWriteRate({ 0, true });
        QVERIFY(VkTest::waitUntil([&] { return server->acceptedConnections() >= 2; }));
        step("+0");
    }

    // The pause before the next series of connection attempts, with the service's intervals: a
    // server that cannot be reached is tried again soon for the first ten seconds or so, then
    // at a pace that slows down; one that refuses the connection's set-up, slower from the start.
    void retryPace_data()
    {
        QTest::addColumn<int>("failedSeries");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("unreachable, first") << 0 << false << 500;
        QTest::newRow("unreachable, last of the quick tries") << 9 << false << 500;
        QTest::newRow("unreachable, after the quick tries") << 10 << false << 1000;
        QTest::newRow("unreachable, then slower") << 12 << false << 4000;
        QTest::newRow("unreachable, after a long outage") << 40 << false << 10000;
        QTest::newRow("refused, first") << 0 << true << 500;
        QTest::newRow("refused, third") << 2 << true << 2000;
        QTest::newRow("refused, after many") << 40 << true << 10000;
    }
    void retryPace()
    {
        QFETCH(int, failedSeries);
        QFETCH(bool, refused);
        QFETCH(int, pauseMs);
        const CWQPtclTimings timings;
        const int most = refused ? timings.checkIntervalMs : timings.unreachablePauseMostMs;
        const int quick = refused ? 0 : timings.unreachableQuickSeries;
        QCOMPARE(timings.retryPauseMs(failedSeries, most, quick), pauseMs);
    }

    void unsealableSetUpReachesItsSender()
    {
        CWQSettingsGlobal::instance()->setRsaPublicKey(QStringLiteral("not a key"));
        m_fixture = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), 2);
        QVERIFY(m_fixture->start());
        m_platform = std::make_unique<ProtocolTestPlatform>(m_fixture->port(), 2);
        m_platform->start(quickTimings());
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_INIT_CONNECTION).isEmpty(); }));
        const HandledPacket failed = m_platform->handledOf(PTCL_INIT_CONNECTION).first();
        QCOMPARE(failed.stateCode, int(PTCL_BODY_ENCIPHER_FAILED));
        QVERIFY(failed.withoutFrame);
        QCOMPARE(m_platform->netStatus(), int(WQ::WQNetConnecting));
    }
};

VK_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
