// The conversation list over the real conversation-list module and the platform's store,
// filled directly: rows and unread counts as the store holds them, a received message, and
// the read mark that opening a conversation saves.
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatlistTab.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQModelUserMessage.h"
#include "shell/widgets/CWQUnReadLabel.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "tests/support/VkTest.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

constexpr quint64 kPlat = 8100;

qint64 g_serverId = 1000;

// A received text stored the way the message module stores a pushed one.
void storeReceived(const QString& dialogId, qint64 sendTime)
{
    CWQModelUserMessage message;
    message.dialogId = dialogId;
    message.serverId = ++g_serverId;
    message.clientRecordId = QStringLiteral("c%1").arg(g_serverId);
    message.recordDomain = QStringLiteral("a.vk");
    message.messageType = 1;
    message.direction = 2;
    message.sender = dialogId;
    message.message = QStringLiteral("text %1").arg(g_serverId);
    message.sendTime = sendTime;
    message.sendingState = 0;
    CKLUserMessageDB::addMessage(kPlat, &message);
}

QStringList order(const CWQChatlistTab& tab)
{
    QStringList ids;
    for (int row = 0; row < tab.model()->rowCount(); ++row)
        ids << tab.model()->item(row)->dialogId;
    return ids;
}

} // namespace

class TestChatListModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800000001"));
        CWQModelUserMessage::installTextConverters();
        CWQServiceStartup::install();
        CWQModelRealServerInfo info;
        info.serverIdentity = QStringLiteral("srv-list");
        info.orgId = 81;
        info.uPlatId = kPlat;
        info.vokaraDomain = QStringLiteral("a.vk");
        // No server: the connection is refused and tried again, the local-query thread runs.
        info.serverIp = QStringLiteral("127.0.0.1");
        info.serverPort = 1;
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(info);
        CWQBuilder::instance()->initDB(kPlat);
        CWQBuilder::instance()->switchLoginedServer(kPlat);
        platform->startUp();
        platform->settings()->saveSyncMsgTime(1); // messages were synchronised once: counts are real
    }
    void cleanupTestCase() { CWQBuilder::destroy(); }

    void storedRowsReceivedMessageAndReadMark()
    {
        const struct {
            const char* id;
            const char* name;
            qint64 time;
            int messages;
        } rows[] = { { "alice@a.vk", "Alice", 1700000100000, 2 }, { "bob@a.vk", "Bob", 1700000300000, 1 },
            { "carol@a.vk", "Carol", 1700000200000, 0 } };
        for (const auto& entry : rows) {
            CWQChatListDB::addChatItem(
                kPlat, QString::fromLatin1(entry.id), 2, QString::fromLatin1(entry.name), QString());
            for (int i = 0; i < qMax(1, entry.messages); ++i)
                storeReceived(QString::fromLatin1(entry.id), entry.time + i);
            if (entry.messages == 0)
                CWQChatListDB::markDialogLastReadId(kPlat, QString::fromLatin1(entry.id), g_serverId);
        }

        QWidget window;
        window.resize(900, 600);
        CWQChatlistTab tab(&window);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(tab.model()->rowCount() >= 3, 10000);
        QVERIFY(order(tab).indexOf("bob@a.vk") < order(tab).indexOf("carol@a.vk"));
        QVERIFY(order(tab).indexOf("carol@a.vk") < order(tab).indexOf("alice@a.vk"));
        // The badge shows what the store counts.
        QCOMPARE(tab.unreadBadge()->unreadCount(), 3);
        QCOMPARE(tab.unreadBadge()->unreadCount(), CWQChatListDB::computePlatUnread(kPlat));

        // A received message: stored, announced, and its row comes to the top with one more unread.
        storeReceived(QStringLiteral("carol@a.vk"), 1700000900000);
        CWQNotifyCenter::instance()->wqNotifyRefresh(kPlat, WQNR::NOTIFY_USERMESSAGE_RECV, 0, QString(),
            { { "dialogId", "carol@a.vk" }, { "mute", 0 }, { "beenRead", 0 } });
        QTRY_COMPARE_WITH_TIMEOUT(order(tab).indexOf("carol@a.vk"), 0, 10000);
        QCOMPARE(tab.model()->item(0)->unReadCount, 1u);
        QCOMPARE(tab.unreadBadge()->unreadCount(), 4);
        QCOMPARE(tab.unreadBadge()->unreadCount(), CWQChatListDB::computePlatUnread(kPlat));

        // Opening it clears the count and raises the stored read mark to its newest message.
        const qint64 newest = g_serverId;
        tab.openChatRow(0, false);
        QCOMPARE(tab.currentChatItem()->unReadCount, 0u);
        QTRY_COMPARE_WITH_TIMEOUT(
            std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(kPlat, "carol@a.vk"))
                ->lastReadChatSeverId,
            newest, 10000);
        QCOMPARE(tab.unreadBadge()->unreadCount(), 3);
        QCOMPARE(tab.unreadBadge()->unreadCount(), CWQChatListDB::computePlatUnread(kPlat));
    }

    // The module matches the key on the stored full pinyin and on the initials of the names.
    void searchByNamePinyinAndInitials_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name") << "张三" << QStringList({ "zhang@a.vk" });
        QTest::newRow("full pinyin") << "zhangsan" << QStringList({ "zhang@a.vk" });
        QTest::newRow("initials") << "ZS" << QStringList({ "zhang@a.vk", "zhao@a.vk" });
        QTest::newRow("initials, lower case") << "zs" << QStringList({ "zhang@a.vk", "zhao@a.vk" });
        QTest::newRow("initials inside the name")
            << "S" << QStringList({ "lisi@a.vk", "zhang@a.vk", "zhao@a.vk" });
        QTest::newRow("initials of two names only") << "LS" << QStringList({ "lisi@a.vk" });
        QTest::newRow("latin name") << "dav" << QStringList({ "dave@a.vk" });
        QTest::newRow("nothing") << "zsx" << QStringList();
    }
    void searchByNamePinyinAndInitials()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        const struct {
            const char* id;
            const char* name;
        } rows[] = { { "zhang@a.vk", "张三" }, { "zhao@a.vk", "赵思" }, { "lisi@a.vk", "李四" },
            { "dave@a.vk", "Dave" } };
        for (const auto& entry : rows) {
            CWQChatListDB::addChatItem(
                kPlat, QString::fromLatin1(entry.id), 2, QString::fromUtf8(entry.name), QString());
            storeReceived(QString::fromLatin1(entry.id), 1700000500000);
        }
        QWidget window;
        CWQChatlistTab tab(&window);
        QTRY_VERIFY_WITH_TIMEOUT(order(tab).contains("dave@a.vk"), 10000);
        tab.searchBox()->setText(text);
        QVERIFY(tab.searchModel());
        QStringList ids;
        const auto searched = [&] {
            ids.clear();
            for (int row = 0; row < tab.searchModel()->rowCount(); ++row)
                ids << tab.searchModel()->item(row)->dialogId;
            ids.sort();
            return ids;
        };
        if (found.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(
                tab.listPages()->currentWidget()->objectName(), QStringLiteral("searchNoResult"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(searched(), found, 10000);
    }
};

VK_TEST_MAIN(TestChatListModule)
#include "tst_chatlistmodule.moc"
