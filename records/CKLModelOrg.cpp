/*
 * Converts organisation records to and from QVariantMaps: the organisation, the nodes of its tree,
 * member entries, change flags, switches and pay accounts. Most fields go through helpers that
 * drop zeros and empty strings, and fromMap restores those because a missing key reads as 0 or
 * empty. Sequence numbers differ: a missing one becomes the highest int, so that the entry sorts
 * last. Switches and pay accounts are written whatever their values. Except for the switches,
 * fromMap overwrites mapped fields even when their key is absent, so it replaces a record and does
 * not merge into it.
 */
#include "records/CKLModelOrg.h"

namespace {
// The map form writes ids and times as unsigned 64-bit values and leaves zeros out.
void putId(QVariantMap& map, const QString& key, qint64 value)
{
    // Zero can be dropped because toLongLong on a missing key gives 0 again. The test is for zero
    // and not for the sign, so a negative value is written too, -1 as 18446744073709551615.
    if (value != 0)
        map.insert(key, quint64(value));
}

void putText(QVariantMap& map, const QString& key, const QString& value)
{
    // Null and empty strings are both dropped and both read back as a null QString, so the map
    // form does not keep that difference.
    if (!value.isEmpty())
        map.insert(key, value);
}

// Flags and states are written when not zero, negative ones included, so that a record
// read back from its map keeps them (a state of -1 would otherwise come back as 0).
void putNonZero(QVariantMap& map, const QString& key, qint32 value)
{
    // The value goes in as a signed int, without the unsigned cast of putId, so -1 is still -1 for
    // whoever reads the map.
    if (value != 0)
        map.insert(key, value);
}

// A sequence number of 0 (or none) sorts last.
qint64 readSequence(const QVariantMap& map)
{
    // toInt gives 0 for a missing key and for text that is not a number, so these sort last as
    // well. A 5 stays 5, while 0 becomes 2147483647. That value still fits an int, so once toMap
    // has written it, it reads back unchanged.
    const qint64 seq = map.value(QStringLiteral("seq")).toInt();
    return seq == 0 ? CKLModelOrgStruct::kNoSequence : seq;
}
}

// userId is not written, so an organisation rebuilt from its map needs it set separately.
QVariantMap CKLModelOrgEntity::toMap() const
{
    // The name, info picture, status and times are written as well, so that an organisation
    // passed on as a map (to the store, to the views) reads back whole.
    QVariantMap map = CWQModelBase::toMap();
    putId(map, QStringLiteral("id"), id);
    putText(map, QStringLiteral("loginName"), loginName);
    putText(map, QStringLiteral("name"), name);
    putText(map, QStringLiteral("contact"), contact);
    putText(map, QStringLiteral("contactWay"), contactWay);
    putText(map, QStringLiteral("email"), email);
    putText(map, QStringLiteral("homepage"), homepage);
    putText(map, QStringLiteral("photoResId"), photoResId);
    putText(map, QStringLiteral("orgInfoResId"), orgInfoResId);
    putText(map, QStringLiteral("description"), description);
    putNonZero(map, QStringLiteral("status"), status);
    putId(map, QStringLiteral("createTime"), createTime);
    putId(map, QStringLiteral("modifyTime"), modifyTime);
    return map;
}

void CKLModelOrgEntity::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    loginName = map.value(QStringLiteral("loginName")).toString();
    name = map.value(QStringLiteral("name")).toString();
    contact = map.value(QStringLiteral("contact")).toString();
    contactWay = map.value(QStringLiteral("contactWay")).toString();
    email = map.value(QStringLiteral("email")).toString();
    homepage = map.value(QStringLiteral("homepage")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    orgInfoResId = map.value(QStringLiteral("orgInfoResId")).toString();
    description = map.value(QStringLiteral("description")).toString();
    status = map.value(QStringLiteral("status")).toInt();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toLongLong();
}

// level has no key of its own; fromMap works it out again from code, which is why code must be in
// the map.
QVariantMap CKLModelOrgStruct::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    // The code too: a department read back from its map keeps its place (level) in the tree.
    putText(map, QStringLiteral("code"), code);
    putText(map, QStringLiteral("name"), name);
    putText(map, QStringLiteral("path"), path);
    putId(map, QStringLiteral("id"), id);
    putId(map, QStringLiteral("orgId"), orgId);
    putId(map, QStringLiteral("parentId"), parentId);
    // status and type are 64-bit fields here, hence putId, but fromMap reads them with toInt, so
    // their values have to fit an int.
    putId(map, QStringLiteral("status"), status);
    putId(map, QStringLiteral("type"), type);
    // The directory views read the member id under this spelling.
    putId(map, QStringLiteral("orgMemberID"), orgMemberId);
    // A seq of 0 is left out and comes back as kNoSequence, so 0 does not survive a round trip; it
    // turns into the value that sorts last.
    putId(map, QStringLiteral("seq"), seq);
    return map;
}

// For the member id the server's spelling wins: the other one is looked up only as the default, so
// an "orgMemberId" of 0 that is present still hides a filled "orgMemberID".
void CKLModelOrgStruct::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    orgId = map.value(QStringLiteral("orgId")).toLongLong();
    parentId = map.value(QStringLiteral("parentId")).toLongLong();
    // The server spells it "orgMemberId"; maps written by toMap spell it "orgMemberID".
    orgMemberId
        = map.value(QStringLiteral("orgMemberId"), map.value(QStringLiteral("orgMemberID"))).toLongLong();
    name = map.value(QStringLiteral("name")).toString();
    type = map.value(QStringLiteral("type")).toInt();
    seq = readSequence(map);
    status = map.value(QStringLiteral("status")).toInt();
    code = map.value(QStringLiteral("code")).toString();
    // Counts separators, not parts: a code "1-4-7" gives level 2, while "1" and an empty code both
    // give 0. It must follow the line that reads code, or it would count the previous record's
    // separators.
    level = code.count(QLatin1Char('-'));
    path = map.value(QStringLiteral("path")).toString();
}

// Starts from CWQModelBase although the class derives from CKLModelCardBase, so the inherited card
// fields are written here one by one. Two keys differ from their fields: "id" holds memberId and
// "path" holds branchPath.
QVariantMap CKLModelOrgMember::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    putId(map, QStringLiteral("id"), qint64(memberId));
    putId(map, QStringLiteral("orgId"), qint64(orgId));
    putId(map, QStringLiteral("userId"), qint64(userId));
    putText(map, QStringLiteral("userUniId"), userUniId);
    putText(map, QStringLiteral("mobile"), mobile);
    putText(map, QStringLiteral("name"), name);
    putText(map, QStringLiteral("photoResId"), photoResId);
    putText(map, QStringLiteral("company"), company);
    putText(map, QStringLiteral("path"), branchPath);
    putText(map, QStringLiteral("position"), position);
    putNonZero(map, QStringLiteral("registered"), registered);
    putNonZero(map, QStringLiteral("status"), status);
    putText(map, QStringLiteral("telephone"), telephone);
    putText(map, QStringLiteral("email"), email);
    putText(map, QStringLiteral("fax"), fax);
    putText(map, QStringLiteral("address"), address);
    putText(map, QStringLiteral("roleCode"), roleCode);
    putText(map, QStringLiteral("loginName"), loginName);
    putText(map, QStringLiteral("busiTags"), busiTags);
    putText(map, QStringLiteral("posiTags"), posiTags);
    putText(map, QStringLiteral("secondPosition"), secondPosition);
    putText(map, QStringLiteral("serialNumber"), serialNumber);
    putId(map, QStringLiteral("seq"), seq);
    // Written even when 0, unlike the other numbers of this record, so the map states the
    // permission explicitly.
    map.insert(QStringLiteral("sendPrivateMessage"), sendPrivateMessage);
    putNonZero(map, QStringLiteral("visibleFlag"), visibleFlag);
    return map;
}

// structId and namePinyin have no key and keep what they held before, so the department of an
// entry has to be set apart from this call.
void CKLModelOrgMember::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    memberId = quint64(map.value(QStringLiteral("id")).toLongLong());
    userId = quint64(map.value(QStringLiteral("userId")).toLongLong());
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    orgId = quint64(map.value(QStringLiteral("orgId")).toLongLong());
    name = map.value(QStringLiteral("name")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    company = map.value(QStringLiteral("company")).toString();
    branchPath = map.value(QStringLiteral("path")).toString();
    position = map.value(QStringLiteral("position")).toString();
    mobile = map.value(QStringLiteral("mobile")).toString();
    telephone = map.value(QStringLiteral("telephone")).toString();
    email = map.value(QStringLiteral("email")).toString();
    fax = map.value(QStringLiteral("fax")).toString();
    address = map.value(QStringLiteral("address")).toString();
    loginName = map.value(QStringLiteral("loginName")).toString();
    roleCode = map.value(QStringLiteral("roleCode")).toString();
    seq = readSequence(map);
    status = map.value(QStringLiteral("status")).toInt();
    registered = map.value(QStringLiteral("registered")).toInt();
    visibleFlag = qint32(map.value(QStringLiteral("visibleFlag")).toLongLong());
    busiTags = map.value(QStringLiteral("busiTags")).toString();
    posiTags = map.value(QStringLiteral("posiTags")).toString();
    secondPosition = map.value(QStringLiteral("secondPosition")).toString();
    serialNumber = map.value(QStringLiteral("serialNumber")).toString();
    sendPrivateMessage = map.value(QStringLiteral("sendPrivateMessage")).toInt();
}

// sendPrivateMessage must be exactly 1, and a record read from a map without that key has 0 and is
// refused. With registered 1 and sendPrivateMessage 1, a visibleFlag of 0 or 3 allows the
// conversation and 2 forbids it.
bool CKLModelOrgMember::canSendMessage() const
{
    // visibleFlag 1 and 2 hide the member from private conversations.
    return registered != 0 && sendPrivateMessage == 1 && visibleFlag != 1 && visibleFlag != 2;
}

QVariantMap CKLModelOrgModifyStatus::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    putId(map, QStringLiteral("orgId"), orgId);
    // All three flags, so that a status passed on as a map still says what changed.
    if (isEntityModified != 0)
        map.insert(QStringLiteral("isEntityModified"), quint32(isEntityModified));
    if (isStructModified != 0)
        map.insert(QStringLiteral("isStructModified"), quint32(isStructModified));
    if (isMemberModified != 0)
        map.insert(QStringLiteral("isMemberModified"), quint32(isMemberModified));
    return map;
}

// A flag without a key becomes 0, so changes noted by an earlier read are cleared and not added
// up.
void CKLModelOrgModifyStatus::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    orgId = map.value(QStringLiteral("orgId")).toLongLong();
    isEntityModified = map.value(QStringLiteral("isEntityModified")).toInt();
    isStructModified = map.value(QStringLiteral("isStructModified")).toInt();
    isMemberModified = map.value(QStringLiteral("isMemberModified")).toInt();
}

QVariantMap CWQModelOrgConfig::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    putId(map, QStringLiteral("orgId"), orgId);
    putText(map, QStringLiteral("orgName"), orgName);
    // Every switch, whatever its value: leaving the block out for a library switch above 1
    // would lose the other switches with it.
    map.insert(QStringLiteral("confAttr"),
        QVariantMap { { QStringLiteral("EnableKnowledgeBase"), EnableKnowledgeBase },
            { QStringLiteral("IsHideOrgMemberCount"), IsHideOrgMemberCount },
            { QStringLiteral("EnableRemindCall"), EnableRemindCall },
            { QStringLiteral("EnableINTRemindCall"), EnableINTRemindCall } });
    return map;
}

void CWQModelOrgConfig::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    orgId = map.value(QStringLiteral("orgId"), 0).toLongLong();
    orgName = map.value(QStringLiteral("orgName")).toString();
    // Without attributes the switches keep what they were.
    const QVariantMap attributes = map.value(QStringLiteral("confAttr")).toMap();
    // toMap always writes the block with its four keys, so even a config whose switches are all 0
    // passes this test and overwrites the old ones. Once past it, a switch missing from the block
    // becomes 0: a block with only EnableRemindCall 1 turns the other three off.
    if (attributes.isEmpty())
        return;
    EnableKnowledgeBase = attributes.value(QStringLiteral("EnableKnowledgeBase"), 0).toInt();
    IsHideOrgMemberCount = attributes.value(QStringLiteral("IsHideOrgMemberCount"), 0).toInt();
    EnableRemindCall = qint32(attributes.value(QStringLiteral("EnableRemindCall")).toLongLong());
    EnableINTRemindCall = qint32(attributes.value(QStringLiteral("EnableINTRemindCall")).toLongLong());
}

// All four fields are written, so a balance of 0 appears in the map as a number and not as a
// missing key.
QVariantMap CWQModelPayAccount::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("payAccount"), payAccount);
    map.insert(QStringLiteral("type"), quint32(type));
    map.insert(QStringLiteral("payAccountName"), payAccountName);
    map.insert(QStringLiteral("balance"), balance);
    return map;
}

void CWQModelPayAccount::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    payAccount = map.value(QStringLiteral("payAccount")).toString();
    type = map.value(QStringLiteral("type")).toInt();
    payAccountName = map.value(QStringLiteral("payAccountName")).toString();
    balance = map.value(QStringLiteral("balance")).toInt();
}
