/*
 * Maps groups, their members, group sync commands and name/value items to and from key-value maps.
 * Reading nests: a sync command fills its group, and the group builds a new member object for each
 * element of its list. Writing is narrower than reading, since a group's map leaves out its
 * members, so a group does not survive a round trip whole.
 */
#include "records/CKLModelConvGroup.h"

#include "core/CWQCommonText.h"
#include "core/WQ.h"

QVariantMap CKLModelConvGroupMember::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("registered"), registered);
    map.insert(QStringLiteral("loginName"), loginName);
    map.insert(QStringLiteral("userId"), userId);
    // The member's identity, so that the map reads back into the same member.
    if (!userUniId.isEmpty())
        map.insert(QStringLiteral("userUniId"), userUniId);
    map.insert(QStringLiteral("userDomain"), userDomain);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("sign"), sign);
    map.insert(QStringLiteral("photoResId"), photoResId);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("inviterUserUniId"), inviterUserUniId);
    map.insert(QStringLiteral("forbidSmsDown"), forbidSmsDown);
    map.insert(QStringLiteral("gagged"), gagged);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("sequence"), sequence);
    map.insert(QStringLiteral("roleCode"), roleCode);
    // A zero qunId or id is left out instead of written as 0. For qunId this matters on reading:
    // fromMap keeps the number it already has when the key is missing, but would take over a
    // written 0.
    if (qunId != 0)
        map.insert(QStringLiteral("qunId"), qunId);
    if (id != 0)
        map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("position"), position);
    map.insert(QStringLiteral("branchPath"), branchPath);
    map.insert(QStringLiteral("company"), company);
    return map;
}

// Refills the member from the map; apart from qunId, an absent key resets its field. Where a group
// number is known, the member also gets its dialogId and its place in the member order.
void CKLModelConvGroupMember::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    registered = map.value(QStringLiteral("registered")).toInt();
    loginName = map.value(QStringLiteral("loginName")).toString();
    userId = map.value(QStringLiteral("userId")).toULongLong();
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    userDomain = map.value(QStringLiteral("userDomain")).toString();
    name = map.value(QStringLiteral("name")).toString();
    sign = map.value(QStringLiteral("sign")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    status = map.value(QStringLiteral("status")).toInt();
    inviterUserUniId = map.value(QStringLiteral("inviterUserUniId")).toString();
    forbidSmsDown = map.value(QStringLiteral("forbidSmsDown")).toInt();
    gagged = map.value(QStringLiteral("gagged")).toInt();
    title = map.value(QStringLiteral("title")).toString();
    // A missing key gives the default rank here, while a 0 that was sent is replaced further down,
    // and there only when the group number is known.
    sequence = map.value(QStringLiteral("sequence"), int(WQ::GROUPMEMBER_DEFAULT)).toInt();
    roleCode = map.value(QStringLiteral("roleCode")).toString();
    // The group packets set the group number before reading member elements that may not
    // repeat it; a missing key must not lose it.
    const auto qun = map.constFind(QStringLiteral("qunId"));
    if (qun != map.constEnd())
        qunId = qun->toULongLong();
    id = map.value(QStringLiteral("id")).toULongLong();

    if (qunId != 0) {
        // Needs qunId and recordDomain, so it has to stay below the code that reads the group
        // number.
        dialogId = CWQCommon::makeGroupDialogId(qint64(qunId), recordDomain);
        // Creator first, then managers, then the others in the server's order.
        if (roleCode == QLatin1String("QUN-CREATOR"))
            sequence = WQ::GROUPMEMBER_CREATOR;
        else if (roleCode == QLatin1String("QUN-MANAGER"))
            sequence = WQ::GROUPMEMBER_MANAGER;
        else if (sequence == 0)
            sequence = WQ::GROUPMEMBER_DEFAULT;
    }

    position = map.value(QStringLiteral("position")).toString();
    branchPath = map.value(QStringLiteral("branchPath")).toString();
    company = map.value(QStringLiteral("company")).toString();
}

void CKLModelConvGroup::clearMembers()
{
    members.clearRecords();
}

// payAccount, memberCount and spNumber are read by fromMap but not written here. Feeding this map
// back into fromMap therefore empties them and the member list.
QVariantMap CKLModelConvGroup::toMap() const
{
    // This map is the "qun" of the group update request: members and the server-kept
    // counters stay out of it.
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), quint64(id));
    map.insert(QStringLiteral("dialogId"), dialogId);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("nameByUser"), nameByUser);
    // An empty photoResId, like an empty sign or introduction below, leaves its key out
    // altogether, so the map does not show that the text was emptied.
    if (!photoResId.isEmpty())
        map.insert(QStringLiteral("photoResId"), photoResId);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("creatorUniId"), creatorUniId);
    map.insert(QStringLiteral("creatorLoginName"), creatorLoginName);
    map.insert(QStringLiteral("creatorName"), creatorName);
    map.insert(QStringLiteral("vipFlag"), vipFlag);
    map.insert(QStringLiteral("vipCapacity"), vipCapacity);
    map.insert(QStringLiteral("accountType"), accountType);
    map.insert(QStringLiteral("mode"), mode);
    map.insert(QStringLiteral("maintainType"), maintainType);
    map.insert(QStringLiteral("privacyFlag"), privacyFlag);
    map.insert(QStringLiteral("orgId"), orgId);
    map.insert(QStringLiteral("locationShareFlag"), locationShareFlag);
    if (!sign.isEmpty())
        map.insert(QStringLiteral("sign"), sign);
    if (!introduction.isEmpty())
        map.insert(QStringLiteral("introduction"), introduction);
    map.insert(QStringLiteral("creatorStatus"), creatorStatus);
    map.insert(QStringLiteral("creatorUserId"), creatorUserId);
    map.insert(QStringLiteral("openFlag"), openFlag);
    map.insert(QStringLiteral("confirmFlag"), confirmFlag);
    map.insert(QStringLiteral("inviteEnterFlag"), inviteEnterFlag);
    return map;
}

// Replaces the group's content, members included: a map without "members" leaves the list empty,
// and reading twice into one object does not add the members twice.
void CKLModelConvGroup::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    dialogId = map.value(QStringLiteral("dialogId")).toString();
    name = map.value(QStringLiteral("name")).toString();
    type = map.value(QStringLiteral("type")).toInt();
    nameByUser = map.value(QStringLiteral("nameByUser")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    creatorUniId = map.value(QStringLiteral("creatorUniId")).toString();
    creatorLoginName = map.value(QStringLiteral("creatorLoginName")).toString();
    creatorName = map.value(QStringLiteral("creatorName")).toString();
    vipFlag = map.value(QStringLiteral("vipFlag")).toInt();
    vipCapacity = map.value(QStringLiteral("vipCapacity")).toInt();
    accountType = map.value(QStringLiteral("accountType")).toInt();
    mode = map.value(QStringLiteral("mode")).toInt();
    maintainType = map.value(QStringLiteral("maintainType")).toInt();
    privacyFlag = map.value(QStringLiteral("privacyFlag")).toInt();
    payAccount = map.value(QStringLiteral("payAccount")).toString();
    memberCount = map.value(QStringLiteral("memberCount")).toInt();
    locationShareFlag = map.value(QStringLiteral("locationShareFlag")).toInt();
    sign = map.value(QStringLiteral("sign")).toString();
    spNumber = map.value(QStringLiteral("spNumber")).toString();
    orgId = map.value(QStringLiteral("orgId")).toLongLong();
    introduction = map.value(QStringLiteral("introduction")).toString();
    creatorStatus = map.value(QStringLiteral("creatorStatus")).toInt();
    creatorUserId = map.value(QStringLiteral("creatorUserId")).toLongLong();
    openFlag = map.value(QStringLiteral("openFlag")).toInt();
    confirmFlag = map.value(QStringLiteral("confirmFlag")).toInt();
    inviteEnterFlag = map.value(QStringLiteral("inviteEnterFlag")).toInt();
    // Has to follow the reading of createTime. A group without an update time counts as last
    // changed when it was created; if both are absent, it stays 0.
    if (updateTime == 0)
        updateTime = createTime;

    clearMembers();
    const QVariantList list = map.value(QStringLiteral("members")).toList();
    members.reserve(list.size());
    for (const QVariant& element : list) {
        // Each element gets its own heap object, whose pointer is handed to members; nothing in
        // this loop frees it.
        auto* member = new CKLModelConvGroupMember;
        member->fromMap(element.toMap());
        members.append(member);
    }
}

// The command owns one group for its whole life, made here and deleted in the destructor. toMap
// and fromMap use qun without a null check, so it must not be set to null.
CKLModelSyncConvGroupCmd::CKLModelSyncConvGroupCmd()
    : qun(new CKLModelConvGroup)
{
}

CKLModelSyncConvGroupCmd::~CKLModelSyncConvGroupCmd()
{
    delete qun;
}

QVariantMap CKLModelSyncConvGroupCmd::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("action"), action);
    map.insert(QStringLiteral("serverRecId"), quint64(serverRecId));
    map.insert(QStringLiteral("clientRecID"), quint64(clientRecID));
    // Nested in the group's update form, so the command's map carries no members either.
    map.insert(QStringLiteral("qun"), qun->toMap());
    return map;
}

void CKLModelSyncConvGroupCmd::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    // Read as signed and then cast, so -1 in the map becomes 4294967295.
    action = quint32(map.value(QStringLiteral("action")).toInt());
    serverRecId = map.value(QStringLiteral("serverRecId")).toLongLong();
    clientRecID = map.value(QStringLiteral("clientRecID")).toLongLong();
    // Refills the existing group instead of replacing it, so pointers to qun stay valid. Without a
    // "qun" key the group reads an empty map, which resets its fields and clears its members.
    qun->fromMap(map.value(QStringLiteral("qun")).toMap());
}

QVariantMap CKLModelDataItem::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("itemName"), itemName);
    map.insert(QStringLiteral("itemValue"), itemValue);
    return map;
}

// Both parts are plain strings: a number in the map is turned into text, and a missing key gives
// an empty string.
void CKLModelDataItem::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    itemName = map.value(QStringLiteral("itemName")).toString();
    itemValue = map.value(QStringLiteral("itemValue")).toString();
}
