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
// The same for a body whose compact JSON is at hand: reused as it is when nothing is secret.
QByteArray redactedJson(const QVariantMap& map, const QByteArray& json, int maxBytes);
bool hasSecret(const QVariantMap& map);
// How much of a body one trace entry holds.
constexpr int kTraceBodyBytes = 4096;
// Appends one entry: a line break, the line, a line break.
void writeEntry(const QString& line);
// Where entries go; the data folder's "ptcl.log" unless a path was set (tests).
QString logPath();
void setLogPath(const QString& path);

} // namespace CWQPtclLog
