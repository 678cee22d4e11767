// Sign-in end to end: the local server and two vokara-cli processes with homes of their own.
// Both roads, a refused password, the session resumed after the server was killed and started
// again, logout and the server's forced sign-out.
#include "support/VkTest.h"
#include "tools/CliHarness.h"

namespace {

// Runs client processes against a server process and judges them from two sides: the event and
// reply lines the client prints, read as maps, and the lines counted or awaited in the server's
// log. Apart from the help test, each test starts a server of its own first, because its port goes
// into the client's start. Clients are then driven by start arguments or commands, the server by
// control lines, and a test waits for the resulting event before it asks for status or counts log
// lines.
const QString kMobileA = QStringLiteral("13800138000");
const QString kMobileB = QStringLiteral("13900139000");
// The userUniId expected after signing in with the mobile of the same letter. In these tests
// kMobileA goes with demo1234 and kMobileB with demo5678.
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

QStringList passwordArgs(const QString& mobile, const QString& password)
{
    return { QStringLiteral("--mobile"), mobile, QStringLiteral("--password"), password };
}

// Starts the cli signed in with a password; the signed-in line, or an empty map.
QVariantMap signIn(CliProcess& cli, quint16 port, const QString& mobile, const QString& password)
{
    // A client that does not start yields the same empty map that callers already test for, so one
    // check covers both failures.
    if (!cli.start(port, passwordArgs(mobile, password)))
        return {};
    return cli.waitEvent(QStringLiteral("signedin"));
}

// Starts the cli signed in as the first demo user; its platform id, or empty.
QString signInFirstUser(CliProcess& cli, quint16 port)
{
    const QVariantMap signedIn = signIn(cli, port, kMobileA, QStringLiteral("demo1234"));
    // Callers get only a string, and some check it with a plain QVERIFY, so the client's error log
    // is written here; otherwise such a failure would show no cause.
    if (signedIn.isEmpty())
        qWarning().noquote() << cli.errorLog();
    return signedIn.value(QStringLiteral("uPlatId")).toString();
}

// Compared with userStatus in status replies and with status in user events. The tests expect
// kOffline after a refused password or a lost server, and kExit after a logout or a forced
// sign-out.
const int kOffline = 0;
const int kOnline = 2;
const int kExit = 3;

} // namespace

// The class has no fields, so the tests share no state and can run alone. Processes are locals
// declared server first, so the clients are destroyed before the server they talk to.
class TestCliSignIn : public QObject {
    Q_OBJECT
private slots:
    void helpPrintsTheOptions_data()
    {
        // Qt Test runs helpPrintsTheOptions once for each row. The column's name and type have to
        // match the QFETCH there.
        QTest::addColumn<QString>("option");
        QTest::newRow("long") << QStringLiteral("--help");
        QTest::newRow("short") << QStringLiteral("-h");
    }

    void helpPrintsTheOptions()
    {
        QFETCH(QString, option);
        QProcess cli;
        cli.start(CliProcess::programPath(), { option });
        // Also false when the program cannot be started, so a missing binary fails here and not at
        // the exit code.
        QVERIFY(cli.waitForFinished(30000));
        // Checked before the exit code, which means something only after a normal exit.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 0);
        QVERIFY(cli.readAllStandardOutput().contains("--server"));
    }

    void twoUsersSignIn()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        CliProcess b(QStringLiteral("b"));
        // Both clients are started before either is waited for, so the two sign-ins can overlap on
        // the server.
        QVERIFY(a.start(server.port(), passwordArgs(kMobileA, QStringLiteral("demo1234"))));
        QVERIFY(b.start(server.port(), passwordArgs(kMobileB, QStringLiteral("demo5678"))));
        const QVariantMap signedA = a.waitEvent(QStringLiteral("signedin"));
        const QVariantMap signedB = b.waitEvent(QStringLiteral("signedin"));
        QVERIFY2(!signedA.isEmpty(), qPrintable(a.errorLog()));
        QVERIFY2(!signedB.isEmpty(), qPrintable(b.errorLog()));
        QCOMPARE(signedA.value(QStringLiteral("userUniId")).toString(), kUserA);
        QCOMPARE(signedB.value(QStringLiteral("userUniId")).toString(), kUserB);
        // Both reach the same server account, each with a session of its own.
        QCOMPARE(signedA.value(QStringLiteral("uPlatId")), signedB.value(QStringLiteral("uPlatId")));
        for (CliProcess* cli : { &a, &b }) {
            const QVariantMap status = cli->request({ { QStringLiteral("cmd"), QStringLiteral("status") } });
            QCOMPARE(status.value(QStringLiteral("userStatus")).toInt(), kOnline);
            QVERIFY(status.value(QStringLiteral("hasSession")).toBool());
            QCOMPARE(status.value(QStringLiteral("platforms")).toInt(), 1);
        }
        QCOMPARE(server.countLog(QStringLiteral("localserver: signed in")), 2);
        // One login each; a slow moment may have it written again under its number.
        QCOMPARE(server.countLog(QStringLiteral("request 3106"))
                - server.countLog(QStringLiteral("answered before: 3106")),
            2);
        QCOMPARE(a.stop(), 0);
        QCOMPARE(b.stop(), 0);
    }

    void wrongPasswordShowsTheServersText()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        QVERIFY(a.start(server.port(), passwordArgs(kMobileA, QStringLiteral("wrong"))));
        const QVariantMap failed = a.waitEvent(QStringLiteral("signin-failed"));
        QVERIFY2(!failed.isEmpty(), qPrintable(a.errorLog()));
        QCOMPARE(failed.value(QStringLiteral("statDesc")).toString(), QString::fromUtf8("手机号或密码错误"));
        // With no matching line, value(0) gives an empty map instead of reading past the end, and
        // the text comparison below then fails.
        const QVariantMap offline = a.matching([](const QVariantMap& line) {
                                         return line.value(QStringLiteral("event")) == QLatin1String("user")
                                             && line.value(QStringLiteral("status")).toInt() == kOffline;
                                     }).value(0);
        QCOMPARE(offline.value(QStringLiteral("statDesc")).toString(), QString::fromUtf8("手机号或密码错误"));
        // Stands before the second login, so that only the refused attempt is judged.
        QVERIFY(a.matching([](const QVariantMap& line) {
                     return line.value(QStringLiteral("name")) == QLatin1String("NOTIFY_REFRESH_RESP_LOGIN");
                 }).isEmpty());
        // The same process then signs in with the right password.
        const QVariantMap again = a.request(
            { { QStringLiteral("cmd"), QStringLiteral("login") }, { QStringLiteral("mobile"), kMobileA },
                { QStringLiteral("password"), QStringLiteral("demo1234") } });
        // The reply to the login command carries the user's id itself, so no further signedin
        // event is awaited.
        QVERIFY2(again.value(QStringLiteral("ok")).toBool(), qPrintable(a.errorLog()));
        QCOMPARE(again.value(QStringLiteral("userUniId")).toString(), kUserA);
    }

    void qrRoadWithTheServersControl()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess b(QStringLiteral("b"));
        QVERIFY(b.start(server.port(), { QStringLiteral("--qr") }));
        // The code links the two processes: the client prints it, and the test hands it to the
        // server together with the mobile that is to be signed in.
        const QString code = b.waitEvent(QStringLiteral("qrcode")).value(QStringLiteral("code")).toString();
        QVERIFY2(!code.isEmpty(), qPrintable(b.errorLog()));
        server.control(QStringLiteral("scan %1 %2").arg(kMobileB, code));
        const QVariantMap scanned = b.waitFor([](const QVariantMap& line) {
            return line.value(QStringLiteral("name")) == QLatin1String("NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS");
        });
        // If the notification never came, each lookup falls back to its default and toInt() gives
        // 0, so this comparison catches that too.
        QCOMPARE(scanned.value(QStringLiteral("data")).toMap().value(QStringLiteral("status")).toInt(), 1);
        // No second command is sent: the one scan line has to lead to both the scanned status and
        // this confirmation.
        const QVariantMap confirmed = b.waitFor([](const QVariantMap& line) {
            return line.value(QStringLiteral("name"))
                == QLatin1String("NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE");
        });
        QVERIFY(!confirmed.isEmpty());
        const QVariantMap signedIn = b.waitEvent(QStringLiteral("signedin"));
        QVERIFY2(!signedIn.isEmpty(), qPrintable(b.errorLog()));
        QCOMPARE(signedIn.value(QStringLiteral("userUniId")).toString(), kUserB);
        QCOMPARE(signedIn.value(QStringLiteral("uPlatId")), confirmed.value(QStringLiteral("uPlatId")));
        QVERIFY(server.waitLog(QStringLiteral("signed in by QR code \"%1\"").arg(kMobileB)));
        const QVariantMap status = b.request({ { QStringLiteral("cmd"), QStringLiteral("status") } });
        // The client was started with --qr alone, so it can know this number only through the
        // sign-in.
        QCOMPARE(status.value(QStringLiteral("loginMobile")).toString(), kMobileB);
        QCOMPARE(status.value(QStringLiteral("userStatus")).toInt(), kOnline);
    }

    // The server is killed under a signed-in client and started again on its state folder:
    // the client resumes its session (no second login) as soon as the server listens again.
    void reconnectAfterTheServerRestarts()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        const QString uPlatId = signInFirstUser(a, server.port());
        QVERIFY(!uPlatId.isEmpty());
        QVERIFY(!a.waitUserStatus(kOnline, uPlatId).isEmpty());

        // Taken as a baseline, not assumed to be 1, because a login may be written more than once.
        // Only growth after the restart would mean a second sign-in.
        const int logins = server.countLog(QStringLiteral("request 3106"));
        server.kill();
        // The client has to report the loss before the server returns; restarting earlier could
        // leave the drop itself untested.
        QVERIFY(!a.waitUserStatus(kOffline, uPlatId).isEmpty());
        // The test gives the client no new port, so the client has to find the server again with
        // what it already knows.
        QVERIFY(server.restart());
        QVERIFY2(!a.waitUserStatus(kOnline, uPlatId).isEmpty(), qPrintable(a.errorLog()));
        QVERIFY(server.waitLog(QStringLiteral("session resumed for \"%1\"").arg(kMobileA)));
        QCOMPARE(server.countLog(QStringLiteral("request 3106")), logins); // resumed, not signed in again
        const QVariantMap status = a.request({ { QStringLiteral("cmd"), QStringLiteral("status") } });
        QCOMPARE(status.value(QStringLiteral("userStatus")).toInt(), kOnline);
        QCOMPARE(status.value(QStringLiteral("userUniId")).toString(), kUserA);
    }

    void logoutSignsOutAndKeepsTheAccount()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        const QString uPlatId = signInFirstUser(a, server.port());
        QVERIFY(!uPlatId.isEmpty());
        // Sent without waiting for the answer, since the test picks up both the user event and the
        // reply itself.
        a.send({ { QStringLiteral("cmd"), QStringLiteral("logout") } });
        QVERIFY(!a.waitUserStatus(kExit, uPlatId).isEmpty());
        QVERIFY(a.waitEvent(QStringLiteral("reply")).value(QStringLiteral("ok")).toBool());
        QVERIFY(server.waitLog(QStringLiteral("localserver: signed out")));
        // Names the platform, unlike the other status requests here, because the question is about
        // this one after its sign-out.
        const QVariantMap status = a.request(
            { { QStringLiteral("cmd"), QStringLiteral("status") }, { QStringLiteral("uPlatId"), uPlatId } });
        QVERIFY(status.value(QStringLiteral("ok")).toBool()); // the platform stays, stopped
        QCOMPARE(status.value(QStringLiteral("userStatus")).toInt(), kExit);
        // A missing field would read as false as well, which is why ok is checked first.
        QVERIFY(!status.value(QStringLiteral("hasSession")).toBool());
        QCOMPARE(status.value(QStringLiteral("platforms")).toInt(), 1);
    }

    // The sign-out goes while the program ends: whatever it still writes for the enciphered
    // platform goes sealed (the server reads no clear body on a keyed connection), whether the
    // user quits right after signing in or later.
    void signOutsAtQuitAreSealed()
    {
        ServerProcess server;
        QVERIFY(server.start());
        // All rounds share one server, so a single unreadable body in any of the 24 fails the
        // count at the end.
        for (int i = 0; i < 24; ++i) {
            CliProcess a(QStringLiteral("a"));
            QVERIFY2(!signInFirstUser(a, server.port()).isEmpty(), qPrintable(a.errorLog()));
            // Even rounds (0, 2, ...) stop right after the sign-in; odd ones (1, 3, ...) first
            // wait for a line of type 4009. That gives twelve of each.
            if (i % 2)
                QVERIFY(!a.waitFor([](const QVariantMap& line) {
                              return line.value(QStringLiteral("type")).toInt() == 4009;
                          }).isEmpty());
            QCOMPARE(a.stop(), 0);
        }
        // Shows that a sign-out did reach the server. Without it, the zero below would also hold
        // if none had been sent.
        QVERIFY(server.waitLog(QStringLiteral("request 3103")));
        QCOMPARE(server.countLog(QStringLiteral("body unreadable")), 0);
    }

    void forcedSignOutPush()
    {
        ServerProcess server;
        QVERIFY(server.start());
        CliProcess a(QStringLiteral("a"));
        CliProcess b(QStringLiteral("b"));
        QVERIFY(!signInFirstUser(a, server.port()).isEmpty());
        QVERIFY(!signIn(b, server.port(), kMobileB, QStringLiteral("demo5678")).isEmpty());
        // All the text after the mobile has to come back as the reason, spaces included.
        server.control(QStringLiteral("kick %1 Signed in on another computer").arg(kMobileA));
        const QVariantMap forced = a.waitEvent(QStringLiteral("forced-logout"));
        QVERIFY2(!forced.isEmpty(), qPrintable(a.errorLog()));
        QCOMPARE(forced.value(QStringLiteral("reason")).toString(),
            QStringLiteral("Signed in on another computer"));
        const QVariantMap refresh = a.matching([](const QVariantMap& line) {
                                         return line.value(QStringLiteral("name"))
                                             == QLatin1String("NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT");
                                     }).value(0);
        QCOMPARE(refresh.value(QStringLiteral("statCode")).toInt(), 0);
        QVERIFY(!a.waitUserStatus(kExit).isEmpty());
        // Thrown out, the client sends no logout of its own; the other user stays signed in.
        const QVariantMap status = b.request({ { QStringLiteral("cmd"), QStringLiteral("status") } });
        QCOMPARE(status.value(QStringLiteral("userStatus")).toInt(), kOnline);
        // The client is stopped before the count, so a logout sent while quitting would be seen
        // too. The other client must still be running here, as its own sign-out at quit could add
        // a 3103.
        QCOMPARE(a.stop(), 0);
        QCOMPARE(server.countLog(QStringLiteral("request 3103")), 0);
    }
};

// The Q_OBJECT class lives in this source file, so its moc output is included below; without it
// the class's meta-object would not be defined.
VK_TEST_MAIN(TestCliSignIn)
#include "tst_clisignin.moc"
