// The local server as a program: command line, serving the demo account, SIGTERM.
#include "ProtocolTestPlatform.h"

#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include <QTcpSocket>

#include <csignal>

class TestLocalServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
    }

    void demoAccountSignsInAndTheProgramStopsOnSigterm()
    {
        QProcess process;
        const quint16 port = VkTest::freePort();
        QVERIFY2(LocalServerFixture::startProcess(process, port), process.readAll().constData());

        CWQPtclTimings timings;
        timings.connectWaitsMs[0] = 2000;
        ProtocolTestPlatform platform(port, 2);
        platform.start(timings);
        QVERIFY(VkTest::waitUntil([&] { return platform.netStatus() == WQ::WQNetConnected; }));
        QVERIFY(platform.login(QStringLiteral("13800138000"), QStringLiteral("demo1234")));
        QVERIFY(VkTest::waitUntil([&] { return !platform.handledOf(PTCL_NOTIFY_SYSTEM_MESSAGE).isEmpty(); }));
        platform.stop();

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QByteArray log = process.readAll();
        QVERIFY(log.contains("signed in"));
        QVERIFY(log.contains("stopping"));
        // The server's log holds no secret either.
        QVERIFY(!log.contains("demo1234"));
        QVERIFY(!log.contains(platform.getSessionId(ProtocolTestPlatform::kPlatId).toUtf8()));
    }

    void resourceListenerRunsBesideThePlatformPort()
    {
        const quint16 port = VkTest::freePort();
        quint16 resPort = VkTest::freePort();
        while (resPort == port)
            resPort = VkTest::freePort();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(LocalServerFixture::programPath(),
            { "--port", QString::number(port), "--res-port", QString::number(resPort), "--data",
                LocalServerFixture::demoDataPath() });
        QVERIFY(process.waitForStarted(5000));
        QByteArray log;
        QVERIFY(VkTest::waitUntil([&] {
            process.waitForReadyRead(50);
            log += process.readAll();
            return log.contains("ready");
        }));
        QVERIFY2(log.contains("resources on 127.0.0.1: " + QByteArray::number(resPort)), log.constData());
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, resPort);
        QVERIFY(probe.waitForConnected(2000));
        process.terminate();
        QVERIFY(process.waitForFinished(5000));
    }

    void badCommandLinesFail_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no data file") << QStringList { "--port", "0" };
        QTest::newRow("missing data file") << QStringList { "--port", "0", "--data", "/nonexistent/x.json" };
        QTest::newRow("bad port") << QStringList { "--port", "70000", "--data",
            LocalServerFixture::demoDataPath() };
        QTest::newRow("bad resource port") << QStringList { "--port", "0", "--res-port", "x", "--data",
            LocalServerFixture::demoDataPath() };
    }
    void badCommandLinesFail()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(LocalServerFixture::programPath(), arguments);
        QVERIFY(process.waitForFinished(5000));
        QVERIFY(process.exitCode() != 0);
    }
};

VK_TEST_MAIN(TestLocalServer)
#include "tst_localserver.moc"
