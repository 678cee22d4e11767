// The conversation list signed in to the local server as one demo user, in this process and
// through the real modules, while vokara-cli plays the other user: a message from the other
// user brings its conversation to the top with one unread, and opening it clears the count
// and sends the read mark to the server. The notice row keeps its newest notice's time and its
// place when the server restarts, with its sessions and notices file read or not.
#include "../modules/TwoUserRig.h"

#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatlistTab.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "shell/widgets/CWQUnReadLabel.h"
#include "store/CWQChatListDB.h"
#include "support/ClientEnd.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"
#include "tools/CliHarness.h"

#include "core/CWQJsonReader.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

namespace {

const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

int rowOf(const CWQChatlistTab& tab, const QString& dialogId)
{
    for (int row = 0; row < tab.model()->rowCount(); ++row)
        if (tab.model()->item(row)->dialogId == dialogId)
            return row;
    return -1;
}

const QString kNoticeRow = QStringLiteral("DIALOGID_NOTICE");

// The newest time the data file gives a notice the user sent or received.
qint64 newestDemoNotice(const QString& user)
{
    QFile file(VkTest::sourcePath(QStringLiteral("tools/localserver/demo.json")));
    QVariantMap data;
    if (!file.open(QIODevice::ReadOnly) || !CWQJsonReader::parseObject(file.readAll(), &data, nullptr))
        return 0;
    qint64 newest = 0;
    for (const QVariant& item :
        data.value(QStringLiteral("extras")).toMap().value(QStringLiteral("notices")).toList()) {
        const QVariantMap notice = item.toMap();
        if (notice.value(QStringLiteral("creator")).toString() == user
            || notice.value(QStringLiteral("userUniIdList")).toStringList().contains(user))
            newest = qMax(newest, notice.value(QStringLiteral("createTime")).toLongLong());
    }
    return newest;
}

// The platform's notices were synchronised and the list then refreshed its notice row, as it
// does after every notice synchronisation.
bool noticeRowRefreshedAfterSync(const NotifySpy& spy, quint64 uPlatId)
{
    return VkTest::waitUntil(
        [&] {
            bool synced = false;
            for (const QList<QVariant>& call : spy) {
                if (call.at(0).toULongLong() != uPlatId)
                    continue;
                const auto type = call.at(1).value<WQNR::NOTIFY_TYPE>();
                synced |= type == WQNR::NOTIFY_REFRESH_SYNCH_NOTICE;
                if (synced && type == WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM
                    && call.at(3).toString() == kNoticeRow)
                    return true;
            }
            return false;
        },
        60000);
}

// Holds every thread of the global pool until released, so work queued there waits.
class PoolBlock {
public:
    PoolBlock()
    {
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        for (int i = 0; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_gate.acquire();
            });
        m_started.acquire(threads);
    }
    ~PoolBlock() { release(); }
    void release()
    {
        if (!m_released)
            m_gate.release(QThreadPool::globalInstance()->maxThreadCount());
        m_released = true;
    }

private:
    QSemaphore m_started;
    QSemaphore m_gate;
    bool m_released = false;
};

} // namespace

class TestChatListTwoClients : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        QFile key(VkTest::sourcePath(QStringLiteral("tools/localserver/keys/localserver_rsa_pub.pem")));
        QVERIFY(key.open(QIODevice::ReadOnly));
        CWQSettingsGlobal::instance()->setRsaPublicKey(QString::fromLatin1(key.readAll()));
        CWQUniPlatManager::setConnectionTimings(TwoUserRig::fastTimings(3000));
    }
    // Each case signs in to a server of its own, on a registry of its own, as an account new
    // to this computer.
    void init()
    {
        CWQServiceStartup::install();
        CWQBuilder::instance()->setMainWinShowed(true);
    }
    void cleanup()
    {
        VkTest::destroyBuilder();
        const QDir data(CWQSettingsGlobal::instance()->getAppPath());
        for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
            QVERIFY(QFile::remove(data.filePath(name)));
    }

    void receivedMessageThenOpenedConversation()
    {
        ServerProcess server;
        QVERIFY(server.start());
        const quint64 uPlatId
            = signIn(server.port(), QStringLiteral("13800138000"), QStringLiteral("demo1234"));
        QVERIFY(uPlatId);

        CliProcess b(QStringLiteral("b"));
        QVERIFY(b.start(server.port(),
            { QStringLiteral("--mobile"), QStringLiteral("13900139000"), QStringLiteral("--password"),
                QStringLiteral("demo5678") }));
        QVERIFY2(!b.waitEvent(QStringLiteral("signedin")).isEmpty(), qPrintable(b.errorLog()));

        QWidget window;
        window.resize(900, 600);
        CWQChatlistTab tab(&window);
        window.show();
        // The demo conversation with the other user, read up to now and then left.
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(tab, kUserB) >= 0, 15000);
        tab.openChatRow(rowOf(tab, kUserB), false);
        QCOMPARE(tab.currentChatItem()->unReadCount, 0u);
        tab.openChatRow(-1, true);
        QVERIFY(!tab.currentChatItem());
        // Opening marks the conversation read up to its last message, on a worker: the mark is
        // out before B writes, or it could cover B's message too.
        QVERIFY(server.waitLog(QStringLiteral("localserver: request 5116"), 60000));

        const QVariantMap sent = b.request({ { QStringLiteral("cmd"), QStringLiteral("send") },
            { QStringLiteral("to"), kUserA }, { QStringLiteral("text"), QStringLiteral("hello from B") } });
        QVERIFY2(sent.value(QStringLiteral("ok")).toBool(), qPrintable(b.errorLog()));

        // Received: the conversation comes to the top with one unread, as the store counts.
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(tab, kUserB), 0, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(tab.model()->item(0)->unReadCount, 1u, 60000);
        QCOMPARE(tab.unreadBadge()->unreadCount(), CWQChatListDB::computePlatUnread(uPlatId));
        const QList<QVariantMap> stored = CWQBuilder::instance()->querySql(uPlatId,
            QStringLiteral("select serverId from userMessage where dialogId='%1' and message='hello from B'")
                .arg(kUserB));
        QCOMPARE(stored.size(), 1);
        const qint64 serverId = stored.first().value(QStringLiteral("serverId")).toLongLong();
        QVERIFY(serverId > 0);
        const QString mark = QStringLiteral("\"lastReadMessageId\":%1").arg(serverId);
        QCOMPARE(server.countLog(mark), 0);

        // Opened: the count clears at once and the read mark of that message reaches the server.
        tab.openChatRow(0, false);
        QCOMPARE(tab.currentChatItem()->dialogId, kUserB);
        QCOMPARE(tab.currentChatItem()->unReadCount, 0u);
        QVERIFY(server.waitLog(QStringLiteral("localserver: request 5116")));
        QVERIFY(server.waitLog(mark));
        QCOMPARE(tab.unreadBadge()->unreadCount(), CWQChatListDB::computePlatUnread(uPlatId));
        QTRY_COMPARE_WITH_TIMEOUT(
            std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(uPlatId, kUserB))
                ->lastReadChatSeverId,
            serverId, 10000);

        // A message stored after the conversation opened, before the read mark's worker runs,
        // has not been seen: the mark covers what the row showed when it opened.
        tab.openChatRow(-1, true);
        PoolBlock block;
        const int marksBefore = server.countLog(QStringLiteral("localserver: request 5116"));
        tab.openChatRow(rowOf(tab, kUserB), false);
        const QVariantMap again = b.request({ { QStringLiteral("cmd"), QStringLiteral("send") },
            { QStringLiteral("to"), kUserA }, { QStringLiteral("text"), QStringLiteral("unseen from B") } });
        QVERIFY2(again.value(QStringLiteral("ok")).toBool(), qPrintable(b.errorLog()));
        const QString unseen = QStringLiteral(
            "select serverId from userMessage where dialogId='%1' and message='unseen from B'")
                                   .arg(kUserB);
        QTRY_COMPARE_WITH_TIMEOUT(CWQBuilder::instance()->querySql(uPlatId, unseen).size(), 1, 60000);
        const qint64 unseenId = CWQBuilder::instance()
                                    ->querySql(uPlatId, unseen)
                                    .first()
                                    .value(QStringLiteral("serverId"))
                                    .toLongLong();
        QVERIFY(unseenId > serverId);
        block.release();
        QTRY_VERIFY_WITH_TIMEOUT(
            server.countLog(QStringLiteral("localserver: request 5116")) > marksBefore, 60000);
        QCOMPARE(server.countLog(QStringLiteral("\"lastReadMessageId\":%1").arg(unseenId)), 0);
        QCOMPARE(std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(uPlatId, kUserB))
                     ->lastReadChatSeverId,
            serverId);
        QCOMPARE(b.stop(), 0);
    }

    // The server's notices keep their times over its restarts, so the client that reconnects,
    // or signs in again, and synchronises finds nothing newer: the row keeps the time of its newest notice
    // and its place below the newer conversations. A notices file the server cannot read is kept aside and
    // told in its log; the data file's notices keep the file's times all the same.
    void noticeRowKeepsItsTimeAndPlace()
    {
        ServerProcess server;
        QVERIFY(server.start());
        const quint64 uPlatId
            = signIn(server.port(), QStringLiteral("13800138000"), QStringLiteral("demo1234"));
        QVERIFY(uPlatId);
        // Shown after the sign-in, as the program's main window is: a connection that comes
        // back then resumes the session.
        CWQBuilder::instance()->setMainWinShowed(true);
        QWidget window;
        window.resize(900, 600);
        CWQChatlistTab tab(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(
            rowOf(tab, kNoticeRow) >= 0 && tab.model()->item(rowOf(tab, kNoticeRow))->lastTime != 0, 60000);
        const int place = rowOf(tab, kNoticeRow);
        const quint64 time = tab.model()->item(place)->lastTime;
        QCOMPARE(qint64(time), newestDemoNotice(kUserA));
        QVERIFY(place > 0);

        const QString notices = server.statePath() + QStringLiteral("/notices.json");
        const struct {
            const char* name;
            bool sessionsLost; // the reconnect is refused: the user signs in again
            QByteArray file; // written over the notices file before the start; empty: kept
        } restarts[] = { { "restarted", false, {} }, { "restarted without its sessions", true, {} },
            { "restarted with its notices file damaged", false, "{damaged" } };
        for (const auto& restart : restarts) {
            NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
            NotifySpy status(&CWQNotifyCenter::notifyUserStatus);
            server.kill();
            if (restart.sessionsLost)
                server.dropSessions();
            if (!restart.file.isEmpty()) {
                QFile file(notices);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(restart.file);
            }
            QVERIFY(server.restart());
            if (restart.sessionsLost) {
                QVERIFY(VkTest::waitUntil([&status] {
                    for (const QList<QVariant>& call : status)
                        if (call.at(2).toString() == QLatin1String("The session has expired"))
                            return true;
                    return false;
                }));
                CWQBuilder::instance()->module<CWQModuleReqAccount>()->loginWithPassword(uPlatId);
            }
            QVERIFY2(noticeRowRefreshedAfterSync(spy, uPlatId), restart.name);
            QCOMPARE(tab.model()->item(rowOf(tab, kNoticeRow))->lastTime, time);
            QCOMPARE(rowOf(tab, kNoticeRow), place);
        }
        QVERIFY(server.waitLog(QStringLiteral("cannot read the notices in %1").arg(notices)));
        QFile aside(notices + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), QByteArray("{damaged"));
    }

private:
    // The local server's platform signed in through the account module with the password road,
    // made current and through its first message synchronisation; 0 on failure.
    quint64 signIn(quint16 port, const QString& mobile, const QString& password)
    {
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("VOKARA-LOCAL");
        info.orgId = 1001;
        info.orgName = QStringLiteral("Local org");
        info.vokaraDomain = QStringLiteral("local.vokara");
        info.serverName = QStringLiteral("local");
        info.serverIp = QStringLiteral("127.0.0.1");
        info.serverPort = port;
        info.serverAttr.encryptType = 2;
        CWQSettingsGlobal::instance()->setLoginMobile(mobile);
        CWQBuilder* builder = CWQBuilder::instance();
        CWQUniPlatManager* platform = builder->createPlat(info);
        const quint64 uPlatId = platform->uPlatId();
        builder->setPassword(uPlatId, password);
        platform->startUp();
        if (!VkTest::waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 10000))
            return 0;
        builder->module<CWQModuleReqAccount>()->loginWithPassword(uPlatId);
        if (!VkTest::waitUntil([&] { return builder->getUserStatus(uPlatId) == WQ::WQUserOnline; }, 10000))
            return 0;
        builder->switchLoginedServer(uPlatId);
        const bool synced = VkTest::waitUntil(
            [&] {
                return platform->settings() && platform->settings()->hasFlag(CWQSettings::MessagesSynced);
            },
            20000);
        return synced ? uPlatId : 0;
    }
};

VK_TEST_MAIN(TestChatListTwoClients)
#include "tst_chatlisttwoclients.moc"
