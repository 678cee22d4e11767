/*
 * Converts a system message to and from a QVariantMap under the same four keys, all of them
 * written even when 0 or empty.
 */
#include "records/CKLModelSysMessage.h"

QVariantMap CKLModelSysMessage::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), quint64(id));
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("message"), message);
    return map;
}

// Missing keys reset their fields to 0 or empty.
void CKLModelSysMessage::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    type = map.value(QStringLiteral("type")).toInt();
    message = map.value(QStringLiteral("message")).toString();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
}
