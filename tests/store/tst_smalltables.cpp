// Settings, system messages and common data tables, and the transactions every table shares.
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "records/CKLModelSysMessage.h"
#include "store/CKLSysMessageDB.h"
#include "store/CWQBaseDB.h"
#include "store/CWQCommonDB.h"
#include "store/CWQSettingsDB.h"

#include <memory>
#include <thread>

namespace {
// closedDatabaseTakesNothingQuietly also uses the next number, 12, for a second store.
const quint64 kPlat = 11;
// The log checks below spell this number out as "type=6", so they change with it.
const int kDocuments = 6;

// Qt takes a plain function as message handler, which cannot carry a list of its own, hence the
// global. Tests clear it before they install collect().
QStringList g_logged;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    // Texts of every level are kept and not passed on, so an empty list means that nothing at all
    // was logged in between.
    g_logged << text;
}

// Whether another thread can take the platform's database lock now.
bool lockIsFree(quint64 uPlatId)
{
    const dbContextPtr context = CWQDbContext::find(uPlatId);
    bool free = false;
    // The try has to come from another thread: on a recursive mutex the calling thread would get
    // the lock even while it still holds it. The same thread unlocks again, and join() makes the
    // result ready to read.
    std::thread other([&] {
        free = context->mutex.tryLock();
        if (free)
            context->mutex.unlock();
    });
    other.join();
    return free;
}
}

// The tables live in one store that is opened once and not emptied between tests. Qt Test runs the
// slots in the order they are declared, and settingsReplaceAndConvert counts all rows of the
// settings table, so a test that writes settings has to come after it. The other tests clear,
// replace or count only what they wrote themselves.
class TestSmallTables : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StoreTestDb> m_store;

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<StoreTestDb>(kPlat);
        QVERIFY(m_store->ok());
        CWQSettingsDB().checkTable(kPlat);
        CKLSysMessageDB().checkTable(kPlat);
        CWQCommonDB().checkTable(kPlat);
    }
    void cleanupTestCase() { m_store.reset(); }

    void settingsReplaceAndConvert()
    {
        CWQSettingsDB::setValue(kPlat, QStringLiteral("syncMsgTime"), QStringLiteral("10"));
        // Replaces the first value under the same key. The number is negative and beyond 32 bits,
        // so sign and full width have to survive the way through text.
        CWQSettingsDB::setValue(kPlat, QStringLiteral("syncMsgTime"), QStringLiteral("-1700000000000"));
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from settings")).toInt(), 1);
        QCOMPARE(CWQSettingsDB::getInt64Value(kPlat, QStringLiteral("syncMsgTime")), -1700000000000LL);
        QCOMPARE(CWQSettingsDB::getValue(kPlat, QStringLiteral("never")), QString());
        // A key that was never set reads as 0, and so does the text "abc" below: the number alone
        // does not tell a missing value from a stored 0.
        QCOMPARE(CWQSettingsDB::getInt64Value(kPlat, QStringLiteral("never")), 0LL);
        CWQSettingsDB::setValue(kPlat, QStringLiteral("word"), QStringLiteral("abc"));
        QCOMPARE(CWQSettingsDB::getInt64Value(kPlat, QStringLiteral("word")), 0LL);
        QCOMPARE(CWQSettingsDB::getValue(4711, QStringLiteral("word")), QString());
    }

    void settingsNeverLogValues()
    {
        g_logged.clear();
        QtMessageHandler previous = qInstallMessageHandler(collect);
        CWQSettingsDB::setValue(kPlat, QStringLiteral("secretKey"), QStringLiteral("hunter2-value"));
        qInstallMessageHandler(previous);
        // Something must have been logged, or the check that the value is absent would hold
        // without proving anything.
        QVERIFY(!g_logged.isEmpty());
        QVERIFY(g_logged.join(QLatin1Char('\n')).contains(QLatin1String("secretKey")));
        QVERIFY(!g_logged.join(QLatin1Char('\n')).contains(QLatin1String("hunter2")));
        // The value is left out of the log only; the table holds it in full.
        QCOMPARE(
            CWQSettingsDB::getValue(kPlat, QStringLiteral("secretKey")), QStringLiteral("hunter2-value"));
    }

    void systemMessageReplacesItsRow()
    {
        CKLModelSysMessage m;
        m.id = 5;
        m.createTime = 1700000000123LL;
        m.type = 2;
        m.message = QStringLiteral("first");
        CKLSysMessageDB::AddSysMessage(kPlat, &m);
        // Marks the row as read by hand. The second message with id 5 must replace the whole row,
        // which puts the flag back to 0.
        QVERIFY(m_store->exec(QStringLiteral("update systemMessage set beenRead=1")));
        m.message = QStringLiteral("second");
        CKLSysMessageDB::AddSysMessage(kPlat, &m);
        CKLSysMessageDB::AddSysMessage(kPlat, nullptr);
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from systemMessage")).toInt(), 1);
        QCOMPARE(m_store->scalar(QStringLiteral("select message from systemMessage")).toString(),
            QStringLiteral("second"));
        QCOMPARE(m_store->scalar(QStringLiteral("select beenRead from systemMessage")).toInt(), 0);
        QCOMPARE(m_store->scalar(QStringLiteral("select createTime from systemMessage")).toLongLong(),
            1700000000123LL);
    }

    void commonDataLists()
    {
        CWQCommonDB table;
        const QString domain = QStringLiteral("dom");
        // Message id 0 marks an entry as unloaded: getUnloadedMsg lists those, getAllMsg the
        // others.
        table.addMsg(kPlat, kDocuments, 0, QStringLiteral("pending"), QStringLiteral("res-1"), domain);
        table.addMsg(kPlat, kDocuments, 10, QStringLiteral("doc10"), QStringLiteral("Plan 100%"), domain);
        table.addMsg(kPlat, kDocuments, 30, QStringLiteral("doc30"), QStringLiteral("O'Brien_notes"), domain);
        // An entry without text is stored and can be fetched by its id, but getAllMsg leaves it
        // out.
        table.addMsg(kPlat, kDocuments, 20, QString(), QStringLiteral("empty"), domain);
        // Same keyword text under another type: it would turn up in the searches below if the type
        // were not looked at.
        table.addMsg(kPlat, 7, 40, QStringLiteral("other type"), QStringLiteral("Plan"), domain);

        QStringList list;
        table.getUnloadedMsg(kPlat, kDocuments, list);
        // Both calls append to the list, so "pending" from the first is still in front. The loaded
        // entries follow with the highest id first, 30 before 10, and without the empty 20.
        table.getAllMsg(kPlat, kDocuments, list);
        QCOMPARE(list, (QStringList { "pending", "doc30", "doc10" }));

        QString msg = QStringLiteral("unchanged");
        // An unknown id leaves the caller's text as it was, while the known id 20 overwrites it
        // with its empty text. That is how a caller can tell the two apart.
        table.getMsg(kPlat, 99, msg, kDocuments);
        QCOMPARE(msg, QStringLiteral("unchanged"));
        table.getMsg(kPlat, 20, msg, kDocuments);
        QCOMPARE(msg, QString());
        table.getMsg(kPlat, 30, msg, kDocuments);
        QCOMPARE(msg, QStringLiteral("doc30"));

        auto search = [&](QString key) {
            QStringList found;
            table.getSearchResult(kPlat, kDocuments, found, key);
            return found;
        };
        // Searching ignores case and finds text inside the keyword, "Plan 100%" here, but returns
        // the message and not the keyword.
        QCOMPARE(search(QStringLiteral("LAN")), QStringList { "doc10" });
        QCOMPARE(search(QStringLiteral("0%")), QStringList { "doc10" });
        // Only one keyword holds a percent sign. As a wildcard it would also bring doc30.
        QCOMPARE(search(QStringLiteral("%")), QStringList { "doc10" });
        // Taken as a wildcard, the underscore would fit the "l" of "Plan".
        QCOMPARE(search(QStringLiteral("P_an")), QStringList {});
        QCOMPARE(search(QStringLiteral("'brien_")), QStringList { "doc30" });

        table.removeMsgByKeyword(kPlat, kDocuments, QStringLiteral("O'Brien_notes"));
        // Removes the entry of type 7; doc10, which is of type 6, has to stay.
        table.removeMsg(kPlat, 7);
        list.clear();
        table.getAllMsg(kPlat, kDocuments, list);
        QCOMPARE(list, QStringList { "doc10" });
        // This removes ids other than 0 only, so the unloaded entry needs the call by document id
        // after it.
        table.removeMsg(kPlat, kDocuments);
        table.removeMsgByDocID(kPlat, kDocuments, 0);
        list.clear();
        table.getAllMsg(kPlat, kDocuments, list);
        table.getUnloadedMsg(kPlat, kDocuments, list);
        QCOMPARE(list, QStringList {});
        // Counts the whole table, so the empty entry 20 and the one of type 7 must be gone as
        // well.
        QCOMPARE(m_store->scalar(QStringLiteral("select count(*) from commonData")).toInt(), 0);
    }

    void commonDataDeletesLogTheirStatement()
    {
        CWQCommonDB table;
        // With the table renamed, each delete fails and logs its statement. The name is put back
        // before the checks, so a failed check does not leave the table missing.
        QVERIFY(m_store->exec(QStringLiteral("alter table commonData rename to commonDataAside")));
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        table.removeMsg(kPlat, kDocuments);
        table.removeMsgByKeyword(kPlat, kDocuments, QStringLiteral("res-9"));
        table.removeMsgByDocID(kPlat, kDocuments, 42);
        qInstallMessageHandler(previous);
        QVERIFY(m_store->exec(QStringLiteral("alter table commonDataAside rename to commonData")));
        QCOMPARE(g_logged.size(), 3);
        QVERIFY(g_logged.at(0).startsWith(QStringLiteral("CWQCommonDB removeMsg error:")));
        QVERIFY(g_logged.at(0).contains(QStringLiteral("type=6 and msgId<>0")));
        // The logged statement shows the bound value in place of its placeholder, without quotes.
        QVERIFY(g_logged.at(1).contains(QStringLiteral("type=6 and keyword=res-9")));
        QVERIFY(g_logged.at(2).contains(QStringLiteral("delete from commonData where type=6 and msgId=42")));
    }

    // A transaction begun inside another is part of it: only the outermost end decides.
    void nestedTransactionsAreOneBatch_data()
    {
        QTest::addColumn<bool>("innerKept");
        QTest::addColumn<bool>("outerKept");
        QTest::addColumn<QString>("rowsLeft");
        QTest::newRow("both kept") << true << true << QStringLiteral("1,2,3");
        // Rolling back the inner transaction drops only what was written inside it, row 2; the
        // outer one goes on and keeps 1 and 3.
        QTest::newRow("inner undone") << false << true << QStringLiteral("1,3");
        // The inner commit is not final: undoing the outer transaction takes row 2 along.
        QTest::newRow("outer undone") << true << false << QString();
        QTest::newRow("both undone") << false << false << QString();
    }
    void nestedTransactionsAreOneBatch()
    {
        QFETCH(bool, innerKept);
        QFETCH(bool, outerKept);
        QFETCH(QString, rowsLeft);
        QVERIFY(m_store->exec(QStringLiteral("create table if not exists batch(v integer)")));
        QVERIFY(m_store->exec(QStringLiteral("delete from batch")));
        // A QVERIFY that fails in here returns from the lambda only; the failure is recorded and
        // the test goes on.
        const auto insert = [](int v) {
            QVERIFY(CWQBaseDB::run(kPlat, QStringLiteral("insert into batch(v) values(:v)"),
                { { QStringLiteral(":v"), v } }, "batch insert error:"));
        };
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QVERIFY(CWQBaseDB::beginTransaction(kPlat));
        insert(1);
        QVERIFY(CWQBaseDB::beginTransaction(kPlat));
        insert(2);
        if (innerKept)
            QVERIFY(CWQBaseDB::commitTransaction(kPlat));
        else
            CWQBaseDB::rollbackTransaction(kPlat);
        // Written after the inner end, so it shows that the outer transaction is still open
        // whichever way the inner one ended.
        insert(3);
        if (outerKept)
            QVERIFY(CWQBaseDB::commitTransaction(kPlat));
        else
            CWQBaseDB::rollbackTransaction(kPlat);
        qInstallMessageHandler(previous);
        QCOMPARE(g_logged, QStringList {});
        // The rows are sorted in the inner select, so the joined text does not depend on storage
        // order. With no rows the result is null, which reads as the empty text expected for the
        // undone cases.
        QCOMPARE(
            m_store->scalar(QStringLiteral("select group_concat(v) from (select v from batch order by v)"))
                .toString(),
            rowsLeft);
        // The platform's lock is free again for other threads.
        QVERIFY(lockIsFree(kPlat));
    }

    // A database closed as unusable (its folder turned read-only) takes nothing and says nothing:
    // a synchronisation into it logged every statement it could not run.
    void closedDatabaseTakesNothingQuietly()
    {
        // A store of its own, so closing its database leaves the one shared by the other tests
        // open.
        StoreTestDb closed(kPlat + 1);
        QVERIFY(closed.ok());
        // Closes the database underneath its context: the platform is still found, only its
        // connection is unusable.
        CWQDbContext::find(closed.plat())->database.close();
        g_logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QVERIFY(!CWQBaseDB::beginTransaction(closed.plat()));
        for (int v = 0; v < 3; ++v) {
            QVERIFY(!CWQBaseDB::run(closed.plat(),
                QStringLiteral("insert into settings(s_key, s_value) values(:v, :v)"),
                { { QStringLiteral(":v"), v } }, "settings insert error:"));
        }
        // Nothing was begun, so the commit has to report failure too.
        QVERIFY(!CWQBaseDB::commitTransaction(closed.plat()));
        qInstallMessageHandler(previous);
        QCOMPARE(g_logged, QStringList {});
        // The refused begin must not keep the lock, or every other thread would wait for this
        // platform.
        QVERIFY(lockIsFree(closed.plat()));
    }
};

VK_TEST_MAIN(TestSmallTables)
#include "tst_smalltables.moc"
