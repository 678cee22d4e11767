/*
 * Converts an activity record to and from a key-value map, with the base class handling its own
 * share first in both directions. The two methods use the same keys, so a new field has to be
 * added to both.
 */
#include "records/CKLModelActivityInfo.h"

QVariantMap CKLModelActivityInfo::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    // The unsigned cast turns a negative number into a huge one in the map, -1 into
    // 18446744073709551615, and toLongLong in fromMap brings -1 back. voteLimit goes in signed.
    map.insert(QStringLiteral("id"), quint64(id));
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("content"), content);
    map.insert(QStringLiteral("category"), quint64(category));
    map.insert(QStringLiteral("resourceId"), resourceId);
    map.insert(QStringLiteral("creatorLoginName"), creatorLoginName);
    map.insert(QStringLiteral("creatorUniId"), creatorUniId);
    map.insert(QStringLiteral("qunId"), quint64(qunId));
    map.insert(QStringLiteral("overt"), quint64(overt));
    map.insert(QStringLiteral("resultType"), quint64(resultType));
    map.insert(QStringLiteral("voteLimit"), voteLimit);
    map.insert(QStringLiteral("status"), quint64(status));
    map.insert(QStringLiteral("createTime"), quint64(createTime));
    map.insert(QStringLiteral("startTime"), quint64(startTime));
    map.insert(QStringLiteral("endTime"), quint64(endTime));
    return map;
}

// Overwrites the whole record: a key absent from the map sets its field to 0 or an empty string
// rather than keeping the old value.
void CKLModelActivityInfo::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    // Read as a 32-bit number although the field is wider, unlike the other numbers here.
    category = map.value(QStringLiteral("category")).toInt();
    qunId = map.value(QStringLiteral("qunId")).toLongLong();
    overt = map.value(QStringLiteral("overt")).toLongLong();
    status = map.value(QStringLiteral("status")).toLongLong();
    resultType = map.value(QStringLiteral("resultType")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    voteLimit = map.value(QStringLiteral("voteLimit")).toLongLong();
    startTime = map.value(QStringLiteral("startTime")).toLongLong();
    endTime = map.value(QStringLiteral("endTime")).toLongLong();
    title = map.value(QStringLiteral("title")).toString();
    content = map.value(QStringLiteral("content")).toString();
    resourceId = map.value(QStringLiteral("resourceId")).toString();
    creatorLoginName = map.value(QStringLiteral("creatorLoginName")).toString();
    creatorUniId = map.value(QStringLiteral("creatorUniId")).toString();
}
