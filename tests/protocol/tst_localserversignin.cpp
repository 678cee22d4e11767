// The local server's sign-in roads and the answers to the sign-in synchronisation, at the
// packet level, with the credential derived as the account module derives it.
#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQSettingsGlobal.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/ChatListPackets.h"
#include "protocol/packets/ContactPackets.h"
#include "protocol/packets/GroupPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "protocol/packets/NoticePackets.h"
#include "protocol/packets/OrgPackets.h"
#include "support/LocalServerFixture.h"
#include "support/LocalTestClient.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString kMobileA = QStringLiteral("13800138000");
const QString kPasswordA = QStringLiteral("demo1234");
const QString kMobileB = QStringLiteral("13900139000");
const QString kPasswordB = QStringLiteral("demo5678");

} // namespace

// The tests share no members: each sets up what it needs as local variables. A fixture is declared
// before its clients, so that the clients are destroyed while their server still exists.
class TestLocalServerSignIn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { LocalServerFixture::prepareClientSettings(); }

    // The stored form is Base64 of the triple MD5; the token of an enciphered sign-in salts it with svalue.
    void credentialFollowsTheAccountModule()
    {
        const QString stored = CWQLocalCredential::storedPassword(kPasswordA);
        QCOMPARE(stored, QString::fromLatin1(CWQCommon::md5Triple(kPasswordA).toBase64()));
        // An MD5 digest has 16 bytes, so this holds only if the Base64 text wraps the raw digest
        // and not its hexadecimal form.
        QCOMPARE(QByteArray::fromBase64(stored.toLatin1()).size(), 16);
        // An empty password gives an empty stored form, not the digest of an empty text.
        QVERIFY(CWQLocalCredential::storedPassword(QString()).isEmpty());
        // The stored form is salted only when the sign-in is enciphered and there is an svalue.
        // Without either of the two it is the secret as it stands; with "sv" the secret is the
        // Base64 of the MD5 over "sv" followed by the stored form.
        QCOMPARE(CWQLocalCredential::loginSecret(stored, QStringLiteral("sv"), false), stored);
        QCOMPARE(CWQLocalCredential::loginSecret(stored, QString(), true), stored);
        QCOMPARE(CWQLocalCredential::loginSecret(stored, QStringLiteral("sv"), true),
            QString::fromLatin1(CWQCommon::md5(QStringLiteral("sv") + stored).toBase64()));
        // The token binds the secret to one request: random value, timestamp and secret are joined
        // by semicolons, "u;12;p" here, and hashed.
        QCOMPARE(CWQLocalCredential::authToken(QStringLiteral("u"), 12, QStringLiteral("p")),
            CWQCommon::md5Base64(QStringLiteral("u;12;p")));
    }

    void passwordRoad_data()
    {
        // Both kinds of sign-in must accept the right password and refuse a wrong one with state
        // 3. One wrong row is the right password with a digit too many.
        QTest::addColumn<int>("encryptType");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("state");
        QTest::newRow("enciphered, right") << 2 << kPasswordA << 0;
        QTest::newRow("clear, right") << 0 << kPasswordA << 0;
        QTest::newRow("enciphered, wrong") << 2 << QStringLiteral("demo12345") << 3;
        QTest::newRow("clear, wrong") << 0 << QStringLiteral("nope") << 3;
        QTest::newRow("empty") << 2 << QString() << 3;
    }
    void passwordRoad()
    {
        QFETCH(int, encryptType);
        QFETCH(QString, password);
        QFETCH(int, state);
        LocalServerFixture fixture(LocalServerFixture::demoDataPath(), encryptType);
        QVERIFY2(fixture.start(), qPrintable(fixture.error()));
        // Client and server have to agree on the kind of sign-in: encryptType 2 makes the client
        // encipher, 0 does not.
        LocalTestClient client(fixture.port(), encryptType > 1);
        QVERIFY(client.connectToServer());
        QCOMPARE(client.login(kMobileA, password), state);
        if (state == 0)
            QCOMPARE(client.userUniId, QStringLiteral("10001@local.vokara"));
    }

    // The shortcut the old test helper took (the typed text as the secret) no longer signs in.
    void clearTextSecretIsRefused()
    {
        LocalServerFixture fixture(LocalServerFixture::demoDataPath(), 0);
        QVERIFY(fixture.start());
        LocalTestClient client(fixture.port(), false);
        QVERIFY(client.connectToServer());
        // The token is made from the same random value and timestamp that the request carries;
        // otherwise it would be refused for that reason and the test would say nothing about the
        // secret.
        const QString uuid = CWQCommon::createUuid();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The request is well formed except for its secret, which is the typed password instead of
        // its stored form. Even a server set to 0 wants the stored form, so the answer is 3.
        const QVariantMap reply = client.request(3106,
            { { QStringLiteral("loginName"), kMobileA }, { QStringLiteral("random"), uuid },
                { QStringLiteral("timestamp"), now },
                { QStringLiteral("authToken"), CWQLocalCredential::authToken(uuid, now, kPasswordA) } });
        QCOMPARE(reply.value(QStringLiteral("stateCode")).toInt(), 3);
        QVERIFY(!reply.value(QStringLiteral("stateDesc")).toString().isEmpty());
    }

    // A platform's requests name its record domain; only the exchange before the server list
    // may leave it empty.
    void requestsNameThePlatformsDomain_data()
    {
        // Command 5117 belongs to a signed-in user and 1104 to the exchange before the server
        // list. An empty domain passes for 1104 alone, while a foreign one gives state 9 for both.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("domain");
        QTest::addColumn<int>("state");
        QTest::newRow("own") << 5117 << QStringLiteral("local.vokara") << 0;
        QTest::newRow("another") << 5117 << QStringLiteral("elsewhere.test") << 9;
        QTest::newRow("none") << 5117 << QString() << 9;
        QTest::newRow("none before the server list") << 1104 << QString() << 0;
        QTest::newRow("another before the server list") << 1104 << QStringLiteral("elsewhere.test") << 9;
    }
    void requestsNameThePlatformsDomain()
    {
        QFETCH(int, command);
        QFETCH(QString, domain);
        QFETCH(int, state);
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        LocalTestClient client(fixture.port(), true);
        QVERIFY(client.connectToServer());
        // Signed in first, so that state 9 can only be about the domain. Without a session 5117
        // would be refused with 2, as reconnectAndLogout() shows.
        QCOMPARE(client.login(kMobileA, kPasswordA), 0);
        const QVariantMap reply = client.request(quint32(command),
            { { QStringLiteral("recordDomain"), domain }, { QStringLiteral("mobile"), kMobileA } });
        QCOMPARE(reply.value(QStringLiteral("stateCode")).toInt(), state);
        QVERIFY(!reply.value(QStringLiteral("stateDesc")).toString().isEmpty());
    }

    // A request written again under its sequence number, as an unanswered sign-in is, is
    // answered once per connection.
    void repeatedSequenceNumberIsAnsweredOnce()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        LocalTestClient client(fixture.port(), true);
        QVERIFY(client.connectToServer());
        QCOMPARE(client.login(kMobileA, kPasswordA), 0);
        // Must be read before the next request, which takes a sequence number of its own.
        const quint16 login = client.lastSeq();
        client.repeatLastRequest();
        // This later request also gives a second answer time to arrive: once its reply is here, an
        // answer to the repeated sign-in would have been counted too.
        QCOMPARE(client.request(5117, {}).value(QStringLiteral("stateCode")).toInt(), 0);
        QCOMPARE(client.repliesTo(login), 1);
    }

    // A resumed session and a resource bind prove the session key both sides derived.
    void reconnectAndLogout()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        LocalTestClient client(fixture.port(), true);
        QVERIFY(client.connectToServer());
        QCOMPARE(client.login(kMobileA, kPasswordA), 0);
        // The connection goes but the session stays on the server. The client object keeps the
        // session key from the sign-in, and that key is the secret for resuming.
        client.disconnectFromServer();
        QVERIFY(client.connectToServer());
        const QString uuid = CWQCommon::createUuid();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const QString secret = QString::fromLatin1(client.sessionKey.toBase64());
        // A token made with the wrong secret is refused with state 5. The attempt does not cost
        // the session: the next one, with the same random value and timestamp but the right
        // secret, is accepted.
        QVariantMap reply = client.request(3102,
            { { QStringLiteral("random"), uuid }, { QStringLiteral("timestamp"), now },
                { QStringLiteral("authToken"),
                    CWQLocalCredential::authToken(uuid, now, QStringLiteral("x")) } });
        QCOMPARE(reply.value(QStringLiteral("stateCode")).toInt(), 5);
        reply = client.request(3102,
            { { QStringLiteral("random"), uuid }, { QStringLiteral("timestamp"), now },
                { QStringLiteral("authToken"), CWQLocalCredential::authToken(uuid, now, secret) } });
        QCOMPARE(reply.value(QStringLiteral("stateCode")).toInt(), 0);
        // The same command before and after the sign-out 3103: it gives 0 while the session lives
        // and 2 once it has ended.
        QCOMPARE(client.request(5117, {}).value(QStringLiteral("stateCode")).toInt(), 0);
        QCOMPARE(client.request(3103, {}).value(QStringLiteral("stateCode")).toInt(), 0);
        QCOMPARE(client.request(5117, {}).value(QStringLiteral("stateCode")).toInt(), 2);
    }

    // A second client of the account tells the first; a forced sign-out ends both sessions.
    void signedInElsewhereAndForcedOut()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        auto first = LocalTestClient::demoUser(fixture.port(), 0);
        auto other = LocalTestClient::demoUser(fixture.port(), 1);
        // Signed in last, so first is the one that has to hear of it. Neither the newcomer nor the
        // other account may get the push.
        auto second = LocalTestClient::demoUser(fixture.port(), 0);
        QVERIFY(first && second && other);
        LocalTestClient::Frame push;
        QVERIFY(first->waitPush(PTCL_NOTIFY_SELF_ONLINE_STATUS, &push));
        QCOMPARE(second->pushCount(PTCL_NOTIFY_SELF_ONLINE_STATUS), 0);
        QCOMPARE(other->pushCount(PTCL_NOTIFY_SELF_ONLINE_STATUS), 0);
        // The result is the number of sessions ended: 2, first and second. The other account is
        // not touched, as its request at the end still gives 0.
        QCOMPARE(
            fixture.server()->forceLogout(kMobileA, QStringLiteral("Signed out by the administrator")), 2);
        QVERIFY(second->waitPush(PTCL_NOTIFY_FORCE_LOGOUT, &push));
        CWQPtclNotifyForceLogout forced;
        forced.parseResponse(push.body);
        QCOMPARE(forced.reason, QStringLiteral("Signed out by the administrator"));
        QCOMPARE(first->request(5117, {}).value(QStringLiteral("stateCode")).toInt(), 2);
        QCOMPARE(other->request(5117, {}).value(QStringLiteral("stateCode")).toInt(), 0);
    }

    // The QR road: a code, the scan (status and confirmation pushes), the sign-in with the code, once.
    void qrRoad()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        // This client never signs in. It stands for the window that shows the code, and the pushes
        // must reach it on its bare connection.
        LocalTestClient waiting(fixture.port(), true);
        QVERIFY(waiting.connectToServer());
        CWQPtclGetQRCode getCode;
        QVERIFY(waiting.request(getCode));
        QCOMPARE(getCode.stateCode, 0);
        QVERIFY(!getCode.QRCode.isEmpty());
        // A number without an account cannot scan. The failed attempt leaves the code usable, as
        // the scan by B right after shows.
        QVERIFY(!fixture.server()->scanQRCode(getCode.QRCode, QStringLiteral("10000000000")));
        QVERIFY(fixture.server()->scanQRCode(getCode.QRCode, kMobileB));

        LocalTestClient::Frame push;
        QVERIFY(waiting.waitPush(PTCL_NOTIFY_QRCODE_STATUS, &push));
        CWQPtclNotifyQRCodeStatusChanged status;
        status.parseResponse(push.body);
        // Status 1 tells of the scan; the expired code further down gives 2.
        QCOMPARE(status.status, 1u);
        QVERIFY(waiting.waitPush(PTCL_NOTIFY_CLIENT_LOGIN_QRCODE, &push));
        CWQPtclNotifyClientLoginWithQRCode confirmed;
        confirmed.parseResponse(push.body);
        QCOMPARE(confirmed.loginName, kMobileB);
        QCOMPARE(confirmed.realServerInfo.serverPort, fixture.port());
        // The client has to acknowledge the pushes it received; the wait ends when the server has
        // none open.
        QVERIFY(VkTest::waitUntil([&] { return fixture.server()->unacknowledgedPushes() == 0; }));

        // The sign-in with the code is made on another connection than the one that asked for the
        // code, so the code is not tied to its connection.
        LocalTestClient user(fixture.port(), true);
        QVERIFY(user.connectToServer());
        CWQPtclLoginWithQRCode login;
        login.loginQRCode = getCode.QRCode;
        QVERIFY(user.request(login));
        QCOMPARE(login.stateCode, 0);
        QCOMPARE(login.userUniId, QStringLiteral("10002@local.vokara"));
        // The session key travels as Base64 text and has 16 bytes once decoded.
        QCOMPARE(QByteArray::fromBase64(login.sessionKey.toLatin1()).size(), 16);
        // An expired code tells its window and no longer signs in.
        CWQPtclGetQRCode second;
        QVERIFY(waiting.request(second));
        QVERIFY(fixture.server()->expireQRCode(second.QRCode));
        QVERIFY(waiting.waitPush(PTCL_NOTIFY_QRCODE_STATUS, &push));
        QCOMPARE(push.body.value(QStringLiteral("status")).toInt(), 2);
        // B's number is known and scanned the first code, so it is the expiry that stops this
        // scan.
        QVERIFY(!fixture.server()->scanQRCode(second.QRCode, kMobileB));
        CWQPtclLoginWithQRCode again;
        // The first code, already used for a sign-in, must not work a second time.
        again.loginQRCode = getCode.QRCode;
        QVERIFY(user.request(again));
        QVERIFY(again.stateCode != 0);
    }

    // Every request of the sign-in synchronisation gets a valid answer that the client's packet reads.
    void signInSynchronisation()
    {
        LocalServerFixture fixture;
        QVERIFY(fixture.start());
        LocalTestClient client(fixture.port(), true);
        QVERIFY(client.connectToServer());
        QCOMPARE(client.login(kMobileA, kPasswordA), 0);

        // The requests use the packets as they are created, so this is a first synchronisation
        // with no earlier state to build on. The expected numbers are those of the demo data and
        // change with it.
        CKLPtclSyncConvGroup groups;
        QVERIFY(client.request(groups));
        QCOMPARE(groups.stateCode, 0);
        QCOMPARE(groups.syncCmds.size(), 3); // the demo's two shared groups and the confirming one
        QVERIFY(groups.serverSynchTime > 0);
        QVERIFY(groups.syncCmds.at(0)->qun->members.size() >= 4);

        CWQPtclGetTarnCardDetail card;
        card.userUniId = client.userUniId;
        QVERIFY(client.request(card));
        QCOMPARE(card.stateCode, 0);
        QVERIFY(card.cardDetail);
        // The card asked for is the user's own, by the id learned at sign-in.
        QCOMPARE(card.cardDetail->userCard.name, QStringLiteral("王伟"));

        CKLPtclQueryOrgDefaultData org;
        QVERIFY(client.request(org));
        QCOMPARE(org.stateCode, 0);
        QCOMPARE(org.orgEntities.size(), 1);
        QCOMPARE(org.orgMembers.size(), 20);
        QCOMPARE(org.orgStructs.size(), 7 + 20);

        CKLPtclQueryModifiedStruct modified;
        QVERIFY(client.request(modified));
        QCOMPARE(modified.stateCode, 0);
        QVERIFY(modified.serverTime > 0);

        CWQPtclQueryOrgConfig config;
        QVERIFY(client.request(config));
        QCOMPARE(config.orgConfigs.size(), 1);

        CKLPtclSyncMessages messages;
        QVERIFY(client.request(messages));
        QCOMPARE(messages.stateCode, 0);
        QCOMPARE(messages.synchUserMessageCmds.size(), 8);
        QCOMPARE(messages.synchMode, 1);

        CWQPtclSyncTopDialog top;
        QVERIFY(client.request(top));
        QCOMPARE(top.stateCode, 0);
        CWQPtclQueryContactList contacts;
        QVERIFY(client.request(contacts));
        QCOMPARE(contacts.stateCode, 0);
        CWQPtclQueryContactInvitationList invitations;
        QVERIFY(client.request(invitations));
        QCOMPARE(invitations.stateCode, 0);
        CWQPtclSynchNotice notices;
        QVERIFY(client.request(notices));
        QCOMPARE(notices.stateCode, 0);
        QCOMPARE(notices.synchNoticeCmds.size(), 2);
        // The demo history holds a picture whose resource the server keeps.
        bool picture = false;
        // The flag gathers over all messages, so one match is enough and it stays false if there
        // is none.
        for (const CKLModelSyncUserMessageCmd* command : messages.synchUserMessageCmds)
            picture |= command->userMessage->attachmentResId == QLatin1String("demo-pic-1");
        QVERIFY(picture);
        // A picture message names only a resource id, so the file itself is checked as well: it
        // must begin with the PNG signature. The hexadecimal escape ends at 89 because P is not a
        // hexadecimal digit.
        QVERIFY(fixture.server()
                    ->resources()
                    .files()
                    .content(QStringLiteral("demo-pic-1"))
                    .startsWith("\x89PNG"));
    }

    // A changed password signs in, the old one no longer, also after a restart over the state folder.
    void changedPasswordSurvivesARestart()
    {
        // Declared before the fixture so that the folder is removed after the server is gone.
        QTemporaryDir state;
        LocalServerFixture fixture;
        fixture.config().stateFolder = state.path();
        QVERIFY(fixture.start());
        LocalTestClient client(fixture.port(), true);
        QVERIFY(client.connectToServer());
        QCOMPARE(client.login(kMobileA, kPasswordA), 0);
        // A wrong old password gives state 3 and must change nothing: the next request still
        // succeeds with the original one.
        CWQPtclResetPassword wrong;
        wrong.oldPassword = QStringLiteral("guess");
        wrong.newPassword = QStringLiteral("new-secret");
        QVERIFY(client.request(wrong));
        QCOMPARE(wrong.stateCode, 3);
        CWQPtclResetPassword change;
        change.oldPassword = kPasswordA;
        change.newPassword = QStringLiteral("new-secret");
        QVERIFY(client.request(change));
        QCOMPARE(change.stateCode, 0);
        client.disconnectFromServer();

        // The new server knows the changed password only from the state folder, since the demo
        // data still holds the old one.
        QVERIFY(fixture.recreate());
        LocalTestClient again(fixture.port(), true);
        QVERIFY(again.connectToServer());
        // The refused sign-in leaves the connection open, and the next one uses the same client.
        QCOMPARE(again.login(kMobileA, kPasswordA), 3);
        QCOMPARE(again.login(kMobileA, QStringLiteral("new-secret")), 0);
        // The state file must not hold the new password as typed.
        QFile saved(state.filePath(QStringLiteral("accounts.json")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(!saved.readAll().contains("new-secret"));
    }

    // The program takes the QR scan on its control input.
    void programScansOnItsControlInput()
    {
        QProcess process;
        // Gives the port the program listens on, or 0 when it did not start.
        const quint16 port = LocalServerFixture::startProcess(process);
        QVERIFY(port);
        LocalTestClient waiting(port, true);
        QVERIFY(waiting.connectToServer());
        CWQPtclGetQRCode getCode;
        QVERIFY(waiting.request(getCode));
        // One command per line: the word scan, the mobile number and the code, ended by a line
        // break. It does from outside the process what scanQRCode() does in qrRoad().
        process.write(QStringLiteral("scan %1 %2\n").arg(kMobileA, getCode.QRCode).toUtf8());
        LocalTestClient::Frame push;
        QVERIFY(waiting.waitPush(PTCL_NOTIFY_CLIENT_LOGIN_QRCODE, &push));
        QCOMPARE(push.body.value(QStringLiteral("loginName")).toString(), kMobileA);
        process.terminate();
        // Up to five seconds for the program to end by itself; destroying a QProcess that still
        // runs would kill it.
        QVERIFY(process.waitForFinished(5000));
    }
};

VK_TEST_MAIN(TestLocalServerSignIn)
#include "tst_localserversignin.moc"
