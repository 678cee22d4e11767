#include "store/CWQAccountDatabase.h"

#include "core/CWQCommonFile.h"
#include "core/CWQPrivateFolder.h"
#include "platform/sqlcipher/CWQSqlCipherDriver.h"
#include "store/CWQCipherPageCheck.h"
#include "store/CWQCleanCloseStamp.h"
#include "store/CWQSqlFailure.h"
#include "store/StoreLog.h"
#include "store/schema/CWQSchemaSteps.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

using Status = CWQAccountDatabase::Status;
using Result = CWQAccountDatabase::Result;

QString connectOptions(int mode)
{
    if (mode == CWQAccountDatabase::ReadWrite)
        return QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000000");
    if (mode == CWQAccountDatabase::ReadOnly)
        return QStringLiteral("QSQLITE_OPEN_READONLY=1");
    return QString();
}

bool setUserVersion(QSqlDatabase& db, int version)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1;").arg(version))) {
        qCDebug(lcStore) << "setDBUserVersion error: " << query.lastError();
        return false;
    }
    return true;
}

bool execPlain(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql);
}

// A step runs in a savepoint: on its own it commits when released, inside the caller's transaction
// it is kept or undone with that transaction.
bool runStep(QSqlDatabase& db, const CWQSchemaSteps::Step& step, QString* error)
{
    if (!execPlain(db, QStringLiteral("SAVEPOINT schema_step"))) {
        *error = QStringLiteral("cannot start the step \"%1\": %2").arg(step.name, db.lastError().text());
        return false;
    }
    auto undo = [&db] {
        execPlain(db, QStringLiteral("ROLLBACK TO schema_step"));
        execPlain(db, QStringLiteral("RELEASE schema_step"));
    };
    for (const CWQSchemaSteps::Statement& statement : step.statements) {
        QSqlQuery query(db);
        bool ok = query.prepare(statement.sql);
        if (ok) {
            for (auto it = statement.binds.cbegin(); it != statement.binds.cend(); ++it)
                query.bindValue(it.key(), it.value());
            ok = query.exec();
        }
        if (!ok && !step.ignoreFailures) {
            *error = QStringLiteral("step \"%1\" from version %2 failed: %3")
                         .arg(step.name)
                         .arg(step.fromVersion)
                         .arg(query.lastError().text());
            qCDebug(lcStore) << "update database version error: " << step.fromVersion << " "
                             << query.lastError();
            query.clear();
            undo();
            return false;
        }
    }
    QSqlQuery release(db);
    if (!setUserVersion(db, step.fromVersion + 1) || !release.exec(QStringLiteral("RELEASE schema_step"))) {
        *error = QStringLiteral("step \"%1\" could not be committed: %2")
                     .arg(step.name, release.lastError().text());
        release.clear();
        undo();
        return false;
    }
    return true;
}

QString stamped(const QString& path, int attempt)
{
    QString name
        = path + QLatin1Char('.') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 0)
        name += QLatin1Char('-') + QString::number(attempt);
    return name;
}

bool taken(const QString& path)
{
    return QFile::exists(path) || QFile::exists(path + QStringLiteral("-wal"))
        || QFile::exists(path + QStringLiteral("-shm"));
}

// The checks SQLite itself makes only on the first read, in an order that names what is wrong.
QString notADatabaseReason(const QFileInfo& file)
{
    const qint64 size = file.size();
    if (size < CWQCipherPageCheck::kPageSize)
        return QStringLiteral("it holds %1 bytes, less than one page").arg(size);
    if (size % CWQCipherPageCheck::kPageSize != 0)
        return QStringLiteral("its size of %1 bytes is no whole number of pages").arg(size);
    return QString();
}

Result notADatabase(const QString& path, const QString& reason)
{
    qCDebug(lcStore) << "DB file is not a database:" << path << reason;
    return { Status::NotADatabase,
        QStringLiteral("The file %1 is not a database (%2); the file was kept.").arg(path, reason),
        QString() };
}

// The check names every broken page, one per line, up to a hundred, under a heading per
// database: the result keeps the first finding and a count, the log the whole list.
QString summary(const QString& detail)
{
    QStringList lines = detail.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                    [](const QString& line) { return line.startsWith(QLatin1String("*** ")); }),
        lines.end());
    if (lines.size() <= 1)
        return lines.isEmpty() ? detail.trimmed() : lines.first().trimmed();
    return QStringLiteral("%1, and %2 more findings").arg(lines.first().trimmed()).arg(lines.size() - 1);
}

// A file that fails its check is never written again: read-write opens move it aside, and the
// caller starts a new one; read-only opens leave it where it is.
Result damaged(QSqlDatabase& handle, const QString& path, int mode, const QString& detail)
{
    handle.close();
    qCWarning(lcStore) << "DB file is damaged:" << path << detail;
    const QString found = summary(detail);
    if (mode == CWQAccountDatabase::ReadOnly) {
        return { Status::Damaged,
            QStringLiteral("The database file %1 is damaged (%2); it was left in place.").arg(path, found),
            QString() };
    }
    const QString keptAs = CWQAccountDatabase::moveAside(path);
    if (keptAs.isEmpty()) {
        return { Status::Damaged,
            QStringLiteral("The database file %1 is damaged (%2) and could not be moved aside.")
                .arg(path, found),
            QString() };
    }
    return { Status::Damaged,
        QStringLiteral("The database file %1 is damaged (%2); it was kept as %3.").arg(path, found, keptAs),
        keptAs };
}

// SQLite says only that it cannot open or read the file; where its folder takes no writes (a
// read-only disk, say) that is why: a read-write open needs its journal and log files beside it.
Result notOpened(const QString& path, const QString& what, const QString& error)
{
    const QString folder = QFileInfo(path).absolutePath();
    qCWarning(lcStore) << what << error << path;
    if (!CWQCommon::folderTakesNewFiles(folder)) {
        return { Status::FolderReadOnly,
            QStringLiteral("The folder %1 cannot be written, so %2 was not opened; the file was kept.")
                .arg(folder, path),
            QString() };
    }
    return { Status::OpenFailed, QStringLiteral("%1 %2").arg(what, error), QString() };
}

// PRAGMA quick_check. Its first answer is "ok" for a sound file and names the damage otherwise; a
// check that cannot run (a busy file, say) says nothing about the file and leaves it alone.
struct FileCheck {
    bool sound = false;
    bool damaged = false;
    QString text;
};

FileCheck quickCheck(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("PRAGMA quick_check")) && query.next()) {
        const QString answer = query.value(0).toString();
        const bool sound = answer == QLatin1String("ok");
        return { sound, !sound, answer };
    }
    const QSqlError error = query.lastError();
    return { false, CWQSqlFailure::meansDamage(error),
        error.isValid() ? error.text() : QStringLiteral("no answer") };
}

void useWal(QSqlDatabase& db, const QString& key)
{
    execPlain(db, QStringLiteral("PRAGMA journal_mode=WAL;"));
    // The log is folded back into the file beside the commits, not inside one: a commit that
    // reached the log's size would otherwise wait for the copy and its syncs.
    if (auto* driver = qobject_cast<CWQSqlCipherDriver*>(db.driver()))
        driver->checkpointInBackground(key);
    // In WAL mode NORMAL syncs at checkpoints, not at every commit: the file stays consistent
    // after a crash or power loss, and what the last commits held comes back from the server
    // at the next synchronisation (the watermark lives in the same file). A sync per commit
    // made every received or sent message wait for the disk.
    execPlain(db, QStringLiteral("PRAGMA synchronous=NORMAL;"));
}

} // namespace

QString CWQAccountDatabase::fileName(quint64 orgId, quint64 uPlatId, const QString& loginName)
{
    return QStringLiteral("%1%2%3_%4.vk").arg(orgId).arg(uPlatId).arg(loginName).arg(2);
}

QString CWQAccountDatabase::moveAside(const QString& path)
{
    if (!QFile::exists(path))
        return QString();
    QString target;
    for (int attempt = 0; target.isEmpty() || taken(target); ++attempt)
        target = stamped(path, attempt);
    if (!QFile::rename(path, target)) {
        qCDebug(lcStore) << "DB file could not be moved aside:" << path;
        return QString();
    }
    // A mark of the old file's clean close says nothing of the next one at this path.
    CWQCleanCloseStamp::remove(path);
    // The log holds committed pages the main file may not have yet: it travels with the file.
    for (const QString& companion : { QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        if (QFile::exists(path + companion))
            QFile::rename(path + companion, target + companion);
    }
    qCDebug(lcStore) << "DB file moved aside:" << path << target;
    return target;
}

int CWQAccountDatabase::userVersion(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version;"))) {
        qCDebug(lcStore) << "getDBUserVersion error: " << query.lastError();
        return -1;
    }
    if (!query.next()) {
        qCDebug(lcStore) << "DB版本号未设置.";
        return -1;
    }
    return query.value(QStringLiteral("user_version")).toInt();
}

bool CWQAccountDatabase::upgrade(QSqlDatabase& db, QString* error)
{
    QString reason;
    int version = userVersion(db);
    if (version < 0) {
        reason = QStringLiteral("the schema version cannot be read");
    } else if (version < kOldestUpgradable) {
        reason = QStringLiteral("version %1 is too old to upgrade").arg(version);
    } else {
        const QVector<CWQSchemaSteps::Step> steps = CWQSchemaSteps::steps();
        for (const CWQSchemaSteps::Step& step : steps) {
            if (step.fromVersion < version)
                continue;
            if (step.fromVersion != version) {
                reason = QStringLiteral("no step from version %1").arg(version);
                break;
            }
            if (!runStep(db, step, &reason))
                break;
            version = step.fromVersion + 1;
        }
        if (reason.isEmpty() && version < kSchemaVersion)
            reason = QStringLiteral("no step from version %1").arg(version);
    }
    if (error)
        *error = reason;
    return reason.isEmpty();
}

CWQAccountDatabase::Result CWQAccountDatabase::open(QSqlDatabase& handle, const QString& connectionName,
    const QString& path, const QString& key, int mode, bool recreate)
{
    if (recreate) {
        handle.close();
        const QString keptAs = moveAside(path);
        if (QFile::exists(path)) {
            return { Status::Unusable,
                QStringLiteral("The file %1 could not be moved aside for a new one.").arg(path), QString() };
        }
        return makeNew(
            handle, connectionName, path, key, mode, keptAs, QStringLiteral("a new database was asked for"));
    }
    if (handle.isOpen()) {
        qCDebug(lcStore) << "DB IS OPENED!!!" << connectionName;
        return { Status::AlreadyOpen, QString(), QString() };
    }
    return openFile(handle, connectionName, path, key, mode);
}

CWQAccountDatabase::Result CWQAccountDatabase::openFile(
    QSqlDatabase& handle, const QString& connectionName, const QString& path, const QString& key, int mode)
{
    const QFileInfo file(path);
    // A start that could not write the first page (a full disk) leaves the file empty: it holds
    // nothing to keep, so a read-write open makes it anew instead of taking it for damage.
    const bool newlyCreated = !file.exists() || (file.size() == 0 && mode == ReadWrite);
    qCDebug(lcStore) << "DB File:" << path << " Newly Created: " << newlyCreated;
    if (!newlyCreated) {
        const QString reason = notADatabaseReason(file);
        if (!reason.isEmpty())
            return notADatabase(path, reason);
    }

    CWQSqlCipherDriver::registerDriver();
    handle = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QString::fromLatin1(CWQSqlCipherDriver::kDriverName), connectionName);
    handle.setDatabaseName(path);
    handle.setConnectOptions(connectOptions(mode));
    if (!handle.open())
        return notOpened(path, QStringLiteral("DB open failed:"), handle.lastError().text());
    // Private before its first page and journal are written: the journal takes the file's mode.
    if (newlyCreated)
        CWQPrivateFolder::makePrivate(path);

    QString quotedKey = key;
    quotedKey.replace(QLatin1Char('"'), QLatin1String("\"\""));
    QSqlQuery keying(handle);
    if (!keying.exec(QStringLiteral("PRAGMA key = \"%1\";").arg(quotedKey))) {
        qCDebug(lcStore) << "CWQBuilder::openDB(), set key error." << keying.lastError();
        const QString text = keying.lastError().text();
        handle.close();
        return { Status::OpenFailed, QStringLiteral("set key error: %1").arg(text), QString() };
    }
    keying.clear();

    // The key is only tried on the first read; read now, so a wrong key is told apart from an old file.
    QSqlQuery probe(handle);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const QSqlError error = probe.lastError();
        probe.clear();
        handle.close();
        const CWQSqlFailure::Kind kind = CWQSqlFailure::classify(error);
        if (kind == CWQSqlFailure::NotADatabase) {
            // Both a wrong key and a damaged first page fail here; a blank salt, or another page
            // that authenticates under the key, tells them apart. A first page overwritten with
            // other bytes still looks like another key's file.
            if (CWQCipherPageCheck::saltIsBlank(path))
                return notADatabase(path, QStringLiteral("its first page is damaged: its salt is blank"));
            if (CWQCipherPageCheck::anyPageAfterFirstAuthenticates(path, key))
                return notADatabase(path, QStringLiteral("its first page is damaged"));
            qCDebug(lcStore) << "DB key does not match:" << path;
            return { Status::WrongKey,
                QStringLiteral("The database key does not match the file %1; the file was kept.").arg(path),
                QString() };
        }
        if (kind == CWQSqlFailure::Corrupt)
            return damaged(handle, path, mode, error.text());
        return notOpened(path, QStringLiteral("DB read failed:"), error.text());
    }
    probe.clear();

    if (newlyCreated) {
        if (!setUserVersion(handle, kSchemaVersion)) {
            handle.close();
            return { Status::Unusable, QStringLiteral("the new database cannot take its version"),
                QString() };
        }
        useWal(handle, key);
        return { Status::Created, QString(), QString() };
    }

    // The whole-file check grows with the file; it runs only when the last close was not a clean
    // one (a crash, damage a statement found, a file changed or brought from elsewhere). Damage that
    // arises later is found by the statement that meets it, and the next open checks and keeps the
    // file aside. A read-write open takes the mark away: until its clean close the file is in use.
    const bool closedCleanly = CWQCleanCloseStamp::matches(path);
    if (mode == ReadWrite)
        CWQCleanCloseStamp::remove(path);
    if (!closedCleanly) {
        const FileCheck check = quickCheck(handle);
        if (check.damaged)
            return damaged(handle, path, mode, check.text);
        if (!check.sound) {
            handle.close();
            return { Status::OpenFailed,
                QStringLiteral("The database file %1 could not be checked (%2); the file was kept.")
                    .arg(path, check.text),
                QString() };
        }
    }

    const bool readOnly = mode == ReadOnly;
    const int version = userVersion(handle);
    if (version < 0) {
        handle.close();
        return { Status::OpenFailed, QStringLiteral("the schema version of %1 cannot be read").arg(path),
            QString() };
    }
    if (version < kOldestUpgradable) {
        const QString why = QStringLiteral("version %1 is too old to upgrade").arg(version);
        handle.close();
        if (readOnly)
            return { Status::UpgradeFailed, why + QStringLiteral("; a read-only open changes nothing"),
                QString() };
        const QString keptAs = moveAside(path);
        if (keptAs.isEmpty())
            return { Status::Unusable,
                QStringLiteral("%1 and the file %2 could not be moved aside").arg(why, path), QString() };
        qCDebug(lcStore) << "DB rebuilt:" << why;
        return makeNew(handle, connectionName, path, key, mode, keptAs, why);
    }
    if (version < kSchemaVersion) {
        if (readOnly) {
            return { Status::Opened,
                QStringLiteral("opened read-only at version %1, not upgraded").arg(version), QString() };
        }
        // All steps in one transaction: a step that fails, for whatever reason, leaves the file as
        // it was before the first one.
        QString reason;
        bool upgraded = handle.transaction();
        if (!upgraded)
            reason = QStringLiteral("cannot start the upgrade: %1").arg(handle.lastError().text());
        upgraded = upgraded && upgrade(handle, &reason);
        if (upgraded && !handle.commit()) {
            upgraded = false;
            reason = QStringLiteral("the upgrade could not be committed: %1").arg(handle.lastError().text());
        }
        if (!upgraded) {
            handle.rollback();
            handle.close();
            qCDebug(lcStore) << "DB upgrade failed:" << reason;
            return { Status::UpgradeFailed,
                QStringLiteral(
                    R"(The database %1 could not be upgraded from version %2 (%3); the file was left as it was.)")
                    .arg(path)
                    .arg(version)
                    .arg(reason),
                QString() };
        }
    }
    if (!readOnly)
        useWal(handle, key);
    return { Status::Opened, QString(), QString() };
}

CWQAccountDatabase::Result CWQAccountDatabase::makeNew(QSqlDatabase& handle, const QString& connectionName,
    const QString& path, const QString& key, int mode, const QString& keptAs, const QString& why)
{
    Result made = openFile(handle, connectionName, path, key, mode);
    if (made.status != Status::Created) {
        made.status = Status::Unusable;
        return made;
    }
    made.status = Status::Rebuilt;
    made.keptAs = keptAs;
    made.text = keptAs.isEmpty() ? why : QStringLiteral("%1; the old file was kept as %2").arg(why, keptAs);
    return made;
}
