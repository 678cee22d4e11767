// The conversation list and public accounts tables.
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelCard.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "records/NoticeRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQNoticeDB.h"

#include <memory>

namespace {
const quint64 kPlat = 9;

std::unique_ptr<CWQModelChatItem> row(const QString& dialogId)
{
    return std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(kPlat, dialogId));
}

// Stands in for the platform registry: runs queued reads at once and keeps the unread total.
class Directory : public CWQPlatformDirectory {
public:
    QString getUserUniId(quint64) const override { return QStringLiteral("me"); }
    bool queueLocalQuery(quint64, const CWQRunFunctionTask& task) const override
    {
        task.run();
        return true;
    }
    void setPlatUnreadCount(quint64, int count) override { stored = count; }
    int stored = -1;
};

void addReceived(const QString& dialogId, qint64 serverId, int messageType = 1)
{
    CWQModelUserMessage m;
    m.dialogId = dialogId;
    m.serverId = serverId;
    m.sendTime = serverId;
    m.direction = 2;
    m.messageType = messageType;
    CKLUserMessageDB::addMessage(kPlat, &m);
    CWQChatListDB::AddRecordUserMessage(kPlat, &m, false);
}

QStringList ids(const QList<CWQModelChatItem*>& items)
{
    QStringList out;
    for (auto* item : items) {
        out << item->dialogId;
        delete item;
    }
    out.sort();
    return out;
}
}

class TestChatListDB : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;
    CWQChatListDB m_table;

private slots:
    void initTestCase()
    {
        CWQNotifyCenter::registerMetaTypes();
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
    }
    void cleanupTestCase() { m_store.reset(); }
    void init()
    {
        m_store->exec(QStringLiteral("drop table chatList"));
        m_store->exec(QStringLiteral("drop table spokesperson"));
        m_table.checkTable(kPlat);
    }

    void newListHoldsTheNoticeEntry()
    {
        const QList<CWQModelChatItem*> all = CWQChatListDB::getChatItem(kPlat, QString(), false);
        QCOMPARE(all.size(), 1);
        std::unique_ptr<CWQModelChatItem> notice(all.first());
        QCOMPARE(notice->dialogId, QStringLiteral("DIALOGID_NOTICE"));
        QCOMPARE(int(notice->dialogType), -3);
        QCOMPARE(notice->searchName, QStringLiteral("TONGZHI"));
        QCOMPARE(notice->lastReadChatSeverId, 0LL);
        QCOMPARE(int(notice->topFlag), 0);
        QVERIFY(!notice->name.isEmpty());
        QVERIFY(!m_store->scalar(QStringLiteral("select headerResId from chatList")).isNull());
    }

    void readMarkOnlyRises()
    {
        CWQChatListDB::addChatItem(kPlat, QStringLiteral("p1"), 2, QStringLiteral("Peer"), QString());
        CWQChatListDB::markDialogLastReadId(kPlat, QStringLiteral("p1"), 50);
        CWQChatListDB::markDialogLastReadId(kPlat, QStringLiteral("p1"), 40);
        QCOMPARE(row(QStringLiteral("p1"))->lastReadChatSeverId, 50LL);
        CWQChatListDB::markDialogLastReadId(kPlat, QStringLiteral("missing"), 10);
        QVERIFY(!row(QStringLiteral("missing")));
    }

    void messagesCreateRowsAndRaiseTheMark_data()
    {
        QTest::addColumn<int>("messageType");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<int>("dialogType");
        QTest::addColumn<qint64>("mark");
        QTest::newRow("personal, unread") << 1 << false << 2 << qint64(0);
        QTest::newRow("group, read") << 2 << true << 0 << qint64(77);
        QTest::newRow("other type") << 3 << false << -2 << qint64(0);
    }

    void messagesCreateRowsAndRaiseTheMark()
    {
        QFETCH(int, messageType);
        QFETCH(bool, raise);
        QFETCH(int, dialogType);
        QFETCH(qint64, mark);
        CWQModelUserMessage m;
        m.dialogId = QStringLiteral("d1");
        m.serverId = 77;
        m.messageType = messageType;
        CWQChatListDB::AddRecordUserMessage(kPlat, &m, raise);
        auto item = row(QStringLiteral("d1"));
        QVERIFY(item);
        QCOMPARE(int(item->dialogType), dialogType);
        QCOMPARE(item->lastReadChatSeverId, mark);
        m.serverId = 90;
        CWQChatListDB::AddRecordUserMessage(kPlat, &m, false);
        QCOMPARE(row(QStringLiteral("d1"))->lastReadChatSeverId, mark);
        CWQChatListDB::AddRecordUserMessage(kPlat, &m, true);
        QCOMPARE(row(QStringLiteral("d1"))->lastReadChatSeverId, 90LL);
    }

    void addingAnExistingRowKeepsMarkPinAndMenu()
    {
        CWQChatListDB::addChatItem(
            kPlat, QStringLiteral("sp"), 3, QStringLiteral("Account"), QStringLiteral("r1"));
        CWQChatListDB::markDialogLastReadId(kPlat, QStringLiteral("sp"), 120);
        CWQChatListDB::updateDialogTopFlag(kPlat, QStringLiteral("sp"), 1);
        CWQChatListDB::updatePublicPlatformMenu(kPlat, QStringLiteral("sp"), QStringLiteral("{\"menu\":[]}"));
        CWQChatListDB::addChatItem(
            kPlat, QStringLiteral("sp"), 4, QStringLiteral("Renamed"), QStringLiteral("r2"));
        auto item = row(QStringLiteral("sp"));
        QCOMPARE(item->name, QStringLiteral("Renamed"));
        QCOMPARE(item->searchName, QStringLiteral("RENAMED"));
        QCOMPARE(item->headerResId, QStringLiteral("r2"));
        QCOMPARE(int(item->dialogType), 4);
        QCOMPARE(item->lastReadChatSeverId, 120LL);
        QCOMPARE(int(item->topFlag), 1);
        QCOMPARE(item->menuJson, QStringLiteral("{\"menu\":[]}"));
        // A menu for a conversation not in the list is dropped.
        CWQChatListDB::updatePublicPlatformMenu(kPlat, QStringLiteral("nope"), QStringLiteral("{}"));
        QVERIFY(!row(QStringLiteral("nope")));
    }

    void searchTakesTheTextLiterally()
    {
        CWQChatListDB::addChatItem(kPlat, QStringLiteral("a"), 2, QStringLiteral("ab_cd"), QString());
        CWQChatListDB::addChatItem(kPlat, QStringLiteral("b"), 2, QStringLiteral("abXcd"), QString());
        CWQChatListDB::addChatItem(kPlat, QStringLiteral("c"), 2, QStringLiteral("100% sure"), QString());
        CWQChatListDB::addChatItem(kPlat, QStringLiteral("g"), 1, QStringLiteral("abgroup"), QString());
        QCOMPARE(ids(CWQChatListDB::getChatItem(kPlat, QStringLiteral("b_c"), false)), QStringList { "a" });
        QCOMPARE(ids(CWQChatListDB::getChatItem(kPlat, QStringLiteral("0%"), false)), QStringList { "c" });
        QCOMPARE(ids(CWQChatListDB::getChatItem(kPlat, QStringLiteral("o'brien\""), false)), QStringList {});
        QCOMPARE(ids(CWQChatListDB::getChatItem(kPlat, QStringLiteral("tong"), false)),
            QStringList { "DIALOGID_NOTICE" });
        QCOMPARE(
            ids(CWQChatListDB::getChatItem(kPlat, QStringLiteral("ab"), true)), (QStringList { "a", "b" }));
        QCOMPARE(ids(CWQChatListDB::getChatItem(kPlat, QString(), true)), (QStringList { "a", "b", "c" }));
    }

    void serverDialogsGroupsCardsAndContacts()
    {
        CWQUserDialog dialog;
        dialog.dialogId = QStringLiteral("u1");
        dialog.dialogType = 2;
        dialog.name = QStringLiteral("Ann");
        dialog.topFlag = 1;
        QVERIFY(!CWQChatListDB::updateUserDialogInfo(kPlat, &dialog));
        CWQChatListDB::markDialogLastReadId(kPlat, QStringLiteral("u1"), 5);
        dialog.name = QStringLiteral("Anna");
        QVERIFY(CWQChatListDB::updateUserDialogInfo(kPlat, &dialog));
        QCOMPARE(row(QStringLiteral("u1"))->name, QStringLiteral("Anna"));
        QCOMPARE(row(QStringLiteral("u1"))->lastReadChatSeverId, 5LL);

        CKLModelConvGroup group;
        group.dialogId = QStringLiteral("Qun-1");
        group.name = QStringLiteral("Team");
        group.mode = 2;
        CWQChatListDB::AddRecordConvGroup(kPlat, &group);
        QCOMPARE(int(row(QStringLiteral("Qun-1"))->dialogType), 1);
        group.mode = 3;
        CWQChatListDB::AddRecordConvGroup(kPlat, &group);
        QCOMPARE(int(row(QStringLiteral("Qun-1"))->dialogType), 0);
        group.name = QStringLiteral("Team B");
        CWQChatListDB::updateConvGroupItem(kPlat, &group);
        QCOMPARE(row(QStringLiteral("Qun-1"))->name, QStringLiteral("Team B"));

        CWQModelCard card;
        card.userUniId = QStringLiteral("u1");
        card.name = QStringLiteral("Anne");
        CWQChatListDB::AddRecordOrgCard(kPlat, &card);
        QCOMPARE(row(QStringLiteral("u1"))->name, QStringLiteral("Anne"));
        card.userUniId = QStringLiteral("u9");
        CWQChatListDB::AddRecordOrgCard(kPlat, &card);
        QVERIFY(!row(QStringLiteral("u9")));

        CWQModelContact contact;
        contact.userUniId = QStringLiteral("u1");
        contact.name = QStringLiteral("Anne");
        contact.photoResId = row(QStringLiteral("u1"))->headerResId;
        m_store->exec(QStringLiteral("update chatList set headerResId='' where dialogId='u1'"));
        contact.photoResId = QString::fromLatin1("");
        QVERIFY(!CWQChatListDB::AddRecordContact(kPlat, &contact));
        contact.photoResId = QStringLiteral("pic");
        QVERIFY(CWQChatListDB::AddRecordContact(kPlat, &contact));
        QCOMPARE(row(QStringLiteral("u1"))->headerResId, QStringLiteral("pic"));

        QVERIFY(CWQChatListDB::deleteChatItem(kPlat, QStringLiteral("u1")));
        QVERIFY(!row(QStringLiteral("u1")));
        QVERIFY(CWQChatListDB::deleteChatItem(kPlat, QStringLiteral("u1")));
    }

    // An answer that leaves a field out keeps what the row knew of it; one that names a field,
    // empty or not, writes it.
    void anAnswerKeepsTheFieldsItLeavesOut_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("top");
        QTest::newRow("name only") << QVariantMap { { "dialogId", "u2" }, { "name", "Anna B" } } << "Anna B"
                                   << "head-1" << 2 << 1;
        QTest::newRow("nothing but the id") << QVariantMap { { "dialogId", "u2" } } << "Anna"
                                            << "head-1" << 2 << 1;
        QTest::newRow("head and pin named") << QVariantMap { { "dialogId", "u2" }, { "name", "Anna" },
            { "photoResId", "" }, { "topFlag", 0 } }
                                            << "Anna"
                                            << "" << 2 << 0;
        QTest::newRow("everything") << QVariantMap { { "dialogId", "u2" }, { "name", "Ann" },
            { "photoResId", "head-2" }, { "dialogType", 3 }, { "topFlag", 1 } }
                                    << "Ann"
                                    << "head-2" << 3 << 1;
    }
    void anAnswerKeepsTheFieldsItLeavesOut()
    {
        QFETCH(QVariantMap, answer);
        CWQUserDialog known;
        known.dialogId = QStringLiteral("u2");
        known.dialogType = 2;
        known.name = QStringLiteral("Anna");
        known.photoResId = QStringLiteral("head-1");
        known.topFlag = 1;
        CWQChatListDB::updateUserDialogInfo(kPlat, &known);
        QCOMPARE(row(QStringLiteral("u2"))->headerResId, QStringLiteral("head-1"));
        CWQUserDialog told;
        told.fromMap(answer);
        QVERIFY(CWQChatListDB::updateUserDialogInfo(kPlat, &told));
        const std::unique_ptr<CWQModelChatItem> stored = row(QStringLiteral("u2"));
        QTEST(stored->name, "name");
        QTEST(stored->headerResId, "head");
        QTEST(int(stored->dialogType), "type");
        QTEST(int(stored->topFlag), "top");
    }

    void unreadTotalCountsWhatTheUserHasNotRead()
    {
        CKLUserMessageDB messages;
        messages.checkTable(kPlat);
        m_store->exec(QStringLiteral("delete from userMessage"));
        Directory directory;
        CWQPlatformDirectory::install(&directory);
        CKLConvGroupDB groups;
        CWQNoticeDB notices;
        groups.checkTable(kPlat);
        notices.checkTable(kPlat);
        struct OwnRow {
            QString dialogId;
            int forbidSmsDown;
            int status;
        };
        // Muted, and left (the row stays with status 1): neither counts.
        for (const OwnRow& own :
            { OwnRow { QStringLiteral("Qun-ok"), 0, 0 }, OwnRow { QStringLiteral("Qun-muted"), 1, 0 },
                OwnRow { QStringLiteral("Qun-left"), 0, 1 } }) {
            CKLModelConvGroupMember self;
            self.dialogId = own.dialogId;
            self.userUniId = QStringLiteral("me");
            self.forbidSmsDown = own.forbidSmsDown;
            self.status = own.status;
            self.id = 100;
            CKLConvGroupDB::addMember(kPlat, &self);
        }
        // One notice the user has not confirmed, with its creator's row.
        CWQModelNoticeEntity notice;
        notice.noticeUniId = QStringLiteral("n1@d");
        notice.noticeId = 1;
        notice.creatorUniId = QStringLiteral("boss");
        notice.selfMemberStatus = 0;
        CWQNoticeDB::addNotice(kPlat, &notice);
        CWQModelNoticeMember creator;
        creator.id = 1;
        creator.noticeUniId = notice.noticeUniId;
        creator.userUniId = notice.creatorUniId;
        CWQNoticeDB::addNoticeMember(kPlat, &creator);
        QCOMPARE(CWQNoticeDB::getNoticeChatUnread(kPlat), 1);

        addReceived(QStringLiteral("peer"), 1);
        addReceived(QStringLiteral("peer"), 2);
        CWQChatListDB::markDialogLastReadId(kPlat, QStringLiteral("peer"), 1);
        addReceived(QStringLiteral("Qun-ok"), 3, 2);
        addReceived(QStringLiteral("Qun-muted"), 4, 2);
        addReceived(QStringLiteral("Qun-left"), 7, 2);
        addReceived(QStringLiteral("Qun-none"), 6, 2); // no member row for the user
        CKLModelConvGroup multi;
        multi.dialogId = QStringLiteral("Qun-multi");
        multi.mode = 1;
        CWQChatListDB::AddRecordConvGroup(kPlat, &multi);
        addReceived(QStringLiteral("Qun-multi"), 5, 2);

        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        CWQChatListDB::getPlatUnreadAsync(&m_table, kPlat);
        CWQPlatformDirectory::install(nullptr);
        // peer 1 + Qun-ok 1 + multi-send 1 (no member check) + the notice; the muted group, the
        // group the user left and the group without the user's row add nothing.
        const int expected = 4;
        QCOMPARE(directory.stored, expected);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_DBANSYNC_PLATUNREAD);
        QCOMPARE(spy.at(0).at(4).toMap().value(QStringLiteral("count")).toInt(), expected);
    }

    void publicAccounts()
    {
        CWQModelSpokesperson s;
        s.userUniId = QStringLiteral("pub1");
        s.id = 1LL << 40;
        s.orgId = 5;
        s.name = QStringLiteral("News");
        s.type = 1;
        CWQChatListDB::updateSpokesperson(kPlat, &s);
        s.name = QStringLiteral("News 2");
        CWQChatListDB::updateSpokesperson(kPlat, &s);
        const QVariantList family1 = CWQChatListDB::getSpokespersons(kPlat, true);
        QCOMPARE(family1.size(), 1);
        std::unique_ptr<CWQModelSpokesperson> first(
            reinterpret_cast<CWQModelSpokesperson*>(family1.first().value<quintptr>()));
        QCOMPARE(first->name, QStringLiteral("News 2"));
        QCOMPARE(first->id, 1LL << 40);
        QVERIFY(CWQChatListDB::getSpokespersons(kPlat, false).isEmpty());
        std::unique_ptr<CWQModelSpokesperson> byId(
            CWQChatListDB::getSpokespersonByDialogId(kPlat, QStringLiteral("pub1")));
        QVERIFY(byId);
        QCOMPARE(byId->orgId, quint64(5));
    }
};

VK_TEST_MAIN(TestChatListDB)
#include "tst_chatlistdb.moc"
