#include "protocol/packets/PacketFields.h"

namespace PacketFields {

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

int toInt(const QVariant& value)
{
    return isNumber(value) ? value.toInt() : 0;
}

qint64 toLongLong(const QVariant& value)
{
    return isNumber(value) ? value.toLongLong() : 0;
}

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

} // namespace PacketFields
