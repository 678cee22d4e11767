// The raw HTTP client and the download block thread against the local HTTP server.
#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "protocol/CWQDownloadThread.h"
#include "protocol/CWQHttp.h"
#include "protocol/CWQNetworkProxy.h"
#include "support/SecretServiceSession.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalHttpServer.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <thread>

// Runs the blocking HTTP client and the download thread built for blocks and lengths against a
// local server whose faults are chosen per path, and compares status, ranges and bytes with a
// known file. One server and one 5000-byte file serve the whole run, and the request log and the
// fault on that file are reset before each test. The proxy tests add a small SOCKS5 server living
// in the test's own event loop, so the blocking client has to run on another thread there. Those
// tests also change the process-wide proxy and settings, and put the proxy type back before
// comparing what was read.
Q_DECLARE_METATYPE(CWQLocalHttpServer::Fault)

namespace {

// Gives repeatable bytes in which a block read from the wrong offset shows up. The i * 7 part
// alone repeats after 256 bytes, so i / 251 shifts it: byte 0 is 0, while byte 256 is (1792 + 1) &
// 0xff = 1.
QByteArray pattern(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xff);
    return data;
}

// A SOCKS5 proxy that accepts any CONNECT, with no password or (once one is asked for) with
// that password, and then answers the tunnelled GET itself.
class FakeSocks5 : public QObject {
public:
    QTcpServer server;
    QByteArray destination; // host and port the client asked for
    QByteArray password; // asked for when set
    QByteArray passwordOffered;

    FakeSocks5()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            // The stage runs from 0 (greeting) through -1 (password, only when one is asked for)
            // and 1 (connect request) to 2 (tunnelled HTTP). It is shared with the buffer by the
            // lambda, so both last across readyRead calls and belong to one connection.
            auto stage = std::make_shared<int>(0);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, stage, buffer] {
                buffer->append(socket->readAll());
                // A greeting is the version, a count and that many method bytes, so 05 01 00 is
                // complete at 2 + 1 = 3 bytes. The stage checks are separate ifs in the order of
                // the handshake, so bytes that arrive together are worked through in one call and
                // a partial message stays in the buffer for the next.
                if (*stage == 0 && buffer->size() >= 2 && buffer->size() >= 2 + quint8(buffer->at(1))) {
                    const QByteArray methods = buffer->mid(2, quint8(buffer->at(1)));
                    buffer->remove(0, 2 + quint8(buffer->at(1)));
                    if (password.isEmpty()) {
                        // The explicit length keeps the zero byte, at which a plain C string would
                        // end.
                        socket->write(QByteArray("\x05\x00", 2));
                        *stage = 1;
                    } else if (methods.contains('\x02')) {
                        socket->write(QByteArray("\x05\x02", 2));
                        *stage = -1;
                    } else {
                        // 0xff tells the client that none of its methods is accepted; here it did
                        // not offer the password method while the proxy demands one.
                        socket->write(QByteArray("\x05\xff", 2));
                        socket->disconnectFromHost();
                        return;
                    }
                }
                // The user and password (version 1, user, password, each after its length).
                if (*stage == -1 && buffer->size() >= 2) {
                    const int userLength = quint8(buffer->at(1));
                    // The first test makes sure the password's length byte has arrived before the
                    // second reads it. For "user" and an 11-character password that byte is at
                    // index 6, and the message is complete at 3 + 4 + 11 = 18 bytes.
                    if (buffer->size() < 3 + userLength
                        || buffer->size() < 3 + userLength + quint8(buffer->at(2 + userLength)))
                        return;
                    const int passwordLength = quint8(buffer->at(2 + userLength));
                    // Kept even when it is wrong, so a test can see what the client really sent.
                    passwordOffered = buffer->mid(3 + userLength, passwordLength);
                    buffer->remove(0, 3 + userLength + passwordLength);
                    const bool right = passwordOffered == password;
                    socket->write(right ? QByteArray("\x01\x00", 2) : QByteArray("\x01\x01", 2));
                    if (!right) {
                        socket->disconnectFromHost();
                        return;
                    }
                    *stage = 1;
                }
                // Five bytes are needed before parsing because the fifth holds the length when the
                // address is a host name.
                if (*stage == 1 && buffer->size() >= 5) {
                    const int type = buffer->at(3);
                    // An IPv4 address takes 4 bytes and an IPv6 one 16; a name takes its length
                    // byte plus its characters. "files.example" gives 1 + 13 = 14, so the whole
                    // request is 4 + 14 + 2 = 20 bytes.
                    const int addressLength = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(buffer->at(4));
                    if (buffer->size() < 4 + addressLength + 2)
                        return;
                    const QByteArray address = buffer->mid(4, addressLength);
                    // The port comes high byte first: 0x1f 0x90 is 31 * 256 + 144 = 8080. The
                    // quint8 casts keep bytes above 127 from turning negative.
                    const int port = (quint8(buffer->at(4 + addressLength)) << 8)
                        | quint8(buffer->at(5 + addressLength));
                    // A name loses its leading length byte here, so the test can compare plain
                    // "host:port" text.
                    destination = (type == 1 ? QHostAddress(qFromBigEndian<quint32>(address.constData()))
                                                   .toString()
                                                   .toLatin1()
                                             : address.mid(1))
                        + ':' + QByteArray::number(port);
                    buffer->remove(0, 4 + addressLength + 2);
                    // Success, followed by an all-zero IPv4 address and port as the bound address:
                    // 4 + 4 + 2 = 10 bytes.
                    socket->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
                    *stage = 2;
                }
                if (*stage == 2 && buffer->contains("\r\n\r\n"))
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nproxied");
            });
        });
    }
};

// A GET of the client through the application proxy, on a thread of its own since the client
// blocks, beside the event loop that serves the proxy; what it read, or nothing.
QByteArray getThroughTheProxy()
{
    // Written by the client thread and read only after join(), as is the buffer; the atomic flag
    // is what the two threads share while both run.
    int result = 0;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    std::atomic<bool> ended { false };
    std::thread client([&] {
        CWQHttp http;
        http.url = QUrl(QStringLiteral("http://files.example:8080/setup.exe"));
        result = http.request(-1, -1);
        // The body is asked for only after a successful request; 7 is the length of the proxy's
        // "proxied".
        if (result == 0)
            http.get(&out, 7);
        ended.store(true);
    });
    // Longer than the client's own waits, so it always ends while the proxy is served.
    const bool finished = VkTest::waitUntil([&] { return ended.load(); }, 30000);
    // Joined even after a time-out, because the thread holds references to the locals of this
    // function.
    client.join();
    return finished && result == 0 ? out.data() : QByteArray();
}

// Only stores the settings; the caller still has to call applyFromSettings(). The proxy must be
// listening already, since its port is 0 before that.
void useSocksProxy(const FakeSocks5& proxy)
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    settings->setProxyType(WQ::Socks5Proxy);
    settings->setProxyAddress(WQ::Socks5Proxy, QStringLiteral("127.0.0.1"));
    settings->setProxyPort(WQ::Socks5Proxy, QString::number(proxy.server.serverPort()));
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT
    const bool m_withStore = qEnvironmentVariableIsSet("VK_WITH_SECRET_STORE");
    // Declared before the server that serves it, so it is destroyed after it and the folder
    // outlasts the server.
    QTemporaryDir m_root;
    std::unique_ptr<CWQLocalHttpServer> m_server;
    QByteArray m_file;

    // The path needs its leading slash and may carry a query, as it is simply appended to the base
    // address.
    QUrl url(const QString& path) const { return QUrl(m_server->baseUrl() + path); }

private slots:
    void initTestCase()
    {
        // Only the test of the stored password needs the secret service; it skips itself when the
        // variable is unset.
        if (m_withStore)
            QVERIFY2(SecretServiceSession::start(),
                "dbus-daemon and gnome-keyring-daemon are needed (scripts/setup --tests)");
        QVERIFY(m_root.isValid());
        m_file = pattern(5000);
        QFile file(m_root.filePath(QStringLiteral("data.bin")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(m_file);
        // Closing flushes the bytes to disk before the server reads the file.
        file.close();
        m_server = std::make_unique<CWQLocalHttpServer>(m_root.path());
        QVERIFY(m_server->listen());
    }

    // Qt Test calls this before each test function and each data row. Without it a fault set by
    // one test would spoil the next, and tests that index the request log would find older
    // entries.
    void init()
    {
        m_server->clearRequests();
        for (const QString& path : { QStringLiteral("/data.bin") })
            m_server->setFault(path, CWQLocalHttpServer::NoFault);
    }

    void sendsPathQueryAndRange()
    {
        CWQHttp http;
        http.url = url(QStringLiteral("/data.bin?token=a%20b&x=1"));
        QCOMPARE(http.request(-1, -1), 0);
        QCOMPARE(http.contentLength, qint64(m_file.size()));
        // The first answer's body was never read, so the connection is closed before the client is
        // used again.
        http.close();
        http.url = url(QStringLiteral("/data.bin"));
        QCOMPARE(http.request(0, 99), 0);

        const auto requests = m_server->requests();
        QCOMPARE(requests.size(), 2);
        // The target must arrive as it was written: %20 is neither decoded nor encoded a second
        // time.
        QCOMPARE(requests.at(0).target, QByteArray("/data.bin?token=a%20b&x=1"));
        QVERIFY(!requests.at(0).headers.contains("range"));
        QCOMPARE(requests.at(0).headers.value("host"),
            QByteArray("127.0.0.1:") + QByteArray::number(m_server->port()));
        QCOMPARE(requests.at(1).headers.value("range"), QByteArray("bytes=0-99"));
    }

    // What request() and get() make of the server's answers.
    void answers_data()
    {
        QTest::addColumn<CWQLocalHttpServer::Fault>("fault");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("result");
        QTest::addColumn<qint64>("bodyFrom"); // -1: no body expected
        QTest::addColumn<qint64>("bodyLength");

        using F = CWQLocalHttpServer;
        QTest::newRow("200 whole") << F::NoFault << qint64(-1) << qint64(-1) << 0 << qint64(0)
                                   << qint64(5000);
        QTest::newRow("206 block") << F::NoFault << qint64(1000) << qint64(1999) << 0 << qint64(1000)
                                   << qint64(1000);
        // 6000 bytes are asked for, but the file ends at 4999, so 1000 arrive and the request
        // still counts as a success.
        QTest::newRow("206 past the end is clamped")
            << F::NoFault << qint64(4000) << qint64(9999) << 0 << qint64(4000) << qint64(1000);
        QTest::newRow("lower-case header names")
            << F::LowerCaseHeaders << qint64(10) << qint64(19) << 0 << qint64(10) << qint64(10);
        QTest::newRow("header split over segments")
            << F::SplitHeader << qint64(0) << qint64(99) << 0 << qint64(0) << qint64(100);
        // Taking the whole file for bytes 1000 to 1999 would store data from offset 0 in their
        // place, so the request has to fail.
        QTest::newRow("200 for a block in the middle")
            << F::IgnoreRange << qint64(1000) << qint64(1999) << -1 << qint64(-1) << qint64(0);
        // Bytes 0 to 4999 are the entire file, so a 200 carries just what was asked for and is
        // accepted.
        QTest::newRow("200 that is exactly the range")
            << F::IgnoreRange << qint64(0) << qint64(4999) << 0 << qint64(0) << qint64(5000);
        QTest::newRow("206 with another range")
            << F::WrongRange << qint64(1000) << qint64(1999) << -1 << qint64(-1) << qint64(0);
        QTest::newRow("range beyond the file")
            << F::NoFault << qint64(6000) << qint64(6999) << -1 << qint64(-1) << qint64(0);
    }

    void answers()
    {
        QFETCH(CWQLocalHttpServer::Fault, fault);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, result);
        QFETCH(qint64, bodyFrom);
        QFETCH(qint64, bodyLength);
        m_server->setFault(QStringLiteral("/data.bin"), fault);
        CWQHttp http;
        http.url = url(QStringLiteral("/data.bin"));
        QCOMPARE(http.request(from, to), result);
        if (bodyFrom < 0)
            return;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // Both range ends are inclusive, hence the + 1: 1000 to 1999 is 1000 bytes. The size
        // passed is an upper limit, and in the clamped row it is 6000 while 1000 come back.
        QCOMPARE(http.get(&out, to < 0 ? m_file.size() : to - from + 1), bodyLength);
        QCOMPARE(out.data(), m_file.mid(int(bodyFrom), int(bodyLength)));
    }

    void missingFileAndUnreachablePort()
    {
        CWQHttp http;
        http.url = url(QStringLiteral("/nothing.bin"));
        QCOMPARE(http.request(-1, -1), -1);
        // The client reports a refusal as -1 as well, and the status code is what tells a 404
        // apart.
        QCOMPARE(http.statusCode(), 404);
        http.url = QUrl(QStringLiteral("http://127.0.0.1:%1/data.bin").arg(VkTest::freePort()));
        QCOMPARE(http.request(-1, -1), -1);
        http.url = QUrl(QStringLiteral("https://127.0.0.1:%1/data.bin").arg(m_server->port()));
        QCOMPARE(http.request(-1, -1), -1);
    }

    void redirects()
    {
        m_server->addRedirect(QStringLiteral("/r1"), url(QStringLiteral("/r2")).toString());
        m_server->addRedirect(QStringLiteral("/r2"), QStringLiteral("data.bin"), 307); // relative
        CWQHttp http;
        http.url = url(QStringLiteral("/r1"));
        QCOMPARE(http.request(0, 9), 0);
        // The client's own address is replaced by the final one: the relative "data.bin" is
        // resolved against /r2 and becomes /data.bin.
        QCOMPARE(http.url, url(QStringLiteral("/data.bin")));
        // The range has to be repeated after each hop, or the final server would send the whole
        // file.
        QCOMPARE(m_server->requests().last().headers.value("range"), QByteArray("bytes=0-9"));

        // A loop ends after the bound.
        m_server->addRedirect(QStringLiteral("/loop"), QStringLiteral("/loop"));
        http.url = url(QStringLiteral("/loop"));
        QCOMPARE(http.request(-1, -1), -1);
        // The first request is not a redirect itself, so the bound allows one request more than
        // the redirects followed.
        QCOMPARE(m_server->requestCount(QStringLiteral("/loop")), CWQHttp::kMaxRedirects + 1);
    }

    void keptAliveForConsecutiveRanges()
    {
        CWQHttp http;
        http.url = url(QStringLiteral("/data.bin"));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        for (int i = 0; i < 3; ++i) {
            // No close() between the rounds: each answer must be read to its exact end, or
            // leftovers would run into the next one. The ranges 0-99, 100-199 and 200-299 join
            // into the first 300 bytes.
            QCOMPARE(http.request(i * 100, i * 100 + 99), 0);
            QCOMPARE(http.get(&out, 100), qint64(100));
        }
        QCOMPARE(out.data(), m_file.left(300));
    }

    void excessBytesAreDropped()
    {
        m_server->setFault(QStringLiteral("/data.bin"), CWQLocalHttpServer::ExtraBytes);
        CWQHttp http;
        http.url = url(QStringLiteral("/data.bin"));
        QCOMPARE(http.request(0, 99), 0);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QTest::qWait(100); // let the excess arrive with the body
        QCOMPARE(http.get(&out, 100), qint64(100));
        QCOMPARE(out.data(), m_file.left(100));
    }

    void connectionEndsEarly()
    {
        m_server->setFault(QStringLiteral("/data.bin"), CWQLocalHttpServer::DropAfterHeader);
        CWQHttp http;
        http.url = url(QStringLiteral("/data.bin"));
        // The header arrives intact, so the request succeeds; the loss shows only in get(), which
        // returns 0 bytes.
        QCOMPARE(http.request(0, 99), 0);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(http.get(&out, 100), qint64(0));
    }

    void offsetsPastTwoGiB()
    {
        // A sparse file of 3 GiB; only its last bytes hold data.
        const qint64 size = qint64(3) << 30;
        QFile big(m_root.filePath(QStringLiteral("big.bin")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // Growing the file by resize() leaves a hole, so on file systems with sparse files it
        // takes hardly any room.
        if (!big.resize(size))
            QSKIP("no room for a sparse 3 GiB file");
        big.seek(size - 10);
        big.write("0123456789");
        big.close();
        CWQHttp http;
        http.url = url(QStringLiteral("/big.bin"));
        QCOMPARE(http.request(-1, -1), 0);
        QCOMPARE(http.contentLength, size);
        http.close();
        // Asks for bytes 3221225462 to 3221225471, both past the 2147483647 a 32-bit signed offset
        // can hold.
        QCOMPARE(http.request(size - 10, size - 1), 0);
        // For a range answer this is the size of the whole file, not of the 10 bytes sent.
        QCOMPARE(http.totalLength(), size);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(http.get(&out, 10), qint64(10));
        QCOMPARE(out.data(), QByteArray("0123456789"));
        big.remove();
    }

    void blockThread()
    {
        QTemporaryDir dir;
        QFile part(dir.filePath(QStringLiteral("p")));
        QVERIFY(part.open(QIODevice::WriteOnly | QIODevice::Append));
        part.write("xy"); // bytes of an earlier run stay in front
        CWQDownloadThread thread;
        thread.url = url(QStringLiteral("/data.bin"));
        thread.mode = CWQDownloadThread::BlockMode;
        thread.beginPos = 2000;
        thread.byteCount = 1500;
        thread.blockId = 3;
        // The thread writes through this pointer, so the file must stay open until the block is
        // done.
        thread.file = &part;
        // The spies are attached before start(), so that no early signal is missed.
        QSignalSpy done(&thread, &CWQDownloadThread::downloadDone);
        QSignalSpy progress(&thread, &CWQDownloadThread::updateDownloaded);
        thread.start();
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(1).toInt(), 3);
        QCOMPARE(done.at(0).at(2).toLongLong(), 1500);
        // The progress signals carry increments rather than a running total, so they must add up
        // to the block's 1500 bytes.
        qint64 sum = 0;
        for (const auto& args : progress)
            sum += args.at(0).toLongLong();
        QCOMPARE(sum, qint64(1500));
        part.close();
        QVERIFY(part.open(QIODevice::ReadOnly));
        QCOMPARE(part.readAll(), QByteArray("xy") + m_file.mid(2000, 1500));
    }

    void blockThreadRefusesWrongAnswers_data()
    {
        QTest::addColumn<CWQLocalHttpServer::Fault>("fault");
        QTest::newRow("200 to a range") << CWQLocalHttpServer::IgnoreRange;
        QTest::newRow("shifted range") << CWQLocalHttpServer::WrongRange;
    }

    void blockThreadRefusesWrongAnswers()
    {
        QFETCH(CWQLocalHttpServer::Fault, fault);
        m_server->setFault(QStringLiteral("/data.bin"), fault);
        QBuffer part;
        part.open(QIODevice::WriteOnly);
        CWQDownloadThread thread;
        thread.url = url(QStringLiteral("/data.bin"));
        thread.mode = CWQDownloadThread::BlockMode;
        thread.beginPos = 100;
        thread.byteCount = 100;
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("p")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        thread.file = &file;
        QSignalSpy done(&thread, &CWQDownloadThread::downloadDone);
        thread.start();
        QVERIFY(done.wait(5000));
        // A refused answer is reported as -1, which keeps it apart from a block that ended with 0
        // bytes, and the file must still be empty.
        QCOMPARE(done.at(0).at(2).toLongLong(), qint64(-1));
        QCOMPARE(file.size(), qint64(0));
    }

    void stopEndsTheBlockEarly()
    {
        // Sent slowly enough (about five seconds) that the stop always comes first.
        QByteArray big = pattern(1000000);
        QFile source(m_root.filePath(QStringLiteral("slow.bin")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write(big);
        source.close();
        m_server->setFault(QStringLiteral("/slow.bin"), CWQLocalHttpServer::Slow);
        QTemporaryDir dir;
        QFile part(dir.filePath(QStringLiteral("p")));
        QVERIFY(part.open(QIODevice::WriteOnly | QIODevice::Append));
        CWQDownloadThread thread;
        thread.url = url(QStringLiteral("/slow.bin"));
        thread.mode = CWQDownloadThread::BlockMode;
        thread.byteCount = big.size();
        thread.file = &part;
        QSignalSpy done(&thread, &CWQDownloadThread::downloadDone);
        QSignalSpy progress(&thread, &CWQDownloadThread::updateDownloaded);
        thread.start();
        // Stopping only after the first progress signal guarantees that some bytes have arrived,
        // which the check for more than 0 relies on.
        QVERIFY(progress.wait(5000));
        thread.stop();
        QVERIFY(done.wait(5000));
        const qint64 received = done.at(0).at(2).toLongLong();
        QVERIFY(received > 0);
        QVERIFY(received < big.size());
        part.close();
        // The reported count must equal the bytes in the file, or a later run would continue from
        // the wrong offset.
        QCOMPARE(part.size(), received);
    }

    void socksProxyFromSettings()
    {
        FakeSocks5 proxy;
        QVERIFY(proxy.server.listen(QHostAddress::LocalHost));
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->load();
        useSocksProxy(proxy);
        CWQNetworkProxy::applyFromSettings();
        QCOMPARE(QNetworkProxy::applicationProxy().type(), QNetworkProxy::Socks5Proxy);
        const QByteArray got = getThroughTheProxy();
        // The proxy is switched off before the comparisons, because a failing QCOMPARE leaves the
        // function at once and later tests would then go through a dead proxy.
        settings->setProxyType(WQ::NoProxy);
        CWQNetworkProxy::applyFromSettings();
        QCOMPARE(got, QByteArray("proxied"));
        // The proxy receives the name rather than an address, so the client leaves the lookup to
        // it.
        QCOMPARE(proxy.destination, QByteArray("files.example:8080"));
    }

    // After a restart the proxy password comes from the secret store later than start-up
    // applies the proxy: the proxy is set again with it, and a connection that starts at once
    // waits for it rather than going without.
    void socksProxyPasswordAfterARestart()
    {
        if (!m_withStore)
            QSKIP("runs with a secret store (tst_httpclient_secrets)");
        FakeSocks5 proxy;
        proxy.password = "pr0xy-pass!";
        QVERIFY(proxy.server.listen(QHostAddress::LocalHost));
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        settings->load();
        useSocksProxy(proxy);
        settings->setProxyUserName(WQ::Socks5Proxy, QStringLiteral("user"));
        QSignalSpy kept(settings->proxySecrets(), &CWQProxySecrets::passwordKept);
        settings->setProxyPassword(WQ::Socks5Proxy, QString::fromLatin1(proxy.password));
        // The password must have reached the store before the settings are loaded again, otherwise
        // there would be nothing to fetch back.
        QVERIFY(kept.wait(20000));
        QVERIFY(kept.at(0).at(1).toBool());

        // Loading again plays the restart: right afterwards the password is still empty, so the
        // proxy is first applied without it.
        settings->load();
        QVERIFY(settings->getProxyPassword(WQ::Socks5Proxy).isEmpty());
        CWQNetworkProxy::applyFromSettings();
        // Started at once, while the password may still be on its way; the event loop running
        // inside lets it arrive.
        const QByteArray got = getThroughTheProxy();
        QTRY_COMPARE(QNetworkProxy::applicationProxy().password(), QString::fromLatin1(proxy.password));
        settings->setProxyPassword(WQ::Socks5Proxy, QString());
        settings->setProxyType(WQ::NoProxy);
        CWQNetworkProxy::applyFromSettings();
        QCOMPARE(proxy.passwordOffered, proxy.password);
        QCOMPARE(got, QByteArray("proxied"));
    }

    void lengthThread()
    {
        CWQDownloadThread thread;
        thread.url = url(QStringLiteral("/data.bin"));
        QSignalSpy length(&thread, &CWQDownloadThread::contentLengthGot);
        thread.start();
        QVERIFY(length.wait(5000));
        QCOMPARE(length.at(0).at(0).toLongLong(), qint64(5000));
        // The first run must have ended before the address changes, and start() does nothing on a
        // thread that is still running.
        thread.wait();
        thread.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(VkTest::freePort()));
        thread.start();
        QVERIFY(length.wait(5000));
        // The length signal also comes after a failed request, with 0; index 1 is the second
        // signal on the same spy.
        QCOMPARE(length.at(1).at(0).toLongLong(), qint64(0));
    }
};

VK_TEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
