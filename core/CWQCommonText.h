#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Identifiers of the service, small text cuts, JSON files and the big-endian
// readers of received frames. Stateless and re-entrant.
namespace CWQCommon {

// "Qun-<number>[@<domain>]"; empty for a number of 0 or below.
QString makeGroupDialogId(qint64 groupNumber, const QString& domain);
// The group number of a group dialog id (0 when there is none); domain gets the part after "@".
qint64 parseGroupDialogId(const QString& dialogId, QString& domain);
// Whether the part of the uni id after its first "@" (the whole id without one) equals the domain.
bool domainEquals(const QString& domain, const QString& uniId);
// The number before the first "@" (0 when not numeric); domain gets the part after it.
qint64 splitUniId(const QString& uniId, QString& domain);

// A fresh random UUID, lower-case, 8-4-4-4-12, without braces.
QString createUuid();
// "PCWIN_" and the hex MD5 of a fresh UUID: names this installation towards the server.
QString createClientNativeId();

// Attachment names are "<file name>, <size text>"; these two take them apart.
QString leftOfLastComma(const QString& text);
QString rightOfLastComma(const QString& text);

// Local time in a QDateTime format; empty for the time 0.
QString formatDateTime(qint64 msecsSinceEpoch, const QString& format);
// The resource id without its "_<size>" suffix.
QString removeResIdSuffix(const QString& resId);
// Drops the prefix and the one separator character after it.
QString removePrefix(const QString& text, const QString& prefix);

// False when the file does not exist; otherwise the map is replaced by the file's
// top-level JSON object (empty when unreadable or not an object) and the result is true.
bool loadJsonFile(const QString& path, QVariantMap& map);
// The map's text under the key, or the key itself when missing or empty.
QString getMapString(const QVariantMap& map, const QString& key);
// The process-wide dictionary of supplementary display texts, created empty on the
// first call and filled at start-up; it lives until the process ends (never delete it).
QVariantMap* supplementMap();

// Big-endian readers; 0 when the value does not lie wholly inside the data.
quint16 readUInt16(const QByteArray& data, int pos);
int readUInt32(const QByteArray& data, int pos);
quint64 readUInt64(const QByteArray& data, int pos);
// The text after a big-endian u32 length at startPos, up to its first zero byte. *length
// receives the length read, 0 when the text does not fit, and is left alone for a length <= 0.
QString PopString(const QByteArray& data, int startPos, int* length);
// The block after a big-endian u32 length at pos; shortened to the bytes present.
QByteArray popBytes(const QByteArray& data, int pos);

} // namespace CWQCommon
