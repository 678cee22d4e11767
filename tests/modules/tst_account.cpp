// The account module against the local server, through the registry and the platforms' real
// threads: both sign-in roads, the credential the server checks, failures with the server's
// text, one login per connection, reconnect, logout, the account pushes and the pre-login
// requests over one-shot connections.
#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQTcpShortConnect.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/ClientEnd.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"
#include "tools/localserver/handlers/DirectoryHandlers.h"

#include <QSemaphore>
#include <QSet>
#include <QThreadPool>

#include <atomic>

namespace {

const QString kMobileA = QStringLiteral("13800138000");
const QString kMobileB = QStringLiteral("13900139000");
const QString kWrongPassword = QString::fromUtf8("手机号或密码错误");

// The notifications as a view sees them: queued to the test's thread.
// Connected by method, not by functor: a scene ends while the platforms' threads still
// notify, and a queued functor connection that is being emitted as its receiver goes can
// leave its slot object behind (Qt 5 frees it only with the sender, which lives on).
class NotifyLog : public QObject {
    Q_OBJECT
public:
    struct Refresh {
        quint64 uPlatId;
        int type;
        int statCode;
        QString statDesc;
        QVariantMap data;
    };
    struct Status {
        quint64 uPlatId;
        int status;
        QString statDesc;
    };

    NotifyLog()
    {
        CWQNotifyCenter* center = CWQNotifyCenter::instance();
        connect(center, SIGNAL(notifyRefresh(qulonglong, WQNR::NOTIFY_TYPE, int, QString, QVariantMap)), this,
            SLOT(onRefresh(qulonglong, WQNR::NOTIFY_TYPE, int, QString, QVariantMap)), Qt::QueuedConnection);
        connect(center, SIGNAL(notifyUserStatus(qulonglong, WQ::WQUserStatus, QString)), this,
            SLOT(onUserStatus(qulonglong, WQ::WQUserStatus, QString)), Qt::QueuedConnection);
        connect(center, SIGNAL(notifyNetStatus(qulonglong, WQ::WQNetStatus, QString)), this,
            SLOT(onNetStatus(qulonglong, WQ::WQNetStatus, QString)), Qt::QueuedConnection);
    }

    QList<Refresh> of(int type) const
    {
        QList<Refresh> out;
        for (const Refresh& r : refreshes) {
            if (r.type == type)
                out.append(r);
        }
        return out;
    }
    bool waitRefresh(int type, int count = 1, int timeoutMs = 10000) const
    {
        return VkTest::waitUntil([&] { return of(type).size() >= count; }, timeoutMs);
    }
    int countUser(quint64 uPlatId, int status) const
    {
        int n = 0;
        for (const Status& s : users)
            n += s.uPlatId == uPlatId && s.status == status;
        return n;
    }
    bool waitUser(quint64 uPlatId, int status, int count = 1, int timeoutMs = 10000) const
    {
        return VkTest::waitUntil([&] { return countUser(uPlatId, status) >= count; }, timeoutMs);
    }
    QString lastUserText(quint64 uPlatId, int status) const
    {
        for (int i = users.size() - 1; i >= 0; --i) {
            if (users.at(i).uPlatId == uPlatId && users.at(i).status == status)
                return users.at(i).statDesc;
        }
        return QString();
    }
    int countNet(quint64 uPlatId, int status) const
    {
        int n = 0;
        for (const Status& s : nets)
            n += s.uPlatId == uPlatId && s.status == status;
        return n;
    }
    bool waitNet(quint64 uPlatId, int status, int count = 1, int timeoutMs = 10000) const
    {
        return VkTest::waitUntil([&] { return countNet(uPlatId, status) >= count; }, timeoutMs);
    }

private slots:
    void onRefresh(
        qulonglong id, WQNR::NOTIFY_TYPE type, int code, const QString& text, const QVariantMap& map)
    {
        refreshes.append({ id, int(type), code, text, map });
    }
    void onUserStatus(qulonglong id, WQ::WQUserStatus status, const QString& text)
    {
        users.append({ id, int(status), text });
    }
    void onNetStatus(qulonglong id, WQ::WQNetStatus status, const QString& text)
    {
        nets.append({ id, int(status), text });
    }

public:
    QList<Refresh> refreshes;
    QList<Status> users;
    QList<Status> nets;
};

// What the server received and which acknowledgements came back.
class ServerLog : public QObject {
public:
    explicit ServerLog(CWQLocalServer* server)
    {
        connect(server, &CWQLocalServer::requestReceived, this,
            [this](quint32 command, quint16 seq, const QVariantMap& body) {
                requests.append({ command, body });
                seqs.append(seq);
            });
        connect(server, &CWQLocalServer::ackReceived, this,
            [this](quint32 command, quint16, const QVariantMap&) { acks.append(command); });
    }
    int count(quint32 command) const
    {
        int n = 0;
        for (const auto& r : requests)
            n += r.first == command;
        return n;
    }
    QVariantMap last(quint32 command) const
    {
        for (int i = requests.size() - 1; i >= 0; --i) {
            if (requests.at(i).first == command)
                return requests.at(i).second;
        }
        return QVariantMap();
    }

    // The sequence numbers the command arrived under, in order.
    QList<quint16> seqsOf(quint32 command) const
    {
        QList<quint16> of;
        for (int i = 0; i < requests.size(); ++i) {
            if (requests.at(i).first == command)
                of.append(seqs.at(i));
        }
        return of;
    }

    QList<QPair<quint32, QVariantMap>> requests;
    QList<quint16> seqs;
    QList<quint32> acks;
};

CWQModuleReqAccount* account()
{
    return CWQBuilder::instance()->module<CWQModuleReqAccount>();
}

// One local server (also the directory server) with what it received, and the notifications.
struct Scene {
    explicit Scene(int encryptType = -1)
        : fixture(LocalServerFixture::demoDataPath(), encryptType)
    {
    }
    bool start()
    {
        if (!fixture.start())
            return false;
        server = std::make_unique<ServerLog>(fixture.server());
        CWQSettingsGlobal::instance()->setServerIp(QStringLiteral("127.0.0.1"), false);
        CWQSettingsGlobal::instance()->setServerPort(fixture.port(), false);
        return true;
    }
    // The platform of the server's one account, as a server list would make it, with the
    // password of the login name stored as the sign-in window stores it.
    quint64 account(const QString& mobile, const QString& typed)
    {
        CWQModelRealServerInfo info;
        info.fromMap(fixture.server()->ownServerInfo());
        CWQSettingsGlobal::instance()->setLoginMobile(mobile);
        CWQBuilder* builder = CWQBuilder::instance();
        const quint64 uPlatId = builder->createPlat(info)->uPlatId();
        builder->setPassword(uPlatId, typed);
        return uPlatId;
    }
    // Starts the platform and waits until its connection is up (and keyed, when enciphered).
    bool connect(quint64 uPlatId)
    {
        const int before = log.countNet(uPlatId, WQ::WQNetConnected);
        CWQBuilder::instance()->getUniPlatManager(uPlatId)->startUp();
        return log.waitNet(uPlatId, WQ::WQNetConnected, before + 1);
    }
    // account() already connected; 0 when the connection failed.
    quint64 connectedAccount(const QString& mobile, const QString& typed)
    {
        const quint64 uPlatId = account(mobile, typed);
        return connect(uPlatId) ? uPlatId : 0;
    }
    // Starts a login that the server leaves unanswered, once it has arrived.
    bool unansweredLogin(quint64 uPlatId)
    {
        fixture.server()->setSilent(3106, true);
        ::account()->loginWithPassword(uPlatId);
        return VkTest::waitUntil([&] { return server->count(3106) == 1; });
    }
    bool unansweredServerList(quint64 uPlatId, const QString& mobile)
    {
        fixture.server()->setSilent(1001103, true);
        ::account()->queryRealServerInfo(uPlatId, mobile);
        return VkTest::waitUntil([&] { return server->count(1001103) == 1; });
    }
    // The QR platform started, connected and handed a code; the code, empty when none came.
    QString qrPlatformWithCode()
    {
        const quint64 qr = CWQBuilder::qrCodePlatId();
        CWQBuilder::instance()->createQRCodePlat();
        if (!log.waitNet(qr, WQ::WQNetConnected))
            return QString();
        const int before = log.of(WQNR::NOTIFY_REFRESH_GETQRCODE).size();
        ::account()->getQRCode(qr);
        if (!log.waitRefresh(WQNR::NOTIFY_REFRESH_GETQRCODE, before + 1))
            return QString();
        return log.of(WQNR::NOTIFY_REFRESH_GETQRCODE).last().data.value(QStringLiteral("QRCode")).toString();
    }
    bool signIn(quint64 uPlatId)
    {
        if (!connect(uPlatId))
            return false;
        ::account()->loginWithPassword(uPlatId);
        return log.waitUser(uPlatId, WQ::WQUserOnline);
    }

    LocalServerFixture fixture;
    std::unique_ptr<ServerLog> server;
    NotifyLog log;
};

} // namespace

class TestAccount : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQServiceStartup::install();
        CWQSettingsGlobal::instance()->setRsaPublicKey(LocalServerFixture::publicKeyPem());
        CWQPtclTimings timings;
        timings.checkIntervalMs = 100;
        timings.requestTimeoutMs = 1500;
        timings.reconnectPauseMs = 50;
        timings.connectWaitsMs[0] = 1000;
        timings.connectWaitsMs[1] = 500;
        timings.connectWaitsMs[2] = 200;
        CWQUniPlatManager::setConnectionTimings(timings);
        CWQTcpShortConnect::Timings once;
        once.connectWaitMs = 1000;
        once.connectAttempts = 2;
        once.retryPauseMs = 50;
        once.replyWaitMs = 3000;
        once.passes = 1;
        CWQTcpShortConnect::setTimings(once);
    }
    void cleanup()
    {
        VkTest::destroyBuilder();
        CWQServiceStartup::install();
    }

    void passwordRoad_data()
    {
        QTest::addColumn<int>("encryptType");
        QTest::newRow("clear") << 0;
        QTest::newRow("enciphered") << 2;
    }
    // The server checks the token made from the stored password form; both sides derive the
    // same session key.
    void passwordRoad()
    {
        QFETCH(int, encryptType);
        Scene scene(encryptType);
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        account()->loginWithPassword(id);
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOnline));

        QCOMPARE(scene.server->count(7101), encryptType > 1 ? 1 : 0);
        QCOMPARE(scene.server->count(3106), 1);
        const QVariantMap login = scene.server->last(3106);
        QCOMPARE(login.value(QStringLiteral("isSecLogin")).toInt(), encryptType > 1 ? 1 : 0);
        QCOMPARE(login.value(QStringLiteral("loginName")).toString(), kMobileA);
        QCOMPARE(login.value(QStringLiteral("allowPush")).toInt(), 1);
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_RESP_LOGIN).size(), 1);
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_RESP_LOGIN).first().statCode, 0);
        QCOMPARE(scene.log.countUser(id, WQ::WQUserLogining), 1);

        CWQBuilder* builder = CWQBuilder::instance();
        const CWQLocalServer::Session* session = scene.fixture.server()->session(builder->getSessionId(id));
        QVERIFY(session);
        QCOMPARE(builder->getSessionKey(id), session->sessionKey);
        QCOMPARE(builder->getUserUniId(id), QStringLiteral("10001@local.vokara"));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_SHOW_LOAD_OK)); // the store opened on the way online
    }

    void wrongPasswordEndsOfflineWithTheServersText()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("not-it"));
        QVERIFY(id);
        account()->loginWithPassword(id);
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOffline));
        QCOMPARE(scene.log.lastUserText(id, WQ::WQUserOffline), kWrongPassword);
        QVERIFY(scene.log.of(WQNR::NOTIFY_REFRESH_RESP_LOGIN).isEmpty());
        QCOMPARE(CWQBuilder::instance()->getUserStatus(id), WQ::WQUserOffline);
        QVERIFY(!CWQBuilder::instance()->getSessionKey(id).isEmpty()); // kept, as the login made it
        QVERIFY(CWQBuilder::instance()->getSessionId(id).isEmpty());
    }

    // A remembered password the server refuses: the automatic sign-in ends offline with the
    // server's text instead of staying "signing in", and is not tried again at every reconnect.
    void failedAutomaticSignInEndsOffline()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.account(kMobileA, QStringLiteral("changed-since"));
        CWQUniPlatManager* platform = CWQBuilder::instance()->getUniPlatManager(id);
        platform->_loginWhenConnected.store(true);
        platform->startUp();
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOffline));
        QCOMPARE(scene.log.lastUserText(id, WQ::WQUserOffline), kWrongPassword);
        QCOMPARE(CWQBuilder::instance()->getUserStatus(id), WQ::WQUserOffline);
        QVERIFY(!platform->_loginWhenConnected.load());

        scene.fixture.server()->dropConnections();
        QVERIFY(scene.log.waitNet(id, WQ::WQNetConnected, 2));
        QCOMPARE(scene.server->count(3106), 1);
    }

    // A late login reply fails the login rather than a second login going out on the same
    // connection; asking again while a login is under way sends nothing.
    void oneLoginPerConnection()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        const int offline = scene.log.countUser(id, WQ::WQUserOffline);
        QVERIFY(scene.unansweredLogin(id));
        // A server slower than the time-out: the login is written again under its number and
        // answered then, a second sign-in meanwhile adds none, and the user is never told of
        // being offline.
        account()->loginWithPassword(id);
        scene.fixture.server()->setSilent(3106, false);
        QVERIFY(VkTest::waitUntil([&] { return scene.server->count(3106) >= 2; }));
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOnline));
        QCOMPARE(scene.log.countUser(id, WQ::WQUserOffline), offline);
        QCOMPARE(scene.server->count(7101), 1);
        const QList<quint16> logins = scene.server->seqsOf(3106);
        QCOMPARE(QSet<quint16>(logins.begin(), logins.end()).size(), 1);
        account()->loginWithPassword(id); // online already: nothing
        account()->isMobileRegistered(id); // a later request proves it
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_RESP_IsMobileRegistered));
        QCOMPARE(scene.server->count(7101), 1);
    }

    // A login left unanswered when its connection is rebuilt belongs to that connection: it
    // is dropped with it, neither carried to the new one nor undoing the sign-in made there.
    void abandonedLoginChangesNothing()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        QVERIFY(scene.unansweredLogin(id));
        scene.fixture.server()->setSilent(3106, false);
        // Counted once the old connection is gone: it may be written again until then.
        scene.fixture.server()->dropConnections();
        const quint16 old = scene.server->seqsOf(3106).constFirst();
        const int unanswered = scene.server->count(3106);
        QVERIFY(scene.log.waitNet(id, WQ::WQNetConnected, 2));
        account()->loginWithPassword(id);
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOnline));
        // One login on the new connection (written again under its own number if its reply is
        // slower than the time-out), and not the old one.
        const QList<quint16> later = scene.server->seqsOf(3106).mid(unanswered);
        QVERIFY(!later.isEmpty());
        QCOMPARE(QSet<quint16>(later.begin(), later.end()).size(), 1);
        QVERIFY(!later.contains(old));
        QCOMPARE(CWQBuilder::instance()->getUserStatus(id), WQ::WQUserOnline);
        QCOMPARE(scene.log.countUser(id, WQ::WQUserOnline), 1);
    }

    // A server that never answers the login: after one more try the sign-in ends offline with a
    // text that says so, and a new sign-in can start (one under way would be refused).
    void unansweredLoginEndsAndCanBeRetried()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        QVERIFY(scene.unansweredLogin(id));
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOffline));
        QCOMPARE(scene.log.lastUserText(id, WQ::WQUserOffline), CWQPtclBase::noAnswerText());
        QCOMPARE(scene.server->count(3106), 1 + CWQModuleReqAccount::kSignInResends);
        const QList<quint16> given = scene.server->seqsOf(3106);

        scene.fixture.server()->setSilent(3106, false);
        account()->loginWithPassword(id);
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOnline));
        const QList<quint16> logins = scene.server->seqsOf(3106);
        QVERIFY(logins.size() > given.size());
        for (quint16 seq : logins.mid(given.size()))
            QVERIFY(!given.contains(seq)); // the one given up is not sent again
    }

    // The server list is asked until answered; meanwhile each unanswered round tells the window
    // why no list comes, also when the only reply carries another request's number.
    void unansweredServerListIsReported()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        QVERIFY(scene.unansweredServerList(id, kMobileA));
        PackageHeader reply;
        reply.msgAction = 2;
        reply.seq = quint16(scene.server->seqsOf(1001103).first() + 1);
        reply.ptclType = 1001103;
        scene.fixture.server()->sendRawToAll(
            CWQFrameCodec::buildFrame(reply, QByteArrayLiteral("{\"stateCode\":0}"), QByteArray()));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER));
        const NotifyLog::Refresh waiting = scene.log.of(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER).first();
        QCOMPARE(waiting.statCode, int(PTCL_NO_ANSWER));
        QCOMPARE(waiting.statDesc, CWQPtclBase::noAnswerText());
        // Told once, however often it is asked again.
        QVERIFY(VkTest::waitUntil([&] { return scene.server->count(1001103) >= 3; }));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER).size(), 1);

        scene.fixture.server()->setSilent(1001103, false);
        QVERIFY(VkTest::waitUntil([&] {
            const QList<NotifyLog::Refresh> all = scene.log.of(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER);
            return !all.isEmpty() && all.last().statCode == 0;
        }));
    }

    // A connection rebuilt while a login waits for its answer: the sign-in still gets its
    // outcome, the text of a sign-in the server did not answer.
    void lostConnectionEndsTheSignInWithItsOutcome()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        QVERIFY(scene.unansweredLogin(id));
        scene.fixture.server()->dropConnections();
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOffline));
        QCOMPARE(scene.log.lastUserText(id, WQ::WQUserOffline), CWQPtclBase::noAnswerText());
        scene.fixture.server()->setSilent(3106, false);
    }

    // The sign-in sends the login name its account was found for, not what the settings hold
    // meanwhile (the user may be typing another number).
    void loginNameTravelsWithTheAccount()
    {
        Scene scene(2);
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        CWQSettingsGlobal::instance()->setLoginMobile(kMobileB);
        account()->isMobileRegistered(id);
        account()->loginWithPassword(id);
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOnline));
        QCOMPARE(scene.server->last(7101).value(QStringLiteral("loginName")).toString(), kMobileA);
        QCOMPARE(scene.server->last(3106).value(QStringLiteral("loginName")).toString(), kMobileA);
        QCOMPARE(scene.server->last(1104).value(QStringLiteral("mobile")).toString(), kMobileA);
    }

    // The list of a number the user has replaced is asked no more.
    void replacedNumberIsAskedNoMore()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(id);
        QVERIFY(scene.unansweredServerList(id, kMobileA));
        CWQSettingsGlobal::instance()->setLoginMobile(kMobileB);
        const int askedForA = scene.server->count(1001103);
        account()->queryRealServerInfo(id, kMobileB);
        const QString secretB = CWQModuleReqAccount::secretMobile(kMobileB);
        const auto askedForB = [&] {
            int n = 0;
            for (const auto& request : scene.server->requests)
                n += request.first == 1001103
                    && request.second.value(QStringLiteral("secretMobile")) == secretB;
            return n;
        };
        QVERIFY(VkTest::waitUntil([&] { return askedForB() >= 3; }));
        // At most the one already on its way when the number changed.
        QVERIFY(scene.server->count(1001103) - askedForB() <= askedForA + 1);
        scene.fixture.server()->setSilent(1001103, false);
    }

    // The connection's set-up left unanswered: the connection is reported down with the reason,
    // also for an organisation signed in automatically, which would otherwise stay connecting for
    // as long as the server does not answer.
    void unansweredSetUpSaysTheServerDoesNotAnswer_data()
    {
        QTest::addColumn<bool>("automatic");
        QTest::newRow("asked by the user") << false;
        QTest::newRow("signed in automatically") << true;
    }
    void unansweredSetUpSaysTheServerDoesNotAnswer()
    {
        QFETCH(bool, automatic);
        Scene scene(2);
        QVERIFY(scene.start());
        scene.fixture.server()->setSilent(7108, true);
        const quint64 id = scene.account(kMobileA, QStringLiteral("demo1234"));
        CWQUniPlatManager* platform = CWQBuilder::instance()->getUniPlatManager(id);
        platform->_loginWhenConnected.store(automatic);
        platform->startUp();
        QVERIFY(VkTest::waitUntil([&] {
            for (const NotifyLog::Status& s : scene.log.nets) {
                if (s.uPlatId == id && s.status == WQ::WQNetUnconnect
                    && s.statDesc == CWQPtclBase::noAnswerText())
                    return true;
            }
            return false;
        }));
        QCOMPARE(scene.log.countNet(id, WQ::WQNetConnected), 0);
        if (!automatic)
            return;
        // Once the server answers again, the automatic sign-in goes on by itself.
        scene.fixture.server()->setSilent(7108, false);
        QVERIFY(VkTest::waitUntil([&] { return platform->userStatus() == WQ::WQUserOnline; }));
    }

    void qrRoad()
    {
        Scene scene;
        QVERIFY(scene.start());
        CWQBuilder* builder = CWQBuilder::instance();
        const quint64 qr = CWQBuilder::qrCodePlatId();
        const QString code = scene.qrPlatformWithCode();
        QVERIFY(!code.isEmpty());

        QVERIFY(scene.fixture.server()->scanQRCode(code, kMobileB));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_NOTIFY_QRCODE_STATUS)
                     .first()
                     .data.value(QStringLiteral("status"))
                     .toUInt(),
            1u);
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE));
        const quint64 user = scene.log.of(WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE).first().uPlatId;
        CWQModelRealServerInfo info;
        info.fromMap(scene.fixture.server()->ownServerInfo());
        QCOMPARE(user, info.getUPlatId());
        // The confirmation is acknowledged although its platform was removed right after it.
        QVERIFY(VkTest::waitUntil([&] { return scene.server->acks.contains(1002202u); }));
        QVERIFY(scene.server->acks.contains(1002201u));
        QCOMPARE(scene.server->acks.count(1002202u), 1); // once, not again by the frame thread
        QVERIFY(!builder->getUniPlatManager(qr));
        QCOMPARE(CWQSettingsGlobal::instance()->getLoginMobile(), kMobileB);
        QVERIFY(builder->getUniPlatManager(user));
        QVERIFY(!builder->getUniPlatManager(user)->_loginWhenConnected.load());

        builder->setSelectedServer(user, false);
        QVERIFY(scene.log.waitNet(user, WQ::WQNetConnected));
        account()->loginWithQRCode(user, code);
        account()->loginWithQRCode(user, code); // signing in already: nothing
        QVERIFY(scene.log.waitUser(user, WQ::WQUserOnline));
        QCOMPARE(scene.server->count(3109), 1);
        const CWQLocalServer::Session* session = scene.fixture.server()->session(builder->getSessionId(user));
        QVERIFY(session);
        QCOMPARE(builder->getSessionKey(user), session->sessionKey);
        QCOMPARE(builder->getUserUniId(user), QStringLiteral("10002@local.vokara"));
    }

    // The confirmation stops the other platforms too. The ends of a platform's threads are
    // handled, and the platform deleted, on the application's thread: a stop running anywhere
    // else can outlive the platform it stops. A listener of the stop's exit status holds such a
    // stop until its platform is gone, which turns that interleaving into a certain one.
    void qrConfirmationStopsPlatformsWhereTheyAreDeleted()
    {
        Scene scene;
        QVERIFY(scene.start());
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPasswordPlat();
        const quint64 password = CWQBuilder::passwordPlatId();
        QVERIFY(scene.log.waitNet(password, WQ::WQNetConnected));
        QSemaphore passwordGone;
        std::atomic<bool> stoppedElsewhere { false };
        QObject context;
        connect(builder->getUniPlatManager(password), &QObject::destroyed, &context, [&] {
            // Released once the deletion has run to its end.
            QMetaObject::invokeMethod(
                &context, [&] { passwordGone.release(); }, Qt::QueuedConnection);
        });
        connect(
            CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyUserStatus, &context,
            [&](qulonglong id, WQ::WQUserStatus status, const QString&) {
                if (id != password || status != WQ::WQUserExit
                    || QThread::currentThread() == context.thread())
                    return;
                stoppedElsewhere = true;
                if (passwordGone.tryAcquire(1, VkTest::kWaitLimitMs))
                    passwordGone.release();
            },
            Qt::DirectConnection);

        const QString code = scene.qrPlatformWithCode();
        QVERIFY(!code.isEmpty());
        QVERIFY(scene.fixture.server()->scanQRCode(code, kMobileB));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE));
        QVERIFY(VkTest::waitUntil([&] { return passwordGone.available() > 0; }));
        QVERIFY(!stoppedElsewhere);
        QVERIFY(!builder->getUniPlatManager(password));
        QVERIFY(!builder->getUniPlatManager(CWQBuilder::qrCodePlatId()));
        CWQModelRealServerInfo info;
        info.fromMap(scene.fixture.server()->ownServerInfo());
        QVERIFY(builder->getUniPlatManager(info.getUPlatId()));
    }

    // A confirmation counts only on the QR platform that was handed that very code.
    void qrConfirmationOnlyForTheAskingPlatform()
    {
        Scene scene;
        QVERIFY(scene.start());
        CWQBuilder* builder = CWQBuilder::instance();

        // A signed-in account's connection receives a confirmation: nothing is removed.
        const quint64 id = scene.account(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(scene.signIn(id));
        scene.fixture.server()->push(1002202,
            { { QStringLiteral("loginName"), kMobileB },
                { QStringLiteral("realServerInfo"), scene.fixture.server()->ownServerInfo() } });
        QVERIFY(VkTest::waitUntil([&] { return scene.server->acks.contains(1002202u); }));

        // The QR platform's older code is confirmed after it was given a newer one: ignored.
        builder->createQRCodePlat();
        const quint64 qr = CWQBuilder::qrCodePlatId();
        QVERIFY(scene.log.waitNet(qr, WQ::WQNetConnected));
        account()->getQRCode(qr);
        account()->getQRCode(qr);
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_GETQRCODE, 2));
        const QString older = scene.log.of(WQNR::NOTIFY_REFRESH_GETQRCODE)
                                  .first()
                                  .data.value(QStringLiteral("QRCode"))
                                  .toString();
        QVERIFY(scene.fixture.server()->scanQRCode(older, kMobileB));
        QVERIFY(VkTest::waitUntil([&] { return scene.server->acks.count(1002202u) == 2; }));

        QVERIFY(scene.log.of(WQNR::NOTIFY_REFRESH_NOTIFY_LOGINWITHQRCODE).isEmpty());
        QVERIFY(builder->getUniPlatManager(qr));
        QCOMPARE(builder->getUserStatus(id), WQ::WQUserOnline);
        QCOMPARE(CWQSettingsGlobal::instance()->getLoginMobile(), kMobileA);
    }

    void reconnectResumesTheSession()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.account(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(scene.signIn(id));
        CWQBuilder::instance()->setMainWinShowed(true);
        const QString sessionId = CWQBuilder::instance()->getSessionId(id);

        scene.fixture.server()->dropConnections();
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOnline, 2));
        QCOMPARE(scene.server->count(3102), 1);
        QCOMPARE(scene.server->count(3106), 1);
        QCOMPARE(scene.server->last(3102).value(QStringLiteral("sessionId")).toString(), sessionId);
        // The set-up that opened the new connection went in clear: without the session id.
        QCOMPARE(scene.server->count(7108), 2);
        QVERIFY(!scene.server->last(7108).contains(QStringLiteral("sessionId")));

        // The server forgot the session: the reconnect ends offline with its text.
        scene.fixture.server()->endSession(sessionId);
        scene.fixture.server()->dropConnections();
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOffline, 3));
        QVERIFY(VkTest::waitUntil([&] {
            return scene.log.lastUserText(id, WQ::WQUserOffline) == QLatin1String("The session has expired");
        }));
        QCOMPARE(CWQBuilder::instance()->getUserStatus(id), WQ::WQUserOffline);
    }

    void reconnectWithoutSessionSendsNothing()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.connectedAccount(kMobileA, QStringLiteral("wrong"));
        QVERIFY(id);
        account()->loginWithPassword(id);
        QVERIFY(scene.log.waitUser(id, WQ::WQUserOffline));
        account()->reconnect(id); // session key made, session id empty
        account()->isMobileRegistered(id); // a later request proves the reconnect was not sent
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_RESP_IsMobileRegistered));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_RESP_IsMobileRegistered)
                     .first()
                     .data.value(QStringLiteral("registered"))
                     .toInt(),
            1);
        QCOMPARE(scene.server->count(3102), 0);
    }

    void logoutAndTheAccountPushes()
    {
        Scene scene;
        QVERIFY(scene.start());
        const quint64 id = scene.account(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(scene.signIn(id));

        scene.fixture.server()->push(
            3201, { { QStringLiteral("type"), 1 }, { QStringLiteral("stateCode"), 0 } });
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_NOTIFY_SELFONLINE_STATUS));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_NOTIFY_SELFONLINE_STATUS)
                     .first()
                     .data.value(QStringLiteral("type"))
                     .toUInt(),
            1u);

        scene.fixture.server()->push(3203,
            { { QStringLiteral("reason"), QStringLiteral("elsewhere") },
                { QStringLiteral("stateCode"), 9 } });
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT));
        const NotifyLog::Refresh forced = scene.log.of(WQNR::NOTIFY_REFRESH_NOTIFY_FORCE_LOGOUT).first();
        QCOMPARE(forced.statCode, 0);
        QCOMPARE(forced.statDesc, QStringLiteral("elsewhere"));
        QCOMPARE(forced.data.value(QStringLiteral("reason")).toString(), QStringLiteral("elsewhere"));
        QCOMPARE(forced.uPlatId, id);
        QVERIFY(VkTest::waitUntil(
            [&] { return scene.server->acks.contains(3203u) && scene.server->acks.contains(3201u); }));

        account()->syncSSOToken(id);
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_GET_SSOTOKEN));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_GET_SSOTOKEN).first().statCode, 0);
        account()->queryOrgManagerMapping(id);
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_NOTIFY_QUERY_ORGMAPPING));

        CWQBuilder::instance()->logoutServerPlat(id);
        QVERIFY(VkTest::waitUntil([&] { return scene.server->count(3103) == 1; }));
        QCOMPARE(CWQBuilder::instance()->getUserStatus(id), WQ::WQUserExit);
        QCOMPARE(CWQBuilder::instance()->getRealPlatManagers().size(), 1);
    }

    void preLoginRequests()
    {
        Scene scene;
        QVERIFY(scene.start());
        CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
        CWQModuleReqAccount::setCertServer(QStringLiteral("127.0.0.1"), scene.fixture.port());
        CWQBuilder* builder = CWQBuilder::instance();

        // A list for a login name changed since is dropped: no platform, no notification.
        settings->setLoginMobile(kMobileB);
        account()->queryRealServerInfo(0, kMobileA);
        QVERIFY(VkTest::waitUntil([&] { return scene.server->count(1001103) == 1; }));
        QVERIFY(VkTest::waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));
        QVERIFY(builder->getRealPlatManagers().isEmpty());
        QVERIFY(scene.log.of(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER).isEmpty());
        QCOMPARE(scene.server->last(1001103).value(QStringLiteral("secretMobile")).toString(),
            CWQModuleReqAccount::secretMobile(kMobileA));

        settings->setLoginMobile(kMobileA);
        account()->queryRealServerInfo(0, kMobileA);
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_QUERY_REALSERVER).first().statCode, 0);
        QCOMPARE(builder->getRealPlatManagers().size(), 1);

        account()->queryRealServerInfo(424242, kMobileA); // no such platform: nothing sent
        account()->getCheckCode(kMobileA);
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_SEND_CHECKCODE));
        const NotifyLog::Refresh sent = scene.log.of(WQNR::NOTIFY_REFRESH_SEND_CHECKCODE).first();
        QCOMPARE(sent.uPlatId, quint64(0));
        QCOMPARE(sent.data.value(QStringLiteral("checkcode")).toString(), QStringLiteral("sent"));
        account()->bindClientWithCheckCode(kMobileA, QStringLiteral("000000x"));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_BINDCLIENTWITH_CODE));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_BINDCLIENTWITH_CODE).first().statCode, 6);
        account()->bindClientWithCheckCode(kMobileA, localCheckCode(kMobileA));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_BINDCLIENTWITH_CODE, 2));
        QCOMPARE(scene.log.of(WQNR::NOTIFY_REFRESH_BINDCLIENTWITH_CODE).at(1).statCode, 0);

        account()->getCertByAccount(kMobileA, QStringLiteral("demo1234"));
        QVERIFY(scene.log.waitRefresh(WQNR::NOTIFY_REFRESH_QUERY_CERTBYACCOUNT));
        const NotifyLog::Refresh cert = scene.log.of(WQNR::NOTIFY_REFRESH_QUERY_CERTBYACCOUNT).first();
        QCOMPARE(cert.statCode, 0);
        QCOMPARE(cert.uPlatId, quint64(0));
        QCOMPARE(cert.data.value(QStringLiteral("mobile")).toString(), kMobileA);
        QVERIFY(!cert.data.value(QStringLiteral("p12cert")).toString().isEmpty());
        QCOMPARE(scene.server->count(1001103), 2);
        // The typed password travels only RSA-sealed.
        QVERIFY(scene.server->last(1113).value(QStringLiteral("password")).toString()
            != QLatin1String("demo1234"));

        QCOMPARE(CWQModuleReqAccount::secretMobile(QStringLiteral("abc")),
            QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    }

    void dispatchAndPushPackets()
    {
        CWQModuleReqAccount* module = account();
        QVERIFY(!module->handleResponse(nullptr, QByteArray()));
        QVERIFY(!module->getDB());
        for (int command : { 4201, 1002201, 3201, 1002202, 3203 }) {
            std::unique_ptr<CWQPtclBase> push(module->createNotifyPacket(command));
            QVERIFY(push);
            QCOMPARE(int(push->header.ptclType), command);
            QCOMPARE(int(push->header.msgAction), 2);
        }
        QVERIFY(!module->createNotifyPacket(3106));
        // The logout reply is taken and changes nothing.
        CWQPtclBase logout;
        logout.header.ptclType = 3103;
        QVERIFY(module->handleResponse(&logout, QByteArray()));
        CWQPtclBase other;
        other.header.ptclType = 5101;
        QVERIFY(!module->handleResponse(&other, QByteArray()));
    }
};

VK_TEST_MAIN(TestAccount)
#include "tst_account.moc"
