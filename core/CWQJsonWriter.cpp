/*
 * Turns a tree of QVariants into JSON text by appending to one byte array that is passed down the
 * recursion. toJson() starts the buffer, appendValue() chooses the form by the stored type, and
 * appendObject() and appendArray() call it again for their contents. The buffer is the only shared
 * state, and every function adds at its end. Commas and colons are put in by the container code,
 * so a caller that joins values itself must write its own.
 */
#include "core/CWQJsonWriter.h"

#include <QJsonValue>
#include <QLocale>
#include <QStringList>
#include <QVariantHash>

#include <algorithm>
#include <cmath>

namespace CWQJsonWriter {

namespace {

// Takes 0 to 15 only; callers mask or shift the value down first. Letters come out in lower case.
inline char hexDigit(uint u)
{
    return char(u < 10 ? '0' + u : 'a' + u - 10);
}

// The type of value selects the matching overload of QByteArray::number, so a 64-bit integer never
// passes through a double.
template <typename T> void appendInteger(QByteArray& out, T value)
{
    out += QByteArray::number(value);
}

} // namespace

QByteArray toJson(const QVariantMap& map)
{
    QByteArray out;
    // A starting size that spares small bodies repeated growth; longer ones grow as needed.
    out.reserve(256);
    appendObject(out, map);
    return out;
}

QString compactText(const QVariant& value)
{
    // The stored type decides, not what the value could be converted to, so even a QVariantHash
    // gives an empty text here.
    switch (value.userType()) {
    case QMetaType::QVariantMap:
        return QString::fromUtf8(toJson(value.toMap()));
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QString::fromUtf8(toJson(value.toList()));
    default:
        return QString();
    }
}

QByteArray toJson(const QVariantList& list)
{
    QByteArray out;
    out.reserve(256);
    appendArray(out, list);
    return out;
}

void appendString(QByteArray& out, const QString& text)
{
    const ushort* src = reinterpret_cast<const ushort*>(text.constData());
    const ushort* const end = src + text.size();
    // What the buffer already holds stays in front; the string is written from this position on.
    const int start = out.size();
    // Worst case: every code unit as a six-byte escape, plus the quotes.
    out.resize(start + 6 * text.size() + 2);
    // Taken after the resize, which may move the buffer and leave an earlier pointer dangling.
    char* const begin = out.data();
    char* cursor = begin + start;
    *cursor++ = '"';
    while (src != end) {
        const uint u = *src++;
        if (u < 0x80) {
            // Printable ASCII goes out as it is, the slash included, and so does 0x7F.
            if (u >= 0x20 && u != '"' && u != '\\') {
                *cursor++ = char(u);
                continue;
            }
            *cursor++ = '\\';
            switch (u) {
            case '"':
                *cursor++ = '"';
                break;
            case '\\':
                *cursor++ = '\\';
                break;
            case '\b':
                *cursor++ = 'b';
                break;
            case '\f':
                *cursor++ = 'f';
                break;
            case '\n':
                *cursor++ = 'n';
                break;
            case '\r':
                *cursor++ = 'r';
                break;
            case '\t':
                *cursor++ = 't';
                break;
            default:
                *cursor++ = 'u';
                *cursor++ = '0';
                *cursor++ = '0';
                *cursor++ = hexDigit(u >> 4);
                *cursor++ = hexDigit(u & 0xf);
            }
        } else if (u < 0x800) {
            *cursor++ = char(0xc0 | (u >> 6));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            *cursor++ = char(0xe0 | (u >> 12));
            *cursor++ = char(0x80 | ((u >> 6) & 0x3f));
            *cursor++ = char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            // The low half is consumed here together with the high one. D83D DE00 joins to U+1F600
            // and is written as the four bytes F0 9F 98 80.
            const uint ucs4 = QChar::surrogateToUcs4(ushort(u), *src++);
            *cursor++ = char(0xf0 | (ucs4 >> 18));
            *cursor++ = char(0x80 | ((ucs4 >> 12) & 0x3f));
            *cursor++ = char(0x80 | ((ucs4 >> 6) & 0x3f));
            *cursor++ = char(0x80 | (ucs4 & 0x3f));
        } else {
            // A lone surrogate has no UTF-8 form: Qt writes it as an escape.
            *cursor++ = '\\';
            *cursor++ = 'u';
            *cursor++ = hexDigit((u >> 12) & 0xf);
            *cursor++ = hexDigit((u >> 8) & 0xf);
            *cursor++ = hexDigit((u >> 4) & 0xf);
            *cursor++ = hexDigit(u & 0xf);
        }
    }
    *cursor++ = '"';
    // Cuts off the unused part of the worst-case size: "ab" was given 14 bytes and takes 4.
    // Without this the text would end in leftover bytes.
    out.resize(int(cursor - begin));
}

void appendDouble(QByteArray& out, double value)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Qt's rule: whole numbers that fit an unsigned 64-bit integer never take an exponent.
    const double magnitude = std::abs(value);
    // The magnitude is used so that negative whole numbers follow the same rule. 1e18 is written
    // as a 1 with 18 zeros, while 1e20 is past the bound and keeps its exponent.
    const bool whole = magnitude < 18446744073709551616.0 && std::floor(magnitude) == magnitude;
    out += QByteArray::number(value, whole ? 'f' : 'g', QLocale::FloatingPointShortest);
}

void appendObject(QByteArray& out, const QVariantMap& map)
{
    out += '{';
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The comma goes before each member but the first, so an empty map gives {} and no comma
        // trails.
        if (!first)
            out += ',';
        first = false;
        appendString(out, it.key());
        out += ':';
        appendValue(out, it.value());
    }
    out += '}';
}

void appendArray(QByteArray& out, const QVariantList& list)
{
    out += '[';
    for (int i = 0; i < list.size(); ++i) {
        if (i)
            out += ',';
        // An invalid or null element is written as null rather than left out, so the others keep
        // their positions.
        appendValue(out, list.at(i));
    }
    out += ']';
}

// Dispatches on the exact stored type without trying conversions: a text of digits stays a quoted
// string.
void appendValue(QByteArray& out, const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        out += "null";
        return;
    case QMetaType::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
        appendInteger(out, value.toInt());
        return;
    case QMetaType::UInt:
        appendInteger(out, value.toUInt());
        return;
    case QMetaType::LongLong:
        appendInteger(out, value.toLongLong());
        return;
    case QMetaType::ULongLong:
        appendInteger(out, value.toULongLong());
        return;
    case QMetaType::Short:
        appendInteger(out, int(value.value<short>()));
        return;
    case QMetaType::UShort:
        appendInteger(out, uint(value.value<ushort>()));
        return;
    case QMetaType::Double:
        appendDouble(out, value.toDouble());
        return;
    case QMetaType::Float:
        appendDouble(out, double(value.toFloat()));
        return;
    case QMetaType::QString:
        appendString(out, value.toString());
        return;
    case QMetaType::QByteArray: {
        // Qt writes an empty byte array as null.
        const QByteArray bytes = value.toByteArray();
        // Other bytes are taken as UTF-8 text, not encoded as base64; sequences that are not valid
        // UTF-8 come out as replacement characters.
        if (bytes.isEmpty())
            out += "null";
        else
            appendString(out, QString::fromUtf8(bytes));
        return;
    }
    // Written directly, which saves wrapping each string in a QVariant for appendArray().
    case QMetaType::QStringList: {
        const QStringList strings = value.toStringList();
        out += '[';
        for (int i = 0; i < strings.size(); ++i) {
            if (i)
                out += ',';
            appendString(out, strings.at(i));
        }
        out += ']';
        return;
    }
    case QMetaType::QVariantList:
        appendArray(out, value.toList());
        return;
    case QMetaType::QVariantMap:
        appendObject(out, value.toMap());
        return;
    case QMetaType::QVariantHash: {
        // A JSON object keeps its keys sorted, as a map would.
        const QVariantHash hash = value.toHash();
        // A hash has no fixed order, so without the sort equal contents could give different
        // bytes.
        QStringList keys = hash.keys();
        std::sort(keys.begin(), keys.end());
        out += '{';
        for (int i = 0; i < keys.size(); ++i) {
            if (i)
                out += ',';
            appendString(out, keys.at(i));
            out += ':';
            appendValue(out, hash.value(keys.at(i)));
        }
        out += '}';
        return;
    }
    // The recursion ends after one step, since a QJsonValue turns only into null, a bool, a
    // number, a text, a list or a map, and each of these has its own case.
    default:
        // Whatever Qt makes of it (a text, an object, null), written by the cases above.
        appendValue(out, QJsonValue::fromVariant(value).toVariant());
        return;
    }
}

} // namespace CWQJsonWriter
