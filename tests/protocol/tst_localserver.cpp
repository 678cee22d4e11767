// The local server as a program: command line, serving the demo account, SIGTERM.
#include "ProtocolTestPlatform.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQHttpSync.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/OrgPackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "protocol/packets/SysSettingsPackets.h"
#include "support/LocalProxy.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <csignal>

// Runs the server program as a child process and judges it from outside: by its replies on the
// network, its output and its exit code. LocalServerFixture::startProcess gives the port the
// program listens on, or 0 when it did not come up, so each test checks the port before it
// connects a client. The client settings are prepared once, before the first test. Tests that got
// the program running end it with SIGTERM and wait for it, so that no process outlives its test.
class TestLocalServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LocalServerFixture::prepareClientSettings(); }

    void demoAccountSignsInAndTheProgramStopsOnSigterm()
    {
        QProcess process;
        const quint16 port = LocalServerFixture::startProcess(process);
        QVERIFY(port);

        CWQPtclTimings timings;
        timings.connectWaitsMs[0] = 2000;
        ProtocolTestPlatform platform(port, 2);
        platform.start(timings);
        QVERIFY(VkTest::waitUntil([&] { return platform.netStatus() == WQ::WQNetConnected; }));
        QVERIFY(platform.login(QStringLiteral("13800138000"), QStringLiteral("demo1234")));
        // A message the server sends unasked shows that the session works in both directions, not
        // just that the login was answered.
        QVERIFY(VkTest::waitUntil([&] { return !platform.handledOf(PTCL_NOTIFY_SYSTEM_MESSAGE).isEmpty(); }));
        platform.stop();

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(5000));
        // A process that SIGTERM kills outright is reported as CrashExit; a normal exit with code
        // 0 means the program caught the signal and shut down by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QByteArray log = process.readAll();
        QVERIFY(log.contains("signed in"));
        QVERIFY(log.contains("stopping"));
        // The server's log holds no secret either.
        QVERIFY(!log.contains("demo1234"));
        // An empty id would be found in any log, so this check also relies on the session id still
        // being there after platform.stop().
        QVERIFY(!log.contains(platform.getSessionId(ProtocolTestPlatform::kPlatId).toUtf8()));
    }

    // Named by a host name, the program listens on the name's loopback address and hands the name
    // out as the platform's address, so that clients behind a proxy reach it through the proxy; a
    // name of no loopback address is refused.
    void programHandsOutTheNameItIsReachedBy()
    {
        // Whether such a name exists depends on the machine's name resolution, hence the skip
        // instead of a failure.
        const QString name = LocalProxy::loopbackHostName();
        if (name.isEmpty())
            QSKIP("no name but localhost resolves to a loopback address here");
        QProcess process;
        const quint16 port = LocalServerFixture::startProcess(
            process, 0, LocalServerFixture::demoDataPath(), { QStringLiteral("--host"), name });
        QVERIFY(port);
        LocalTestClient client(port, false);
        QVERIFY(client.connectToServer());
        // The mobile number travels as the lower-case hex text of its MD5 digest.
        const QString secretMobile
            = QString::fromLatin1(CWQCommon::md5(QStringLiteral("13800138000")).toHex());
        const QVariantMap reply
            = client.request(1001103, { { QStringLiteral("secretMobile"), secretMobile } });
        const QVariantMap server = reply.value(QStringLiteral("serverList")).toList().value(0).toMap();
        // The field is called serverIp but must carry the name just as it was given on the command
        // line, not the address it resolves to.
        QCOMPARE(server.value(QStringLiteral("serverIp")).toString(), name);
        QCOMPARE(server.value(QStringLiteral("serverPort")).toInt(), int(port));
        process.terminate();
        QVERIFY(process.waitForFinished(5000));

        QProcess refused;
        // The refusal may be written to either output channel; merged, readAll() finds it in both
        // cases.
        refused.setProcessChannelMode(QProcess::MergedChannels);
        // Started by hand, because startProcess waits for a program that comes up. The address is
        // from a range reserved for documentation, so it is no loopback address on any machine.
        refused.start(LocalServerFixture::programPath(),
            { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                LocalServerFixture::demoDataPath(), QStringLiteral("--host"), QStringLiteral("192.0.2.1") });
        QVERIFY(refused.waitForFinished(VkTest::kWaitLimitMs));
        QVERIFY(refused.exitCode() != 0);
        QVERIFY(refused.readAll().contains("does not name a loopback address"));
    }

    // Resource connections reach the platform port; one that has not bound a session is refused.
    void resourceCommandsAnswerOnThePlatformPort()
    {
        QProcess process;
        const quint16 port = LocalServerFixture::startProcess(process);
        QVERIFY(port);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        QByteArray body;
        QCOMPARE(CWQFrameCodec::sealBlock(R"({"resourceId":"r","md5":"","recordDomain":"local.vokara"})",
                     false, QByteArray(), &body),
            int(PTCL_CODEC_OK));
        PackageHeader header;
        // An arbitrary number that the reply has to repeat, as it is what ties an answer to its
        // request.
        header.seq = 7;
        header.ptclType = PTCL_QUERY_RESOURCE_INFO;
        socket.write(CWQFrameCodec::buildFrame(header, body, QByteArray()));
        CWQFrameCodec::Splitter splitter;
        QByteArray frame;
        // TCP may deliver the frame in pieces, so each round adds what has arrived to the splitter
        // until a whole frame comes out. A round without data is no error; the next one tries
        // again.
        QVERIFY(VkTest::waitUntil([&] {
            socket.waitForReadyRead(50);
            splitter.append(socket.readAll());
            return splitter.next(&frame) == CWQFrameCodec::Splitter::Frame;
        }));
        const PackageHeader reply = CWQFrameCodec::parseHeader(frame);
        QCOMPARE(reply.ptclType, quint32(PTCL_QUERY_RESOURCE_INFO));
        QCOMPARE(reply.seq, quint16(7));
        int status = PTCL_CODEC_OK;
        QByteArray json;
        QCOMPARE(
            CWQFrameCodec::openBlock(CWQFrameCodec::readBlock(frame, CWQFrameCodec::kHeaderSize, &status),
                false, QByteArray(), &json),
            int(PTCL_CODEC_OK));
        // The refusal is an ordinary answer with state code 2, not a dropped connection.
        QCOMPARE(QJsonDocument::fromJson(json).object().value(QStringLiteral("stateCode")).toInt(), 2);
        process.terminate();
        QVERIFY(process.waitForFinished(5000));
    }

    // The program keeps messages in its state folder across a restart, serves HTTP and generates
    // an organisation from its command line.
    void programKeepsItsStateAndServesTheWeb()
    {
        QTemporaryDir state;
        // Both runs get the same arguments, above all the same state folder. With HTTP port 0 the
        // system picks a free port, which the client learns from the package's URL.
        const QStringList extra { QStringLiteral("--state"), state.path(), QStringLiteral("--http-port"),
            QStringLiteral("0"), QStringLiteral("--org-members"), QStringLiteral("300") };
        quint64 sent = 0;
        quint16 port = 0;
        {
            QProcess process;
            port = LocalServerFixture::startProcess(process, 0, LocalServerFixture::demoDataPath(), extra);
            QVERIFY(port);
            auto a = LocalTestClient::demoUser(port, 0);
            QVERIFY(a);
            CKLPtclSendInstantMessage message;
            message.userMessage
                = CWQModelUserMessage::newOutgoingMessage(QStringLiteral("10002@local.vokara"), 1);
            message.userMessage->message = QStringLiteral("kept across a restart");
            QVERIFY(a->request(message));
            // The reply fills in the id the server gave the message; after the restart the history
            // must show the same one.
            sent = quint64(message.userMessageId);
            QVERIFY(sent > 0);
            CKLPtclQueryOrgDefaultData org;
            QVERIFY(a->request(org));
            // The 300 generated members come on top of the 20 in the demo data.
            QCOMPARE(org.orgMembers.size(), 320);
            CKLPtclQueryUpdatePackage update;
            QVERIFY(a->request(update));
            QVERIFY(update.updatePackageInfo);
            QByteArray installer;
            CWQHttpSync::getFollowRedirect(update.updatePackageInfo->packageUrl, &installer);
            QVERIFY(installer.startsWith("#!/bin/sh"));
            ::kill(pid_t(process.processId()), SIGTERM);
            // The first program has to be gone before the second one opens the same state folder.
            QVERIFY(process.waitForFinished(5000));
            QCOMPARE(process.exitCode(), 0);
        }
        QProcess process;
        port = LocalServerFixture::startProcess(process, 0, LocalServerFixture::demoDataPath(), extra);
        QVERIFY(port);
        auto b = LocalTestClient::demoUser(port, 1);
        QVERIFY(b);
        CKLPtclQueryHistoryMessages history;
        // A dialog goes by the other person's id: A wrote to 10002, so B finds the message under
        // 10001.
        history.dialogId = QStringLiteral("10001@local.vokara");
        history.count = 1;
        QVERIFY(b->request(history));
        QCOMPARE(history.userMessages.size(), 1);
        QCOMPARE(quint64(history.userMessages.first()->serverId), sent);
        QCOMPARE(history.userMessages.first()->message, QStringLiteral("kept across a restart"));
        process.terminate();
        QVERIFY(process.waitForFinished(5000));
    }

    void badCommandLinesFail_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no data file") << QStringList { "--port", "0" };
        QTest::newRow("missing data file") << QStringList { "--port", "0", "--data", "/nonexistent/x.json" };
        // Ports end at 65535.
        QTest::newRow("bad port") << QStringList { "--port", "70000", "--data",
            LocalServerFixture::demoDataPath() };
    }
    void badCommandLinesFail()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(LocalServerFixture::programPath(), arguments);
        // A program that accepted such arguments would go on serving, and this wait would run out.
        QVERIFY(process.waitForFinished(5000));
        QVERIFY(process.exitCode() != 0);
    }
};

VK_TEST_MAIN(TestLocalServer)
#include "tst_localserver.moc"
