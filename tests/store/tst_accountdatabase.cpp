// The account database: file name, key, schema version and its upgrades, and the shared table base.
#include "support/VkTest.h"

#include "StoreTestDb.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQBaseDB.h"
#include "store/CWQChatListDB.h"

#include <QCryptographicHash>
#include <QSqlError>

#include <atomic>
#include <thread>

namespace {

QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

QStringList columnsOf(const QSqlDatabase& db, const QString& table)
{
    QStringList names;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (query.next())
        names << query.value(1).toString();
    return names;
}

// The tables of a version 12 file that the later steps touch, plus a marker that only a rebuild loses.
const QStringList kVersion12Schema {
    QStringLiteral(
        "create table userMessage (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, dialogId "
        "text, sendTime integer, sendingState integer, clientRecordId text, beenRead integer)"),
    QStringLiteral("create index userMessageIndex on userMessage(dialogId)"),
    QStringLiteral("create table contact (id integer primary key, contactUniId text)"),
    QStringLiteral("create table spokesperson (userUniId text PRIMARY KEY, name text)"),
    QStringLiteral("insert into spokesperson values ('sp1', 'old account')"),
    QStringLiteral("create table notice (id integer)"),
    QStringLiteral("create table noticeMember (id integer)"),
    QStringLiteral("create table keepme (v text)"),
    QStringLiteral("insert into keepme values ('kept')"),
};

} // namespace

class TestAccountDatabase : public QObject {
    Q_OBJECT
private slots:
    void fileNameJoinsWithoutSeparators()
    {
        QCOMPARE(
            CWQAccountDatabase::fileName(12, 345, QStringLiteral("678")), QStringLiteral("12345678_2.vk"));
    }

    void newFileThenReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.vk"));
        auto first = CWQDbContext::open(41, path, QStringLiteral("k"));
        QCOMPARE(first.status, CWQAccountDatabase::Status::Created);
        QVERIFY(first.isNew());
        QCOMPARE(CWQAccountDatabase::userVersion(CWQDbContext::find(41)->database), 15);
        // A second open of an open database changes nothing.
        QCOMPARE(CWQDbContext::open(41, path, QStringLiteral("k")).status,
            CWQAccountDatabase::Status::AlreadyOpen);
        CWQDbContext::remove(41);
        QVERIFY(!CWQDbContext::find(41));
        auto again = CWQDbContext::open(41, path, QStringLiteral("k"));
        QCOMPARE(again.status, CWQAccountDatabase::Status::Opened);
        QVERIFY(!again.isNew());
        CWQDbContext::remove(41);
    }

    void wrongKeyKeepsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("w.vk"));
        QVERIFY(CWQDbContext::open(42, path, QStringLiteral("right")).ok());
        QSqlQuery(CWQDbContext::find(42)->database).exec(QStringLiteral("create table mine (v integer)"));
        CWQDbContext::remove(42);
        const QByteArray before = digest(path);

        const auto wrong = CWQDbContext::open(42, path, QStringLiteral("wrong"));
        QCOMPARE(wrong.status, CWQAccountDatabase::Status::WrongKey);
        QVERIFY(!wrong.ok());
        QVERIFY2(wrong.text.contains(QLatin1String("key does not match")), qPrintable(wrong.text));
        QVERIFY(!CWQDbContext::find(42)->database.isOpen());
        CWQDbContext::remove(42);
        QCOMPARE(digest(path), before);

        QCOMPARE(
            CWQDbContext::open(42, path, QStringLiteral("right")).status, CWQAccountDatabase::Status::Opened);
        QVERIFY(CWQBaseDB::tableExists(QStringLiteral("mine"), CWQDbContext::find(42)->database));
        CWQDbContext::remove(42);

        // Only an explicit recreate replaces a file the key does not open.
        const auto fresh
            = CWQDbContext::open(42, path, QStringLiteral("new"), CWQAccountDatabase::ReadWrite, true);
        QCOMPARE(fresh.status, CWQAccountDatabase::Status::Rebuilt);
        QVERIFY(!CWQBaseDB::tableExists(QStringLiteral("mine"), CWQDbContext::find(42)->database));
        CWQDbContext::remove(42);
    }

    void upgradeOrRebuild_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("schema");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("finalVersion");
        QStringList v13 = kVersion12Schema;
        v13[0] = QStringLiteral(
            "create table userMessage (id integer PRIMARY KEY, dialogId text, extraProp text)");
        v13.removeAt(1);
        QTest::newRow("12 runs three steps") << 12 << kVersion12Schema << true << 15;
        QTest::newRow("13 with a column already there") << 13 << v13 << true << 15;
        QTest::newRow("9 is too old") << 9 << kVersion12Schema << false << 15;
        QTest::newRow("16 is used as it is") << 16 << kVersion12Schema << true << 16;
    }

    void upgradeOrRebuild()
    {
        QFETCH(int, version);
        QFETCH(QStringList, schema);
        QFETCH(bool, kept);
        QFETCH(int, finalVersion);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("u.vk"));
        // Build the old file by hand, keyed as the store keys it.
        QVERIFY(CWQDbContext::open(43, path, QStringLiteral("k")).ok());
        {
            QSqlDatabase db = CWQDbContext::find(43)->database;
            QSqlQuery query(db);
            for (const QString& sql : schema)
                QVERIFY2(query.exec(sql), qPrintable(sql + query.lastError().text()));
            QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        }
        CWQDbContext::remove(43);

        const auto result = CWQDbContext::open(43, path, QStringLiteral("k"));
        QVERIFY2(result.ok(), qPrintable(result.text));
        QCOMPARE(result.isNew(), !kept);
        QSqlDatabase db = CWQDbContext::find(43)->database;
        QCOMPARE(CWQAccountDatabase::userVersion(db), finalVersion);
        QCOMPARE(CWQBaseDB::tableExists(QStringLiteral("keepme"), db), kept);
        if (kept && version <= 13) {
            const QStringList columns = columnsOf(db, QStringLiteral("userMessage"));
            QVERIFY(columns.contains(QLatin1String("extraProp")));
            QVERIFY(columns.contains(QLatin1String("displayRule")));
            QVERIFY(columns.contains(QLatin1String("priority")));
            QVERIFY(!CWQBaseDB::tableExists(QStringLiteral("notice"), db));
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("select count(*) from spokesperson")) && query.next());
            QCOMPARE(query.value(0).toInt(), 0);
        }
        CWQDbContext::remove(43);
    }

    void eachStepWritesItsVersion()
    {
        StoreTestDb store(44);
        QVERIFY(store.ok());
        QSqlDatabase db = store.db();
        for (const QString& sql : kVersion12Schema) {
            if (!sql.contains(QLatin1String("spokesperson")))
                QVERIFY(store.exec(sql));
        }
        QVERIFY(store.exec(QStringLiteral("PRAGMA user_version = 12")));
        QString reason;
        QVERIFY(!CWQAccountDatabase::upgrade(db, &reason));
        QVERIFY2(reason.contains(QLatin1String("clear public accounts")), qPrintable(reason));
        // Steps 12 and 13 stay done; the failed step 14 left nothing behind.
        QCOMPARE(CWQAccountDatabase::userVersion(db), 14);
        QVERIFY(columnsOf(db, QStringLiteral("userMessage")).contains(QLatin1String("priority")));
    }

    void rawSqlAndTableExistence()
    {
        QCOMPARE(CWQBaseDB::executeSql(999, QStringLiteral("select 1")).toMap(), QVariantMap());
        QVERIFY(CWQBaseDB::querySql(999, QStringLiteral("select 1")).isEmpty());

        StoreTestDb store(45);
        QVERIFY(store.exec(QStringLiteral("create table t (id integer primary key, v text)")));
        QVariantMap inserted
            = CWQBaseDB::executeSql(45, QStringLiteral("insert into t (v) values ('a')")).toMap();
        QCOMPARE(inserted.value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(inserted.value(QStringLiteral("lastInsertId")).toLongLong(), 1LL);
        QVariantMap failed
            = CWQBaseDB::executeSql(45, QStringLiteral("insert into nowhere values (1)")).toMap();
        QCOMPARE(failed.value(QStringLiteral("success")).toBool(), false);
        QCOMPARE(failed.value(QStringLiteral("lastInsertId")).toInt(), 0);

        const QVariantList rows = CWQBaseDB::querySql(45, QStringLiteral("select id, v from t"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value(QStringLiteral("v")).toString(), QStringLiteral("a"));
        QVERIFY(CWQBaseDB::querySql(45, QStringLiteral("select from where")).isEmpty());
        QVERIFY(CWQBaseDB::querySql(45, QStringLiteral("select * from t where id = 7")).isEmpty());

        QSqlDatabase db = store.db();
        QVERIFY(!CWQBaseDB::tableExists(QString(), db));
        QVERIFY(CWQBaseDB::tableExists(QStringLiteral("t"), db));
        QVERIFY(!CWQBaseDB::tableExists(QStringLiteral("t' or '1'='1"), db));
    }

    void transactionHoldsTheLock()
    {
        StoreTestDb store(46);
        QVERIFY(store.exec(QStringLiteral("create table t (v integer)")));
        QVERIFY(CWQBaseDB::beginTransaction(46));
        CWQBaseDB::executeSql(46, QStringLiteral("insert into t values (1)")); // same thread: no wait
        std::atomic<bool> done { false };
        std::thread other([&done] {
            CWQBaseDB::executeSql(46, QStringLiteral("insert into t values (2)"));
            done = true;
        });
        QTest::qWait(100);
        QVERIFY(!done);
        QVERIFY(CWQBaseDB::commitTransaction(46));
        other.join();
        QVERIFY(done);
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from t")).toInt(), 2);
        // A commit without a transaction fails and still releases the lock.
        QVERIFY(CWQBaseDB::beginTransaction(46));
        QVERIFY(CWQBaseDB::commitTransaction(46));
        CWQDbContext::find(46)->mutex.lock();
        QVERIFY(!CWQBaseDB::commitTransaction(46));
        std::thread after([] { CWQBaseDB::executeSql(46, QStringLiteral("insert into t values (3)")); });
        after.join();
    }

    void checkTableRepairsEveryTableOfItsClass()
    {
        StoreTestDb store(47);
        CKLUserMessageDB messages;
        CWQChatListDB chatList;
        messages.checkTable(47);
        chatList.checkTable(47);
        QVERIFY(store.exec(QStringLiteral("drop table convGroupFiles")));
        QVERIFY(store.exec(QStringLiteral("drop table spokesperson")));
        messages.checkTable(47);
        chatList.checkTable(47);
        QSqlDatabase db = store.db();
        QVERIFY(CWQBaseDB::tableExists(QStringLiteral("convGroupFiles"), db));
        QVERIFY(CWQBaseDB::tableExists(QStringLiteral("spokesperson"), db));
        QCOMPARE(store.scalar(QStringLiteral("select count(*) from chatList")).toInt(), 1);
        // Without a platform nothing is created anywhere.
        messages.checkTable(4711);
    }
};

VK_TEST_MAIN(TestAccountDatabase)
#include "tst_accountdatabase.moc"
