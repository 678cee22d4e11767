// The platform connection against the local server on loopback.
#include "ProtocolTestPlatform.h"

#include "core/CWQCommonCompress.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQSendRecvThread.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include <QDateTime>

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

struct Recorded {
    quint32 command;
    quint16 seq;
    QVariantMap body;
};

} // namespace

class TestConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<LocalServerFixture> m_fixture;
    std::unique_ptr<ProtocolTestPlatform> m_platform;
    QList<Recorded> m_requests;
    QList<Recorded> m_acks;
    int m_heartbeats = 0;

    // Starts the server and the platform and waits until the connection is usable.
    bool bringUp(int encryptType, const CWQPtclTimings& timings = quickTimings())
    {
        m_fixture = std::make_unique<LocalServerFixture>(LocalServerFixture::demoDataPath(), encryptType);
        if (!m_fixture->start())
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
        m_platform->start(timings);
        return VkTest::waitUntil([this] { return m_platform->netStatus() == WQ::WQNetConnected; });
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
        QVERIFY(VkTest::waitUntil([&] {
            return requestsOf(PTCL_GET_RANDOM) >= 2 && QDateTime::currentMSecsSinceEpoch() - created > 1600;
        }));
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
    void requestedStopEndsTheStreamWithoutAReset()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
        QVERIFY(::listen(listener, 1) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        m_platform = std::make_unique<ProtocolTestPlatform>(ntohs(address.sin_port), 0);
        m_platform->start(quickTimings());
        pollfd waiting { listener, POLLIN, 0 };
        QCOMPARE(::poll(&waiting, 1, VkTest::kWaitLimitMs), 1);
        const int peer = ::accept(listener, nullptr, nullptr);
        ::close(listener);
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
        while (last > 0) {
            pollfd readable { peer, POLLIN, 0 };
            QCOMPARE(::poll(&readable, 1, VkTest::kWaitLimitMs), 1);
            char buffer[4096];
            last = ::recv(peer, buffer, sizeof(buffer), 0);
            error = errno;
            if (last > 0)
                received.append(buffer, int(last));
        }
        ::close(peer);
        QVERIFY2(
            last == 0, qPrintable(QStringLiteral("the stream ended with: %1").arg(qt_error_string(error))));
        QCOMPARE(CWQFrameCodec::parseHeader(received).ptclType, quint32(PTCL_QUERY_PRE_SYSTEM_MESSAGE));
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

    // A long reply over a slow link arrives whole however long it takes, as long as bytes keep
    // coming; one whose bytes stop midway is a stalled stream, rebuilt soon after the last byte.
    void longReplyOverASlowLink_data()
    {
        QTest::addColumn<bool>("stalls");
        QTest::newRow("slow") << false;
        QTest::newRow("stalled") << true;
    }
    void longReplyOverASlowLink()
    {
        QFETCH(bool, stalls);
        CWQPtclTimings timings = quickTimings();
        timings.partialFrameMs = 1000;
        // Shorter than the reply takes: a request whose reply is arriving is not sent again.
        timings.requestTimeoutMs = 1500;
        QVERIFY(bringUp(0, timings));
        CWQLocalServer* server = m_fixture->server();
        server->setSilent(PTCL_GET_RANDOM, true);
        auto* random = new CWQPtclGetRandom;
        PackageHeader header;
        header.msgAction = 2;
        header.seq = random->header.seq;
        header.ptclType = PTCL_GET_RANDOM;
        m_platform->sendReq(random);
        QVERIFY(VkTest::waitUntil([&] { return requestsOf(PTCL_GET_RANDOM) == 1; }));
        // 64 KiB at 16 KiB/s: four seconds of a steady trickle.
        const QByteArray json = "{\"stateCode\":0,\"svalue\":\"" + QByteArray(64 * 1024, 'v') + "\"}";
        const QByteArray frame = CWQFrameCodec::buildFrame(header, json, QByteArray());
        QSignalSpy connections(server, &CWQLocalServer::connectionCountChanged);
        if (stalls) {
            server->sendRawToAll(frame.left(1000));
            server->setWriteRate({ 0, true });
            server->sendRawToAll(frame.mid(1000));
            QVERIFY(VkTest::waitUntil([&] { return server->acceptedConnections() == 2; }));
            QVERIFY(m_platform->handledOf(PTCL_GET_RANDOM).isEmpty());
            return;
        }
        server->setWriteRate({ 16 * 1024, false });
        server->sendRawToAll(frame);
        QVERIFY(VkTest::waitUntil([&] { return !m_platform->handledOf(PTCL_GET_RANDOM).isEmpty(); }));
        const HandledPacket answered = m_platform->handledOf(PTCL_GET_RANDOM).first();
        QCOMPARE(answered.stateCode, 0);
        QVERIFY(!answered.withoutFrame);
        QCOMPARE(server->acceptedConnections(), 1);
        QVERIFY(connections.isEmpty());
        QCOMPARE(requestsOf(PTCL_GET_RANDOM), 1);
        QCOMPARE(m_platform->handledOf(PTCL_GET_RANDOM).size(), 1);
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

    // The pause before the next series of connection attempts, with the service's intervals: a
    // server that cannot be reached is tried again soon however long it has been away; one that
    // refuses the connection's set-up, at a slower pace.
    void retryPace_data()
    {
        QTest::addColumn<int>("failedSeries");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("pauseMs");
        QTest::newRow("unreachable, first") << 0 << false << 500;
        QTest::newRow("unreachable, after a long outage") << 12 << false << 500;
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
        QCOMPARE(timings.retryPauseMs(failedSeries, most), pauseMs);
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
