// The message table and the group files table on a temporary encrypted database.
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "core/CWQNotifyCenter.h"
#include "records/CWQModelUserMessage.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQStoreLookupImpl.h"

#include <QSqlDriver>

#include <sqlcipher/sqlite3.h>

#include <functional>
#include <memory>
#include <thread>
#include <tuple>

namespace {
// The only platform with a store in this program; 4711 below stands for one without.
const quint64 kPlat = 7;
// Used as dialog and, in message() and receivedRange(), also as sender, as in a chat with a single
// person.
const QString kDialog = QStringLiteral("1001@dom");

// Direction 2 is a received message, 1 one of our own. Server id 0 is for a message the server has
// not numbered yet. The text follows from the server id, "text 90" for 90, which lets a test see
// whose text a row holds. The client id and the row id are left for the test to set.
CWQModelUserMessage message(qint64 serverId, qint64 sendTime, int direction = 2)
{
    CWQModelUserMessage m;
    m.serverId = serverId;
    m.sendTime = sendTime;
    m.direction = direction;
    m.dialogId = kDialog;
    m.messageType = 1;
    m.sender = QStringLiteral("1001@dom");
    m.message = QStringLiteral("text %1").arg(serverId);
    m.recordDomain = QStringLiteral("dom");
    return m;
}

// Reads the row afresh from the database on every call. The result is null when there is no such
// row, so calls that use it directly count on the row being there.
std::unique_ptr<CWQModelUserMessage> byId(qint64 id)
{
    return std::unique_ptr<CWQModelUserMessage>(CKLUserMessageDB::getMessageByMsgId(kPlat, id));
}

// Received messages of kDialog with server ids from..to, unread by their flag as the store
// keeps them: reading moves the conversation's mark, not the flags.
QString receivedRange(int from, int to)
{
    // Fills in thousands of rows with one statement and without addMessage, so nothing is looked
    // up or filled in on the way. receivedRange(1, 50) gives 50 rows whose server id and send time
    // both run from 1 to 50. The first number is written before the upper end is looked at, so a
    // range that ends before it starts still gives one row.
    return QStringLiteral("with recursive n(i) as (select %1 union all select i+1 from n where i<%2) "
                          "insert into userMessage(serverId, direction, dialogId, sender, message, "
                          "sendTime, sendingState, beenRead) select i, 2, '%3', '%3', 'text', i, 2, 0 from n")
        .arg(from)
        .arg(to)
        .arg(kDialog);
}
}

// One store is opened for the class, and init empties both tables before each test function and
// data row. Indexes and triggers are not reset by that, so a test that changes those has to put
// them back itself. Several tests compare the work of a query on a small and on a large
// conversation, measured by stepsOf.
class TestUserMessageDB : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;
    // Needed for checkTable, which is called on an object, and as an argument of getHistoryMsgs;
    // the other table calls here are static.
    CKLUserMessageDB m_table;

    // The work of a query in SQLite's progress calls (one per step of its loops), not in time.
    int stepsOf(const std::function<void()>& run)
    {
        // A progress handler belongs to one connection, so it has to be set on the very handle the
        // store's queries run on.
        auto* db = static_cast<sqlite3*>(m_store->db().driver()->handle().value<void*>());
        int steps = 0;
        // With an interval of 1 SQLite calls back as often as it can. The comma expression counts
        // the call and returns 0; any other value would make SQLite break off the query.
        sqlite3_progress_handler(
            db, 1, [](void* n) { return ++*static_cast<int*>(n), 0; }, &steps);
        run();
        // The handler points to the local counter, so it has to be removed before this function
        // returns.
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        return steps;
    }

private slots:
    void initTestCase()
    {
        // The tests below take the notification type and whole message records out of QVariants,
        // so their types are registered before the first notification.
        CWQNotifyCenter::registerMetaTypes();
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        m_table.checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }
    void init()
    {
        // Both tables are emptied, since tests count all rows of either.
        QVERIFY(m_store->exec(QStringLiteral("delete from userMessage")));
        QVERIFY(m_store->exec(QStringLiteral("delete from convGroupFiles")));
    }

    void addMessageInsertsOnceAndReportsDuplicates()
    {
        CWQModelUserMessage local = message(0, 0, 1);
        local.clientRecordId = QStringLiteral("client-1");
        // Taken before the call as the lower limit: a send time of 0 is replaced by the current
        // time.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &local), int(CKLUserMessageDB::Inserted));
        // addMessage writes the new row id back into the caller's record, and the filled-in send
        // time with it.
        QVERIFY(local.id > 0);
        QVERIFY(local.sendTime >= before);

        // The server echoes our own message: same client id, now with a server id.
        CWQModelUserMessage echo = message(50, 1000, 1);
        echo.clientRecordId = QStringLiteral("client-1");
        // The stored row has no server id yet, so the echo is recognised by its client id. Nothing
        // is inserted; the separate result tells the caller that the row still lacks its server
        // id, and the echo gets the id of that row.
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &echo), int(CKLUserMessageDB::StoredWithoutServerId));
        QCOMPARE(echo.id, local.id);

        CWQModelUserMessage received = message(60, 2000);
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &received), int(CKLUserMessageDB::Inserted));
        CWQModelUserMessage again = message(60, 2000);
        // Here the server id and the dialog are already stored. The record still learns the id of
        // the existing row, so the caller can go on with it.
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &again), int(CKLUserMessageDB::AlreadyStored));
        QCOMPARE(again.id, received.id);
        CWQModelUserMessage elsewhere = message(60, 2000);
        elsewhere.dialogId = QStringLiteral("other");
        // The same server id in another dialog is a different message: only the pair identifies
        // one.
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &elsewhere), int(CKLUserMessageDB::Inserted));
        // The three rows are our own message, number 60 in kDialog and number 60 in "other".
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from userMessage")).toInt(), 3);
    }

    void failedInsertIsReportedAsFailed()
    {
        CWQModelUserMessage m = message(70, 3000);
        QVERIFY(CKLUserMessageDB::addMessage(kPlat, &m) == CKLUserMessageDB::Inserted);
        // The trigger makes every insert fail from here on, while look-ups still work; that
        // separates a failed insert from a duplicate.
        QVERIFY(
            m_store->exec(QStringLiteral("create trigger refuse before insert on userMessage begin select "
                                         "raise(abort, 'refused'); end")));
        CWQModelUserMessage next = message(71, 3001);
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &next), int(CKLUserMessageDB::AddFailed));
        // The id stays 0, so a record that was not stored cannot be mistaken for one that was.
        QCOMPARE(next.id, 0LL);
        CWQModelUserMessage viaUpdate = message(72, 3002);
        // The message is unknown, so this call has to insert it. The refused insert comes back as
        // id 0.
        QCOMPARE(CKLUserMessageDB::updateMessageAfterSend(kPlat, &viaUpdate, false), 0LL);
        // init() deletes rows only; a trigger left behind would refuse the inserts of all later
        // tests.
        QVERIFY(m_store->exec(QStringLiteral("drop trigger refuse")));
    }

    void readBackAndWrittenAgainKeepsEveryField()
    {
        CWQModelUserMessage m = message(80, 4000);
        m.clientRecordId = QStringLiteral("client-80");
        m.beenRead = 1;
        m.extraProp = QStringLiteral("{\"a\":1}");
        m.displayRule = QStringLiteral("rule");
        // A negative value, to see that the sign is kept.
        m.priority = -3;
        m.cache = QStringLiteral("cached");
        // Cut to 32 bits, both this and the group id below would come back as 0.
        m.refId = 1LL << 40;
        m.groupId = 1LL << 35;
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &m), int(CKLUserMessageDB::Inserted));

        auto back = byId(m.id);
        QVERIFY(back);
        QCOMPARE(back->clientRecordId, m.clientRecordId);
        // QCOMPARE wants the same type on both sides, hence the cast.
        QCOMPARE(int(back->beenRead), 1);
        QCOMPARE(back->extraProp, m.extraProp);
        QCOMPARE(back->displayRule, m.displayRule);
        QCOMPARE(int(back->priority), -3);
        QCOMPARE(back->cache, m.cache);
        QCOMPARE(back->refId, m.refId);
        QCOMPARE(back->groupId, m.groupId);
        QCOMPARE(back->recordDomain, m.recordDomain);

        back->message = QStringLiteral("edited");
        // The record as read is written back whole. A field lost in reading would thus be erased
        // in the row, which the checks below look for.
        QCOMPARE(CKLUserMessageDB::updateMessageAfterSend(kPlat, back.get(), true), m.id);
        auto again = byId(m.id);
        QCOMPARE(again->message, QStringLiteral("edited"));
        QCOMPARE(int(again->beenRead), 1);
        QCOMPARE(again->clientRecordId, m.clientRecordId);
    }

    void updateAfterSendFollowsOverwrite()
    {
        CWQModelUserMessage sending = message(0, 5000, 1);
        sending.clientRecordId = QStringLiteral("c-90");
        sending.sendingState = 1;
        CKLUserMessageDB::addMessage(kPlat, &sending);

        CWQModelUserMessage answer = message(90, 5100, 1);
        answer.clientRecordId = QStringLiteral("c-90");
        answer.sendingState = 0;
        // The row has no server id, so it is found by the client id. Even without overwrite the
        // answer is taken over: server id 90, sending state 0 and the text "text 90".
        QCOMPARE(CKLUserMessageDB::updateMessageAfterSend(kPlat, &answer, false), sending.id);
        QCOMPARE(byId(sending.id)->serverId, 90LL);
        QCOMPARE(int(byId(sending.id)->sendingState), 0);

        // Carries no client id, so it can only be matched by server id 90, which the row has by
        // now.
        CWQModelUserMessage changed = message(90, 5100, 1);
        changed.message = QStringLiteral("server edit");
        // The row already has its server id, so without overwrite the edited text is not taken.
        // The id of the row is returned all the same, so the result does not tell whether anything
        // was written.
        QCOMPARE(CKLUserMessageDB::updateMessageAfterSend(kPlat, &changed, false), sending.id);
        QCOMPARE(byId(sending.id)->message, QStringLiteral("text 90"));
        CWQModelUserMessage overwrite = changed;
        // Clears a row id the copy may have brought along, so the row has to be found by its
        // server id again.
        overwrite.id = 0;
        // With overwrite the same record does replace the stored text.
        QCOMPARE(CKLUserMessageDB::updateMessageAfterSend(kPlat, &overwrite, true), sending.id);
        QCOMPARE(byId(sending.id)->message, QStringLiteral("server edit"));
    }

    void draftIsRewrittenNotDuplicated()
    {
        CWQModelUserMessage draft = message(0, 6000, 1);
        // Sending state -1 marks a draft. A dialog has one draft row, which is looked for by this
        // state.
        draft.sendingState = -1;
        const qint64 draftId = CKLUserMessageDB::updateDraftOrAddMessage(kPlat, &draft, true);
        QVERIFY(draftId > 0);
        CWQModelUserMessage sending = message(0, 6100, 1);
        sending.sendingState = 1;
        // Sending turns the draft's row into the message: same row id, state 1 instead of -1.
        // Otherwise the draft would stay behind next to the message.
        QCOMPARE(CKLUserMessageDB::updateDraftOrAddMessage(kPlat, &sending, true), draftId);
        // Only the return value tells the row; the record passed in is left without an id.
        QCOMPARE(sending.id, 0LL);
        QCOMPARE(int(byId(draftId)->sendingState), 1);

        // Many writers storing a draft at once still leave one row: look-up and insert are one step.
        QVERIFY(m_store->exec(QStringLiteral("delete from userMessage")));
        std::vector<std::thread> writers;
        for (int i = 0; i < 8; ++i) {
            // The counter is copied, since the loop goes on changing it while the thread runs.
            // Each writer has its own record and its own send time.
            writers.emplace_back([i] {
                CWQModelUserMessage d = message(0, 7000 + i, 1);
                d.sendingState = -1;
                CKLUserMessageDB::updateDraftOrAddMessage(kPlat, &d, true);
            });
        }
        for (auto& w : writers)
            w.join();
        // All writers have been joined, so the count is final. Two of them finding no draft at the
        // same moment would have left two rows.
        QCOMPARE(
            m_store->scalar(QStringLiteral("select count(*) from userMessage where sendingState=-1")).toInt(),
            1);
    }

    void unreadAndNewestRespectTheRules()
    {
        // Received and unread, with server ids 101 to 105. Then come 110, which we sent, 111,
        // which is received but already read, and a draft without a server id that has the latest
        // time.
        for (int i = 1; i <= 5; ++i) {
            CWQModelUserMessage m = message(100 + i, 8000 + i);
            CKLUserMessageDB::addMessage(kPlat, &m);
        }
        CWQModelUserMessage sent = message(110, 8010, 1);
        CKLUserMessageDB::addMessage(kPlat, &sent);
        CWQModelUserMessage read = message(111, 8011);
        read.beenRead = 1;
        CKLUserMessageDB::addMessage(kPlat, &read);
        CWQModelUserMessage draft = message(0, 9000, 1);
        draft.sendingState = -1;
        CKLUserMessageDB::updateDraftOrAddMessage(kPlat, &draft, true);

        // Above 102 there are 103, 104 and 105; 110 does not count because we sent it, and 111
        // because it is flagged read.
        QCOMPARE(CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 102), 3);
        // The mark itself counts as read: with 105 as the mark nothing is left.
        QCOMPARE(CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 105), 0);
        QCOMPARE(CKLUserMessageDB::getUserChatUnread(kPlat, QString(), 0), 0);
        // The same rule picks the texts, newest first and at most two, so 103 falls off the end.
        QCOMPARE(CKLUserMessageDB::getMessageList(kPlat, kDialog, 102, 2),
            QStringList({ QStringLiteral("text 105"), QStringLiteral("text 104") }));

        auto top = std::unique_ptr<CWQModelUserMessage>(
            CKLUserMessageDB::GetLastMsgOrderByServerId(kPlat, kDialog));
        // Direction and read flag do not matter for the last message, so it is 111.
        QCOMPARE(top->serverId, 111LL);
        const dbContextPtr context = CWQDbContext::find(kPlat);
        // The _unsafe functions work on the database they are given and leave the locking to the
        // caller, so the lock is held to the end of this test.
        QMutexLocker lock(&context->mutex);
        auto newest = std::unique_ptr<CWQModelUserMessage>(
            CKLUserMessageDB::getLastMsgOrderBySendTime_unsafe(kDialog, context->database));
        QCOMPARE(newest->serverId, 111LL); // the newer draft is left out
        auto stored = std::unique_ptr<CWQModelUserMessage>(
            CKLUserMessageDB::getDraftMsg_unsafe(kDialog, context->database));
        QVERIFY(stored);
        QCOMPARE(int(stored->sendingState), -1);
        // A mark of 0 leaves all five unread messages, 101 to 105.
        QCOMPARE(CKLUserMessageDB::getUserChatUnread_unsafe(context->database, kDialog, 0), 5);
    }

    void unreadCountVisitsOnlyWhatIsAboveTheMark_data()
    {
        QTest::addColumn<bool>("fileFromBefore");
        QTest::newRow("new file") << false;
        QTest::newRow("file from before the unread index") << true;
    }
    void unreadCountVisitsOnlyWhatIsAboveTheMark()
    {
        // Every message that arrives in an open chat asks for its conversation's count: the
        // work must not grow with the read messages the conversation holds. The work is
        // counted in SQLite's progress calls (one per step of its loops), not in time.
        QFETCH(bool, fileFromBefore);
        if (fileFromBefore) {
            // Without the index the database looks like one made before it existed; checkTable
            // then has to create it.
            QVERIFY(m_store->exec(QStringLiteral("drop index message_dialog_unread_index")));
            m_table.checkTable(kPlat);
        }
        // Set by the lambda below along with the count it returns, so each call leaves its own
        // work here.
        int steps = 0;
        auto unreadAboveMark = [&] {
            int unread = 0;
            steps = stepsOf([&] { unread = CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 100000); });
            return unread;
        };
        // Server ids 1 to 50 lie below the mark of 100000 and so count as read, although their
        // flag still says 0. The three in the next line lie above it.
        QVERIFY(m_store->exec(receivedRange(1, 50)));
        QVERIFY(m_store->exec(receivedRange(100001, 100003)));
        QCOMPARE(unreadAboveMark(), 3);
        const int fewRead = steps;
        // Shows that the handler really counts; at 0 the comparison below would prove nothing.
        QVERIFY(fewRead > 0);
        QVERIFY(m_store->exec(receivedRange(51, 3000)));
        QCOMPARE(unreadAboveMark(), 3);
        // 2950 more messages below the mark may cost 8 more steps at most. Walking over them would
        // add thousands.
        QVERIFY2(steps <= fewRead + 8,
            qPrintable(
                QStringLiteral("%1 steps with 50 read messages, %2 with 3000").arg(fewRead).arg(steps)));
    }

    // An open chat that is not read asks for its count with every message that arrives: the work
    // must not grow with the unread messages it holds either.
    void unreadCountDoesNotRecountWhatArrived()
    {
        QVERIFY(m_store->exec(receivedRange(1, 50)));
        // The first call does the counting. The work is measured on the call after it, when the
        // count is already kept.
        QCOMPARE(CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 0), 50);
        const int few = stepsOf([] { CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 0); });
        // These 2950 rows arrive by plain SQL, so the kept count has to notice writes that did not
        // go through addMessage.
        QVERIFY(m_store->exec(receivedRange(51, 3000)));
        int unread = 0;
        const int many = stepsOf([&] { unread = CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 0); });
        QCOMPARE(unread, 3000);
        // The new total has to be right, 3000, without visiting the 3000 rows for it.
        QVERIFY2(many <= few + 8,
            qPrintable(QStringLiteral("%1 steps with 50 unread messages, %2 with 3000").arg(few).arg(many)));
    }

    // The count kept from an earlier call follows every kind of write to the messages, and a
    // moved read mark is counted afresh.
    void unreadCountFollowsEveryWrite_data()
    {
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<bool>("checkAgain");
        QTest::addColumn<qint64>("mark");
        QTest::addColumn<int>("expected");
        // %1 is used twice, as server id and as send time. The calls to arg() then fill in
        // direction, dialog and read flag, in that order.
        const QString insert = QStringLiteral(
            "insert into userMessage(serverId, direction, dialogId, sendTime, sendingState, beenRead) "
            "values (%1, %2, '%3', %1, 2, %4)");
        const QString other = QStringLiteral("2002@dom");
        // The starting point of every row: server ids 1 to 20 with the mark at 10 leave 10 unread,
        // and the expected numbers are the difference from that.
        QTest::newRow("nothing written") << QStringList() << false << qint64(10) << 10;
        QTest::newRow("received above the mark")
            << QStringList { insert.arg(30).arg(2).arg(kDialog).arg(0) } << false << qint64(10) << 11;
        // A second row with server id 10 is not above the mark, so the count stays.
        QTest::newRow("received at the mark")
            << QStringList { insert.arg(10).arg(2).arg(kDialog).arg(0) } << false << qint64(10) << 10;
        QTest::newRow("sent") << QStringList { insert.arg(31).arg(1).arg(kDialog).arg(0) } << false
                              << qint64(10) << 10;
        QTest::newRow("received already read")
            << QStringList { insert.arg(32).arg(2).arg(kDialog).arg(1) } << false << qint64(10) << 10;
        QTest::newRow("another conversation")
            << QStringList { insert.arg(33).arg(2).arg(other).arg(0) } << false << qint64(10) << 10;
        // 12 and 13 drop out of the ten: 8.
        QTest::newRow("flagged read")
            << QStringList { QStringLiteral("update userMessage set beenRead=1 where serverId in (12, 13)") }
            << false << qint64(10) << 8;
        // Setting and clearing the flag has to cancel out; a count that only went down would end
        // at 9.
        QTest::newRow("flag cleared")
            << QStringList { QStringLiteral("update userMessage set beenRead=1 where serverId=12"),
                   QStringLiteral("update userMessage set beenRead=0 where serverId=12") }
            << false << qint64(10) << 10;
        // 16 to 20 go, 11 to 15 remain.
        QTest::newRow("deleted") << QStringList {
            QStringLiteral("delete from userMessage where serverId>15")
        } << false << qint64(10) << 5;
        // 20 becomes -80 and falls below the mark without being deleted or read.
        QTest::newRow("server id below the mark") << QStringList {
            QStringLiteral("update userMessage set serverId=serverId-100 where serverId=20")
        } << false << qint64(10) << 9;
        // The row stays unread but now belongs to the other conversation.
        QTest::newRow("moved to another conversation") << QStringList {
            QStringLiteral("update userMessage set dialogId='%1' where serverId=20").arg(other)
        } << false << qint64(10) << 9;
        // The insert happens and is then rolled back. A kept count that was raised by it has to
        // come down again.
        QTest::newRow("undone") << QStringList { QStringLiteral("savepoint w"),
            insert.arg(34).arg(2).arg(kDialog).arg(0), QStringLiteral("rollback to w"),
            QStringLiteral("release w") }
                                << false << qint64(10) << 10;
        // Nothing is written; the kept count belongs to mark 10 and must not be used for 15, above
        // which 16 to 20 are left.
        QTest::newRow("mark moved") << QStringList() << false << qint64(15) << 5;
        // The kept count must not outlive the table it was taken from. The new table is filled
        // with the same 20 messages, so 10 is again correct.
        QTest::newRow("table made again")
            << QStringList { QStringLiteral("drop table userMessage") } << true << qint64(10) << 10;
    }
    void unreadCountFollowsEveryWrite()
    {
        QFETCH(QStringList, writes);
        QFETCH(bool, checkAgain);
        QFETCH(qint64, mark);
        QFETCH(int, expected);
        QVERIFY(m_store->exec(receivedRange(1, 20)));
        // Makes sure a count is kept before the writes; without this call the last checks would
        // only see a fresh count.
        QCOMPARE(CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, 10), 10);
        for (const QString& write : writes)
            QVERIFY2(m_store->exec(write), qPrintable(write));
        if (checkAgain) {
            // Creates the dropped table again, so that it can be filled as before.
            m_table.checkTable(kPlat);
            QVERIFY(m_store->exec(receivedRange(1, 20)));
        }
        QCOMPARE(CKLUserMessageDB::getUserChatUnread(kPlat, kDialog, mark), expected);
        const dbContextPtr context = CWQDbContext::find(kPlat);
        QMutexLocker lock(&context->mutex);
        // Asks once more through the form that expects the caller to hold the lock; both have to
        // agree.
        QCOMPARE(CKLUserMessageDB::getUserChatUnread_unsafe(context->database, kDialog, mark), expected);
    }

    void lookupsVisitNoMoreAsAConversationGrows_data()
    {
        QTest::addColumn<bool>("fileFromBefore");
        QTest::newRow("new file") << false;
        QTest::newRow("file from before the server id index") << true;
    }
    // Leaving a chat reads its last message by server id, every conversation-list load reads
    // which conversations have unread messages, and every arrival is looked up by its server id
    // before it is stored: none may visit every message of its conversation.
    void lookupsVisitNoMoreAsAConversationGrows()
    {
        QFETCH(bool, fileFromBefore);
        if (fileFromBefore) {
            // Turns the database into one from before this index, which checkTable has to bring up
            // to date.
            QVERIFY(m_store->exec(QStringLiteral("drop index message_dialog_serverId_index")));
            m_table.checkTable(kPlat);
        }
        const QString sentOnly = QStringLiteral("sent@dom");
        const QString allRead = QStringLiteral("read@dom");
        const QString otherUnread = QStringLiteral("other@dom");
        // Three conversations with one message each, all with server id 900000, which is allowed
        // because the dialogs differ. Only "other@dom" has something unread: the first was sent by
        // us, the second is flagged read.
        for (const auto& [dialog, direction, read] : { std::make_tuple(sentOnly, 1, 0),
                 std::make_tuple(allRead, 2, 1), std::make_tuple(otherUnread, 2, 0) }) {
            CWQModelUserMessage m = message(900000, 1);
            m.dialogId = dialog;
            m.direction = direction;
            m.beenRead = read;
            CKLUserMessageDB::addMessage(kPlat, &m);
        }
        const QSet<QString> expected { kDialog, otherUnread };
        qint64 last = 0;
        QSet<QString> unread;
        // Measures the three look-ups one after the other. A braced list is evaluated from left to
        // right, so the last message is read before the arrival is stored. Each run needs a new
        // server id, or addMessage would report a duplicate.
        auto work = [&](qint64 arrival) {
            CWQModelUserMessage m = message(arrival, arrival);
            return QVector<int> {
                stepsOf([&] {
                    // The record is owned by the temporary pointer, which frees it once the server
                    // id has been copied out.
                    last = std::unique_ptr<CWQModelUserMessage>(
                        CKLUserMessageDB::GetLastMsgOrderByServerId(kPlat, kDialog))
                               ->serverId;
                }),
                stepsOf([&] { unread = CKLUserMessageDB::dialogsWithUnread(kPlat); }),
                stepsOf([&] {
                    QCOMPARE(CKLUserMessageDB::addMessage(kPlat, &m), int(CKLUserMessageDB::Inserted));
                }),
            };
        };
        QVERIFY(m_store->exec(receivedRange(1, 50)));
        const QVector<int> few = work(10001);
        // The arrival 10001 was stored after this look-up, so the last message was still 50.
        QCOMPARE(last, 50LL);
        QCOMPARE(unread, expected);
        QVERIFY(m_store->exec(receivedRange(51, 3000)));
        const QVector<int> many = work(10002);
        // Now the arrival of the first run is the highest, above the 3000 messages filled in
        // since; 10002 came after the look-up.
        QCOMPARE(last, 10001LL);
        QCOMPARE(unread, expected);
        // In the order of the three steps in work(), since the index ties a name to its numbers.
        const char* names[] = { "last by server id", "unread conversations", "storing an arrival" };
        // Gathers every look-up that grew, so one failure names them all and not just the first.
        QStringList grown;
        for (int i = 0; i < few.size(); ++i)
            if (many.at(i) > few.at(i) + 8)
                grown << QStringLiteral("%1: %2 steps with 50 messages, %3 with 3000")
                             .arg(QLatin1String(names[i]))
                             .arg(few.at(i))
                             .arg(many.at(i));
        QVERIFY2(grown.isEmpty(), qPrintable(grown.join(QStringLiteral("; "))));
    }

    // Every message stored and every send answer writes each index of the table: the ones no
    // query uses are not made in a new file and leave one from before at its first check.
    void indexesNoQueryUsesAreNotKept()
    {
        // Read from SQLite's own catalogue on each call, so it shows the indexes as they are at
        // that moment.
        auto indexes = [&] {
            return m_store
                ->scalar(QStringLiteral("select group_concat(name) from sqlite_master where type='index' and "
                                        "tbl_name='userMessage'"))
                .toString()
                .split(QLatin1Char(','));
        };
        const QStringList unused { QStringLiteral("message_dialogid_index"),
            QStringLiteral("message_sendTime_index") };
        // The store was made new by this program, so its table must never have received them.
        for (const QString& name : unused)
            QVERIFY2(!indexes().contains(name), qPrintable(indexes().join(QLatin1Char(','))));
        // Makes both indexes by hand, as a database from before would still have them.
        QVERIFY(m_store->exec(
            QStringLiteral("CREATE INDEX message_dialogid_index ON userMessage('dialogId' ASC)")));
        QVERIFY(m_store->exec(
            QStringLiteral("CREATE INDEX message_sendTime_index ON userMessage('sendTime' DESC)")));
        m_table.checkTable(kPlat);
        for (const QString& name : unused)
            QVERIFY2(!indexes().contains(name), qPrintable(indexes().join(QLatin1Char(','))));
        // The check removes those two only; an index that is needed has to survive it.
        QVERIFY(indexes().contains(QStringLiteral("message_dialog_serverId_index")));
    }

    void historyPageIsNotified()
    {
        for (int i = 1; i <= 20; ++i) {
            CWQModelUserMessage m = message(200 + i, 10000 + i);
            // Only the newest message, 220, is left in the state of still being sent.
            m.sendingState = i == 20 ? 1 : 0;
            CKLUserMessageDB::addMessage(kPlat, &m);
        }
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        // Asks for 15 messages older than 10021, one after the newest. The page does not come back
        // as a return value but in a notification, which is why a spy is set up first.
        CKLUserMessageDB::getHistoryMsgs(&m_table, kPlat, kDialog, 10021, 15);
        QCOMPARE(spy.size(), 1);
        // In this signal argument 1 is the type and argument 4 the map with the data.
        QCOMPARE(spy.at(0).at(1).value<WQNR::NOTIFY_TYPE>(), WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS);
        const QVariantMap data = spy.at(0).at(4).toMap();
        QCOMPARE(data.value(QStringLiteral("reqCount")).toInt(), 15);
        QCOMPARE(data.value(QStringLiteral("dialogId")).toString(), kDialog);
        const QVariantList msgs = data.value(QStringLiteral("msgs")).toList();
        QCOMPARE(msgs.size(), 15);
        const auto first = msgs.first().value<CWQModelUserMessage>();
        QCOMPARE(first.serverId, 220LL);
        QCOMPARE(int(first.sendingState), -2); // never finished sending: shown as failed
        // 15 messages from 220 downwards end at 206.
        QCOMPARE(msgs.last().value<CWQModelUserMessage>().serverId, 206LL);

        CKLUserMessageDB::getHistoryMsgs(&m_table, kPlat, kDialog, 1, 15);
        QCOMPARE(spy.size(), 2);
        // There is nothing before time 1, and still a notification is sent, so whoever asked
        // learns that the history has ended.
        QVERIFY(spy.at(1).at(4).toMap().value(QStringLiteral("msgs")).toList().isEmpty());
        CKLUserMessageDB::getHistoryMsgs(&m_table, 4711, kDialog, 1, 15);
        // Without a database there is no notification at all, so the count stays at 2.
        QCOMPARE(spy.size(), 2);
    }

    // The page after a time, oldest first: it ends with every message of its last time, so the
    // next page, asked after that time, leaves none out; the last page says nothing newer is stored.
    void newerPageKeepsItsLastTimeWhole()
    {
        const QString dialog = QStringLiteral("newer@dom");
        QList<qint64> ids;
        for (int i = 0; i < 20; ++i) {
            // Times 0..13, then 14 six times.
            CWQModelUserMessage m = message(400 + i, 20000 + qMin(i, 14));
            m.dialogId = dialog;
            CKLUserMessageDB::addMessage(kPlat, &m);
            ids.append(m.id);
        }
        // Its time lies in the middle of the pages below. As a draft it must neither appear in
        // them nor take up a place.
        CWQModelUserMessage draft = message(499, 20001);
        draft.dialogId = dialog;
        draft.sendingState = -1;
        CKLUserMessageDB::addMessage(kPlat, &draft);
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        // Asks for a page and takes its notification out of the spy, so each call looks at its own
        // answer.
        auto page = [&](qint64 after) {
            CKLUserMessageDB::getNewerMsgs(kPlat, dialog, after, 15);
            return spy.takeLast().at(4).toMap();
        };
        auto idsOf = [](const QVariantMap& data) {
            QList<qint64> list;
            for (const QVariant& value : data.value(QStringLiteral("msgs")).toList())
                list.append(value.value<CWQModelUserMessage>().id);
            return list;
        };
        // The first 15 messages reach to the first of the six at time 20014. The other five come
        // along, which makes 20 and leaves nothing newer.
        QVariantMap first = page(19999);
        QVERIFY(first.value(QStringLiteral("newer")).toBool());
        QCOMPARE(idsOf(first), ids);
        QVERIFY(!first.value(QStringLiteral("hasNewer")).toBool());
        // After 20003 there are 16 messages. A strict page of 15 would cut off the last of the
        // shared time.
        first = page(20003);
        QCOMPARE(idsOf(first), ids.mid(4));
        // Three messages end at time 20002, which no other message shares, so the page stays at 3
        // and reports that more follow.
        CKLUserMessageDB::getNewerMsgs(kPlat, dialog, 19999, 3);
        const QVariantMap small = spy.takeLast().at(4).toMap();
        QCOMPARE(idsOf(small), ids.mid(0, 3));
        QVERIFY(small.value(QStringLiteral("hasNewer")).toBool());
        // The time asked for is itself excluded: at the newest time the page is empty.
        QVERIFY(idsOf(page(20014)).isEmpty());
    }

    // Paging up from the newest, each page asked for older than the oldest it showed, as the
    // chat pane does: messages that share a send time across a page edge all come, once each.
    void historyPagesKeepTheirOldestTimeWhole_data()
    {
        QTest::addColumn<QList<int>>("timesPerMessage"); // send time of each message, oldest first
        QList<int> straddle; // the 15th and 16th newest share a time
        for (int i = 0; i < 30; ++i)
            straddle << (i < 14 ? i : i == 14 || i == 15 ? 14 : i - 1);
        // A first page cut after 15 would end on one of the two at time 14. The next page asks for
        // older than 14 and would never show the other.
        QTest::newRow("tie across the first edge") << straddle;
        QList<int> second; // 31 messages: the 30th and 31st newest share time 0
        for (int i = 0; i < 31; ++i)
            second << qMax(0, i - 1);
        // The same cut one page later: the second page reaches one of the two messages at time 0
        // and has to bring the other.
        QTest::newRow("tie across the second edge") << second;
        QList<int> run; // a run of 20 at one time, longer than a page, between others
        for (int i = 0; i < 40; ++i)
            run << (i < 10 ? i : i < 30 ? 10 : i - 19);
        // The first page takes the ten newer messages and reaches into the run, which it then has
        // to bring whole: 30 messages where 15 were asked for.
        QTest::newRow("tie longer than a page") << run;
        QList<int> all; // one newer, then a page and one more, all at one time
        for (int i = 0; i < 16; ++i)
            all << 7;
        all << 8;
        // One message at time 8 and 14 at time 7 fill the page; the remaining two at time 7 have
        // to come with it, 17 in all.
        QTest::newRow("one newer, then a page and one of one time") << all;
    }
    void historyPagesKeepTheirOldestTimeWhole()
    {
        QFETCH(QList<int>, timesPerMessage);
        QList<qint64> expected;
        for (int i = 0; i < timesPerMessage.size(); ++i) {
            CWQModelUserMessage m = message(600 + i, 30000 + timesPerMessage.at(i));
            CKLUserMessageDB::addMessage(kPlat, &m);
            // Put in front, so the list ends up newest first, and among equal times the one stored
            // last comes first.
            expected.prepend(m.id);
        }
        // Shares its time with the 15th message, right where pages are cut, and still must not
        // show up in any of them. Each of the lists has at least 17 entries, so the 15th exists.
        CWQModelUserMessage draft = message(0, 30000 + timesPerMessage.at(14));
        draft.sendingState = -1;
        CKLUserMessageDB::addMessage(kPlat, &draft);
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        QList<qint64> shown;
        // Starts with the largest possible time, so the first page begins at the newest message.
        // The loop has no condition of its own and ends at the first empty page.
        for (qint64 before = std::numeric_limits<qint64>::max();;) {
            CKLUserMessageDB::getHistoryMsgs(&m_table, kPlat, kDialog, before, 15);
            const QVariantList page = spy.takeLast().at(4).toMap().value(QStringLiteral("msgs")).toList();
            if (page.isEmpty())
                break;
            // Stops a loop that would not end: if all messages have been shown and another page
            // still has some, something came twice.
            QVERIFY(shown.size() < expected.size());
            // Keeps the time the page was asked for, since before moves down while the page is
            // read.
            const qint64 asked = before;
            for (const QVariant& value : page) {
                const auto m = value.value<CWQModelUserMessage>();
                // Strictly older. A message at the asked time would have been on the page before,
                // and it would keep the loop from moving on.
                QVERIFY(m.sendTime < asked);
                before = qMin(before, m.sendTime);
                shown.append(m.id);
            }
        }
        // Within a time the store's order: later stored first, as newest first.
        QCOMPARE(shown, expected);
    }

    void cacheAndRemoval()
    {
        CWQModelUserMessage m = message(300, 11000);
        CKLUserMessageDB::addMessage(kPlat, &m);
        CKLUserMessageDB::updateMsgCache(kPlat, m.id, QStringLiteral("rich"));
        QCOMPARE(byId(m.id)->cache, QStringLiteral("rich"));
        // Writes the cache once more the way the core does it, through the lookup. It is installed
        // for this one call only and taken out again.
        CWQStoreLookup::install(CWQStoreLookupImpl::instance());
        CWQStoreLookup::instance()->updateMessageCache(kPlat, quint64(m.id), QStringLiteral("from core"));
        CWQStoreLookup::install(nullptr);
        QCOMPARE(byId(m.id)->cache, QStringLiteral("from core"));
        auto found = std::unique_ptr<CWQModelUserMessage>(
            CKLUserMessageDB::getMessageById(kPlat, 300, QStringLiteral("dom")));
        QVERIFY(found);
        // The stored row belongs to the domain "dom", so asking with another domain must not find
        // it.
        QVERIFY(!std::unique_ptr<CWQModelUserMessage>(
            CKLUserMessageDB::getMessageById(kPlat, 300, QStringLiteral("other"))));
        // A row written without the platform's domain (as earlier versions did) is still found.
        CWQModelUserMessage undomained = message(302, 11002);
        undomained.recordDomain = QStringLiteral("");
        CKLUserMessageDB::addMessage(kPlat, &undomained);
        const auto old = std::unique_ptr<CWQModelUserMessage>(
            CKLUserMessageDB::getMessageById(kPlat, 302, QStringLiteral("dom")));
        QVERIFY(old);
        QCOMPARE(old->id, undomained.id);
        CKLUserMessageDB::removeMessageByMsgId(kPlat, undomained.id);
        // Removes by row id, not by server id 300.
        CKLUserMessageDB::removeMessageByMsgId(kPlat, m.id);
        QVERIFY(!byId(m.id));
        CWQModelUserMessage n = message(301, 11001);
        CKLUserMessageDB::addMessage(kPlat, &n);
        // An empty dialog id removes nothing. The message must still be there before the call with
        // the real id takes it away.
        CKLUserMessageDB::RemoveMessageByGroupID(kPlat, QString());
        QVERIFY(byId(n.id));
        CKLUserMessageDB::RemoveMessageByGroupID(kPlat, kDialog);
        QVERIFY(!byId(n.id));
    }

    void groupFilesPages()
    {
        // Server ids 10 to 100 in steps of ten: 10, 30, 50, 70 and 90 are files, the others
        // pictures.
        for (int i = 1; i <= 10; ++i) {
            CWQModelUserMessage m = message(i * 10, 12000 + i);
            CKLUserMessageDB::AddMedia(kPlat, &m, i % 2 ? QStringLiteral("file") : QStringLiteral("picture"));
        }
        CWQModelUserMessage dup = message(10, 1);
        dup.message = QStringLiteral("changed");
        // Server id 10 is already stored for this dialog, so neither a second row nor a new type
        // comes of it.
        CKLUserMessageDB::AddMedia(kPlat, &dup, QStringLiteral("picture"));
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from convGroupFiles")).toInt(), 10);

        // The list holds raw pointers that belong to the caller. Each record is deleted once its
        // server id has been copied, so the list must not be used afterwards.
        auto ids = [](const QList<CWQModelUserMessage*>& list) {
            QList<qint64> out;
            for (auto* m : list) {
                out << m->serverId;
                delete m;
            }
            return out;
        };
        const QString file = QStringLiteral("file");
        // An anchor of 0 means from the newest on. Only files count, so 90 and 70 come without the
        // pictures between them.
        QCOMPARE(ids(CKLUserMessageDB::getMediaMessageList(kPlat, kDialog, 0, 2, file, false)),
            (QList<qint64> { 90, 70 }));
        // Newer than the anchor means the next ones above it, still handed out newest first.
        QCOMPARE(ids(CKLUserMessageDB::getMediaMessageList(kPlat, kDialog, 30, 2, file, true)),
            (QList<qint64> { 70, 50 }));
        // The anchor itself is not repeated: below 70 come 50 and 30.
        QCOMPARE(ids(CKLUserMessageDB::getMediaMessageList(kPlat, kDialog, 70, 2, file, false)),
            (QList<qint64> { 50, 30 }));
        QVERIFY(
            CKLUserMessageDB::getMediaMessageList(kPlat, QStringLiteral("x"), 0, 5, file, false).isEmpty());
        // Neither server id 0 nor, two lines below, an empty dialog id removes anything. Only the
        // call for 90 does, so 9 rows are left.
        CKLUserMessageDB::removeMedia(kPlat, 0, kDialog);
        CKLUserMessageDB::removeMedia(kPlat, 90, kDialog);
        CKLUserMessageDB::removeMediaByDialogID(kPlat, QString());
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from convGroupFiles")).toInt(), 9);
        CKLUserMessageDB::removeMediaByDialogID(kPlat, kDialog);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from convGroupFiles")).toInt(), 0);
    }

    void withoutDatabaseNothingHappens()
    {
        CWQModelUserMessage m = message(1, 1);
        // An unknown platform and a null record both answer 0, before anything is stored.
        QCOMPARE(CKLUserMessageDB::addMessage(4711, &m), 0);
        QCOMPARE(CKLUserMessageDB::addMessage(kPlat, nullptr), 0);
        QCOMPARE(CKLUserMessageDB::updateDraftOrAddMessage(4711, &m, true), 0LL);
        // A raw pointer is enough here, since null is expected and there is nothing to free.
        QVERIFY(!CKLUserMessageDB::GetLastMsgOrderByServerId(4711, kDialog));
        QVERIFY(!CKLUserMessageDB::GetLastMsgOrderByServerId(kPlat, QString()));
        // No local-query thread: the queued read is dropped, not run here.
        NotifySpy spy(&CWQNotifyCenter::notifyRefresh);
        CKLUserMessageDB::getHistoryMsgsAsync(kPlat, kDialog, 1);
        QCOMPARE(spy.size(), 0);
    }
};

VK_TEST_MAIN(TestUserMessageDB)
#include "tst_usermessagedb.moc"
