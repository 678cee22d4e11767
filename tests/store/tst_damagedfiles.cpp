// Account databases as a failing disk leaves them: each case damages its own file and checks that
// the open says what happened and that no byte of the old file is lost.
#include "support/LogWatch.h"
#include "support/VkTest.h"

#include "records/CWQModelUserMessage.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQBaseDB.h"
#include "store/CWQCipherPageCheck.h"
#include "store/CWQCleanCloseStamp.h"
#include "store/CWQDbContext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlError>

#include <memory>

namespace {

using Status = CWQAccountDatabase::Status;

const QString kKey = QStringLiteral("k");
// One id serves all the files in these cases, which is why a context is removed before another
// file is opened under it.
const quint64 kPlat = 61;

// The fingerprint that shows a file is unchanged. A file that cannot be opened gives an empty
// result, which a SHA-256 hash never is, so a missing file cannot pass for the original.
QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

// The version 12 tables the later steps touch, a marker table, and enough messages to fill pages
// well past the first.
QStringList version12Schema()
{
    QStringList schema { QStringLiteral("create table userMessage (id integer PRIMARY KEY AUTOINCREMENT, "
                                        "serverId integer, dialogId text, sendTime integer, sendingState "
                                        "integer, clientRecordId text, beenRead integer, message text)"),
        QStringLiteral("create index userMessageIndex on userMessage(dialogId)"),
        QStringLiteral("create table contact (id integer primary key, contactUniId text)"),
        QStringLiteral("create table spokesperson (userUniId text PRIMARY KEY, name text)"),
        QStringLiteral("create table notice (id integer)"),
        QStringLiteral("create table noticeMember (id integer)"),
        QStringLiteral("create table keepme (v text)"),
        QStringLiteral("insert into keepme values ('kept')") };
    // Spreads 300 messages over the conversations d0 to d6. Row 250, for instance, goes to d5,
    // since 250 % 7 is 5, and holds 80 times the letter q, since 250 % 26 is 16. Later cases look
    // up message 250 and conversation d3, both of which exist in an undamaged file.
    for (int i = 0; i < 300; ++i) {
        schema << QStringLiteral("insert into userMessage (serverId, dialogId, message) values (%1, 'd%2', "
                                 "'%3')")
                      .arg(i)
                      .arg(i % 7)
                      .arg(QString(80, QLatin1Char('a' + i % 26)));
    }
    return schema;
}

// Builds a database file keyed as the store keys it, at a given schema version, and closes it.
void makeFile(const QString& path, const QStringList& schema, int version, bool rollbackJournal = false)
{
    // Lets the store itself create the file, so it is encrypted as real ones are. The tables and
    // the version are then put in through the same connection.
    QVERIFY(CWQDbContext::open(kPlat, path, kKey).ok());
    {
        // The query lives in its own block because Qt wants queries gone before their connection
        // is closed, and the remove after the block closes it.
        QSqlQuery query(CWQDbContext::find(kPlat)->database);
        // SQLite does not switch out of write-ahead logging inside a transaction, so the journal
        // mode is set before the transaction begins.
        if (rollbackJournal)
            QVERIFY(query.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        QVERIFY(CWQDbContext::find(kPlat)->database.transaction());
        for (const QString& sql : schema)
            QVERIFY2(query.exec(sql), qPrintable(sql + query.lastError().text()));
        QVERIFY(CWQDbContext::find(kPlat)->database.commit());
        // Set last, so this number replaces whatever version the open above has stored. The next
        // open decides by it whether to upgrade, rebuild or just open.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
    }
    CWQDbContext::remove(kPlat);
    // With no log left, all rows are in the main file. Otherwise the digest would miss part of the
    // data, and later damage could be hidden by pages still in the log.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

// Writes past the database layer straight into the file, as a failing disk would. Bytes outside
// the range stay as they are, and the file keeps its size if the range lies within it.
void overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    // ReadWrite keeps the existing contents; opening with WriteOnly alone would empty the file
    // first.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A fixed pattern, so a failing case can be repeated exactly. It starts 17, 148, 23: for i = 2 the
// sum is 279, of which the low eight bits are 23. As 131 is odd, any 256 bytes in a row hold each
// value once, so a damaged page is never blank.
QByteArray garbage(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 17) & 0xff);
    return bytes;
}

// The names in the folder besides the file, its log companions and its clean-close mark (a read-only reader
// of a logged file makes them and, not being the writer, leaves them): the files an open moved aside.
QStringList othersIn(const QString& path)
{
    const QFileInfo file(path);
    QStringList names = file.dir().entryList(QDir::Files);
    for (const QString& name : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        names.removeAll(file.fileName() + name);
    names.removeAll(QFileInfo(CWQCleanCloseStamp::pathFor(path)).fileName());
    return names;
}

} // namespace

// Most cases follow one path: makeFile builds and closes a healthy file, the case damages it,
// digest records the damaged bytes, and CWQDbContext::open is tried. Afterwards the status and the
// text are checked, and the digest is compared either at the old path or at the path given in
// keptAs. Each case works in a temporary folder of its own, so files moved aside in one are not
// seen by another.
class TestDamagedFiles : public QObject {
    Q_OBJECT
private slots:
    // The schema made here lacks a table that the upgrade from version 10 needs, so that upgrade
    // fails. A reader opens version 12 without upgrading it. Version 9 would have to be rebuilt,
    // which a reader may not do, so its open fails.
    void failedUpgradeLeavesTheFile_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expected");
        QTest::newRow("10 without its group table")
            << 10 << int(CWQAccountDatabase::ReadWrite) << int(Status::UpgradeFailed);
        QTest::newRow("read-only 12 is not upgraded")
            << 12 << int(CWQAccountDatabase::ReadOnly) << int(Status::Opened);
        QTest::newRow("read-only 9 is not rebuilt")
            << 9 << int(CWQAccountDatabase::ReadOnly) << int(Status::UpgradeFailed);
    }

    void failedUpgradeLeavesTheFile()
    {
        QFETCH(int, version);
        QFETCH(int, mode);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("u.vk"));
        makeFile(path, version12Schema(), version);
        const QByteArray before = digest(path);

        const auto result = CWQDbContext::open(kPlat, path, kKey, mode);
        QCOMPARE(int(result.status), expected);
        QCOMPARE(result.ok(), expected == int(Status::Opened));
        QVERIFY(!result.isNew());
        if (!result.ok())
            QVERIFY2(!result.text.isEmpty(), "a failure says why");
        // The context is removed before the digest is taken, so anything that closing might write
        // to the file would show as a difference.
        CWQDbContext::remove(kPlat);
        QCOMPARE(digest(path), before);
        // No other file in the folder means that nothing was moved aside either, even after a
        // failed upgrade.
        QCOMPARE(othersIn(path), QStringList());
    }

    // Runs the upgrade with too little room, in a child process, so the limit does not reach this
    // one. The file has to stay as it was, and the same upgrade has to succeed once there is room.
    void fullDiskDuringUpgrade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("full.vk"));
        // A rollback journal: a log file would already fail on its shared-memory index.
        makeFile(path, version12Schema(), 12, true);
        const QByteArray before = digest(path);

        QProcess child;
        child.start(QStringLiteral(VK_OPEN_LIMITED), { path, kKey, QStringLiteral("4096") });
        QVERIFY(child.waitForFinished(60000));
        // The child ends with 0 although its open fails. What happened is in its output: the
        // status as a number on the first line, the text on the second.
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Guards the two lines read below, since at() must not be given an index past the end.
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines.at(0).toInt(), int(Status::UpgradeFailed));
        QVERIFY2(lines.at(1).contains(QLatin1String("left as it was")), qPrintable(lines.at(1)));
        QCOMPARE(digest(path), before);
        QCOMPARE(othersIn(path), QStringList());

        // With room on the disk the same file upgrades and keeps its rows.
        const auto result = CWQDbContext::open(kPlat, path, kKey);
        // Opened, not Rebuilt: the old rows were carried along. The version read below has gone
        // from 12 to 15.
        QCOMPARE(result.status, Status::Opened);
        QSqlQuery query(CWQDbContext::find(kPlat)->database);
        QVERIFY(query.exec(QStringLiteral("select count(*) from userMessage")) && query.next());
        QCOMPARE(query.value(0).toInt(), 300);
        QCOMPARE(CWQAccountDatabase::userVersion(CWQDbContext::find(kPlat)->database), 15);
        // Ends the statement before the connection is closed, as the query object itself lives on
        // to the end of the function.
        query.clear();
        CWQDbContext::remove(kPlat);
    }

    // Version 9 is too old to upgrade, so a read-write open starts a new file. The old one has to
    // survive under another name, byte for byte, and the text has to give that name.
    void tooOldIsMovedAsideNotRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.vk"));
        makeFile(path, version12Schema(), 9);
        const QByteArray before = digest(path);

        const auto result = CWQDbContext::open(kPlat, path, kKey);
        QCOMPARE(result.status, Status::Rebuilt);
        QVERIFY(result.ok() && result.isNew());
        // The marker table was in the old file, so its absence shows that the open database is
        // really a new one.
        QVERIFY(!CWQBaseDB::tableExists(QStringLiteral("keepme"), CWQDbContext::find(kPlat)->database));
        CWQDbContext::remove(kPlat);
        // Exactly one file was added to the folder, and it is the one the result names. keptAs is
        // a full path while the listing holds bare names, hence the fileName().
        QCOMPARE(othersIn(path), QStringList { QFileInfo(result.keptAs).fileName() });
        QVERIFY2(result.text.contains(result.keptAs), qPrintable(result.text));
        QCOMPARE(digest(result.keptAs), before);
    }

    void garbageInTheMiddleIsKeptAside_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("read-write") << int(CWQAccountDatabase::ReadWrite);
        QTest::newRow("read-only") << int(CWQAccountDatabase::ReadOnly);
    }

    // Damages pages inside a file whose first page is intact, so the key fits and it is the check
    // of the whole file that finds the damage. A writer moves the file aside; a reader has to
    // leave it in place.
    void garbageInTheMiddleIsKeptAside()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("g.vk"));
        makeFile(path, version12Schema(), 12);
        // Integer division rounds down to the start of a page. In a file of 25 pages, half the
        // size is 12.5 pages, which becomes page 12.
        const qint64 middle
            = QFileInfo(path).size() / 2 / CWQCipherPageCheck::kPageSize * CWQCipherPageCheck::kPageSize;
        overwrite(path, middle, garbage(4096));
        // Wider damage: the check then names many pages.
        overwrite(path, 3 * CWQCipherPageCheck::kPageSize, garbage(12 * CWQCipherPageCheck::kPageSize));
        const QByteArray before = digest(path);

        // Created before the open, so that it sees what the open logs.
        LogWatch log;
        const auto result = CWQDbContext::open(kPlat, path, kKey, mode);
        QCOMPARE(result.status, Status::Damaged);
        QVERIFY(!result.ok());
        QVERIFY2(result.text.contains(QLatin1String("damaged")), qPrintable(result.text));
        // One line that names the first finding and how many more; the log has every one. The
        // open only keeps the file: what follows is its caller's.
        QVERIFY2(
            !result.text.contains(QLatin1Char('\n')) && result.text.size() < 400, qPrintable(result.text));
        QVERIFY2(result.text.contains(QLatin1String("more findings")), qPrintable(result.text));
        QVERIFY2(!result.text.contains(QLatin1String("next sign-in")), qPrintable(result.text));
        // The second string is a backslash followed by the letter n, not a line break. So there is
        // one log entry that holds the findings, with the breaks between them written out as an
        // escape.
        QVERIFY(log.count({ QStringLiteral("DB file is damaged:"), QStringLiteral("\\n") }) == 1);
        CWQDbContext::remove(kPlat);
        if (mode == CWQAccountDatabase::ReadOnly) {
            // A reader moves nothing: the file stays where it is, as it was.
            QVERIFY(result.keptAs.isEmpty());
            QCOMPARE(digest(path), before);
            QCOMPARE(othersIn(path), QStringList());
            return;
        }
        QVERIFY(!QFile::exists(path));
        QCOMPARE(digest(result.keptAs), before);
        // Nothing is written into the damaged file: the next open starts a new one beside it.
        const auto next = CWQDbContext::open(kPlat, path, kKey);
        // Created and not Rebuilt, because the damaged file has already left this path and the
        // open finds nothing there.
        QCOMPARE(next.status, Status::Created);
        CWQDbContext::remove(kPlat);
        QCOMPARE(digest(result.keptAs), before);
    }

    // A damaged page can be met by an operation that takes the lock itself or by one that runs
    // under its caller's lock and is handed the database. Both ways have to mark the account as
    // damaged.
    void statementOnDamagedFileIsReported_data()
    {
        QTest::addColumn<bool>("callerLocks");
        QTest::newRow("operation that locks") << false;
        QTest::newRow("operation under the caller's lock") << true;
    }

    void statementOnDamagedFileIsReported()
    {
        QFETCH(bool, callerLocks);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.vk"));
        // Version 15 needs no upgrade, so the open leaves the tables alone and reports Opened.
        makeFile(path, version12Schema(), 15);
        const auto opened = CWQDbContext::open(kPlat, path, kKey);
        QCOMPARE(opened.status, Status::Opened);
        QVERIFY(!CWQBaseDB::isDamaged(kPlat));
        // The disk spoils pages the connection has not cached.
        QSqlQuery(CWQDbContext::find(kPlat)->database).exec(QStringLiteral("PRAGMA shrink_memory"));
        const qint64 size = QFileInfo(path).size();
        // Spoils everything from the third page to the end while the connection is open. The first
        // two pages stay readable, so the error comes from the statement that reaches a spoiled
        // page.
        overwrite(
            path, CWQCipherPageCheck::kPageSize * 2, garbage(int(size - 2 * CWQCipherPageCheck::kPageSize)));

        if (callerLocks) {
            // The block ends the lock and this reference to the context before isDamaged is asked
            // and the context is removed.
            const dbContextPtr context = CWQDbContext::find(kPlat);
            QMutexLocker lock(&context->mutex);
            std::unique_ptr<CWQModelUserMessage> draft(
                CKLUserMessageDB::getDraftMsg_unsafe(QStringLiteral("d3"), context->database));
            // A read that fails gives null, just as one that finds nothing does. It is isDamaged
            // that tells the two apart.
            QVERIFY(!draft);
        } else {
            std::unique_ptr<CWQModelUserMessage> message(CKLUserMessageDB::getMessageByMsgId(kPlat, 250));
            QVERIFY(!message);
        }
        QVERIFY(CWQBaseDB::isDamaged(kPlat));
        CWQDbContext::remove(kPlat);

        // Taken after the close, so it covers anything the close has written. The next open must
        // then keep exactly these bytes.
        const QByteArray before = digest(path);
        const auto next = CWQDbContext::open(kPlat, path, kKey);
        // The damage was noticed in use, and the next open checks the file and moves it aside. The
        // operation that met the damage did not move anything itself.
        QCOMPARE(next.status, Status::Damaged);
        QVERIFY(!next.keptAs.isEmpty());
        CWQDbContext::remove(kPlat);
        QCOMPARE(digest(next.keptAs), before);
    }

    // A clean close spares the next open its whole-file check; a file changed since is checked as
    // before. Damage the mark cannot see (the file's time put back) is met by the first statement
    // that reads it, and the open after that keeps the file aside, unchanged.
    void cleanCloseSparesTheCheck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("expected");
        QTest::newRow("untouched since the close") << "none" << int(Status::Opened);
        QTest::newRow("written after the close") << "write" << int(Status::Damaged);
        QTest::newRow("written, size and time kept") << "disguised" << int(Status::Opened);
    }

    // The three variants share the path up to the open. The one written openly ends there, as
    // Damaged. The other two open, and reading a message then separates the healthy file from the
    // disguised one.
    void cleanCloseSparesTheCheck()
    {
        QFETCH(QString, change);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.vk"));
        makeFile(path, version12Schema(), 15);
        QVERIFY(QFile::exists(CWQCleanCloseStamp::pathFor(path)));
        // The mask covers the read, write and execute bits of group and others in Qt's permission
        // flags. None may be set, so the mark is open to its owner alone.
        QCOMPARE(QFile(CWQCleanCloseStamp::pathFor(path)).permissions() & 0x0077, QFile::Permissions());
        if (change != QLatin1String("none")) {
            // Read before the overwrite, which changes the modification time.
            const QDateTime closed = QFileInfo(path).lastModified();
            const qint64 size = QFileInfo(path).size();
            // Starts at the third page and ends exactly at the old end of the file, so the size
            // stays the same and the time is the only outward sign of the change.
            overwrite(path, CWQCipherPageCheck::kPageSize * 2,
                garbage(int(size - 2 * CWQCipherPageCheck::kPageSize)));
            if (change == QLatin1String("disguised")) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadWrite));
                // Qt sets a file time on an open file. This handle writes nothing, and the one
                // used by overwrite is already closed, so the restored time stays.
                QVERIFY(file.setFileTime(closed, QFileDevice::FileModificationTime));
            }
        }
        const QByteArray before = digest(path);

        const auto opened = CWQDbContext::open(kPlat, path, kKey);
        QCOMPARE(int(opened.status), expected);
        if (opened.status == Status::Damaged) {
            QCOMPARE(digest(opened.keptAs), before);
            return;
        }
        // In use: a process that ends now leaves no mark, and the next open checks the file.
        QVERIFY(!QFile::exists(CWQCleanCloseStamp::pathFor(path)));
        // Message 250 lies in the part that was overwritten. In the disguised file this is the
        // first read to meet the damage; in the untouched one it goes through.
        std::unique_ptr<CWQModelUserMessage> message(CKLUserMessageDB::getMessageByMsgId(kPlat, 250));
        QCOMPARE(CWQBaseDB::isDamaged(kPlat), change == QLatin1String("disguised"));
        CWQDbContext::remove(kPlat);
        if (change == QLatin1String("none")) {
            // The close just above was clean again, so the file opens as before.
            QCOMPARE(CWQDbContext::open(kPlat, path, kKey).status, Status::Opened);
            CWQDbContext::remove(kPlat);
            return;
        }
        // Closing a database that was found damaged leaves no mark. With one, the next open would
        // again skip the check and miss the damage.
        QVERIFY(!QFile::exists(CWQCleanCloseStamp::pathFor(path)));
        const auto next = CWQDbContext::open(kPlat, path, kKey);
        QCOMPARE(next.status, Status::Damaged);
        CWQDbContext::remove(kPlat);
        QCOMPARE(digest(next.keptAs), before);
    }

    // Tells a file that is no database any more from a healthy one opened with another key. Both
    // fail at the first page, but only the second may be blamed on the key.
    void notADatabaseIsToldFromAWrongKey_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("shorter than a page") << "short" << int(Status::NotADatabase) << "less than one page";
        QTest::newRow("not whole pages") << "cut" << int(Status::NotADatabase) << "no whole number of pages";
        QTest::newRow("first page damaged")
            << "first" << int(Status::NotADatabase) << "first page is damaged";
        QTest::newRow("first page zeroed")
            << "zeroed" << int(Status::NotADatabase) << "first page is damaged";
        QTest::newRow("salt zeroed") << "salt" << int(Status::NotADatabase) << "first page is damaged";
        QTest::newRow("wrong key") << "key" << int(Status::WrongKey) << "key does not match";
    }

    // All of these opens are read-write, yet none may change the file or move it: with a wrong key
    // the data is still good, and for the others the decision is left to the caller. That differs
    // from Damaged, where the open moves the file itself.
    void notADatabaseIsToldFromAWrongKey()
    {
        QFETCH(QString, damage);
        QFETCH(int, expected);
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("n.vk"));
        makeFile(path, version12Schema(), 15);
        if (damage == QLatin1String("short")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a database at all");
        } else if (damage == QLatin1String("cut")) {
            QFile file(path);
            // Cutting 100 bytes leaves a last page that is not whole, while the first page stays
            // intact.
            QVERIFY(file.resize(file.size() - 100));
        } else if (damage == QLatin1String("first")) {
            // Bytes 200 to 499 lie within the first page and behind the 16 bytes that the salt
            // case overwrites, so the salt stays as it was.
            overwrite(path, 200, garbage(300));
        } else if (damage == QLatin1String("zeroed")) {
            overwrite(path, 0, QByteArray(CWQCipherPageCheck::kPageSize, '\0'));
        } else if (damage == QLatin1String("salt")) {
            overwrite(path, 0, QByteArray(16, '\0'));
        }
        const QByteArray before = digest(path);

        // The file is left alone for this row; what differs is the key.
        const QString key = damage == QLatin1String("key") ? QStringLiteral("other") : kKey;
        const auto result = CWQDbContext::open(kPlat, path, key);
        QCOMPARE(int(result.status), expected);
        QVERIFY(!result.ok());
        QVERIFY2(result.text.contains(text), qPrintable(result.text));
        // A damaged first page must not be reported as a wrong key, or the user would look for the
        // cause in the wrong place.
        if (expected == int(Status::NotADatabase))
            QVERIFY(!result.text.contains(QLatin1String("key does not match")));
        CWQDbContext::remove(kPlat);
        QCOMPARE(digest(path), before);
        QCOMPARE(othersIn(path), QStringList());
    }

    // The empty file a start on a full disk leaves is no damage: a read-write open makes the
    // database in it and sets nothing aside; a read-only one changes nothing.
    void anEmptyFileIsMadeAnew()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("e.vk"));
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // The read-only open has to come first, because the read-write one below turns the empty
        // file into a database.
        QCOMPARE(
            CWQDbContext::open(kPlat, path, kKey, CWQAccountDatabase::ReadOnly).status, Status::NotADatabase);
        CWQDbContext::remove(kPlat);
        QCOMPARE(QFileInfo(path).size(), 0);
        const auto made = CWQDbContext::open(kPlat, path, kKey);
        QCOMPARE(made.status, Status::Created);
        QVERIFY(made.keptAs.isEmpty());
        CWQDbContext::remove(kPlat);
        QCOMPARE(othersIn(path), QStringList());
        // Opening it once more shows that a complete database was made in place of the empty file.
        QCOMPARE(CWQDbContext::open(kPlat, path, kKey).status, Status::Opened);
        CWQDbContext::remove(kPlat);
    }

    // A wrong key leaves the file where it is, so making room for a new one takes a separate step.
    // Two ways are covered: moveAside called directly, and an open that is asked to start anew.
    void wrongKeyFileIsMovedAsideOnRequest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("w.vk"));
        makeFile(path, version12Schema(), 15);
        QCOMPARE(CWQDbContext::open(kPlat, path, QStringLiteral("other")).status, Status::WrongKey);
        CWQDbContext::remove(kPlat);

        // Called after the context is removed, so the file is closed when it is renamed. It
        // returns the new path, which is the old one with a dot and more behind it.
        const QString kept = CWQAccountDatabase::moveAside(path);
        QVERIFY(!kept.isEmpty());
        QVERIFY(kept.startsWith(path + QLatin1Char('.')));
        QVERIFY(!QFile::exists(path));
        // The path is free now, so the same key that failed above gets a new database.
        QCOMPARE(CWQDbContext::open(kPlat, path, QStringLiteral("other")).status, Status::Created);
        CWQDbContext::remove(kPlat);
        // A second file moved aside in the same second gets a name of its own.
        const QString second = CWQAccountDatabase::moveAside(path);
        QVERIFY(!second.isEmpty() && second != kept);

        // The kept file still holds its rows for the key that wrote it.
        const auto old = CWQDbContext::open(kPlat, kept, kKey);
        QCOMPARE(old.status, Status::Opened);
        QVERIFY(CWQBaseDB::tableExists(QStringLiteral("keepme"), CWQDbContext::find(kPlat)->database));
        CWQDbContext::remove(kPlat);
        // The file was moved away twice and not made again, so there is nothing to move, and an
        // empty string says so.
        QVERIFY(CWQAccountDatabase::moveAside(path).isEmpty());

        // A new file on request keeps the old one aside as well.
        makeFile(path, version12Schema(), 15);
        const QByteArray before = digest(path);
        // The last argument asks for a new file. With it the wrong key no longer ends in WrongKey:
        // the old file is set aside and the result is Rebuilt.
        const auto fresh
            = CWQDbContext::open(kPlat, path, QStringLiteral("other"), CWQAccountDatabase::ReadWrite, true);
        QCOMPARE(fresh.status, Status::Rebuilt);
        QVERIFY(!fresh.keptAs.isEmpty());
        CWQDbContext::remove(kPlat);
        QCOMPARE(digest(fresh.keptAs), before);
    }
};

VK_TEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
