#include "modules/CWQAccountFilePolicy.h"

#include "core/CWQCommonFile.h"
#include "modules/CWQDatabaseStatusText.h"
#include "modules/CWQModulesLog.h"
#include "store/CWQAccountDatabase.h"
#include "store/CWQDbContext.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

// The user reads one sentence; what the store said in detail goes to the log.
CWQDatabaseStatus told(CWQDatabaseStatus status, const QString& path, const QString& detail)
{
    status.text = CWQDatabaseStatusText::sentence(status, path);
    if (!detail.isEmpty())
        qCWarning(vkModules) << "database" << path << ":" << detail;
    return status;
}

CWQDatabaseStatus failed(CWQDatabaseStatus::Reason reason, const QString& path, const QString& detail,
    const QString& asidePath = QString())
{
    CWQDatabaseStatus status;
    status.code = CWQDatabaseStatus::Failed;
    status.reason = reason;
    status.asidePath = asidePath;
    return told(status, path, detail);
}

// The reason a store result gives for starting anew, or NoReason when it gives none.
CWQDatabaseStatus::Reason reasonFor(CWQAccountDatabase::Status status)
{
    switch (status) {
    case CWQAccountDatabase::Status::WrongKey:
        return CWQDatabaseStatus::WrongKey;
    case CWQAccountDatabase::Status::UpgradeFailed:
        return CWQDatabaseStatus::UpgradeFailed;
    case CWQAccountDatabase::Status::NotADatabase:
        return CWQDatabaseStatus::NotADatabase;
    case CWQAccountDatabase::Status::Damaged:
        return CWQDatabaseStatus::Damaged;
    case CWQAccountDatabase::Status::Rebuilt:
        return CWQDatabaseStatus::TooOld;
    default:
        return CWQDatabaseStatus::NoReason;
    }
}

} // namespace

bool CWQAccountFilePolicy::keyOpens(const QString& path, const QString& key)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("WQDATABASE_PROBE_%1").arg(counter.fetchAndAddRelaxed(1));
    bool opens = false;
    {
        QSqlDatabase handle;
        const CWQAccountDatabase::Result result
            = CWQAccountDatabase::open(handle, name, path, key, CWQAccountDatabase::ReadOnly);
        opens = result.status != CWQAccountDatabase::Status::WrongKey;
        handle.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opens;
}

CWQDatabaseStatus CWQAccountFilePolicy::open(const Request& request, QString* usedPath)
{
    QString path = request.path;
    if (!QFileInfo::exists(path) && !request.legacyPath.isEmpty() && QFileInfo::exists(request.legacyPath)) {
        // Under the old name two accounts can meet (org 1 / platform 23 and org 12 / platform 3):
        // a file the key does not open there may be the other account's, so it stays untouched.
        if (keyOpens(request.legacyPath, request.key))
            path = request.legacyPath;
        else
            qCDebug(vkModules) << "the file under the old name is not this account's:" << request.legacyPath;
    }
    *usedPath = path;

    const bool existed = QFileInfo::exists(path);
    const bool fresh = request.fresh && existed;
    CWQAccountDatabase::Result opened
        = CWQDbContext::open(request.uPlatId, path, request.key, request.mode, fresh);
    CWQDatabaseStatus status;
    status.reason = fresh ? CWQDatabaseStatus::Asked : reasonFor(opened.status);
    if (opened.status == CWQAccountDatabase::Status::FolderReadOnly)
        return failed(CWQDatabaseStatus::FolderNotWritable, path, opened.text);
    // A disk the system turned read-only (after an error, say) may still let SQLite open a file
    // for reading, or fail on what the last writes left (a log not folded in yet, a check it
    // cannot run): either way nothing new can be kept there and no file moved aside. It is told
    // as the folder it is, whatever the open made of the file.
    const QString folder = QFileInfo(path).absolutePath();
    if (request.mode == CWQAccountDatabase::ReadWrite && !CWQCommon::folderTakesNewFiles(folder)) {
        if (dbContextPtr context = CWQDbContext::find(request.uPlatId))
            context->database.close();
        const QString detail = opened.ok()
            ? QStringLiteral("The folder %1 cannot be written; %2 was opened for reading only.")
                  .arg(folder, path)
            : QStringLiteral("The folder %1 cannot be written; %2").arg(folder, opened.text);
        return failed(CWQDatabaseStatus::FolderNotWritable, path, detail);
    }
    if (status.reason == CWQDatabaseStatus::NoReason || request.mode != CWQAccountDatabase::ReadWrite) {
        if (!opened.ok())
            return failed(status.reason, path, opened.text);
        status.code = opened.isNew() ? CWQDatabaseStatus::Created : CWQDatabaseStatus::Opened;
        return told(status, path, opened.text);
    }

    // The store has kept the file; when it was not moved yet, it goes aside now, and the
    // account starts on a fresh file.
    const QString why = opened.text;
    status.asidePath = opened.keptAs;
    if (!opened.ok()) {
        if (status.asidePath.isEmpty())
            status.asidePath = CWQAccountDatabase::moveAside(path);
        if (status.asidePath.isEmpty())
            return failed(status.reason, path, why + QStringLiteral(" The file could not be moved aside."));
        opened = CWQDbContext::open(request.uPlatId, path, request.key, request.mode, false);
        if (!opened.ok()) {
            const QString detail = why + QLatin1Char(' ') + opened.text;
            // No new file could be made either (a full disk, say): the old one goes back.
            if (!QFileInfo::exists(path) && QFile::rename(status.asidePath, path))
                return failed(status.reason, path, detail);
            return failed(status.reason, path, detail, status.asidePath);
        }
    }
    qCWarning(vkModules) << "database kept aside:" << path << "->" << status.asidePath;
    status.code = CWQDatabaseStatus::MovedAside;
    return told(status, path, why);
}
