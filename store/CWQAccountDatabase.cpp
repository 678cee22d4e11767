#include "store/CWQAccountDatabase.h"

#include "platform/sqlcipher/CWQSqlCipherDriver.h"
#include "store/schema/CWQSchemaSteps.h"

#include <QDebug>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite's code for "file is not a database", which is what a wrong key gives on the first read.
const QString kNotADatabase = QStringLiteral("26");

QString connectOptions(int mode)
{
    if (mode == CWQAccountDatabase::ReadWrite)
        return QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000000");
    if (mode == CWQAccountDatabase::ReadOnly)
        return QStringLiteral("QSQLITE_OPEN_READONLY=1");
    return QString();
}

void removeFiles(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

bool setUserVersion(QSqlDatabase& db, int version)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1;").arg(version))) {
        qDebug() << "setDBUserVersion error: " << query.lastError();
        return false;
    }
    return true;
}

bool runStep(QSqlDatabase& db, const CWQSchemaSteps::Step& step, QString* error)
{
    if (!db.transaction()) {
        *error = QStringLiteral("cannot start the step \"%1\": %2").arg(step.name, db.lastError().text());
        return false;
    }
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
            qDebug() << "update database version error: " << step.fromVersion << " " << query.lastError();
            db.rollback();
            return false;
        }
    }
    if (!setUserVersion(db, step.fromVersion + 1) || !db.commit()) {
        *error
            = QStringLiteral("step \"%1\" could not be committed: %2").arg(step.name, db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

} // namespace

QString CWQAccountDatabase::fileName(quint64 orgId, quint64 uPlatId, const QString& loginName)
{
    return QStringLiteral("%1%2%3_%4.vk").arg(orgId).arg(uPlatId).arg(loginName).arg(2);
}

int CWQAccountDatabase::userVersion(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version;"))) {
        qDebug() << "getDBUserVersion error: " << query.lastError();
        return -1;
    }
    if (!query.next()) {
        qDebug() << "DB版本号未设置.";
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
    if (recreate)
        return openFile(handle, connectionName, path, key, mode, true);
    if (handle.isOpen()) {
        qDebug() << "DB IS OPENED!!!" << connectionName;
        return { Status::AlreadyOpen, QString() };
    }
    return openFile(handle, connectionName, path, key, mode, false);
}

CWQAccountDatabase::Result CWQAccountDatabase::openFile(QSqlDatabase& handle, const QString& connectionName,
    const QString& path, const QString& key, int mode, bool rebuild)
{
    if (rebuild) {
        handle.close();
        removeFiles(path);
    }
    const bool newlyCreated = !QFile::exists(path);
    qDebug() << "DB File:" << path << " Newly Created: " << newlyCreated;

    CWQSqlCipherDriver::registerDriver();
    handle = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QString::fromLatin1(CWQSqlCipherDriver::kDriverName), connectionName);
    handle.setDatabaseName(path);
    handle.setConnectOptions(connectOptions(mode));
    if (!handle.open()) {
        qDebug() << "DB open failed:" << handle.lastError();
        return { Status::OpenFailed, QStringLiteral("DB open failed: %1").arg(handle.lastError().text()) };
    }

    QString quotedKey = key;
    quotedKey.replace(QLatin1Char('"'), QLatin1String("\"\""));
    QSqlQuery keying(handle);
    if (!keying.exec(QStringLiteral("PRAGMA key = \"%1\";").arg(quotedKey))) {
        qDebug() << "CWQBuilder::openDB(), set key error." << keying.lastError();
        const QString text = keying.lastError().text();
        handle.close();
        return { Status::OpenFailed, QStringLiteral("set key error: %1").arg(text) };
    }
    keying.clear();

    // The key is only tried on the first read; read now, so a wrong key is told apart from an old file.
    QSqlQuery probe(handle);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const QSqlError error = probe.lastError();
        probe.clear();
        handle.close();
        if (error.nativeErrorCode() == kNotADatabase) {
            qDebug() << "DB key does not match:" << path;
            return { Status::WrongKey,
                QStringLiteral("The database key does not match the file %1; the file was kept.").arg(path) };
        }
        return { Status::OpenFailed, QStringLiteral("DB read failed: %1").arg(error.text()) };
    }
    probe.clear();

    Status status = rebuild ? Status::Rebuilt : Status::Created;
    if (newlyCreated || rebuild) {
        if (!setUserVersion(handle, kSchemaVersion)) {
            handle.close();
            return { Status::Unusable, QStringLiteral("the new database cannot take its version") };
        }
    } else {
        QString reason;
        if (!upgrade(handle, &reason)) {
            qDebug() << "DB rebuilt:" << reason;
            Result rebuilt = openFile(handle, connectionName, path, key, mode, true);
            if (!rebuilt.ok())
                rebuilt.status = Status::Unusable;
            rebuilt.text = rebuilt.ok() ? reason : rebuilt.text;
            return rebuilt;
        }
        status = Status::Opened;
    }
    QSqlQuery wal(handle);
    wal.exec(QStringLiteral("PRAGMA journal_mode=WAL;"));
    // In WAL mode NORMAL syncs at checkpoints, not at every commit: the file stays consistent
    // after a crash or power loss, and what the last commits held comes back from the server
    // at the next synchronisation (the watermark lives in the same file). A sync per commit
    // made every received or sent message wait for the disk.
    wal.exec(QStringLiteral("PRAGMA synchronous=NORMAL;"));
    return { status, QString() };
}
