#include "modules/CWQAccountFilePolicy.h"

#include "modules/CWQModulesLog.h"
#include "platform/sqlcipher/CWQSqlCipherDriver.h"
#include "store/CWQAccountDatabase.h"
#include "store/CWQDbContext.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite's "file is not a database": what a wrong key gives on the first read.
const QString kNotADatabase = QStringLiteral("26");

const char* const kCompanions[] = { "-wal", "-shm" };

CWQDatabaseStatus failed(const QString& text)
{
    CWQDatabaseStatus status;
    status.code = CWQDatabaseStatus::Failed;
    status.text = text;
    return status;
}

} // namespace

CWQAccountFilePolicy::Probe CWQAccountFilePolicy::probe(
    const QString& path, const QString& key, bool upgrade, QString* upgradeError)
{
    Probe result;
    if (!QFileInfo::exists(path))
        return result;
    static QAtomicInt counter;
    const QString name = QStringLiteral("WQDATABASE_PROBE_%1").arg(counter.fetchAndAddRelaxed(1));
    CWQSqlCipherDriver::registerDriver();
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QString::fromLatin1(CWQSqlCipherDriver::kDriverName), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            result.kind = Probe::Unopenable;
            result.text = db.lastError().text();
        } else {
            QString quoted = key;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            QSqlQuery keying(db);
            QSqlQuery read(db);
            if (!keying.exec(QStringLiteral("PRAGMA key = \"%1\";").arg(quoted))) {
                result.kind = Probe::Unopenable;
                result.text = keying.lastError().text();
            } else if (!read.exec(QStringLiteral("select count(*) from sqlite_master"))) {
                result.kind = read.lastError().nativeErrorCode() == kNotADatabase ? Probe::WrongKey
                                                                                  : Probe::Unopenable;
                result.text = read.lastError().text();
            } else {
                read.clear();
                result.kind = Probe::Readable;
                result.version = CWQAccountDatabase::userVersion(db);
                if (upgrade && result.version >= CWQAccountDatabase::kOldestUpgradable
                    && result.version < CWQAccountDatabase::kSchemaVersion) {
                    QString error;
                    CWQAccountDatabase::upgrade(db, &error);
                    if (upgradeError)
                        *upgradeError = error;
                    result.version = CWQAccountDatabase::userVersion(db);
                }
            }
            keying.clear();
            read.clear();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

QString CWQAccountFilePolicy::moveAside(const QString& path)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString aside = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
        + QStringLiteral(".aside-") + stamp + QStringLiteral(".vk");
    if (QFileInfo::exists(aside) || !QFile::rename(path, aside)) {
        qCWarning(vkModules) << "cannot move the database aside:" << path;
        return QString();
    }
    // The log files hold committed data that belongs to the file.
    for (const char* companion : kCompanions) {
        const QString from = path + QLatin1String(companion);
        if (QFileInfo::exists(from))
            QFile::rename(from, aside + QLatin1String(companion));
    }
    qCWarning(vkModules) << "database moved aside:" << path << "->" << aside;
    return aside;
}

CWQDatabaseStatus CWQAccountFilePolicy::open(const Request& request, QString* usedPath)
{
    QString path = request.path;
    if (!QFileInfo::exists(path) && !request.legacyPath.isEmpty() && QFileInfo::exists(request.legacyPath)) {
        // Under the old name two accounts can meet (org 1 / platform 23 and org 12 / platform 3):
        // a file the key does not open there may be the other account's, so it stays untouched.
        if (probe(request.legacyPath, request.key, false).kind != Probe::WrongKey)
            path = request.legacyPath;
        else
            qCDebug(vkModules) << "the file under the old name is not this account's:" << request.legacyPath;
    }
    *usedPath = path;

    CWQDatabaseStatus::Reason reason = CWQDatabaseStatus::NoReason;
    QString why;
    if (QFileInfo::exists(path)) {
        if (request.fresh) {
            reason = CWQDatabaseStatus::Asked;
            why = QStringLiteral("A fresh database was asked for.");
        } else {
            QString upgradeError;
            const Probe found = probe(path, request.key, true, &upgradeError);
            if (found.kind == Probe::Unopenable)
                return failed(QStringLiteral("The database file cannot be opened: %1").arg(found.text));
            if (found.kind == Probe::WrongKey) {
                reason = CWQDatabaseStatus::WrongKey;
                why = QStringLiteral("The database key of this machine and account does not open the file.");
            } else if (found.version < CWQAccountDatabase::kOldestUpgradable) {
                reason = CWQDatabaseStatus::TooOld;
                why = QStringLiteral("The database version %1 is too old to upgrade.").arg(found.version);
            } else if (found.version < CWQAccountDatabase::kSchemaVersion) {
                reason = CWQDatabaseStatus::UpgradeFailed;
                why = QStringLiteral("The database upgrade failed: %1").arg(upgradeError);
            }
        }
    }

    CWQDatabaseStatus status;
    if (reason != CWQDatabaseStatus::NoReason) {
        status.asidePath = moveAside(path);
        if (status.asidePath.isEmpty())
            return failed(why + QStringLiteral(" The file could not be moved aside and was kept."));
        status.reason = reason;
        status.text = why + QStringLiteral(" The old file was kept as %1.").arg(status.asidePath);
    }

    const CWQAccountDatabase::Result opened
        = CWQDbContext::open(request.uPlatId, path, request.key, request.mode, false);
    if (!opened.ok())
        return failed(opened.text);
    if (!status.asidePath.isEmpty())
        status.code = CWQDatabaseStatus::MovedAside;
    else
        status.code = opened.isNew() ? CWQDatabaseStatus::Created : CWQDatabaseStatus::Opened;
    return status;
}
