#pragma once

#include "shell/CWQRegistryLink.h"

#include <QString>
#include <QStringList>

#include <functional>

// Crash capture of the client: the crash record beside the log, and, when the crash-dump
// library is present, the dump with copies of both logs, sent at the next start by the
// log-upload flow of the module layer, which alone sends them, to the signed-in account's
// own service.
namespace CWQCrashReport {

// "libVKDumpCatcher.so" in the program's companion folder, entry point "InitializeDumpCatch".
QString dumpLibraryPath(const QString& companionFolder);
// Binds the dump library when present; silent when it is not.
bool bindDumpLibrary(const QString& companionFolder, const QString& dataFolder);
// The crash signal handler for abort, illegal instruction, segmentation fault and
// floating-point error, in this order; it writes "vokara.log.bak.sav".
void installSignalHandlers(const QString& dataFolder);
// The dump library's callback: backs up both logs and writes the list of files to send with
// the dump, then returns. The crashing process runs no network request (a loop of its own).
void dumpCatchCallback();
// The backups the callback makes, in upload order after the dump.
QStringList backupLogs(const QString& dataFolder);
// "vokara.crash.upload": the files a crash left to send, one path a line.
QString leftUploadPath(const QString& dataFolder);
// Sends what a crash of an earlier run left, once, off the GUI thread on Qt's global pool
// (which the exit awaits), through `upload`; the list is removed first.
void uploadLeftByCrash(const QString& dataFolder,
    std::function<void(const QStringList&)> upload = &CWQRegistryLink::uploadLogFiles);

} // namespace CWQCrashReport
