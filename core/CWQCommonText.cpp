/*
 * Builds and takes apart dialog and uni ids, cuts small pieces out of texts, loads JSON maps and
 * decodes fields of received big-endian data. The frame readers all rest on readBigEndian, which
 * checks bounds before touching memory; PopString and popBytes read their length field through it
 * first and then take the bytes behind it. Failures show up as 0 or an empty value, so a caller
 * can't tell them from a real 0 or empty field. The only state that outlives a call is the
 * dictionary behind supplementMap.
 */
#include "core/CWQCommonText.h"
#include "core/CoreLog.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <cstring>

namespace CWQCommon {

namespace {

// Whether width bytes at pos lie inside the data; 64-bit so that no position overflows.
bool fits(const QByteArray& data, int pos, int width)
{
    return pos >= 0 && qint64(pos) + width <= data.size();
}

quint64 readBigEndian(const QByteArray& data, int pos, int width)
{
    if (!fits(data, pos, width))
        return 0;
    // Bytes must be unsigned here: a signed char such as 0xFF would sign-extend and overwrite the
    // higher bytes in the OR below.
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData()) + pos;
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

QString makeGroupDialogId(qint64 groupNumber, const QString& domain)
{
    if (groupNumber <= 0)
        return QString();
    QString id = QStringLiteral("Qun-%1").arg(groupNumber);
    if (!domain.isEmpty())
        id += QLatin1Char('@') + domain;
    return id;
}

qint64 parseGroupDialogId(const QString& dialogId, QString& domain)
{
    domain.clear();
    const int dash = dialogId.indexOf(QLatin1Char('-'));
    if (dialogId.size() < 4 || dash < 0)
        return 0;
    const int at = dialogId.indexOf(QLatin1Char('@'));
    int end = dialogId.size();
    if (at >= 0) {
        domain = dialogId.mid(at + 1);
        end = at;
    }
    // An "@" ahead of the first dash leaves no digits to cut; the result is 0, though domain
    // already holds the text after the "@".
    if (end <= dash)
        return 0;
    return dialogId.mid(dash + 1, end - dash - 1).toLongLong();
}

bool domainEquals(const QString& domain, const QString& uniId)
{
    const int at = uniId.indexOf(QLatin1Char('@'));
    return (at < 0 ? uniId : uniId.mid(at + 1)) == domain;
}

qint64 splitUniId(const QString& uniId, QString& domain)
{
    const int at = uniId.indexOf(QLatin1Char('@'));
    if (at < 0) {
        domain.clear();
        return uniId.toLongLong();
    }
    domain = uniId.mid(at + 1);
    return uniId.left(at).toLongLong();
}

QString createUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString createClientNativeId()
{
    const QByteArray digest = QCryptographicHash::hash(createUuid().toUtf8(), QCryptographicHash::Md5);
    return QStringLiteral("PCWIN_") + QString::fromLatin1(digest.toHex());
}

QString leftOfLastComma(const QString& text)
{
    const int comma = text.lastIndexOf(QLatin1Char(','));
    return comma < 0 ? text : text.left(comma);
}

QString rightOfLastComma(const QString& text)
{
    // Skips the comma and the blank after it. Without a comma the first character goes;
    // callers pass attachment names, which always hold one.
    const int count = text.size() - text.lastIndexOf(QLatin1Char(',')) - 2;
    // "a.txt, 12 KB" has 12 characters and its comma at 5, so count is 5 and "12 KB" remains. A
    // comma in last place gives -1, which returns the whole text.
    return count < 0 ? text : text.right(count);
}

QString formatDateTime(qint64 msecsSinceEpoch, const QString& format)
{
    if (msecsSinceEpoch == 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(format);
}

QString removeResIdSuffix(const QString& resId)
{
    // Only the last part goes: "a_b_120" becomes "a_b".
    const int underscore = resId.lastIndexOf(QLatin1Char('_'));
    return underscore < 0 ? resId : resId.left(underscore);
}

QString removePrefix(const QString& text, const QString& prefix)
{
    if (!text.startsWith(prefix))
        return text;
    // Without this case the count below would be -1, for which QString::right returns the whole
    // text.
    if (text.size() == prefix.size())
        return QString();
    return text.right(text.size() - prefix.size() - 1);
}

bool loadJsonFile(const QString& path, QVariantMap& map)
{
    if (!QFile::exists(path))
        return false;
    QFile file(path);
    map = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).toVariant().toMap()
                                         : QVariantMap();
    return true;
}

QString getMapString(const QVariantMap& map, const QString& key)
{
    const QString text = map.value(key).toString();
    return text.isEmpty() ? key : text;
}

QVariantMap* supplementMap()
{
    static QVariantMap dictionary;
    return &dictionary;
}

quint16 readUInt16(const QByteArray& data, int pos)
{
    return quint16(readBigEndian(data, pos, 2));
}

// Lengths from 0x80000000 up turn negative in the cast, so PopString and popBytes treat them as
// empty.
int readUInt32(const QByteArray& data, int pos)
{
    return int(quint32(readBigEndian(data, pos, 4)));
}

quint64 readUInt64(const QByteArray& data, int pos)
{
    return readBigEndian(data, pos, 8);
}

QString PopString(const QByteArray& data, int startPos, int* length)
{
    const int n = readUInt32(data, startPos);
    if (n <= 0)
        return QString();
    // The sum is 64-bit because a length near the int maximum would overflow and pass the check.
    if (qint64(n) + startPos + 4 > data.size()) {
        qCDebug(lcCore) << "CWQCommon::PopString error  length is too long!";
        qCDebug(lcCore) << "CWQCommon::PopString strDataLength:" << n << " startPos:" << startPos
                        << " baData len:" << data.size();
        if (length)
            *length = 0;
        return QString();
    }
    const char* text = data.constData() + startPos + 4;
    // The search stays within n bytes, as the data needn't hold a zero. For "ab", a zero byte and
    // "cd", the text is "ab" but *length is 5, so the next field starts at startPos + 4 + *length.
    const void* zero = std::memchr(text, 0, size_t(n));
    const int textLength = zero ? int(static_cast<const char*>(zero) - text) : n;
    if (length)
        *length = n;
    return QString::fromUtf8(text, textLength);
}

QByteArray popBytes(const QByteArray& data, int pos)
{
    const int n = readUInt32(data, pos);
    if (n <= 0)
        return QByteArray();
    // Unlike PopString, an overlong length isn't rejected: mid cuts it to the bytes left.
    return data.mid(pos + 4, n);
}

} // namespace CWQCommon
