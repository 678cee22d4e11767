// The synchronous HTTP helpers and their access manager against the local HTTP server.
#include "core/CWQCommonCompress.h"
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQHttpSync.h"
#include "protocol/CWQNetworkAccessManager.h"
#include "support/EndlessBody.h"
#include "support/PictureBombs.h"
#include "support/PlayedHost.h"
#include "support/TrickleBody.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalHttpServer.h"

#include <QFile>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

namespace {

QStringList g_logged;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_logged << text;
}

// A registry whose quit flag the test raises.
class QuittingDirectory : public CWQPlatformDirectory {
public:
    bool isQuitStatus() const override { return quitting.load(); }
    std::atomic<bool> quitting { false };
};

// The endless bodies the bound is tried on.
constexpr qint64 kStreamLimit = 64 * 1024 * 1024;

} // namespace

class TestHttpSync : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    std::unique_ptr<CWQLocalHttpServer> m_server;

    QString url(const QString& path) const { return m_server->baseUrl() + path; }

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<CWQLocalHttpServer>(m_root.path());
        QVERIFY(m_server->listen());
        m_server->addPage(QStringLiteral("/page"), "hello");
        m_server->addPage(QStringLiteral("/text"), QStringLiteral("grüße").toUtf8());
        m_server->addPage(QStringLiteral("/moved"), "moved body", 301);
        m_server->addRedirect(QStringLiteral("/once"), url(QStringLiteral("/text")));
        m_server->addRedirect(QStringLiteral("/twice"), url(QStringLiteral("/once")));
    }

    void get()
    {
        QByteArray body("stale");
        QCOMPARE(CWQHttpSync::get(url(QStringLiteral("/page")), &body), QString());
        QCOMPARE(body, QByteArray("hello"));
        // A 302 gives its target and no body; a 301 is a final answer.
        QCOMPARE(CWQHttpSync::get(url(QStringLiteral("/once")), &body), url(QStringLiteral("/text")));
        QVERIFY(body.isEmpty());
        QCOMPARE(CWQHttpSync::get(url(QStringLiteral("/moved")), &body), QString());
        QCOMPARE(body, QByteArray("moved body"));
        QCOMPARE(m_server->requests().last().headers.value("connection").isEmpty(), false);
    }

    void followsOneRedirect()
    {
        QCOMPARE(CWQHttpSync::getText(url(QStringLiteral("/once"))), QStringLiteral("grüße"));
        QCOMPARE(CWQHttpSync::getText(url(QStringLiteral("/twice"))), QString());
        QByteArray body;
        CWQHttpSync::getFollowRedirect(url(QStringLiteral("/once")), &body);
        QCOMPARE(body, QStringLiteral("grüße").toUtf8());
    }

    // A redirect leads only to another web address: a file or data address the sender names
    // is never read.
    void redirectOnlyToTheWeb_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("file") << QStringLiteral("file://%1/secret.json");
        QTest::newRow("data") << QStringLiteral("data:application/json,[{\"local\":1}]");
    }
    void redirectOnlyToTheWeb()
    {
        QFETCH(QString, location);
        QFile secret(m_root.filePath(QStringLiteral("secret.json")));
        QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("[{\"local\":1}]") > 0);
        secret.close();
        m_server->addRedirect(
            QStringLiteral("/elsewhere"), location.replace(QLatin1String("%1"), m_root.path()));
        QCOMPARE(CWQHttpSync::getText(url(QStringLiteral("/elsewhere"))), QString());
        QVERIFY(CWQHttpSync::getBytes(url(QStringLiteral("/elsewhere")), 1024).isEmpty());
    }

    // A text answer far past what it can be is abandoned within its bound, announced or not,
    // so a hostile link never fills the memory.
    void textIsBounded_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::newRow("announced") << kStreamLimit;
        QTest::newRow("streamed") << qint64(0);
    }
    void textIsBounded()
    {
        QFETCH(qint64, announced);
        EndlessBody endless(announced, kStreamLimit);
        QVERIFY(endless.listen());
        const QString address = endless.url();
        QString text = QStringLiteral("x");
        std::unique_ptr<QThread> fetch(
            QThread::create([&text, address] { text = CWQHttpSync::getText(address, 1024 * 1024); }));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request error1:"));
        fetch->start();
        QVERIFY(VkTest::waitUntil([&] { return fetch->isFinished(); }, VkTest::kWaitLimitMs));
        QVERIFY(text.isEmpty());
        // What loopback and the reply's buffers take before the abort lands, far below the stream.
        QVERIFY2(endless.sent() < 24 * 1024 * 1024, qPrintable(QString::number(endless.sent())));
    }

    // A host that answers a byte at a time, or never, is let go by the deadline or the rate,
    // long before the silence time-out that every byte restarts; an ordinary answer within the
    // same limits comes whole.
    void slowHostsAreLetGo_data()
    {
        QTest::addColumn<bool>("headerFirst");
        QTest::addColumn<int>("intervalMs");
        QTest::addColumn<QByteArray>("logged");
        QTest::newRow("a byte now and then") << true << 400 << QByteArray("^http answer too slow:");
        QTest::newRow("header, then silence") << true << 60000 << QByteArray("^http answer too slow:");
        QTest::newRow("never answers") << false << 400 << QByteArray("^http request past its deadline:");
    }
    void slowHostsAreLetGo()
    {
        QFETCH(bool, headerFirst);
        QFETCH(int, intervalMs);
        QFETCH(QByteArray, logged);
        TrickleBody trickle(headerFirst, 1000000, intervalMs);
        QVERIFY(trickle.listen());
        CWQHttpSync::Limits limits;
        limits.maxBytes = 1024 * 1024;
        limits.deadlineMs = 3000;
        limits.minBytesPerSecond = 4096;
        limits.rateGraceMs = 1000;
        const QString address = trickle.url();
        QByteArray body("x");
        std::unique_ptr<QThread> fetch(
            QThread::create([&body, address, limits] { body = CWQHttpSync::getBytes(address, limits); }));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QString::fromLatin1(logged)));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request error1:"));
        fetch->start();
        QVERIFY(VkTest::waitUntil([&] { return fetch->isFinished(); }, CWQHttpSync::kTransferTimeoutMs / 3));
        QVERIFY(body.isEmpty());

        QCOMPARE(CWQHttpSync::getBytes(url(QStringLiteral("/page")), limits), QByteArray("hello"));
    }

    // What a fetch gives is the bytes that arrive: asked for without compression, a body the host
    // compresses anyway comes as those compressed bytes (never inflated inside the bound), a big
    // answer at a slow link's steady pace comes whole past the deadline, which bounds only the
    // wait for the answer, and a host that never answers is let go and named as the fault.
    void answersAsTheyArrive_data()
    {
        const QByteArray picture = PictureBombs::png(64, 64);
        QTest::addColumn<int>("play");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("hostFailed");
        QTest::newRow("plain picture")
            << int(PlayedHost::Play::Plain) << picture << qint64(1 << 20) << picture << false;
        const QByteArray packed = CWQCommon::compress(picture);
        QTest::newRow("compressed picture")
            << int(PlayedHost::Play::Gzip) << packed << qint64(1 << 20) << packed << false;
        const QByteArray bomb = CWQCommon::compress(QByteArray(64 << 20, '\0'));
        QTest::newRow("64 MB inflating from a bound's share")
            << int(PlayedHost::Play::Gzip) << bomb << qint64(1 << 20) << bomb << false;
        const QByteArray big(48000, 'p');
        QTest::newRow("48 KB at 8000 B/s, past the deadline")
            << int(PlayedHost::Play::Paced) << big << qint64(1 << 20) << big << false;
        QTest::newRow("silent host") << int(PlayedHost::Play::Silent) << picture << qint64(1 << 20)
                                     << QByteArray() << true;
    }
    void answersAsTheyArrive()
    {
        QFETCH(int, play);
        QFETCH(QByteArray, served);
        QFETCH(qint64, maxBytes);
        QFETCH(QByteArray, expected);
        QFETCH(bool, hostFailed);
        PlayedHost host(PlayedHost::Play(play), served, 8000);
        QVERIFY(host.listen());
        CWQHttpSync::Limits limits;
        limits.maxBytes = maxBytes;
        limits.deadlineMs = 2000;
        limits.minBytesPerSecond = 4096;
        limits.rateGraceMs = 1000;
        const QString address = host.url(QStringLiteral("/p.png"));
        QByteArray body("x");
        bool failed = !hostFailed;
        std::unique_ptr<QThread> fetch(QThread::create(
            [&body, &failed, address, limits] { body = CWQHttpSync::getBytes(address, limits, &failed); }));
        if (hostFailed) {
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request past its deadline:"));
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request error1:"));
        }
        fetch->start();
        QVERIFY(VkTest::waitUntil([&] { return fetch->isFinished(); }));
        QCOMPARE(body.size(), expected.size());
        QVERIFY(body == expected);
        QCOMPARE(failed, hostFailed);
        QCOMPARE(host.acceptEncoding(), QByteArray("identity"));
    }

    // The bounded byte fetch of remote pictures: a size limit, web schemes only.
    void boundedBytes()
    {
        m_server->addPage(QStringLiteral("/big"), QByteArray(64 * 1024, 'x'));
        QCOMPARE(CWQHttpSync::getBytes(url(QStringLiteral("/page")), 5), QByteArray("hello"));
        QCOMPARE(CWQHttpSync::getBytes(url(QStringLiteral("/once")), 100), QStringLiteral("grüße").toUtf8());
        QVERIFY(CWQHttpSync::getBytes(url(QStringLiteral("/big")), 1024).isEmpty());
        QVERIFY(CWQHttpSync::getBytes(url(QStringLiteral("/page")), 4).isEmpty());
        const QString local = QUrl::fromLocalFile(m_root.path()).toString();
        QVERIFY(CWQHttpSync::getBytes(local, 1024).isEmpty());
        QVERIFY(CWQHttpSync::getBytes(QStringLiteral("ftp://127.0.0.1/x"), 1024).isEmpty());
    }

    void failures()
    {
        QByteArray body("x");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request error1:"));
        QCOMPARE(CWQHttpSync::get(url(QStringLiteral("/nothing")), &body), QString());
        QVERIFY(body.isEmpty());
        const QString closed = QStringLiteral("http://127.0.0.1:%1/x").arg(VkTest::freePort());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http post request error:"));
        QVERIFY(!CWQHttpSync::postMultipart(closed, QStringLiteral("b"), "--b--"));
    }

    // Addresses carry session ids and signatures in their query: a failure logs the address without it.
    void failuresLogNoQuery_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("get") << false;
        QTest::newRow("post") << true;
    }
    void failuresLogNoQuery()
    {
        QFETCH(bool, post);
        const QString secret = QStringLiteral("?sessionId=S3CRET&signature=SIGNED#frag");
        const QString closed = QStringLiteral("http://127.0.0.1:%1/upload").arg(VkTest::freePort());
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        if (post)
            CWQHttpSync::postMultipart(closed + secret, QStringLiteral("b"), "--b--");
        else
            CWQHttpSync::getText(url(QStringLiteral("/nothing")) + secret);
        qInstallMessageHandler(previous);
        const QString logged = g_logged.join(QLatin1Char('\n'));
        QVERIFY2(logged.contains(post ? QStringLiteral("/upload") : QStringLiteral("/nothing")),
            qPrintable(logged));
        for (const char* hidden : { "S3CRET", "SIGNED", "frag" })
            QVERIFY2(!logged.contains(QLatin1String(hidden)), qPrintable(logged));
    }

    // A peer that does not speak TLS where TLS is expected: the request fails.
    void tlsRefused()
    {
        QTcpServer garbage;
        QVERIFY(garbage.listen(QHostAddress::LocalHost));
        connect(&garbage, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = garbage.nextPendingConnection();
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain");
        });
        QByteArray body("x");
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request error1:"));
        CWQHttpSync::get(QStringLiteral("https://127.0.0.1:%1/").arg(garbage.serverPort()), &body);
        QVERIFY(body.isEmpty());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http post request error:"));
        QVERIFY(!CWQHttpSync::postMultipart(
            QStringLiteral("https://127.0.0.1:%1/").arg(garbage.serverPort()), QStringLiteral("b"), "--b--"));
    }

    // A request on a worker thread to a server that never answers ends soon once the program
    // is ending, well before the transfer's own time-out, so the exit does not wait for it.
    void endsWhenTheProgramEnds()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QuittingDirectory directory;
        CWQPlatformDirectory::install(&directory);
        const QString address = QStringLiteral("http://127.0.0.1:%1/slow").arg(silent.serverPort());
        QByteArray body("x");
        std::unique_ptr<QThread> fetch(QThread::create([&] { CWQHttpSync::get(address, &body); }));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^http request error1:"));
        fetch->start();
        QVERIFY(VkTest::waitUntil([&] { return silent.hasPendingConnections(); }));
        directory.quitting = true;
        const bool ended = fetch->wait(CWQHttpSync::kTransferTimeoutMs / 3);
        fetch->wait(); // after the transfer's time-out when the flag went unread
        CWQPlatformDirectory::uninstall();
        QVERIFY(ended);
        QVERIFY(body.isEmpty());
    }

    void postMultipart()
    {
        const QByteArray data
            = "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.log\"\r\n\r\n"
              "log line\r\n--XyZ--\r\n";
        m_server->clearRequests();
        QVERIFY(CWQHttpSync::postMultipart(url(QStringLiteral("/upload")), QStringLiteral("XyZ"), data));
        const auto request = m_server->requests().value(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("multipart/form-data; boundary=XyZ"));
        QCOMPARE(request.headers.value("connection").toLower(), QByteArray("keep-alive"));
        QCOMPARE(request.body, data);
    }

    void managerMarksRequestsAndHandsOverMailto()
    {
        CWQNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(url(QStringLiteral("/page"))))));
        QVERIFY(reply->request().attribute(QNetworkRequest::HttpPipeliningAllowedAttribute).toBool());

        QList<QUrl> opened;
        CWQNetworkAccessManager::setMailtoOpener([&](const QUrl& u) { opened << u; });
        std::unique_ptr<QNetworkReply> mail(
            manager.get(QNetworkRequest(QUrl(QStringLiteral("mailto:a@b.example")))));
        CWQNetworkAccessManager::setMailtoOpener(nullptr);
        QVERIFY(mail);
        QVERIFY(VkTest::waitUntil([&] { return mail->isFinished(); }));
        QVERIFY(mail->error() != QNetworkReply::NoError);
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("mailto:a@b.example")) });
    }
};

VK_TEST_MAIN(TestHttpSync)
#include "tst_httpsync.moc"
