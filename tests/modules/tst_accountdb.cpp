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
#include "support/VkTest.h"

#include <QDir>
#include <QRegularExpression>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const char kLogin[] = "13800000001";

CWQModelRealServerInfo account(quint64 orgId, quint64 uPlatId, const QString& domain = QStringLiteral("a.vk"))
{
    CWQModelRealServerInfo info;
    info.serverIdentity = QStringLiteral("srv-%1").arg(orgId);
    info.orgId = orgId;
    info.uPlatId = uPlatId; // the hash is kept once set: tests pick the id
    info.vokaraDomain = domain;
    return info;
}

QVariant scalar(quint64 uPlatId, const QString& sql)
{
    dbContextPtr context = CWQDbContext::find(uPlatId);
    if (!context)
        return QVariant();
    QMutexLocker lock(&context->mutex);
    QSqlQuery query(context->database);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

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
    const quint64 maker = 990001;
    if (!CWQDbContext::open(maker, path, key).ok())
        return false;
    for (CWQModuleReqBase* module : CWQBuilder::instance()->getModuleList()) {
        if (CWQBaseDB* table = module->getDB())
            table->checkTable(maker);
    }
    CWQSettingsDB().checkTable(maker);
    bool ok = true;
    {
        QSqlDatabase db = CWQDbContext::find(maker)->database;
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
        if (version == 13) {
            for (const char* index : { "message_dialogid_index ON userMessage('dialogId' ASC)",
                     "message_sendTime_index ON userMessage('sendTime' DESC)",
                     "message_serverId_index ON userMessage('serverId' DESC)",
                     "message_clientRecordId ON userMessage('clientRecordId' DESC)",
                     "message_sendingState_index ON userMessage('sendingState' DESC, 'dialogId' DESC)",
                     "message_readed_index ON userMessage('beenRead' DESC, 'dialogId' DESC)" })
                ok = ok && run(db, QStringLiteral("CREATE INDEX %1").arg(index));
        }
        if (version <= 12) {
            ok = ok && run(db, "drop index contact_contactUniId_index")
                && run(db, "create index userMessageIndex on userMessage(dialogId)");
        }
        if (version <= 11)
            ok = ok && run(db, "delete from chatList where dialogId = 'DIALOGID_NOTICE'");
        ok = ok
            && run(db,
                "insert into userMessage(serverId, messageType, dialogId, message, sendTime, sendingState, "
                "clientRecordId) values (91, 1, 'u-1', 'kept text', 1700000000000, 2, 'c-91')")
            && run(db, "insert into contact(id, contactUniId, name) values (5, 'uni-5', 'Kept Contact')")
            && run(db, "insert into spokesperson(userUniId, name) values ('sp-1', 'Old account')")
            && run(db, "insert into settings(s_key, s_value) values ('syncConverGroupTime', '777')")
            && run(db, "insert into settings(s_key, s_value) values ('syncMsgTime', '555')");
        if (!withGroups)
            ok = ok && run(db, "drop table conv_group") && run(db, "drop table conv_group_member");
        ok = ok && run(db, QStringLiteral("PRAGMA user_version = %1").arg(version));
    }
    CWQDbContext::remove(maker);
    return ok;
}

QStringList asideFiles(const QString& folder)
{
    // "<file>.<yyyyMMdd-HHmmss>[-n]", as the store names a file it keeps aside.
    const QRegularExpression kept(QStringLiteral("\\.vk\\.\\d{8}-\\d{6}(-\\d+)?$"));
    return QDir(folder).entryList(QDir::Files).filter(kept);
}

} // namespace

class TestAccountDb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQSettingsGlobal::instance()->setLoginMobile(QLatin1String(kLogin));
        CWQServiceStartup::install();
    }
    void cleanup()
    {
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        QDir data(CWQSettingsGlobal::instance()->getAppPath());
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
        QVERIFY(makeOldFile(owner->getLegacyDBFileName(), owner->getDBKey(), 15));
        // The other account whose old name is the same, under another domain: another key.
        CWQUniPlatManager* other
            = CWQBuilder::instance()->createPlat(account(12, 3, QStringLiteral("two.vk")));
        QVERIFY(owner->getDBKey() != other->getDBKey());

        other->initDB();
        QCOMPARE(other->dbFilePath(), other->getDBFileName()); // not its file: left alone
        QCOMPARE(other->databaseStatus().code, CWQDatabaseStatus::Created);
        QVERIFY(QFileInfo::exists(owner->getLegacyDBFileName()));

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
        QCOMPARE(
            scalar(4000, "select count(*) from sqlite_master where name = 'message_readed_index'").toInt(),
            1);
        QCOMPARE(scalar(4000, "select count(*) from chatList where dialogId = 'DIALOGID_NOTICE'").toInt(), 1);
        // Step 10 drops the groups and starts their watermark afresh; the others stay.
        CWQSettings* watermarks = platform->settings();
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
            QSqlQuery(CWQDbContext::find(990003)->database).exec("PRAGMA user_version = 13");
            CWQDbContext::remove(990003);
        }
        platform->initDB();
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::Opened);
        QCOMPARE(platform->getDBUserVersion(), 15);
    }

    // Files that cannot be used are moved aside with their data and a fresh file starts.
    void unusableFilesAreKeptAside_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("withGroups");
        QTest::addColumn<bool>("foreignKey");
        QTest::addColumn<int>("reason");
        QTest::newRow("version 9") << 9 << true << false << int(CWQDatabaseStatus::TooOld);
        QTest::newRow("version 0") << 0 << true << false << int(CWQDatabaseStatus::TooOld);
        QTest::newRow("failing upgrade") << 10 << false << false << int(CWQDatabaseStatus::UpgradeFailed);
        QTest::newRow("another machine's key") << 15 << true << true << int(CWQDatabaseStatus::WrongKey);
    }
    void unusableFilesAreKeptAside()
    {
        QFETCH(int, version);
        QFETCH(bool, withGroups);
        QFETCH(bool, foreignKey);
        QFETCH(int, reason);
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(50, 5000));
        const QString path = platform->getDBFileName();
        const QString fileKey = foreignKey ? QStringLiteral("written-elsewhere") : platform->getDBKey();
        QVERIFY(makeOldFile(path, fileKey, version, withGroups));

        QSignalSpy loaded(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh);
        CWQBuilder::instance()->initDB(5000);
        const CWQDatabaseStatus status = platform->databaseStatus();
        QCOMPARE(status.code, CWQDatabaseStatus::MovedAside);
        QCOMPARE(int(status.reason), reason);
        QVERIFY(status.text.contains(status.asidePath));
        QVERIFY2(status.text.count(QLatin1String("kept")) == 1, qPrintable(status.text));
        QVERIFY(QFileInfo::exists(status.asidePath));
        QCOMPARE(asideFiles(CWQSettingsGlobal::instance()->getAppPath()).size(), 1);
        // The new file is empty, at 15, and synchronises everything afresh.
        QCOMPARE(platform->getDBUserVersion(), 15);
        QCOMPARE(scalar(5000, "select count(*) from userMessage").toInt(), 0);
        QVERIFY(CWQBuilder::instance()->isNewInstall(5000));
        // The sign-in learns of it with the load notification.
        bool told = false;
        for (const QList<QVariant>& args : qAsConst(loaded)) {
            if (args.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_SHOW_LOAD_OK
                && args.at(4).toMap().value("dbStatus").toInt() == CWQDatabaseStatus::MovedAside
                && args.at(4).toMap().value("dbAsidePath").toString() == status.asidePath)
                told = true;
        }
        QVERIFY(told);
        // The old file still holds its data.
        QCOMPARE(fileScalar(status.asidePath, fileKey, "select message from userMessage where serverId = 91")
                     .toString(),
            QStringLiteral("kept text"));
    }

    void laterVersionIsKept()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(60, 6000));
        QVERIFY(makeOldFile(platform->getDBFileName(), platform->getDBKey(), 16));
        platform->initDB();
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::Opened);
        QCOMPARE(platform->getDBUserVersion(), 16);
        QCOMPARE(scalar(6000, "select count(*) from spokesperson").toInt(), 1);
    }

    void freshFileKeepsTheOldAside()
    {
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(61, 6100));
        platform->initDB();
        CWQBuilder::instance()->executeSql(6100, "insert into settings values ('mark', 'old')");
        QVERIFY(platform->openDB(1, true));
        QCOMPARE(platform->databaseStatus().code, CWQDatabaseStatus::MovedAside);
        QCOMPARE(int(platform->databaseStatus().reason), int(CWQDatabaseStatus::Asked));
        QVERIFY(scalar(6100, "select s_value from settings where s_key = 'mark'").isNull());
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
        for (int run = 0; run < 2; ++run) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VK_PRINT_DB_KEY"), QStringLiteral("1"));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), QStringList());
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(QString::fromLatin1(child.readAllStandardOutput()).trimmed(), key);
        }
#ifdef Q_OS_LINUX
        const QString systemId = CWQMachineKey::readMachineIdFile(QStringLiteral("/etc/machine-id"));
        if (!systemId.isEmpty())
            QCOMPARE(CWQMachineKey::machineId(), systemId);
#endif
    }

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
        CWQUniPlatManager platform;
        platform.init(account(70, 7000, QStringLiteral("k.vk")));
        fputs(qPrintable(platform.getDBKey()), stdout);
        return 0;
    }
    VkTest::isolateHome();
    QCoreApplication app(argc, argv);
    TestAccountDb tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_accountdb.moc"
