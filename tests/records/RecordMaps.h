#pragma once

#include <QStringList>
#include <QVariantMap>

// Helpers of the record tests: a map round trip through a record, and a readable map diff.
namespace RecordMaps {

inline bool isNumber(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Numbers compare by their decimal text, so -1 and the unsigned all-ones value differ.
inline bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isNumber(a) && isNumber(b))
        return a.toString() == b.toString();
    return a == b;
}

// Empty when the maps hold the same keys and values, otherwise the differences.
inline QString difference(const QVariantMap& actual, const QVariantMap& expected)
{
    QStringList lines;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!actual.contains(it.key()))
            lines << QStringLiteral("missing %1").arg(it.key());
        else if (!sameValue(actual.value(it.key()), it.value()))
            lines << QStringLiteral("%1: %2 instead of %3")
                         .arg(it.key(), actual.value(it.key()).toString(), it.value().toString());
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!expected.contains(it.key()))
            lines << QStringLiteral("extra %1").arg(it.key());
    return lines.join(QStringLiteral("; "));
}

template <class Record> QVariantMap roundTrip(const QVariantMap& map)
{
    Record record;
    record.fromMap(map);
    return record.toMap();
}

} // namespace RecordMaps
