#pragma once

#include "core/CWQLogFile.h"

#include <QString>
#include <QVariantMap>

// The protocol trace "ptcl.log" in the data folder: one entry per packed or parsed packet,
// its header fields, status and sizes; and the redaction of secret keys that other logs of
// bodies use.
namespace CWQPtclLog {

// Written in place of a secret value.
QString redactedMark();
// True for keys whose values must never reach a log (session, tokens, passwords...).
bool isSecretKey(const QString& key);
// A copy of the map, nested maps and lists included, with every secret value replaced.
QVariantMap redact(const QVariantMap& map);
// Compact JSON of the redacted map, cut after maxBytes (0: whole) so big bodies stay readable.
QByteArray redactedJson(const QVariantMap& map, int maxBytes = 0);
// False while entries have nowhere to go: callers then skip building them.
bool isOn();
// Appends one entry: a line break, the line (UTF-8), a line break. The entry is handed to the
// trace's writer thread, which appends it to the file at once; entries keep their order.
void writeEntry(const QByteArray& line);
// Returns once every entry handed over so far is in the file (readers of the trace).
void flush();
// For a fatal signal's handler: writes what still waits, with system calls only, and lets no
// entry be written after it. Skipped when the trace's lock is held at the crash.
void writeAfterCrash();
// Where entries go; the data folder's "ptcl.log" unless a path was set (tests). The file is
// rotated to "ptcl.log.1" before it grows past maxBytes.
QString logPath();
void setLogPath(const QString& path, qint64 maxBytes = CWQLogFile::kMaxBytes);

} // namespace CWQPtclLog
