#pragma once

#include <QList>
#include <QString>

// Crash capture without help from outside the process: a signal handler that copies the
// log and appends the memory figures and the crashing thread's stack, using only
// async-signal-safe calls; and the optional crash-dump library, bound by name.
namespace CrashCapture {

using DumpCallback = void (*)();

// Remembers where the log and its saved copy live and installs crashSignalHandler for
// each signal, in the order given. The handler runs once (SA_RESETHAND) and raises
// the signal again, so the signal's default action follows it.
void install(const QString& logPath, const QString& savedCopyPath, const QList<int>& signalNumbers);
// The signals a crash ends the process with, in the order they are installed: abort, illegal
// instruction, segmentation fault, floating-point error, and the bus error of a mapped file
// (a library) cut short under the process.
QList<int> crashSignals();
// Called by the handler before the crash files are written, so logs that gather their lines in
// memory can put them in their files first. It must use async-signal-safe calls only.
void setBeforeCrashFiles(void (*hook)());
void crashSignalHandler(int signalNumber);

// Copies the log to the saved copy and appends the crash record; what the handler does.
void writeCrashFiles();
// The frame lines of the calling thread ("0x<address> <symbol>+0x<offset>\n", or the
// address alone for a frame without a symbol), innermost first, written to fd.
void walkCrashStack(int fd);

// Binds "InitializeDumpCatch" of the library at libraryPath and calls it once with the
// dump file's path (NUL-terminated UTF-16) and the callback. False, and nothing done,
// when the library or its entry point is missing.
bool bindDumpLibrary(const QString& libraryPath, const QString& dumpPath, DumpCallback callback);

} // namespace CrashCapture
