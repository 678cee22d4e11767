// One-shot pre-login requests and the proxy test, against the local server and
// hand-made peers on loopback.
#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/WQNR.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQTcpShortConnect.h"
#include "protocol/CWQTcpTestConnect.h"
#include "protocol/packets/AccountPackets.h"
#include "support/LocalServerFixture.h"
#include "support/LocalProxy.h"
#include "support/VkTest.h"
#include "tools/localserver/handlers/DirectoryHandlers.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

namespace {

const QString kMobile = QStringLiteral("13800138000");
const QString kPassword = QStringLiteral("demo1234");

// What the handler saw of a delivered packet.
struct Delivered {
    quint32 ptclType = 0;
    int stateCode = 0;
    QString stateDesc;
    QVariantMap values;
};

// Records every packet offered to the modules and accepts it.
class Recorder : public CWQProtocolLink, public CWQPacketHandler {
public:
    QList<CWQPacketHandler*> packetHandlers() const override { return { const_cast<Recorder*>(this) }; }

    bool handleResponse(CWQPtclBase* packet, const QByteArray&) override
    {
        Delivered d { packet->header.ptclType, packet->stateCode, packet->stateDesc, {} };
        if (auto* list = dynamic_cast<CWQPtclQueryRealServerList*>(packet)) {
            d.values.insert(QStringLiteral("servers"), list->serverList.size());
            if (!list->serverList.isEmpty())
                d.values.insert(QStringLiteral("port"), list->serverList.at(0)->serverPort);
        } else if (auto* registered = dynamic_cast<CWQPtclIsMobileRegistered*>(packet)) {
            d.values.insert(QStringLiteral("result"), registered->result);
        } else if (auto* cert = dynamic_cast<CWQPtclGetCertByAccount*>(packet)) {
            d.values.insert(QStringLiteral("p12cert"), cert->p12cert);
            d.values.insert(QStringLiteral("mobile"), cert->mobile);
        } else if (auto* code = dynamic_cast<CWQPtclSendCheckCodeSMS*>(packet)) {
            d.values.insert(QStringLiteral("result"), code->result);
        }
        QMutexLocker lock(&m_mutex);
        m_delivered.append(d);
        return true;
    }

    QList<Delivered> delivered() const
    {
        QMutexLocker lock(&m_mutex);
        return m_delivered;
    }

private:
    mutable QMutex m_mutex;
    QList<Delivered> m_delivered;
};

// Few short passes; a reply wait that a loaded machine still meets, since every
// answered request ends at its reply, not at the wait.
CWQTcpShortConnect::Timings quickTimings()
{
    CWQTcpShortConnect::Timings t;
    t.connectWaitMs = 5000;
    t.connectAttempts = 3;
    t.retryPauseMs = 10;
    t.replyWaitMs = 10000;
    t.passes = 3;
    return t;
}

// For the peer that never answers: every pass runs into the reply wait.
CWQTcpShortConnect::Timings silentTimings()
{
    CWQTcpShortConnect::Timings t = quickTimings();
    t.replyWaitMs = 200;
    return t;
}

// A reply frame to the request frame, with the given body.
QByteArray replyFrame(const QByteArray& request, const QVariantMap& body)
{
    PackageHeader header = CWQFrameCodec::parseHeader(request);
    header.msgAction = 2;
    header.encrypt = 0;
    header.compress = 0;
    QByteArray sealed;
    CWQFrameCodec::sealBlock(
        QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact), false, QByteArray(), &sealed);
    return CWQFrameCodec::buildFrame(header, sealed, QByteArray());
}

// A peer that collects request frames and answers them as the test says.
class FramePeer : public QObject {
public:
    std::function<void(QTcpSocket*, const QByteArray&)> onFrame;
    int frames = 0;

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }

    FramePeer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            auto splitter = std::make_shared<CWQFrameCodec::Splitter>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, splitter] {
                splitter->append(socket->readAll());
                QByteArray frame;
                while (splitter->next(&frame) == CWQFrameCodec::Splitter::Frame) {
                    ++frames;
                    if (onFrame)
                        onFrame(socket, frame);
                }
            });
        });
    }

private:
    QTcpServer m_server;
};

} // namespace

class TestShortConnect : public QObject {
    Q_OBJECT
    Recorder m_recorder;
    std::unique_ptr<LocalServerFixture> m_fixture;

    bool waitDelivered(int count, int timeoutMs = 10000)
    {
        return VkTest::waitUntil([&] { return m_recorder.delivered().size() >= count; }, timeoutMs);
    }

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        CWQProtocolLink::install(&m_recorder);
        CWQTcpShortConnect::setTimings(quickTimings());
        m_fixture = std::make_unique<LocalServerFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->error()));
    }

    void cleanupTestCase()
    {
        QThreadPool::globalInstance()->waitForDone();
        CWQProtocolLink::install(nullptr);
    }

    void init()
    {
        QThreadPool::globalInstance()->waitForDone();
        CWQTcpShortConnect::setTimings(quickTimings());
    }

    // The pre-login exchanges of the sign-in window, each reported once.
    void directoryRequests()
    {
        const int before = m_recorder.delivered().size();
        auto* list = new CWQPtclQueryRealServerList;
        list->secretMobile = QString::fromLatin1(CWQCommon::md5(kMobile).toHex());
        CWQTcpShortConnect::start(list, QStringLiteral("127.0.0.1"), m_fixture->port());
        auto* unknown = new CWQPtclQueryRealServerList;
        unknown->secretMobile = QString::fromLatin1(CWQCommon::md5(QStringLiteral("13900000000")).toHex());
        CWQTcpShortConnect::start(unknown, QStringLiteral("127.0.0.1"), m_fixture->port());
        auto* registered = new CWQPtclIsMobileRegistered;
        registered->mobile = kMobile;
        CWQTcpShortConnect::start(registered, QStringLiteral("127.0.0.1"), m_fixture->port());
        auto* cert = new CWQPtclGetCertByAccount;
        cert->account = kMobile;
        cert->password = CWQCommon::rsaEncrypt(kPassword, LocalServerFixture::publicKeyPem());
        CWQTcpShortConnect::start(cert, QStringLiteral("127.0.0.1"), m_fixture->port());
        auto* code = new CWQPtclSendCheckCodeSMS;
        code->mobile = kMobile;
        CWQTcpShortConnect::start(code, QStringLiteral("127.0.0.1"), m_fixture->port());
        auto* bind = new CWQPtclBindClientWithCheckCode;
        bind->mobile = kMobile;
        bind->checkCode = localCheckCode(kMobile);
        CWQTcpShortConnect::start(bind, QStringLiteral("127.0.0.1"), m_fixture->port());
        auto* wrongBind = new CWQPtclBindClientWithCheckCode;
        wrongBind->mobile = kMobile;
        wrongBind->checkCode = QStringLiteral("000000x");
        CWQTcpShortConnect::start(wrongBind, QStringLiteral("127.0.0.1"), m_fixture->port());

        QVERIFY(waitDelivered(before + 7));
        QThreadPool::globalInstance()->waitForDone();
        const QList<Delivered> all = m_recorder.delivered().mid(before);
        QCOMPARE(all.size(), 7);
        auto of = [&](quint32 type) {
            QList<Delivered> out;
            for (const Delivered& d : all) {
                if (d.ptclType == type)
                    out << d;
            }
            return out;
        };
        const auto lists = of(1001103);
        QCOMPARE(lists.size(), 2);
        const Delivered& found = lists.at(0).stateCode == 0 ? lists.at(0) : lists.at(1);
        const Delivered& missing = lists.at(0).stateCode == 0 ? lists.at(1) : lists.at(0);
        QCOMPARE(found.values.value("servers").toInt(), 1);
        QCOMPARE(found.values.value("port").toInt(), int(m_fixture->port()));
        QVERIFY(missing.stateCode != 0);
        QCOMPARE(missing.values.value("servers").toInt(), 0);
        QCOMPARE(of(1104).value(0).values.value("result").toInt(), 1);
        QCOMPARE(of(1113).value(0).stateCode, 0);
        QCOMPARE(of(1113).value(0).values.value("mobile").toString(), kMobile);
        QVERIFY(!of(1113).value(0).values.value("p12cert").toString().isEmpty());
        QCOMPARE(of(1001101).value(0).stateCode, 0);
        const auto binds = of(1001102);
        QCOMPARE(binds.size(), 2);
        QVERIFY((binds.at(0).stateCode == 0) != (binds.at(1).stateCode == 0));
    }

    // Split frames, a heartbeat and a frame of another request before the reply.
    void collectsTheReplyFrame()
    {
        FramePeer peer;
        QVERIFY(peer.listen());
        peer.onFrame = [](QTcpSocket* socket, const QByteArray& request) {
            QByteArray other = replyFrame(request, { { "stateCode", 9 } });
            other[14] = char(other[14] + 1); // another sequence number
            const QByteArray reply = replyFrame(request, { { "stateCode", 0 }, { "result", 1 } });
            QByteArray stream = QByteArray(4, '\0') + other + reply;
            // Delivered in pieces that cut the length prefix and the header.
            const QList<int> cuts { 2, 6, 20, stream.size() };
            int at = 0;
            for (int i = 0; i < cuts.size(); ++i) {
                const QByteArray piece = stream.mid(at, cuts.at(i) - at);
                at = cuts.at(i);
                QTimer::singleShot(30 * (i + 1), socket, [socket, piece] { socket->write(piece); });
            }
        };
        const int before = m_recorder.delivered().size();
        auto* registered = new CWQPtclIsMobileRegistered;
        CWQTcpShortConnect::start(registered, QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(waitDelivered(before + 1));
        QThreadPool::globalInstance()->waitForDone();
        const QList<Delivered> all = m_recorder.delivered().mid(before);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.at(0).stateCode, 0);
        QCOMPARE(all.at(0).values.value("result").toInt(), 1);
        QCOMPARE(peer.frames, 1);
    }

    // Shut-down cancels a request that waits for its reply: stopAll() returns long before the
    // reply wait would end, and the reply that comes after it reaches no handler. A request
    // started afterwards runs as usual.
    void stoppedRequestReportsNothing()
    {
        CWQTcpShortConnect::Timings timings = quickTimings();
        timings.replyWaitMs = 120000;
        CWQTcpShortConnect::setTimings(timings);
        FramePeer peer;
        QVERIFY(peer.listen());
        QPointer<QTcpSocket> held;
        QByteArray heldRequest;
        bool answerAtOnce = false;
        peer.onFrame = [&](QTcpSocket* socket, const QByteArray& request) {
            if (answerAtOnce) {
                socket->write(replyFrame(request, { { "stateCode", 0 }, { "result", 1 } }));
                return;
            }
            held = socket;
            heldRequest = request;
        };
        const int before = m_recorder.delivered().size();
        CWQTcpShortConnect::start(new CWQPtclIsMobileRegistered, QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(VkTest::waitUntil([&] { return peer.frames == 1; }));

        QElapsedTimer stopping;
        stopping.start();
        CWQTcpShortConnect::stopAll();
        QVERIFY2(
            stopping.elapsed() < timings.replyWaitMs / 2, qPrintable(QString::number(stopping.elapsed())));
        if (held)
            held->write(replyFrame(heldRequest, { { "stateCode", 0 }, { "result", 1 } }));
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(m_recorder.delivered().size(), before);

        answerAtOnce = true;
        CWQTcpShortConnect::start(new CWQPtclIsMobileRegistered, QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(waitDelivered(before + 1));
        QCOMPARE(m_recorder.delivered().last().stateCode, 0);
    }

    // A peer that accepts but never answers gets the frame once a pass, then one failure.
    void silentPeerFailsOnce()
    {
        FramePeer peer;
        QVERIFY(peer.listen());
        peer.onFrame = [](QTcpSocket* socket, const QByteArray&) { socket->write(QByteArray(4, '\0')); };
        CWQTcpShortConnect::setTimings(silentTimings());
        const int before = m_recorder.delivered().size();
        CWQTcpShortConnect::start(new CWQPtclIsMobileRegistered, QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(waitDelivered(before + 1));
        QThreadPool::globalInstance()->waitForDone();
        const QList<Delivered> all = m_recorder.delivered().mid(before);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.at(0).stateCode, -12);
        QCOMPARE(all.at(0).stateDesc, QStringLiteral("Network error, please try again later."));
        // The peer reads on this thread: its last frame may still be on its way.
        QVERIFY(VkTest::waitUntil([&] { return peer.frames >= silentTimings().passes; }));
        QCOMPARE(peer.frames, silentTimings().passes);
    }

    void unreachableServerFailsOnce()
    {
        const int before = m_recorder.delivered().size();
        CWQTcpShortConnect::start(
            new CWQPtclIsMobileRegistered, QStringLiteral("127.0.0.1"), VkTest::freePort());
        QVERIFY(waitDelivered(before + 1));
        QThreadPool::globalInstance()->waitForDone();
        const QList<Delivered> all = m_recorder.delivered().mid(before);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.at(0).stateCode, -12);
    }

    // A proxy that refuses the credentials is asked once, not once for every attempt, and the
    // request says why it failed, however slowly the proxy answers; a proxy that takes them but
    // cannot reach the server is no refusal.
    void proxyFailureIsToldForWhatItIs_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("delayMs"); // each byte through the proxy held that long
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<bool>("refused");
        // Qt's HTTP proxy engine asks without credentials first, then again with them; the
        // refusal's status is then asked once more. -1: not counted.
        QTest::addColumn<int>("connections");
        const QString wrong = QStringLiteral("wrong");
        const QString right = QStringLiteral("secret");
        QTest::newRow("SOCKS5, wrong password") << int(LocalProxy::Socks5) << wrong << 0 << true << true << 1;
        QTest::newRow("HTTP, wrong password") << int(LocalProxy::Http) << wrong << 0 << true << true << 3;
        QTest::newRow("SOCKS5, wrong password, slow proxy")
            << int(LocalProxy::Socks5) << wrong << 150 << true << true << 1;
        QTest::newRow("HTTP, wrong password, slow proxy")
            << int(LocalProxy::Http) << wrong << 150 << true << true << 3;
        QTest::newRow("SOCKS5, server down") << int(LocalProxy::Socks5) << right << 0 << false << false << -1;
        QTest::newRow("HTTP, server down") << int(LocalProxy::Http) << right << 0 << false << false << -1;
    }
    void proxyFailureIsToldForWhatItIs()
    {
        QFETCH(int, kind);
        QFETCH(QString, password);
        QFETCH(int, delayMs);
        QFETCH(bool, serverUp);
        QFETCH(bool, refused);
        QFETCH(int, connections);
        // A client leaves loopback addresses and "localhost" out of its proxy.
        VK_LOCAL_PROXY(proxy, kind, name);
        proxy.setDelay(delayMs);
        const QNetworkProxy kept = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(proxy.proxy(QStringLiteral("vokara"), password));
        const int before = m_recorder.delivered().size();
        CWQTcpShortConnect::start(
            new CWQPtclIsMobileRegistered, name, serverUp ? m_fixture->port() : VkTest::freePort());
        const bool delivered = waitDelivered(before + 1);
        QThreadPool::globalInstance()->waitForDone();
        QNetworkProxy::setApplicationProxy(kept);
        QVERIFY(delivered);
        const QList<Delivered> all = m_recorder.delivered().mid(before);
        QCOMPARE(all.size(), 1);
        QCOMPARE(all.at(0).stateCode, -12);
        QCOMPARE(all.at(0).stateDesc == CWQPtclBase::proxyRefusedText(), refused);
        if (connections >= 0)
            QTRY_COMPARE(proxy.connections(), connections);
    }

    void proxyTest()
    {
        QList<int> codes;
        QObject scope;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &scope,
            [&](qulonglong, WQNR::NOTIFY_TYPE type, int code, const QString&, const QVariantMap&) {
                if (type == WQNR::NOTIFY_PROXY_TEST)
                    codes << code;
            });
        CWQTcpTestConnect::start(
            QNetworkProxy(QNetworkProxy::NoProxy), QStringLiteral("127.0.0.1"), m_fixture->port());
        QVERIFY(VkTest::waitUntil([&] { return codes.size() == 1; }));
        CWQTcpTestConnect::start(
            QNetworkProxy(QNetworkProxy::NoProxy), QStringLiteral("127.0.0.1"), VkTest::freePort());
        QVERIFY(VkTest::waitUntil([&] { return codes.size() == 2; }));
        QCOMPARE(codes, (QList<int> { 0, -1 }));
    }

    // Qt's text for an HTTP proxy's refusal says only that the proxy answered oddly.
    void proxyTestTellsARefusal_data()
    {
        LocalProxy::addKinds();
    }
    void proxyTestTellsARefusal()
    {
        QFETCH(int, kind);
        VK_LOCAL_PROXY(proxy, kind, name);
        QList<QPair<int, QString>> answers;
        QObject scope;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &scope,
            [&](qulonglong, WQNR::NOTIFY_TYPE type, int code, const QString& text, const QVariantMap&) {
                if (type == WQNR::NOTIFY_PROXY_TEST)
                    answers.append({ code, text });
            });
        CWQTcpTestConnect::start(
            proxy.proxy(QStringLiteral("vokara"), QStringLiteral("wrong")), name, m_fixture->port());
        QVERIFY(VkTest::waitUntil([&] { return answers.size() == 1; }));
        QCOMPARE(answers.at(0).first, -1);
        QCOMPARE(answers.at(0).second,
            QCoreApplication::translate("CWQTcpTestConnect", "The proxy refused the user name or password."));
    }
};

VK_TEST_MAIN(TestShortConnect)
#include "tst_shortconnect.moc"
