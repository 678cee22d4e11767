// The per-account database of a platform: file names, the key, creation at version 15,
// upgrades from 10 to 14 with the data kept, and files that cannot be used (too old, a
// failing upgrade, a key that no longer opens them) kept aside instead of deleted.
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQAccountFilePolicy.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQMachineKey.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQModelUserMessage.h"
#include "store/CWQBaseDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQDbContext.h"
#include "store/CWQSettingsDB.h"
#include "support/LogWatch.h"
#include "support/NotifySpy.h"
#include "support/VkTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// The login number becomes part of each account's file name: organisation 12 with platform 345
// gives 12_345_13800000001_2.vk. The test process sets it in initTestCase and the key-printing
// child sets it in main; the two must agree.
const char kLogin[] = "13800000001";

// Builds the server record that createPlat and init take. The domain matters where two accounts
// must not share a key: legacyFileStillOpensUnderItsName passes two different domains and then
// checks that the keys differ.
CWQModelRealServerInfo account(quint64 orgId, quint64 uPlatId, const QString& domain = QStringLiteral("a.vk"))
{
    CWQModelRealServerInfo info;
    info.serverIdentity = QStringLiteral("srv-%1").arg(orgId);
    info.orgId = orgId;
    info.uPlatId = uPlatId; // the hash is kept once set: tests pick the id
    info.vokaraDomain = domain;
    return info;
}

// Gives the first column of the first row, read through the connection the platform already has
// open and under that connection's mutex. No open context, a failing statement and an empty result
// all give an invalid QVariant, which toInt() reads as 0 and isNull() as true.
QVariant scalar(quint64 uPlatId, const QString& sql)
{
    dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return QVariant();
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

// Asks the driver for the table's columns instead of parsing the schema. A table that does not
// exist yields an empty record, so the answer is then false as well.
bool hasColumn(quint64 uPlatId, const QString& table, const QString& column)
{
    dbContextPtr context = CWQDbContext::find(uPlatId);
    return context && context->database.record(table).indexOf(column) >= 0;
}

// Reads a value from a file through a connection of its own: no upgrade, nothing rebuilt.
QVariant fileScalar(const QString& path, const QString& key, const QString& sql)
{
    QVariant value;
    {
        // The connection and its queries live in an inner scope because Qt needs them gone before
        // removeDatabase; a copy still alive would leave the connection in use. The name "raw" is
        // free again after each call, so calls may follow one another but not nest.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery keying(db);
            keying.exec(QStringLiteral("PRAGMA key = \"%1\";").arg(key));
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return value;
}

// Reports through its result so that callers can chain statements with &&: the first failure stops
// the rest, and the warning names the statement that broke the fixture.
bool run(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning() << "fixture statement failed:" << sql << query.lastError().text();
    return false;
}

// An account file as an earlier version left it: the tables of today, taken back to the
// schema of that version, with a message, a contact, a public account and watermarks in it.
bool makeOldFile(const QString& path, const QString& key, int version, bool withGroups = true)
{
    // An id that no test account uses. The file is built under it and let go again, so the
    // platform under test has no context yet and goes through its own opening and upgrade.
    const quint64 maker = 990001;
    if (!CWQDbContext::open(maker, path, key).ok())
        return false;
    // The modules create their tables as they are today, and the blocks below only take away what
    // an older version lacked. A module may have no database object, hence the null test.
    for (CWQModuleReqBase* module : CWQBuilder::instance()->getModuleList()) {
        if (CWQBaseDB* table = module->getDB())
            table->checkTable(maker);
    }
    CWQSettingsDB().checkTable(maker);
    bool ok = true;
    {
        // This handle is a copy of the context's connection. The scope ends it before
        // CWQDbContext::remove(maker), since Qt wants no copy left when a connection is removed.
        QSqlDatabase db = CWQDbContext::find(maker)->database;
        // The conditions add up as the version falls. A file at 10 gets the old message table,
        // loses the contact index and loses the notice row; one at 12 keeps the notice row; one at
        // 14 or later skips all of these blocks and differs in its data and version number.
        if (version <= 13) {
            // Before 14 the message table had no extraProp, displayRule and priority.
            ok = run(db, "drop table userMessage")
                && run(db,
                    "create table userMessage (id integer PRIMARY KEY AUTOINCREMENT, serverId integer, "
                    "messageType "
                    "integer, contentType integer, direction integer, category integer, dialogId text, "
                    "sender text, "
                    "message text, cache text default \"\", mimeType text, attachmentResId text, "
                    "attachmentName "
                    "text, refId integer, sendingState integer, sendTime integer, extraContent text, groupId "
                    "integer, recordDomain text, clientRecordId text, beenRead integer default 0)");
        }
        // Dropping userMessage above took its indexes along, so a version 13 file gets these six
        // back. Files at 12 and below get the single userMessageIndex instead.
        if (version == 13) {
            for (const char* index : { "message_dialogid_index ON userMessage('dialogId' ASC)",
                     "message_sendTime_index ON userMessage('sendTime' DESC)",
                     "message_serverId_index ON userMessage('serverId' DESC)",
                     "message_clientRecordId ON userMessage('clientRecordId' DESC)",
                     "message_sendingState_index ON userMessage('sendingState' DESC, 'dialogId' DESC)",
                     "message_readed_index ON userMessage('beenRead' DESC, 'dialogId' DESC)" })
                ok = ok && run(db, QStringLiteral("CREATE INDEX %1").arg(index));
        }
        // The drop has no "if exists": if the contact table stops making this index, the fixture
        // fails here and returns false instead of quietly building a file that no longer resembles
        // the old one.
        if (version <= 12) {
            ok = ok && run(db, "drop index contact_contactUniId_index")
                && run(db, "create index userMessageIndex on userMessage(dialogId)");
        }
        // Files up to 11 have no DIALOGID_NOTICE row. upgradesKeepTheData expects exactly one
        // after the upgrade from any starting version, so the upgrade has to add it here and must
        // not double it for 12 to 14.
        if (version <= 11)
            ok = ok && run(db, "delete from chatList where dialogId = 'DIALOGID_NOTICE'");
        // The tests look for these very values: message 91 and contact 5 must survive, the
        // spokesperson row must be gone after an upgrade, and the watermarks 777 and 555 show
        // which of them was reset. Change them here and in the checks together.
        ok = ok
            && run(db,
                "insert into userMessage(serverId, messageType, dialogId, message, sendTime, sendingState, "
                "clientRecordId) values (91, 1, 'u-1', 'kept text', 1700000000000, 2, 'c-91')")
            && run(db, "insert into contact(id, contactUniId, name) values (5, 'uni-5', 'Kept Contact')")
            && run(db, "insert into spokesperson(userUniId, name) values ('sp-1', 'Old account')")
            && run(db, "insert into settings(s_key, s_value) values ('syncConverGroupTime', '777')")
            && run(db, "insert into settings(s_key, s_value) values ('syncMsgTime', '555')");
        // Without the group tables the upgrade from 10 has nothing to work on and fails, which is
        // how the "failing upgrade" row gets its UpgradeFailed reason.
        if (!withGroups)
            ok = ok && run(db, "drop table conv_group") && run(db, "drop table conv_group_member");
        ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    // Runs on failure too, so a half-built fixture does not stay open under the maker id.
    CWQDbContext::remove(maker);
    return ok;
}

// A file that cannot be opened gives an empty array, so two missing files compare equal.
// readOnlyDataFolderIsTold relies on this for a new account: empty before and empty after means
// that no file appeared.
QByteArray digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
        ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        : QByteArray();
}

void overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    // ReadWrite keeps the rest of the file, where WriteOnly alone would cut it to nothing. The
    // check macros return from this helper only; the calling test goes on with the failure
    // recorded.
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(offset));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Fills pages with messages at the end of the file and spoils them: the file opens, and its check
// names every spoilt page.
bool spoilMessagePages(const QString& path, const QString& key)
{
    const quint64 filler = 990002;
    if (!CWQDbContext::open(filler, path, key).ok())
        return false;
    bool ok = true;
    {
        QSqlDatabase db = CWQDbContext::find(filler)->database;
        // One transaction spares a commit for each of the 400 rows. With 120 letters each they
        // bring at least 48000 bytes of message text, far more than the stretch spoilt below, so
        // the damage falls on message pages and not on the schema.
        ok = db.transaction();
        for (int i = 0; ok && i < 400; ++i)
            ok = run(db,
                QStringLiteral(
                    "insert into userMessage(serverId, dialogId, message) values (%1, 'u-2', '%2')")
                    .arg(1000 + i)
                    .arg(QString(120, QLatin1Char('a' + i % 26))));
        ok = ok && db.commit();
    }
    CWQDbContext::remove(filler);
    // The size is taken after the connection is closed, when SQLite has moved the rows from its
    // log into the main file. Measured earlier, the end of the file might not yet hold them.
    const qint64 size = QFileInfo(path).size();
    QFile file(path);
    // Spoils 12288 bytes starting 16384 before the end, so the last 4096 bytes and everything
    // ahead of the stretch stay intact. The start of the file is untouched, which is why the key
    // still fits and the file still opens.
    return ok && file.open(QIODevice::ReadWrite) && file.seek(size - 16 * 1024)
        && file.write(QByteArray(12 * 1024, '\x5a')) == 12 * 1024;
}

// Writes a row and keeps the log files as a process that ended before its checkpoint leaves them.
bool leaveLog(const QString& path, const QString& key)
{
    const quint64 writer = 990002;
    if (!CWQDbContext::open(writer, path, key).ok())
        return false;
    bool ok = run(CWQDbContext::find(writer)->database, "insert into settings values ('left', 'in the log')");
    // SQLite names its write-ahead log and the shared index of that log after the database file,
    // so the two must be put back under exactly these names.
    const QStringList logs { path + QStringLiteral("-wal"), path + QStringLiteral("-shm") };
    QMap<QString, QByteArray> kept;
    for (const QString& log : logs) {
        QFile file(log);
        ok = ok && file.open(QIODevice::ReadOnly);
        kept.insert(log, file.readAll());
    }
    // Closing the last connection writes the log into the database and deletes both files. The
    // copies are therefore read while the connection is open and written back only after this
    // line.
    CWQDbContext::remove(writer);
    for (const QString& log : logs) {
        QFile file(log);
        ok = ok && file.open(QIODevice::WriteOnly) && file.write(kept.value(log)) == kept.value(log).size();
    }
    // An empty log would mean that the row had already reached the main file, and the fixture
    // would not show the state it is meant for.
    return ok && !kept.value(logs.first()).isEmpty();
}

// What the user reads is one short sentence: a single line, one full stop at its end, and not much
// more than the names it gives.
void checkOneSentence(const QString& text, const QString& names)
{
    QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(text));
    // A stop counts as the end of a sentence only when a space follows, so the dots within a file
    // name such as 50_5000.vk do no harm.
    QVERIFY2(
        text.endsWith(QLatin1Char('.')) && !text.chopped(1).contains(QLatin1String(". ")), qPrintable(text));
    // The length of the names is taken off first, so that a long temporary path does not use up
    // the 160 characters allowed for the words.
    QVERIFY2(text.size() - names.size() < 160, qPrintable(text));
}

QStringList asideFiles(const QString& folder)
{
    // "<file>.<yyyyMMdd-HHmmss>[-n]", as the store names a file it keeps aside.
    const QRegularExpression kept(QStringLiteral("\\.vk\\.\\d{8}-\\d{6}(-\\d+)?$"));
    // Returns bare names, so callers must put the folder in front. The pattern is tied to the end
    // of the name: "x.vk.20240102-030405" and "x.vk.20240102-030405-1" match, while the live
    // "x.vk" and its "x.vk-wal" do not.
    return QDir(folder).entryList(QDir::Files).filter(kept);
}

} // namespace

// The tests share the CWQBuilder and CWQSettingsGlobal singletons and one data folder, so each
// depends on cleanup having removed the previous one's platforms and files. The upgrade and
// unusable-file tests take one path: createPlat for the name and key, makeOldFile under that name,
// initDB, then the status and the contents.
class TestAccountDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        // The number has to be set before any createPlat, because the file names are built with
        // it.
        CWQSettingsGlobal::instance()->setLoginMobile(QLatin1String(kLogin));
        CWQServiceStartup::install();
    }
    // Runs after each test and after each data row. The builder goes first so that no platform of
    // the finished test remains, and the services are installed again for the next one, as
    // initTestCase did for the first.
    void cleanup()
    {
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        QDir data(CWQSettingsGlobal::instance()->getAppPath());
        // The pattern takes in the live files, their -wal and -shm companions and the files kept
        // aside. One left behind would upset the later tests that count aside files or expect a
        // status of Created.
        for (const QString& name : data.entryList({ QStringLiteral("*.vk*") }, QDir::Files))
            data.remove(name);
    }

    void newAccountCreatesVersion15()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(12, 345));
        const QString expected
            = CWQSettingsGlobal::instance()->getAppPath() + QStringLiteral("/12_345_%1_2.vk").arg(kLogin);
        QCOMPARE(platform->getDBFileName(), expected);
        CWQBuilder::instance()->initDB(345);
        QCOMPARE(platform->dbFilePath(), expected);
        QVERIFY(QFileInfo::exists(expected));
        QCOMPARE(platform->getDBUserVersion(), 15);
        // Created is kept apart from Opened: an existing file reports Opened even when it had to
        // be upgraded, as upgradesKeepTheData checks.
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::Created);
        QVERIFY(CWQBuilder::instance()->isNewInstall(345));
        QVERIFY(platform->_syncStarted.load()); // a new database synchronises at once
        // Every module's tables were made.
        for (const char* table : { "userMessage", "chatList", "conv_group", "notice", "contact", "settings" })
            QVERIFY2(
                scalar(345, QStringLiteral("select count(*) from sqlite_master where name = '%1'").arg(table))
                        .toInt()
                    == 1,
                table);

        // A second opening finds it open and changes nothing.
        QVERIFY(CWQBuilder::instance()
                    ->executeSql(345, "insert into settings values ('probe', 'x')")
                    .toMap()
                    .value("success")
                    .toBool());
        platform->initDB();
        QCOMPARE(scalar(345, "select s_value from settings where s_key = 'probe'").toString(),
            QStringLiteral("x"));
        QVERIFY(asideFiles(CWQSettingsGlobal::instance()->getAppPath()).isEmpty());
    }

    void namesAreUnambiguous()
    {
        // Organisation 1 with platform 23 and organisation 12 with platform 3 both run together to
        // "123". With the separator they become 1_23 and 12_3.
        CWQUniPlatManager* first = CWQBuilder::instance()->createPlat(account(1, 23));
        CWQUniPlatManager* second = CWQBuilder::instance()->createPlat(account(12, 3));
        QVERIFY(first->getDBFileName() != second->getDBFileName());
        // The old pattern gave both one name.
        QCOMPARE(first->getLegacyDBFileName(), second->getLegacyDBFileName());
        QVERIFY(first->getLegacyDBFileName().endsWith(QStringLiteral("/123%1_2.vk").arg(kLogin)));
    }

    void legacyFileStillOpensUnderItsName()
    {
        CWQUniPlatManager* owner
            = CWQBuilder::instance()->createPlat(account(1, 23, QStringLiteral("one.vk")));
        // The file is already at 15, so finding it and opening it is all that is tested; no
        // upgrade step takes part.
        QVERIFY(makeOldFile(owner->getLegacyDBFileName(), owner->getDBKey(), 15));
        // The other account whose old name is the same, under another domain: another key.
        CWQUniPlatManager* other
            = CWQBuilder::instance()->createPlat(account(12, 3, QStringLiteral("two.vk")));
        QVERIFY(owner->getDBKey() != other->getDBKey());

        // The other account goes first, while the shared old name exists and its own new name does
        // not. It must see that its key does not open that file, and it must neither take it over
        // nor move it aside.
        other->initDB();
        QCOMPARE(other->dbFilePath(), other->getDBFileName()); // not its file: left alone
        QCOMPARE(other->databaseStatus().code, CWQDatabaseStatus::Created);
        QVERIFY(QFileInfo::exists(owner->getLegacyDBFileName()));

        // The owner goes on using the file under the old name: dbFilePath gives the legacy path,
        // so the file is not renamed on opening.
        owner->initDB();
        QCOMPARE(owner->dbFilePath(), owner->getLegacyDBFileName());
        QCOMPARE(owner->databaseStatus().code, CWQDatabaseStatus::Opened);
        QCOMPARE(scalar(23, "select message from userMessage where serverId = 91").toString(),
            QStringLiteral("kept text"));
        QVERIFY(asideFiles(CWQSettingsGlobal::instance()->getAppPath()).isEmpty());
    }

    void upgradesKeepTheData_data()
    {
        QTest::addColumn<int>("version");
        for (int version = 10; version <= 14; ++version)
            QTest::newRow(qPrintable(QStringLiteral("from %1").arg(version))) << version;
    }
    void upgradesKeepTheData()
    {
        QFETCH(int, version);
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(40, 4000));
        QVERIFY(makeOldFile(platform->getDBFileName(), platform->getDBKey(), version));
        CWQBuilder::instance()->initDB(4000);

        // Opened rather than MovedAside shows that the old file itself was upgraded, and not
        // replaced by a fresh one at 15.
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::Opened);
        QCOMPARE(platform->getDBUserVersion(), 15);
        QVERIFY(!CWQBuilder::instance()->isNewInstall(4000));
        QCOMPARE(scalar(4000, "select message from userMessage where serverId = 91").toString(),
            QStringLiteral("kept text"));
        QCOMPARE(
            scalar(4000, "select name from contact where id = 5").toString(), QStringLiteral("Kept Contact"));
        for (const char* column : { "extraProp", "displayRule", "priority" })
            QVERIFY(hasColumn(4000, QStringLiteral("userMessage"), QLatin1String(column)));
        QCOMPARE(scalar(4000, "select count(*) from spokesperson").toInt(), 0); // step 14
        // In files from 10 to 12 this index went away with the old message table, so the upgrade
        // or the table check must have made it.
        QCOMPARE(
            scalar(4000, "select count(*) from sqlite_master where name = 'message_readed_index'").toInt(),
            1);
        QCOMPARE(scalar(4000, "select count(*) from chatList where dialogId = 'DIALOGID_NOTICE'").toInt(), 1);
        // Step 10 drops the groups and starts their watermark afresh; the others stay.
        CWQSettings* watermarks = platform->settings();
        // A file from 10 reads 0 and files from 11 to 14 read 777, while the message watermark
        // keeps 555 in all five rows, so a step that cleared the whole settings table would be
        // caught.
        QCOMPARE(watermarks->syncConverGroupTime(), version == 10 ? qint64(0) : qint64(777));
        QCOMPARE(watermarks->syncUserMsgTime(), qint64(555));
        // Tables dropped by a step were made again by the table check.
        for (const char* table : { "conv_group", "conv_group_member", "notice", "noticeMember" })
            QVERIFY2(scalar(4000,
                         QStringLiteral("select count(*) from sqlite_master where name = '%1'").arg(table))
                         .toInt()
                    == 1,
                table);
        QVERIFY(asideFiles(CWQSettingsGlobal::instance()->getAppPath()).isEmpty());
    }

    void version13WithTheNewColumnsStillUpgrades()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(41, 4100));
        QVERIFY(makeOldFile(platform->getDBFileName(), platform->getDBKey(), 14));
        {
            // A version-13 file that already has the columns of step 13.
            QVERIFY(CWQDbContext::open(990003, platform->getDBFileName(), platform->getDBKey()).ok());
            // The fixture at 14 keeps today's message table, and only the number is turned back to
            // 13. The upgrade then meets extraProp, displayRule and priority already in place,
            // where a plain "alter table add column" would fail in SQLite as a duplicate. The
            // temporary query is gone before the context is removed.
            QSqlQuery(CWQDbContext::find(990003)->database).exec("PRAGMA user_version = 13");
            CWQDbContext::remove(990003);
        }
        platform->initDB();
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::Opened);
        QCOMPARE(platform->getDBUserVersion(), 15);
    }

    // Files that cannot be used are moved aside with their data and a fresh file starts. The user
    // reads one sentence on what was wrong and what this sign-in did; the details go to the log.
    void unusableFilesAreKeptAside_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("withGroups");
        QTest::addColumn<bool>("foreignKey");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("reason");
        // The last two columns are opposites: "says" must appear in the sentence shown to the
        // user, while "logged" must appear in the log and must not appear in that sentence.
        QTest::addColumn<QString>("says");
        QTest::addColumn<QString>("logged");
        using S = CWQDatabaseStatus;
        QTest::newRow("version 9") << 9 << true << false << "" << int(S::TooOld) << "too old"
                                   << "version 9 is too old";
        QTest::newRow("version 0") << 0 << true << false << "" << int(S::TooOld) << "too old"
                                   << "version 0 is too old";
        QTest::newRow("failing upgrade")
            << 10 << false << false << "" << int(S::UpgradeFailed) << "could not be upgraded"
            << "from version 10";
        // The version is already 15 and the tables are complete, so the key is the only thing
        // wrong with this file.
        QTest::newRow("another machine's key") << 15 << true << true << "" << int(S::WrongKey) << "key"
                                               << "key does not match";
        // SQLCipher keeps the salt of the key in the first 16 bytes of the file. A zeroed start
        // and a wrong key both look to it like a file that is no database, so the blank salt is
        // what tells this row from the one above.
        QTest::newRow("zeroed first page")
            << 15 << true << false << "zeroed" << int(S::NotADatabase) << "damaged at its start"
            << "salt is blank";
        // The key is right and the start of the file is whole, so this damage shows only when the
        // pages are checked.
        QTest::newRow("damaged message pages")
            << 15 << true << false << "pages" << int(S::Damaged) << "is damaged"
            << "btreeInitPage";
    }
    void unusableFilesAreKeptAside()
    {
        QFETCH(int, version);
        QFETCH(bool, withGroups);
        QFETCH(bool, foreignKey);
        QFETCH(QString, damage);
        QFETCH(int, reason);
        QFETCH(QString, says);
        QFETCH(QString, logged);
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(50, 5000));
        const QString path = platform->getDBFileName();
        // The file is written with this key while the platform always tries its own, so the two
        // differ only in the foreign key row. The same value reads the kept file back at the end.
        const QString fileKey = foreignKey ? QStringLiteral("written-elsewhere") : platform->getDBKey();
        QVERIFY(makeOldFile(path, fileKey, version, withGroups));
        if (damage == QLatin1String("zeroed"))
            overwrite(path, 0, QByteArray(1024, '\0'));
        else if (damage == QLatin1String("pages"))
            QVERIFY(spoilMessagePages(path, fileKey));
        // Taken after the damage is done, for comparison with the file kept aside. An equal digest
        // means that the file was moved and not rewritten; for the failing upgrade it also means
        // that the attempt left no change behind.
        const QByteArray before = digest(path);

        // The log watch and the spy must exist before initDB, as both the log lines and the load
        // notification come during that call.
        LogWatch log;
        NotifySpy loaded(&CWQNotifyCenter::notifyRefresh);
        CWQBuilder::instance()->initDB(5000);
        const CWQDatabaseStatus status = platform->databaseStatus();
        QCOMPARE(status.code, CWQDatabaseStatus::MovedAside);
        QCOMPARE(int(status.reason), reason);
        QVERIFY(QFileInfo::exists(status.asidePath));
        QCOMPARE(digest(status.asidePath), before);
        QCOMPARE(asideFiles(CWQSettingsGlobal::instance()->getAppPath()).size(), 1);
        // The new file is empty, at 15, and synchronises everything afresh.
        QCOMPARE(platform->getDBUserVersion(), 15);
        QCOMPARE(scalar(5000, "select count(*) from userMessage").toInt(), 0);
        QVERIFY(CWQBuilder::instance()->isNewInstall(5000));
        // The sign-in learns of it with the load notification.
        QVariantMap told;
        // Argument 1 is the kind of notification and argument 4 its map. If several load
        // notifications arrive, the last one is kept; if none does, the map stays empty and the
        // first comparison below fails.
        for (const QList<QVariant>& args : qAsConst(loaded)) {
            if (args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_SHOW_LOAD_OK)
                told = args.at(4).toMap();
        }
        QCOMPARE(told.value("dbStatus").toInt(), int(CWQDatabaseStatus::MovedAside));
        QCOMPARE(told.value("dbAsidePath").toString(), status.asidePath);
        const QString text = told.value("dbStatusText").toString();
        QCOMPARE(text, status.text);
        // What was wrong, that this sign-in started the new file, and where the old one is, once.
        const QString aside = QDir::toNativeSeparators(status.asidePath);
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("this sign-in started a new one")), qPrintable(text));
        QVERIFY2(text.count(aside) == 1 && text.count(QLatin1String("kept")) == 1, qPrintable(text));
        checkOneSentence(text, aside);
        QVERIFY2(!text.contains(logged), qPrintable(text));
        QVERIFY(log.count({ logged }) >= 1);
        // The two damaged files cannot be expected to give their rows back, so their equal digest
        // has to do. The other four rows go on to read the message.
        if (!damage.isEmpty())
            return;
        // The old file still holds its data.
        QCOMPARE(fileScalar(status.asidePath, fileKey, "select message from userMessage where serverId = 91")
                     .toString(),
            QStringLiteral("kept text"));
    }

    // A database opened while another organisation is on screen (one signed in automatically):
    // its status stays with it and is told when the user first opens that organisation.
    void statusWaitsForItsOrganisation()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(10, 1000));
        CWQUniPlatManager* other = builder->createPlat(account(11, 1100));
        // A few plain bytes under the account's name are enough to make its first opening end in
        // MovedAside.
        QFile file(other->getDBFileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no database");
        file.close();
        builder->switchLoginedServer(1000);
        // There is no initDB call here: going online is what opens the database, while
        // organisation 1000 is the one on screen.
        builder->setUserStatus(1100, WQ::WQUserOnline);
        QCOMPARE(other->databaseStatus().code, CWQDatabaseStatus::MovedAside);

        // Three answers are possible: -1 if no load notification came for 1100, 0 if one came
        // without a status, and otherwise the status it carried. Comparing with 0 further down
        // therefore asks for a notification that says nothing about the database, not for silence.
        const auto toldStatus = [](const NotifySpy& spy) {
            int told = -1;
            for (const QList<QVariant>& args : spy) {
                if (args.at(0).toULongLong() == 1100
                    && args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_SHOW_LOAD_OK)
                    told = args.at(4).toMap().value(QStringLiteral("dbStatus"), 0).toInt();
            }
            return told;
        };
        // The spy starts after the database was opened, so what it records comes from selecting
        // the organisation.
        NotifySpy opened(&CWQNotifyCenter::notifyRefresh);
        builder->setSelectedServer(1100);
        QCOMPARE(toldStatus(opened), int(CWQDatabaseStatus::MovedAside));
        // Once only.
        builder->setSelectedServer(1000);
        NotifySpy again(&CWQNotifyCenter::notifyRefresh);
        builder->setSelectedServer(1100);
        QCOMPARE(toldStatus(again), 0);
        // Nor after a reconnect, whichever organisation is on screen meanwhile: the platform goes
        // online again on the same file.
        for (const quint64 onScreen : { 1100, 1000 }) {
            builder->setSelectedServer(onScreen);
            NotifySpy reconnected(&CWQNotifyCenter::notifyRefresh);
            builder->setUserStatus(1100, WQ::WQUserOffline);
            builder->setUserStatus(1100, WQ::WQUserOnline);
            // Selecting 1100 at the end of both rounds gives the load notification that the check
            // needs, whichever organisation was on screen during the reconnect.
            builder->setSelectedServer(1100);
            QCOMPARE(toldStatus(reconnected), 0);
        }
        for (const QString& name : asideFiles(CWQSettingsGlobal::instance()->getAppPath()))
            QFile::remove(CWQSettingsGlobal::instance()->getAppPath() + QLatin1Char('/') + name);
    }

    // A data folder that takes no writes (a disk mounted read-only): the user is told that the
    // folder cannot be written and that the file stays as it was, not SQLite's words.
    void readOnlyDataFolderIsTold_data()
    {
        // "existing" decides whether a file is made beforehand, "left" the state it is left in,
        // and "byError" which of the two ways makes the folder read-only.
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("byError");
        QTest::newRow("an existing file") << true << QString() << false;
        QTest::newRow("a new account") << false << QString() << false;
        // What a disk the system turned read-only after an error leaves: the file with the log
        // of its last writes beside it, or a file in the older journal mode.
        QTest::newRow("a file left with its log") << true << QStringLiteral("log") << false;
        QTest::newRow("a file in the older journal mode") << true << QStringLiteral("journal") << false;
        // One the open finds damaged: nothing can be moved aside either.
        QTest::newRow("a damaged file in the older journal mode")
            << true << QStringLiteral("damaged") << false;
        // An ext4 file system the kernel turned read-only after an error (errors=remount-ro):
        // still mounted "rw", so the permission test passes, and only a write says no.
        QTest::newRow("an existing file, disk turned read-only by an error") << true << QString() << true;
        QTest::newRow("a new account, disk turned read-only by an error") << false << QString() << true;
    }
    void readOnlyDataFolderIsTold()
    {
        // Root is not stopped by permission bits, so taking away write permission would prove
        // nothing; a read-only mount stops root too. unshare gives the child its own mount
        // namespace, so this process still sees a writable folder and cleanup can empty it.
        if (geteuid() != 0 || !QFile::exists(QStringLiteral("/usr/bin/unshare")))
            QSKIP("a read-only mount of its own needs root and unshare");
        QFETCH(bool, existing);
        QFETCH(QString, left);
        QFETCH(bool, byError);
        const QString folder = CWQSettingsGlobal::instance()->getAppPath();
        const QString path = CWQBuilder::instance()->createPlat(account(90, 9000))->getDBFileName();
        const QString key = CWQBuilder::instance()->getUniPlatManager(9000)->getDBKey();
        if (existing)
            QVERIFY(makeOldFile(path, key, 15));
        if (left == QLatin1String("log"))
            QVERIFY(leaveLog(path, key));
        if (left == QLatin1String("damaged"))
            QVERIFY(spoilMessagePages(path, key));
        if (left == QLatin1String("journal") || left == QLatin1String("damaged"))
            QVERIFY(
                fileScalar(path, key, "pragma journal_mode = delete").toString() == QLatin1String("delete"));
        // Both records are taken once the fixtures are finished. The checks at the end then demand
        // that the attempt changed no byte and left no additional file, not even a journal.
        const QByteArray before = digest(path);
        const QStringList namesBefore = QDir(folder).entryList(QDir::Files);

        QTemporaryDir scratch;
        // Mounts the folder over itself, so the path and the files stay the same and only writing
        // is refused. The script's $0 is the folder, passed as the first argument after the script
        // text.
        QString mountFolder = QStringLiteral("mount --bind -o ro \"$0\" \"$0\"");
        if (byError) {
            const QString image = scratch.filePath(QStringLiteral("disk.img"));
            // 32 << 20 is 33554432 bytes, or 32 MiB. resize sets the length without writing data,
            // so the image usually takes little room until it is formatted.
            QFile disk(image);
            if (!disk.open(QIODevice::WriteOnly) || !disk.resize(32 << 20))
                QSKIP("no room for a disk image");
            disk.close();
            QProcess mkfs;
            // -F lets mkfs.ext4 format an ordinary file, which it would otherwise question since
            // it is no block device.
            mkfs.start(QStringLiteral("mkfs.ext4"), { QStringLiteral("-q"), QStringLiteral("-F"), image });
            if (!mkfs.waitForFinished(60000) || mkfs.exitStatus() != QProcess::NormalExit
                || mkfs.exitCode() != 0)
                QSKIP("mkfs.ext4 is needed for a disk turned read-only by an error");
            // The folder's files on a loop file system of their own, put where the folder is;
            // then ext4 is told of an error and remounts it read-only (77: it cannot be told).
            mountFolder = QStringLiteral(
                "m=\"$VK_SCRATCH/mnt\" && mkdir \"$m\" && mount -o loop,errors=remount-ro \"$VK_IMAGE\" "
                "\"$m\" "
                "|| exit 77; cp -a \"$0\"/. \"$m\"/ && mount --bind \"$m\" \"$0\" "
                "&& t=/sys/fs/ext4/$(basename \"$(findmnt -no SOURCE \"$m\")\")/trigger_fs_error "
                "&& { [ -w \"$t\" ] || exit 77; } && echo 1 > \"$t\" "
                "&& ! touch \"$0/.still-writable\" 2>/dev/null && grep -q \" $0 ext4 rw,\" "
                "/proc/self/mounts");
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VK_SCRATCH"), scratch.path());
        env.insert(QStringLiteral("VK_IMAGE"), scratch.filePath(QStringLiteral("disk.img")));
        child.setProcessEnvironment(env);
        // With sh -c the first argument after the script becomes $0, here the folder, and the rest
        // become "$@". The exec thus replaces the shell with the VK_ACCOUNTDB_OPEN program, given
        // the login, organisation 90 and platform 9000, and its exit code is the one read below.
        child.start(QStringLiteral("unshare"),
            { QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                mountFolder + QStringLiteral(" && exec \"$@\""), folder, QStringLiteral(VK_ACCOUNTDB_OPEN),
                QLatin1String(kLogin), QStringLiteral("90"), QStringLiteral("9000") });
        QVERIFY(child.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        if (byError && child.exitCode() == 77)
            QSKIP(qPrintable(QStringLiteral("no loop device or ext4 error trigger here: ") + errors));
        QVERIFY2(child.exitCode() == 0, qPrintable(errors));
        const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
        // The child prints one value per line: status code, reason, the sentence for the user, and
        // whether synchronising started. The count is checked before the lines are read by index.
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.at(0).toInt(), int(CWQDatabaseStatus::Failed));
        // Without a database nothing is synchronised: it would have nowhere to go.
        QCOMPARE(lines.at(3), QStringLiteral("0"));
        QCOMPARE(lines.at(1).toInt(), int(CWQDatabaseStatus::FolderNotWritable));
        const QString told = lines.at(2);
        const QString named = QDir::toNativeSeparators(folder);
        QVERIFY2(told.contains(named + QStringLiteral(" cannot be written")), qPrintable(told));
        QVERIFY2(told.contains(QLatin1String("stays as it was")), qPrintable(told));
        QVERIFY2(!told.contains(QLatin1String("unable to open")), qPrintable(told));
        checkOneSentence(told, named);
        // SQLite's own words are in the log; a file it could open for reading is logged as such.
        const QLatin1String logged(left == QLatin1String("journal") ? "opened for reading only"
                : left == QLatin1String("damaged")                  ? "is damaged"
                                                                    : "unable to open database file");
        QVERIFY2(errors.contains(logged), qPrintable(errors));
        QCOMPARE(digest(path), before);
        QCOMPARE(QDir(folder).entryList(QDir::Files), namesBefore);
    }

    void laterVersionIsKept()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(60, 6000));
        // 16 is one above the newest version the upgrade leads to. The file must be used as it is,
        // neither moved aside nor set back to 15.
        QVERIFY(makeOldFile(platform->getDBFileName(), platform->getDBKey(), 16));
        platform->initDB();
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::Opened);
        QCOMPARE(platform->getDBUserVersion(), 16);
        // The upgrade tests show that step 14 empties this table, so the remaining row proves that
        // no step ran on the later file.
        QCOMPARE(scalar(6000, "select count(*) from spokesperson").toInt(), 1);
    }

    void freshFileKeepsTheOldAside()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(61, 6100));
        platform->initDB();
        CWQBuilder::instance()->executeSql(6100, "insert into settings values ('mark', 'old')");
        // Called while a sound database is open. The reason Asked tells this deliberate fresh
        // start from the cases where the file could not be used.
        QVERIFY(platform->openDB(1, true));
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::MovedAside);
        QCOMPARE(int(platform->databaseStatus().reason), int(CWQDatabaseStatus::Asked));
        QVERIFY(scalar(6100, "select s_value from settings where s_key = 'mark'").isNull());
        // The platform is now on its new file, so the old one is read through a connection of its
        // own, with the same key as before.
        QCOMPARE(fileScalar(platform->databaseStatus().asidePath, platform->getDBKey(),
                     "select s_value from settings where s_key = 'mark'")
                     .toString(),
            QStringLiteral("old"));
    }

    void keyIsStableAcrossProcesses()
    {
        CWQUniPlatManager* platform
            = CWQBuilder::instance()->createPlat(account(70, 7000, QStringLiteral("k.vk")));
        const QString key = platform->getDBKey();
        QCOMPARE(key.size(), 64); // Base64 of 48 bytes: two AES blocks of a 16-byte digest, padded
        // A fresh process has to reach the same key from the account alone. This would catch
        // anything that changes from run to run, such as the hash seed Qt picks for each process;
        // a different key would leave the user's existing file unreadable.
        for (int run = 0; run < 2; ++run) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VK_PRINT_DB_KEY"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            // Starts this same test program. The variable makes main print the key and return
            // before any test runs, so the child starts no children of its own.
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), key);
        }
#ifdef Q_OS_LINUX
        const QString systemId = CWQMachineKey::readMachineIdFile(QStringLiteral("/etc/machine-id"));
        // Where the system has no such file, as in some containers, the id read is empty and there
        // is nothing to compare.
        if (!systemId.isEmpty())
            QCOMPARE(CWQMachineKey::machineId(), systemId);
#endif
    }

    // Pairs a message's type with the dialogType its new conversation row must get: 1 gives 2, 2
    // gives 0, and 0 gives -2.
    void newConversationRowFollowsTheStoreRule_data()
    {
        QTest::addColumn<int>("messageType");
        QTest::addColumn<int>("dialogType");
        QTest::newRow("personal message") << 1 << 2;
        QTest::newRow("group message") << 2 << 0;
        QTest::newRow("other") << 0 << -2;
    }
    void newConversationRowFollowsTheStoreRule()
    {
        QFETCH(int, messageType);
        QFETCH(int, dialogType);
        CWQBuilder::instance()->createPlat(account(80, 8000));
        CWQBuilder::instance()->initDB(8000);
        CWQModelUserMessage message;
        message.dialogId = QStringLiteral("d-%1").arg(messageType);
        message.serverId = 10;
        message.messageType = messageType;
        // The chat list has no row for this dialog yet, so storing the message must create one.
        // The id holds the message type, as in d-1, and the query below looks that row up again.
        CWQChatListDB::AddRecordUserMessage(8000, &message, false);
        QCOMPARE(
            scalar(8000,
                QStringLiteral("select dialogType from chatList where dialogId = '%1'").arg(message.dialogId))
                .toInt(),
            dialogType);
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("VK_PRINT_DB_KEY")) {
        // The child of keyIsStableAcrossProcesses: the same account's key, computed afresh.
        VkTest::isolateHome();
        QCoreApplication app(argc, argv);
        CWQSettingsGlobal::instance()->setLoginMobile(QLatin1String(kLogin));
        // The platform stands alone here, without the builder. The account and login number must
        // match those in keyIsStableAcrossProcesses, or the two keys would differ for that reason
        // alone.
        CWQUniPlatManager platform;
        platform.init(
            account(70, 7000, QStringLiteral("k.vk")), CWQSettingsGlobal::instance()->getLoginMobile());
        // The parent compares the whole of standard output with the key after trimming it, so
        // nothing else may be printed there on this path.
        fputs(qPrintable(platform.getDBKey()), stdout);
        return 0;
    }
    // Comes before the application object and before initTestCase loads the settings, because
    // cleanup deletes every *.vk* file in the data folder that those settings name.
    VkTest::isolateHome();
    QCoreApplication app(argc, argv);
    TestAccountDb tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_accountdb.moc"
