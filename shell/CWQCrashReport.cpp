/*
 * Leaves a record of a crash on disk and hands it to an uploader later. While crashing,
 * dumpCatchCallback() completes the protocol log, copies the logs and writes a list of files;
 * uploadLeftByCrash() reads that list, removes it and passes the files on. The list file is the
 * sole link between the two halves, so both take its path from leftUploadPath().
 */
#include "shell/CWQCrashReport.h"

#include "core/CWQPrivateFolder.h"
#include "core/CWQUtil.h"
#include "platform/desktop/CrashCapture.h"
#include "protocol/CWQPtclLog.h"
#include "shell/CWQRegistryLink.h"

#include <QFile>
#include <QThreadPool>

#include <csignal>

namespace {
// The dump callback takes no arguments, so the folder has to be kept here for it.
QString g_dataFolder;
} // namespace

QString CWQCrashReport::dumpLibraryPath(const QString& companionFolder)
{
    return companionFolder + QStringLiteral("/libVKDumpCatcher.so");
}

bool CWQCrashReport::bindDumpLibrary(const QString& companionFolder, const QString& dataFolder)
{
    // Set before the callback is handed over, because the callback builds its paths from it.
    g_dataFolder = dataFolder;
    return CrashCapture::bindDumpLibrary(
        dumpLibraryPath(companionFolder), dataFolder + QStringLiteral("/vokara.dmp"), dumpCatchCallback);
}

void CWQCrashReport::installSignalHandlers(const QString& dataFolder)
{
    const QString log = dataFolder + QStringLiteral("/vokara.log");
    CrashCapture::install(log, log + QStringLiteral(".bak.sav"), CrashCapture::crashSignals());
    // The protocol trace's last entries may still wait for its writer thread.
    CrashCapture::setBeforeCrashFiles(&CWQPtclLog::writeAfterCrash);
}

QStringList CWQCrashReport::backupLogs(const QString& dataFolder)
{
    QStringList backups;
    for (const char* name : { "/vokara.log", "/ptcl.log" }) {
        const QString log = dataFolder + QLatin1String(name);
        const QString backup = log + QStringLiteral(".bak");
        CWQUtil::copyFileOverwrite(log, backup);
        // A copy takes a saved file's mode: the logs are the program's own, private to the user.
        CWQPrivateFolder::makePrivate(backup);
        backups << backup;
    }
    return backups;
}

QString CWQCrashReport::leftUploadPath(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/vokara.crash.upload");
}

void CWQCrashReport::dumpCatchCallback()
{
    // The pending protocol entries must reach ptcl.log before backupLogs() copies it, or the copy
    // would lack them.
    CWQPtclLog::writeAfterCrash();
    QStringList files { g_dataFolder + QStringLiteral("/vokara.dmp") };
    files += backupLogs(g_dataFolder);
    QFile list(leftUploadPath(g_dataFolder));
    // Truncating replaces an older list, so the file describes the latest crash: the dump and two
    // log copies, one path per line.
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        list.write(files.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void CWQCrashReport::uploadLeftByCrash(
    const QString& dataFolder, std::function<void(const QStringList&)> upload)
{
    QFile list(leftUploadPath(dataFolder));
    // No list means no crash was recorded, and nothing is uploaded.
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QStringList files = QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    list.close();
    // Sent once: a run that crashes while sending does not send it again and again.
    list.remove();
    // The upload runs on a pool thread, so the callback must not rely on the caller's thread.
    // Files and callback are held by the task itself, as it may outlive this call.
    if (!files.isEmpty())
        QThreadPool::globalInstance()->start([files, upload = std::move(upload)] { upload(files); });
}
