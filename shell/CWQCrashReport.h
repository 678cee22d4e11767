#pragma once

#include <QString>
#include <QStringList>

// Crash capture of the client: the crash record beside the log, and, when the crash-dump
// library is present, the dump with copies of both logs handed to the log-upload flow
// of the module layer, which alone sends them, to the signed-in account's own service.
namespace CWQCrashReport {

// "libVKDumpCatcher.so" in the program's companion folder, entry point "InitializeDumpCatch".
QString dumpLibraryPath(const QString& companionFolder);
// Binds the dump library when present; silent when it is not.
bool bindDumpLibrary(const QString& companionFolder, const QString& dataFolder);
// The crash signal handler for abort, illegal instruction, segmentation fault and
// floating-point error, in this order; it writes "vokara.log.bak.sav".
void installSignalHandlers(const QString& dataFolder);
// The dump library's callback: backs up both logs and uploads them with the dump.
void dumpCatchCallback();
// The backups the callback makes, in upload order after the dump.
QStringList backupLogs(const QString& dataFolder);

} // namespace CWQCrashReport
