#pragma once

#include <QString>
#include <QVariantMap>

// The protocol trace "ptcl.log" in the data folder: one entry per packed or parsed
// packet, with the values of secret keys replaced by a mark.
namespace CWQPtclLog {

// Written in place of a secret value.
QString redactedMark();
// True for keys whose values must never reach a log (session, tokens, passwords...).
bool isSecretKey(const QString& key);
// A copy of the map, nested maps and lists included, with every secret value replaced.
QVariantMap redact(const QVariantMap& map);
// Compact JSON of the redacted map, cut after maxBytes (0: whole) so big bodies stay readable.
QByteArray redactedJson(const QVariantMap& map, int maxBytes = 0);
// A body's JSON text as a trace entry shows it: the text with the value of every secret key
// replaced, cut after maxBytes and then marked with the body's size. Only the part that is
// shown is read, so a big body costs no more than a small one. json must be valid JSON.
QByteArray traceBody(const QByteArray& json, int maxBytes);
// How much of a body one trace entry holds.
constexpr int kTraceBodyBytes = 4096;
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
// The trace body as the entry's text: broken UTF-8 (a cut inside a character) is written as
// its QString form writes it.
QByteArray entryText(const QByteArray& traceBody);
// Where entries go; the data folder's "ptcl.log" unless a path was set (tests).
QString logPath();
void setLogPath(const QString& path);

} // namespace CWQPtclLog
