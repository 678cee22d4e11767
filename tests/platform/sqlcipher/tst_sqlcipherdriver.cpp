// The "QSQLCIPHER" driver: keys, bound values, transactions, row ids and moving through rows.
#include "support/VkTest.h"

#include "platform/sqlcipher/CWQSqlCipherDriver.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {
const QString kKey = QStringLiteral("s3cret \"key\"");

// Reads the whole file at once, so callers compare digests only after the connections to it have
// closed and nothing is still being written.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// One connection per test step, removed when the step ends.
class Connection {
public:
    // The result of the open is kept and not asserted, since a wrong password is expected to fail
    // here. With no password the file is opened without a key, and keyWith has to come before the
    // first read.
    Connection(const QString& path, const QString& password = QString(), const QString& options = QString())
        : m_name(QStringLiteral("tst_%1").arg(++s_count))
    {
        // Adding a second connection under a name in use would replace the first, so the counter
        // gives each object a name of its own.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), m_name);
        db.setDatabaseName(path);
        db.setPassword(password);
        db.setConnectOptions(options);
        m_open = db.open();
    }
    ~Connection()
    {
        {
            // The inner block ends this handle before removeDatabase, which warns and breaks
            // remaining queries if a handle is still alive. For the same reason the tests declare
            // their queries after the Connection, so that they are destroyed first.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool isOpen() const { return m_open; }
    // Passing false stops Qt from opening a closed connection again, so after a failed open the
    // caller still reads that first error.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool keyWith(const QString& key) const
    {
        QSqlQuery query(db());
        QString escaped = key;
        escaped.replace(QLatin1Char('\''), QLatin1String("''"));
        return query.exec(QStringLiteral("PRAGMA key = '%1'").arg(escaped));
    }

private:
    static int s_count;
    QString m_name;
    bool m_open = false;
};
int Connection::s_count = 0;
}

class TestSqlCipherDriver : public QObject {
    Q_OBJECT
private:
    // Declared before m_shared and so destroyed after it: the directory is deleted only when no
    // connection uses a file in it.
    QTemporaryDir m_dir;
    // Keying costs a slow key derivation, so the value and row tests share one connection.
    std::unique_ptr<Connection> m_shared;
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    // Qt Test runs this first and skips the test functions if it fails. Registration has to come
    // before the first addDatabase, which looks the driver up by name.
    void initTestCase()
    {
        CWQSqlCipherDriver::registerDriver();
        CWQSqlCipherDriver::registerDriver(); // a second call is harmless
        QVERIFY(QSqlDatabase::drivers().contains(QStringLiteral("QSQLCIPHER")));
        QVERIFY(m_dir.isValid());
        m_shared = std::make_unique<Connection>(path("shared.db"), kKey);
        QVERIFY(m_shared->isOpen());
    }

    // Closes the connection while the test object and its directory still exist.
    void cleanupTestCase() { m_shared.reset(); }

    void keyedFileIsEncryptedAndReopens()
    {
        const QString file = path("keyed.db");
        {
            // The block closes the connection before the raw read below, so the bytes on disk are
            // the finished file.
            Connection c(file);
            QVERIFY(c.isOpen());
            QVERIFY(c.keyWith(kKey));
            QSqlQuery q(c.db());
            QVERIFY2(q.exec(QStringLiteral("create table t (v text)")), qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("insert into t values ('plain words')")));
        }
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // An unencrypted SQLite file starts with this text, so its absence shows that the header
        // is encrypted too, and the next check covers the stored row.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("plain words"));
        raw.close();

        for (bool byPassword : { false, true }) {
            Connection c(file, byPassword ? kKey : QString());
            QVERIFY(c.isOpen());
            if (!byPassword)
                QVERIFY(c.keyWith(kKey));
            QSqlQuery q(c.db());
            QVERIFY2(q.exec(QStringLiteral("select v from t")), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("plain words"));
        }
    }

    void wrongKeyFailsClearlyAndKeepsFile()
    {
        const QString file = path("wrongkey.db");
        {
            Connection c(file, kKey);
            QVERIFY(c.isOpen());
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("create table t (v integer)")));
            QVERIFY(q.exec(QStringLiteral("insert into t values (7)")));
        }
        // Taken once the writer has closed, so any later difference comes from the attempts with
        // the wrong key.
        const QByteArray before = fileDigest(file);
        {
            // By PRAGMA key: the first read is what fails.
            Connection c(file);
            // Succeeds although the key is wrong, because nothing has been read from the file yet.
            QVERIFY(c.keyWith(QStringLiteral("wrong")));
            QSqlQuery q(c.db());
            QVERIFY(!q.exec(QStringLiteral("select count(*) from sqlite_master")));
            QVERIFY2(q.lastError().databaseText().contains(QLatin1String("not a database")),
                qPrintable(q.lastError().text()));
            // A write must fail as well: under a wrong key the file must not be taken for an empty
            // database and started afresh.
            QVERIFY(!q.exec(QStringLiteral("create table other (v integer)")));
        }
        {
            // By password: the open itself fails and says why.
            Connection c(file, QStringLiteral("wrong"));
            QVERIFY(!c.isOpen());
            QVERIFY2(c.db().lastError().databaseText().contains(QLatin1String("key does not match")),
                qPrintable(c.db().lastError().text()));
        }
        QCOMPARE(fileDigest(file), before);
        // Beyond equal bytes, the right key must still open the file and find the row after both
        // failed attempts.
        Connection c(file, kKey);
        QVERIFY(c.isOpen());
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("select v from t")) && q.next());
        QCOMPARE(q.value(0).toInt(), 7);
    }

    void boundValuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("named");
        // Picked for the edges of each type. 9007199254740993 is 2^53 + 1, which a double cannot
        // hold, so a detour through double would return ...992. The high uint64 lies above
        // 9223372036854775807, the largest SQLite integer. The blob gives its length, 4, because
        // it contains a zero byte that would end a C string.
        const QList<QPair<const char*, QVariant>> values {
            { "null", QVariant() },
            { "null text", QVariant(QString()) },
            { "empty text", QVariant(QStringLiteral("")) },
            { "int", QVariant(-42) },
            { "int64", QVariant(qlonglong(9007199254740993LL)) },
            { "int64 min", QVariant(std::numeric_limits<qlonglong>::min()) },
            { "uint64 high", QVariant(qulonglong(18446744073709551000ULL)) },
            { "double", QVariant(3.25e-7) },
            { "text", QVariant(QStringLiteral("O'Brien \"said\" 50% _ \u4f60\u597d \U0001F600")) },
            { "blob", QVariant(QByteArray("a\0b\xff", 4)) },
            { "bool", QVariant(true) },
        };
        // Each value makes two rows, one for each placeholder style, so 11 values give 22 runs.
        for (const auto& v : values) {
            QTest::newRow(QByteArray(v.first).append(" positional").constData()) << v.second << false;
            QTest::newRow(QByteArray(v.first).append(" named").constData()) << v.second << true;
        }
    }

    void boundValuesRoundTrip()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, named);
        Connection& c = *m_shared;
        QSqlQuery q(c.db());
        // The columns have no declared type, so SQLite converts nothing on storing and typeof(a)
        // reports the kind that the driver bound. The table is shared by all rows of this test,
        // hence the delete that follows.
        q.exec(QStringLiteral("create table if not exists v (a, b)"));
        QVERIFY(q.exec(QStringLiteral("delete from v")));
        if (named) {
            // One name stands in two places, so a single bindValue must fill both columns. The
            // positional form needs one value for each question mark.
            QVERIFY(q.prepare(QStringLiteral("insert into v (a, b) values (:val, :val)")));
            q.bindValue(QStringLiteral(":val"), value);
        } else {
            QVERIFY(q.prepare(QStringLiteral("insert into v (a, b) values (?, ?)")));
            q.addBindValue(value);
            q.addBindValue(value);
        }
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

        // In SQL a = null is never true, so the "is" comparison is what finds the row when the
        // value is null. The name is used twice here as well.
        QVERIFY(q.prepare(QStringLiteral("select a, b, typeof(a) from v where a is :val or a = :val")));
        q.bindValue(QStringLiteral(":val"), value);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY(q.next());
        const QVariant back = q.value(0);
        // Keeps null and empty apart: a null QString must come back null, an empty one must not.
        QCOMPARE(back.isNull(), value.isNull());
        QCOMPARE(q.value(1).isNull(), value.isNull());
        // Chosen by the type that was sent, not the one returned, since a bool for example comes
        // back as an integer.
        switch (value.userType()) {
        case QMetaType::QString:
            if (!value.isNull()) {
                QCOMPARE(q.value(2).toString(), QStringLiteral("text"));
                QCOMPARE(back.toString(), value.toString());
            }
            break;
        case QMetaType::QByteArray:
            QCOMPARE(q.value(2).toString(), QStringLiteral("blob"));
            QCOMPARE(back.toByteArray(), value.toByteArray());
            break;
        case QMetaType::Double:
            QCOMPARE(back.toDouble(), value.toDouble());
            break;
        // The storage class is left unchecked because an SQLite integer cannot hold this value.
        // Only the number read back has to match.
        case QMetaType::ULongLong:
            QCOMPARE(back.toULongLong(), value.toULongLong());
            break;
        // The three share a branch because each is stored as an integer: true is compared as 1 and
        // -42 as itself.
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
            QCOMPARE(q.value(2).toString(), QStringLiteral("integer"));
            QCOMPARE(back.toLongLong(), value.toLongLong());
            break;
        // The untyped null ends up here, with nothing left to compare after the null checks above.
        default:
            break;
        }
        // The table held just the one inserted row, so a second match would mean that the insert
        // ran twice.
        QVERIFY(!q.next());
    }

    void placeholderCountMustMatch()
    {
        Connection& c = *m_shared;
        QSqlQuery q(c.db());
        QVERIFY(q.exec(QStringLiteral("create table if not exists p (a, b)")));
        QVERIFY(q.prepare(QStringLiteral("insert into p values (?, ?)")));
        // One value for two placeholders: exec must fail with an error instead of storing null in
        // the second column.
        q.addBindValue(1);
        QVERIFY(!q.exec());
        QVERIFY(q.lastError().isValid());
        // One exec takes one statement. The text after the semicolon must cause a failure, not be
        // dropped unnoticed.
        QVERIFY(!q.exec(QStringLiteral("select 1; select 2")));
    }

    void transactionsCommitAndRollBack()
    {
        Connection& c = *m_shared;
        QSqlDatabase db = c.db();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table tx (v integer)")));
        QVERIFY(db.transaction());
        QVERIFY(q.exec(QStringLiteral("insert into tx values (1)")));
        QVERIFY(db.rollback());
        QVERIFY(db.transaction());
        QVERIFY(q.exec(QStringLiteral("insert into tx values (2)")));
        QVERIFY(db.commit());
        QVERIFY(!db.commit()); // nothing open any more
        QVERIFY(db.lastError().isValid());
        // Only the committed row may remain. Had the rollback not worked, the result would be
        // "1,2".
        QVERIFY(q.exec(QStringLiteral("select group_concat(v) from tx")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("2"));
    }

    // A transaction that SQLite ended itself (a commit failed on a full disk), or one that never
    // began: rolling back finds nothing to undo and is no error.
    void rollbackWithoutATransactionIsNoError()
    {
        Connection& c = *m_shared;
        QSqlDatabase db = c.db();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table ended (v integer)")));
        QVERIFY(db.transaction());
        QVERIFY(q.exec(QStringLiteral("insert into ended values (1)")));
        // Ends the transaction through SQL, without the driver's own rollback, so the next call
        // meets a connection that has no transaction left.
        QVERIFY(q.exec(QStringLiteral("rollback")));
        QVERIFY(db.rollback());
        // Now not even a begin stands before the call, and it must still succeed.
        QVERIFY(db.rollback());
        QVERIFY(q.exec(QStringLiteral("select count(*) from ended")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void lastInsertIdOnlyForInserts()
    {
        Connection& c = *m_shared;
        QSqlQuery q(c.db());
        QVERIFY(
            q.exec(QStringLiteral("create table ids (id integer primary key autoincrement, u text unique)")));
        // Prepared once and executed three times with only the value changed, so id and row count
        // must be read afresh after each run.
        QVERIFY(q.prepare(QStringLiteral("insert into ids (u) values (:u)")));
        q.bindValue(QStringLiteral(":u"), QStringLiteral("a"));
        QVERIFY(q.exec());
        QCOMPARE(q.lastInsertId().toLongLong(), 1LL);
        QCOMPARE(q.numRowsAffected(), 1);
        q.bindValue(QStringLiteral(":u"), QStringLiteral("b"));
        QVERIFY(q.exec());
        QCOMPARE(q.lastInsertId().toLongLong(), 2LL);
        q.bindValue(QStringLiteral(":u"), QStringLiteral("a")); // unique violation
        QVERIFY(!q.exec());
        // SQLite keeps the last row id for the whole connection, where it is still 2 from the
        // insert of "b". The query must not pass that off as the result of a failed insert, nor of
        // the update below.
        QVERIFY(!q.lastInsertId().isValid());
        QVERIFY(q.exec(QStringLiteral("update ids set u = 'c' where id = 2")));
        QVERIFY(!q.lastInsertId().isValid());
        QCOMPARE(q.numRowsAffected(), 1);
    }

    void keptStatementsStayCorrect()
    {
        Connection& c = *m_shared;
        QSqlQuery setup(c.db());
        QVERIFY(setup.exec(QStringLiteral("create table kept (v integer)")));
        QVERIFY(setup.exec(QStringLiteral("insert into kept values (1)")));
        QVERIFY(setup.exec(QStringLiteral("insert into kept values (2)")));
        // The star matters: its column list changes when the table does, while the text stays the
        // same.
        const QString sql = QStringLiteral("select * from kept order by v");
        // Two live queries of one text never share a statement.
        QSqlQuery first(c.db());
        QSqlQuery second(c.db());
        QVERIFY(first.exec(sql) && first.next());
        // Moves the second query to row 2 while the first stays on row 1. With a shared statement
        // the first would lose its place and its next() would find no row.
        QVERIFY(second.exec(sql) && second.next() && second.next());
        QCOMPARE(first.value(0).toInt(), 1);
        QVERIFY(first.next());
        QCOMPARE(first.value(0).toInt(), 2);
        // Ends both reads, so neither query is still stepping through the table when its columns
        // change.
        first.finish();
        second.finish();
        // A kept statement follows a change of its table.
        QVERIFY(setup.exec(QStringLiteral("alter table kept add column w text default 'x'")));
        QSqlQuery third(c.db());
        QVERIFY(third.exec(sql) && third.next());
        // The same text ran earlier with one column. Now it must report two, with the default
        // filled in for the old rows.
        QCOMPARE(third.record().count(), 2);
        QCOMPARE(third.value(1).toString(), QStringLiteral("x"));
    }

    void movesThroughRows_data()
    {
        QTest::addColumn<bool>("forwardOnly");
        QTest::newRow("cached") << false;
        QTest::newRow("forward-only") << true;
    }

    void movesThroughRows()
    {
        QFETCH(bool, forwardOnly);
        Connection& c = *m_shared;
        QSqlQuery q(c.db());
        q.exec(QStringLiteral("create table if not exists r (v integer)"));
        // Both data rows use this table, so it is emptied first to hold exactly 0 to 4.
        QVERIFY(q.exec(QStringLiteral("delete from r")));
        for (int i = 0; i < 5; ++i)
            QVERIFY(q.exec(QStringLiteral("insert into r values (%1)").arg(i)));
        QSqlQuery s(c.db());
        // Has to be set before exec, since it decides whether rows are kept for moving back.
        s.setForwardOnly(forwardOnly);
        QVERIFY(s.exec(QStringLiteral("select v as value from r order by v")));
        QCOMPARE(s.record().fieldName(0), QStringLiteral("value"));
        // Three steps from before the first row lead to index 2, which holds the value 2.
        QVERIFY(s.next() && s.next() && s.next());
        QCOMPARE(s.value(0).toInt(), 2);
        QCOMPARE(s.record().value(QStringLiteral("value")).toInt(), 2);
        // A forward-only query cannot return to a row it has passed, so moving back is tried only
        // on the cached one.
        if (!forwardOnly) {
            QVERIFY(s.previous());
            QCOMPARE(s.value(0).toInt(), 1);
            QVERIFY(s.first());
            QCOMPARE(s.value(0).toInt(), 0);
        }
        // Reaching the last row needs only forward moves, so it must work in both modes. Positions
        // count from 0, which makes the fifth row 4.
        QVERIFY(s.last());
        QCOMPARE(s.value(0).toInt(), 4);
        QCOMPARE(s.at(), 4);
        QVERIFY(!s.next());
        QVERIFY(!s.isValid());
    }

    // A connection that cannot open the file (here: another key) leaves the copy to the commits.
    void walIsFoldedBackBesideTheCommits_data()
    {
        QTest::addColumn<QString>("checkpointKey");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("by its own connection") << kKey << QStringLiteral("wal-own.db");
        QTest::newRow("by the commits") << QStringLiteral("wrong") << QStringLiteral("wal-commits.db");
    }

    void walIsFoldedBackBesideTheCommits()
    {
        QFETCH(QString, checkpointKey);
        QFETCH(QString, fileName);
        const QString file = m_dir.filePath(fileName);
        const QByteArray row(400, 'x');
        int rows = 0;
        {
            Connection c(file, kKey);
            QVERIFY(c.isOpen());
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
            qobject_cast<CWQSqlCipherDriver*>(c.db().driver())->checkpointInBackground(checkpointKey);
            QVERIFY(q.exec(QStringLiteral("create table t (v blob)")));
            // In WAL mode commits go to the log beside the file. The main file grows only when
            // pages are copied back, so growth beyond this size proves a copy while the writer is
            // still open.
            const qint64 empty = QFileInfo(file).size();
            // Each look commits about 1 200 pages more, so the log keeps asking for its copy.
            auto commitAndLook = [&] {
                c.db().transaction();
                QSqlQuery insert(c.db());
                insert.prepare(QStringLiteral("insert into t values (?)"));
                // One call adds 3000 rows of 400 bytes, about 1 200 000 bytes, which is more than
                // the 1 024 000 of growth looked for. rows runs on across calls, because the
                // number of tries is not fixed.
                for (int i = 0; i < 3000; ++i, ++rows) {
                    insert.addBindValue(row);
                    insert.exec();
                }
                c.db().commit();
                return QFileInfo(file).size() > empty + 1000 * 1024;
            };
            // Calls the lambda again and again until the file has grown or a minute has passed, so
            // every try also commits another batch.
            QTRY_VERIFY_WITH_TIMEOUT(commitAndLook(), 60000);
        }
        // The writing connection closed last: the log is in the file and gone.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
        Connection c(file, kKey);
        QSqlQuery q(c.db());
        // Every row counted while writing must be there after the reopen, so an insert lost on the
        // way would show here.
        QVERIFY(q.exec(QStringLiteral("select count(*) from t")) && q.next());
        QCOMPARE(q.value(0).toInt(), rows);
    }
};

VK_TEST_MAIN(TestSqlCipherDriver)
#include "tst_sqlcipherdriver.moc"
