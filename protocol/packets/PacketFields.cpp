/*
 * Reads loosely typed reply values into the integers, texts, lists and maps that packets store.
 * The scalar readers test isNumber before they convert, and the signed ones go through clamped;
 * the list readers build on toList and toMap, so a wrong type ends as an empty container.
 * boundNumbers treats a whole body, while ReplyLists applies it to an element handed over during
 * parsing, before that element reaches its record.
 */
#include "protocol/packets/PacketFields.h"

#include <limits>

namespace PacketFields {

// A bool counts as a number, so true reads as 1 in toInt; toString leaves it out.
bool isNumber(const QVariant& value)
{
    switch (int(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

namespace {

// A number past the range of the field's type reads as the nearest value it holds.
template <typename T> T clamped(const QVariant& value)
{
    constexpr T low = std::numeric_limits<T>::min();
    constexpr T high = std::numeric_limits<T>::max();
    // Each source type is compared in its own domain: an unsigned value above the signed maximum
    // would turn negative through toLongLong. A LongLong of 3000000000 read as int takes the
    // default branch and gives 2147483647.
    switch (int(value.type())) {
    case QMetaType::ULongLong: {
        const qulonglong v = value.toULongLong();
        return v > qulonglong(high) ? high : T(v);
    }
    case QMetaType::Double: {
        const double v = value.toDouble();
        // NaN is the one value unequal to itself, and casting it to an integer is undefined.
        if (v != v)
            return 0;
        // For qint64, double(high) rounds up to 2^63, so >= has to catch that value before the
        // cast.
        return v <= double(low) ? low : v >= double(high) ? high : T(v);
    }
    default: {
        const qlonglong v = value.toLongLong();
        return v < qlonglong(low) ? low : v > qlonglong(high) ? high : T(v);
    }
    }
}

bool isHuge(const QVariant& value)
{
    if (value.type() != QVariant::Double)
        return false;
    const double v = value.toDouble();
    // -2^63 still fits a qint64 while 2^63 does not, hence the differing comparisons.
    return v >= 9223372036854775808.0 || v < -9223372036854775808.0;
}

// Read-only first: bodies without such numbers (all but hostile ones) are not copied.
bool holdsHuge(const QVariant& value)
{
    switch (int(value.type())) {
    case QMetaType::QVariantMap:
        // Reading through constData avoids a copy; the cast holds only because the case has
        // matched the stored type.
        for (const QVariant& item : *static_cast<const QVariantMap*>(value.constData()))
            if (holdsHuge(item))
                return true;
        return false;
    case QMetaType::QVariantList:
        for (const QVariant& item : *static_cast<const QVariantList*>(value.constData()))
            if (holdsHuge(item))
                return true;
        return false;
    default:
        return isHuge(value);
    }
}

// Rebuilds containers level by level: {"a": [1e19, 5]} becomes {"a": [9223372036854775807, 5]},
// the replaced number now a LongLong.
QVariant bounded(const QVariant& value)
{
    switch (int(value.type())) {
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (QVariant& item : map)
            item = bounded(item);
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = bounded(item);
        return list;
    }
    default:
        if (!isHuge(value))
            return value;
        // Signed fields are the most, so the signed limits: they suit an unsigned field too.
        return value.toDouble() < 0 ? std::numeric_limits<qlonglong>::min()
                                    : std::numeric_limits<qlonglong>::max();
    }
}

} // namespace

bool boundNumbers(QVariantMap& body)
{
    const QVariant whole(body);
    if (!holdsHuge(whole))
        return false;
    body = bounded(whole).toMap();
    return true;
}

int toInt(const QVariant& value)
{
    return isNumber(value) ? clamped<int>(value) : 0;
}

qint64 toLongLong(const QVariant& value)
{
    return isNumber(value) ? clamped<qint64>(value) : 0;
}

// Nothing is clamped here, so huge doubles must have gone through boundNumbers first.
quint64 toULongLong(const QVariant& value)
{
    return isNumber(value) ? value.toULongLong() : 0;
}

QString toString(const QVariant& value)
{
    if (value.type() == QVariant::String)
        return value.toString();
    return isNumber(value) && value.type() != QVariant::Bool ? value.toString() : QString();
}

QVariantList toList(const QVariant& value)
{
    return value.type() == QVariant::List || value.type() == QVariant::StringList ? value.toList()
                                                                                  : QVariantList();
}

QVariantMap toMap(const QVariant& value)
{
    return value.type() == QVariant::Map ? value.toMap() : QVariantMap();
}

QStringList toStringList(const QVariant& value)
{
    QStringList out;
    // An item that is neither text nor number keeps its place as an empty string.
    for (const QVariant& item : toList(value))
        out.append(toString(item));
    return out;
}

QList<QVariantMap> recordMaps(const QVariant& value, Elements elements)
{
    QList<QVariantMap> out;
    for (const QVariant& item : toList(value))
        if (elements == Elements::Each || item.type() == QVariant::Map)
            out.append(toMap(item));
    return out;
}

QVariantList fromIds(const QList<quint64>& ids)
{
    QVariantList out;
    out.reserve(ids.size());
    for (quint64 id : ids)
        out.append(id);
    return out;
}

void ReplyLists::take(const QString& key, QVariant&& element)
{
    const auto list = m_lists.constFind(key);
    if (list == m_lists.constEnd())
        return;
    QVariantMap map = toMap(element);
    // Drops the variant's share of the map, so the element is not also held there while its record
    // is built.
    element.clear();
    boundNumbers(map);
    list->take(std::move(map));
}

void ReplyLists::clear()
{
    // Only the records go; the keys stay registered for another body.
    for (const List& list : qAsConst(m_lists))
        list.clear();
}

} // namespace PacketFields
