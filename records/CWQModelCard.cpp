/*
 * Maps a personal card, a card with memberships and a manager entry to and from QVariantMap.
 * CWQModelCard is not symmetrical: its fromMap reads many more fields than its toMap writes, so a
 * round trip does not reproduce the card. CWQModelTarnCardDetail nests such a card beside a list
 * of memberships, and its fromMap appends to that list instead of replacing it.
 */
#include "records/CWQModelCard.h"

#include "core/CWQJsonWriter.h"

QVariantMap CWQModelCard::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), quint64(id));
    map.insert(QStringLiteral("name"), name);
    // Empty text is left out, here and for the photo, so a reader of the map cannot tell a value
    // that was never set from one that was emptied.
    if (!sign.isEmpty())
        map.insert(QStringLiteral("sign"), sign);
    if (!photoResId.isEmpty())
        map.insert(QStringLiteral("photoResId"), photoResId);
    return map;
}

void CWQModelCard::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    orgId = map.value(QStringLiteral("orgId")).toLongLong();
    userId = map.value(QStringLiteral("userId")).toLongLong();
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    status = map.value(QStringLiteral("status")).toInt();
    registered = map.value(QStringLiteral("registered")).toInt();
    name = map.value(QStringLiteral("name")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    mobile = map.value(QStringLiteral("mobile")).toString();
    remark = map.value(QStringLiteral("remark")).toString();
    sign = map.value(QStringLiteral("sign")).toString();
    careerList = CWQJsonWriter::compactText(map.value(QStringLiteral("careerList")));
    educationList = CWQJsonWriter::compactText(map.value(QStringLiteral("educationList")));
    summary = CWQJsonWriter::compactText(map.value(QStringLiteral("summary")));
}

QVariantMap CWQModelTarnCardDetail::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    if (id != 0)
        map.insert(QStringLiteral("id"), id);
    if (!userUniId.isEmpty())
        map.insert(QStringLiteral("userUniId"), userUniId);
    // The memberships as well, so that a detail handed on as a map keeps them.
    if (!orgMemberList.isEmpty()) {
        QVariantList members;
        members.reserve(orgMemberList.size());
        for (const CKLModelOrgMember& member : orgMemberList)
            members.append(member.toMap());
        map.insert(QStringLiteral("orgMemberList"), members);
    }
    // The nested card passes through CWQModelCard::toMap, so mobile, status, orgId and the other
    // fields skipped there do not reach a reader of this map.
    map.insert(QStringLiteral("userCard"), userCard.toMap());
    return map;
}

void CWQModelTarnCardDetail::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toULongLong();
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    // Memberships add up over several reads.
    const QVariantList members = map.value(QStringLiteral("orgMemberList")).toList();
    // Nothing checks for duplicates: reading a map with 2 memberships twice leaves 4 entries. To
    // get just the map's own, use a fresh object or empty the list first.
    for (const QVariant& element : members) {
        CKLModelOrgMember member;
        member.fromMap(element.toMap());
        orgMemberList.append(member);
    }
    // Without a "userCard" key this passes an empty map, which resets the fields the card reads
    // but leaves its recordDomain and englishName as they were.
    userCard.fromMap(map.value(QStringLiteral("userCard")).toMap());
}

QVariantMap CWQModelOrgManagerMapping::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("orgId"), quint64(orgId));
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("loginName"), loginName);
    map.insert(QStringLiteral("role"), role);
    return map;
}

void CWQModelOrgManagerMapping::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    orgId = map.value(QStringLiteral("orgId")).toLongLong();
    loginName = map.value(QStringLiteral("loginName")).toString();
    name = map.value(QStringLiteral("name")).toString();
    role = map.value(QStringLiteral("role")).toString();
}
