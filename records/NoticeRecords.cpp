/*
 * Converts notices, their questions and options, members, replies and answers to QVariantMaps and
 * back, with child records as nested maps or lists of maps. Plain fields are overwritten on
 * reading, a missing key giving an empty string or 0, but child lists survive a missing or empty
 * list. A detail reads its notice first, then stamps the notice's ids on both members and takes
 * the user's status from the own membership. Records holding children through raw pointers delete
 * them, create them again on reading if null, and leave null ones out of the map.
 */
#include "records/NoticeRecords.h"

namespace {
// Searched for inside roleCode, not compared with it, so a role code with further text around it
// still marks a receiver.
const QString kReceiverRole = QStringLiteral("NOTICE-RECEIVER");

// Keeps the list order. Items are dereferenced unchecked, so the list must hold no null pointer.
template <class T> QVariantList mapsOf(const QList<T*>& items)
{
    QVariantList maps;
    for (const T* item : items)
        maps << item->toMap();
    return maps;
}

// Replaces the children by one new child per map; an empty list keeps the old children.
template <class T> void replaceFromMaps(CWQOwnedRecordList<T>& children, const QVariantList& maps)
{
    // A missing key and an empty array both arrive here as an empty list, so a map cannot empty
    // the children; that takes a direct call such as clearTopicList.
    if (maps.isEmpty())
        return;
    children.clearRecords();
    // The new children follow the order of the maps. An entry that is not a map converts to an
    // empty one and still yields a child, so three entries give three children.
    for (const QVariant& map : maps) {
        auto* child = new T;
        child->fromMap(map.toMap());
        children.append(child);
    }
}

// Leaving the key out loses nothing on the way back, because fromMap reads a missing string as
// empty.
void insertIfNotEmpty(QVariantMap& map, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        map.insert(key, value);
}

// Only 0 is left out, and a missing number reads back as 0; negative values are written.
void insertIfNonZero(QVariantMap& map, const QString& key, qint64 value)
{
    if (value != 0)
        map.insert(key, value);
}
}

QVariantMap CWQModelNoticeOption::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    insertIfNotEmpty(map, QStringLiteral("content"), content);
    insertIfNotEmpty(map, QStringLiteral("resId"), resId);
    insertIfNotEmpty(map, QStringLiteral("resourceName"), resourceName);
    insertIfNotEmpty(map, QStringLiteral("resourceMimeType"), resourceMimeType);
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("joinCount"), joinCount);
    return map;
}

void CWQModelNoticeOption::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    content = map.value(QStringLiteral("content")).toString();
    resId = map.value(QStringLiteral("resId")).toString();
    resourceName = map.value(QStringLiteral("resourceName")).toString();
    resourceMimeType = map.value(QStringLiteral("resourceMimeType")).toString();
    id = map.value(QStringLiteral("id")).toLongLong();
    joinCount = map.value(QStringLiteral("joinCount")).toInt();
}

QVariantMap CWQModelNoticeTopic::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("content"), content);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("voteLimit"), voteLimit);
    map.insert(QStringLiteral("joinCount"), joinCount);
    // With no options the key is left out, and a topic filled from that map keeps whatever options
    // it already had.
    if (!optionList.isEmpty())
        map.insert(QStringLiteral("optionList"), mapsOf(optionList.records()));
    return map;
}

void CWQModelNoticeTopic::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    type = map.value(QStringLiteral("type")).toInt();
    voteLimit = map.value(QStringLiteral("voteLimit")).toInt();
    joinCount = map.value(QStringLiteral("joinCount")).toInt();
    content = map.value(QStringLiteral("content")).toString();
    replaceFromMaps(optionList, map.value(QStringLiteral("optionList")).toList());
}

// The user's readReplyCount is not taken over, because a copy read from a server map does not
// carry it and would reset it.
void CWQModelNoticeEntity::updateFrom(const CWQModelNoticeEntity& other)
{
    modifyTime = other.modifyTime;
    status = other.status;
    receiverMemberCount = other.receiverMemberCount;
    confirmCount = other.confirmCount;
    replyCount = other.replyCount;
    lastReplyTime = other.lastReplyTime;
    sortedTime = other.sortedTime;
    // -1 in the other copy means it does not know the user's status, not that the user has none.
    // If this notice holds 1 and the other was filled by its own fromMap alone, it still has -1
    // and the 1 stays.
    if (other.selfMemberStatus != -1)
        selfMemberStatus = other.selfMemberStatus;
}

// The way to drop the questions, since setTopicList ignores an empty list.
void CWQModelNoticeEntity::clearTopicList()
{
    topicList.clearRecords();
}

void CWQModelNoticeEntity::setTopicList(const QVariantList& topicMaps)
{
    replaceFromMaps(topicList, topicMaps);
}

// noticeUniId and selfMemberStatus are not written. fromMap builds the first again from the id,
// and the second comes back only when a whole detail is read, from its selfMember.
QVariantMap CWQModelNoticeEntity::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("uuid"), uuid);
    insertIfNotEmpty(map, QStringLiteral("title"), title);
    insertIfNotEmpty(map, QStringLiteral("content"), content);
    insertIfNotEmpty(map, QStringLiteral("resId"), resId);
    insertIfNotEmpty(map, QStringLiteral("resourceName"), resourceName);
    insertIfNotEmpty(map, QStringLiteral("resourceMimeType"), resourceMimeType);
    map.insert(QStringLiteral("creatorUniId"), creatorUniId);
    // The id and attachment kind are written once known, so a notice passed on as a map keeps
    // them; a new notice being sent has neither and its map is unchanged.
    insertIfNonZero(map, QStringLiteral("id"), noticeId);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("modifyTime"), modifyTime);
    map.insert(QStringLiteral("lastReplyTime"), lastReplyTime);
    map.insert(QStringLiteral("lastConfirmTime"), lastConfirmTime);
    map.insert(QStringLiteral("sortedTime"), sortedTime);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("realName"), realName);
    map.insert(QStringLiteral("topicCount"), topicCount);
    map.insert(QStringLiteral("receiverMemberCount"), receiverMemberCount);
    map.insert(QStringLiteral("confirmCount"), confirmCount);
    map.insert(QStringLiteral("replyCount"), replyCount);
    map.insert(QStringLiteral("readReplyCount"), readReplyCount);
    if (attachmentType != 0)
        map.insert(QStringLiteral("attachmentType"), attachmentType);
    if (!topicList.isEmpty())
        map.insert(QStringLiteral("topicList"), mapsOf(topicList.records()));
    return map;
}

// Can be run on a notice already in use: most fields are overwritten, even by a missing key, but
// readReplyCount and the questions stay when their keys are missing, and selfMemberStatus is not
// touched.
void CWQModelNoticeEntity::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    uuid = map.value(QStringLiteral("uuid")).toString();
    title = map.value(QStringLiteral("title")).toString();
    content = map.value(QStringLiteral("content")).toString();
    resId = map.value(QStringLiteral("resId")).toString();
    resourceName = map.value(QStringLiteral("resourceName")).toString();
    resourceMimeType = map.value(QStringLiteral("resourceMimeType")).toString();
    creatorUniId = map.value(QStringLiteral("creatorUniId")).toString();
    // The map calls the notice's number "id"; in a member's map "id" is the member's own and the
    // notice's stands under "noticeId".
    noticeId = map.value(QStringLiteral("id")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toLongLong();
    lastReplyTime = map.value(QStringLiteral("lastReplyTime")).toLongLong();
    lastConfirmTime = map.value(QStringLiteral("lastConfirmTime")).toLongLong();
    sortedTime = map.value(QStringLiteral("sortedTime")).toLongLong();
    status = map.value(QStringLiteral("status")).toInt();
    realName = map.value(QStringLiteral("realName")).toInt();
    topicCount = map.value(QStringLiteral("topicCount")).toInt();
    receiverMemberCount = map.value(QStringLiteral("receiverMemberCount")).toInt();
    confirmCount = map.value(QStringLiteral("confirmCount")).toInt();
    replyCount = map.value(QStringLiteral("replyCount")).toInt();
    // The server's notice maps do not carry the user's own read count; only our maps do.
    if (map.contains(QStringLiteral("readReplyCount")))
        readReplyCount = map.value(QStringLiteral("readReplyCount")).toInt();
    attachmentType = map.value(QStringLiteral("attachmentType")).toInt();
    // Must follow the reading of noticeId, and recordDomain must already hold its value. With
    // noticeId 42 and recordDomain "d1" the result is "42@d1".
    noticeUniId = QString::number(noticeId) + QLatin1Char('@') + recordDomain;
    if (map.contains(QStringLiteral("topicList")))
        setTopicList(map.value(QStringLiteral("topicList")).toList());
}

// noticeUniId is not written, so a member read on its own from this map does not get it;
// CWQModelNoticDetail::fromMap sets it for its two members.
QVariantMap CWQModelNoticeMember::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("userUniId"), userUniId);
    map.insert(QStringLiteral("roleCode"), roleCode);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("photoResId"), photoResId);
    map.insert(QStringLiteral("position"), position);
    map.insert(QStringLiteral("orgName"), orgName);
    map.insert(QStringLiteral("branchPath"), branchPath);
    map.insert(QStringLiteral("company"), company);
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("noticeId"), noticeId);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("modifyTime"), modifyTime);
    // Read back by fromMap, so a member passed on as a map keeps both.
    map.insert(QStringLiteral("isLocalServer"), isLocalServer);
    // Written as a boolean and only when set; fromMap turns it into 1 and a missing key into 0, so
    // a value of 2 would come back as 1.
    if (creator != 0)
        map.insert(QStringLiteral("creator"), true);
    return map;
}

void CWQModelNoticeMember::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    roleCode = map.value(QStringLiteral("roleCode")).toString();
    name = map.value(QStringLiteral("name")).toString();
    photoResId = map.value(QStringLiteral("photoResId")).toString();
    position = map.value(QStringLiteral("position")).toString();
    orgName = map.value(QStringLiteral("orgName")).toString();
    branchPath = map.value(QStringLiteral("branchPath")).toString();
    company = map.value(QStringLiteral("company")).toString();
    id = map.value(QStringLiteral("id")).toLongLong();
    noticeId = map.value(QStringLiteral("noticeId")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toLongLong();
    status = map.value(QStringLiteral("status")).toInt();
    // A new member starts at 1, but a map without this key sets 0, which is why toMap writes the
    // key unconditionally.
    isLocalServer = map.value(QStringLiteral("isLocalServer")).toInt();
    creator = map.value(QStringLiteral("creator")).toBool() ? 1 : 0;
}

// With withoutSelf the own membership stays null, and toMap leaves it out until fromMap has
// created it.
CWQModelNoticDetail::CWQModelNoticDetail(bool withoutSelf)
    : noticeEntity(new CWQModelNoticeEntity)
    , creatorMember(new CWQModelNoticeMember)
    , selfMember(withoutSelf ? nullptr : new CWQModelNoticeMember)
{
}

// Deleting null does nothing, so a missing member needs no check. Code that takes one of the three
// records away must set its pointer here to null, or the record is deleted twice.
CWQModelNoticDetail::~CWQModelNoticDetail()
{
    delete noticeEntity;
    delete creatorMember;
    delete selfMember;
}

QVariantMap CWQModelNoticDetail::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    if (noticeEntity)
        map.insert(QStringLiteral("noticeEntity"), noticeEntity->toMap());
    if (creatorMember)
        map.insert(QStringLiteral("creatorMember"), creatorMember->toMap());
    // fromMap reads the own membership back, so a detail passed on as a map keeps it.
    if (selfMember)
        map.insert(QStringLiteral("selfMember"), selfMember->toMap());
    return map;
}

// The order matters: the notice is read first because its fromMap produces the noticeUniId and
// noticeId copied to both members below, and the receiver status is written to the notice last,
// once the own membership is up to date.
void CWQModelNoticDetail::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    if (!noticeEntity)
        noticeEntity = new CWQModelNoticeEntity;
    // Read even when the key is missing, unlike the members below; the notice's plain fields then
    // fall back to empty or 0.
    noticeEntity->fromMap(map.value(QStringLiteral("noticeEntity")).toMap());

    if (!creatorMember)
        creatorMember = new CWQModelNoticeMember;
    const QVariantMap creatorMap = map.value(QStringLiteral("creatorMember")).toMap();
    // An empty map is skipped because reading it would wipe the name, role and other fields the
    // member already has.
    if (!creatorMap.isEmpty())
        creatorMember->fromMap(creatorMap);
    // Overwrites any noticeId from the member's own map, so the members agree with the notice they
    // hang on.
    creatorMember->noticeUniId = noticeEntity->noticeUniId;
    creatorMember->noticeId = noticeEntity->noticeId;

    // Made whether or not the map carries a selfMember, so the pointer is not null once this
    // method is done, even for a detail built with withoutSelf.
    if (!selfMember)
        selfMember = new CWQModelNoticeMember;
    const QVariantMap selfMap = map.value(QStringLiteral("selfMember")).toMap();
    if (!selfMap.isEmpty())
        selfMember->fromMap(selfMap);
    selfMember->noticeUniId = noticeEntity->noticeUniId;
    selfMember->noticeId = noticeEntity->noticeId;
    // A receiver with status 2 gives the notice selfMemberStatus 2. For any other role the notice
    // keeps its value, which is -1 on a new one.
    if (selfMember->roleCode.contains(kReceiverRole))
        noticeEntity->selfMemberStatus = selfMember->status;
}

// The detail is made with its default argument, so the own membership exists from the start and
// toMap writes it.
CWQModelSynchNoticeCmd::CWQModelSynchNoticeCmd()
    : noticeDetail(new CWQModelNoticDetail)
{
}

CWQModelSynchNoticeCmd::~CWQModelSynchNoticeCmd()
{
    delete noticeDetail;
}

QVariantMap CWQModelSynchNoticeCmd::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    if (noticeDetail)
        map.insert(QStringLiteral("noticeDetail"), noticeDetail->toMap());
    map.insert(QStringLiteral("action"), action);
    return map;
}

void CWQModelSynchNoticeCmd::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    if (!noticeDetail)
        noticeDetail = new CWQModelNoticDetail;
    // Without a noticeDetail key the detail gets an empty map: its notice is reset while its
    // members keep their fields apart from the notice's ids.
    noticeDetail->fromMap(map.value(QStringLiteral("noticeDetail")).toMap());
    action = map.value(QStringLiteral("action")).toInt();
}

CWQModelNoticeReply::CWQModelNoticeReply()
    : noticeMember(new CWQModelNoticeMember)
{
}

CWQModelNoticeReply::~CWQModelNoticeReply()
{
    delete noticeMember;
}

QVariantMap CWQModelNoticeReply::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("content"), content);
    if (noticeMember)
        map.insert(QStringLiteral("noticeMember"), noticeMember->toMap());
    return map;
}

void CWQModelNoticeReply::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    if (!noticeMember)
        noticeMember = new CWQModelNoticeMember;
    // There is no check for an empty map here as there is in the detail, so a reply without a
    // noticeMember resets the fields of the member it had.
    noticeMember->fromMap(map.value(QStringLiteral("noticeMember")).toMap());
    id = map.value(QStringLiteral("id")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    content = map.value(QStringLiteral("content")).toString();
}

CWQModelNoticeTopicRecord::CWQModelNoticeTopicRecord()
    : noticeMember(new CWQModelNoticeMember)
{
}

// The member is cloned because each record deletes its own; sharing the pointer would delete it
// twice. A source without a member gives a copy without one.
CWQModelNoticeTopicRecord::CWQModelNoticeTopicRecord(const CWQModelNoticeTopicRecord& other)
    : CWQModelBase(other)
    , content(other.content)
    , id(other.id)
    , topicId(other.topicId)
    , createTime(other.createTime)
    , noticeMember(other.noticeMember ? new CWQModelNoticeMember(*other.noticeMember) : nullptr)
    , checkOptionIdList(other.checkOptionIdList)
{
}

CWQModelNoticeTopicRecord& CWQModelNoticeTopicRecord::operator=(const CWQModelNoticeTopicRecord& other)
{
    if (this != &other) {
        // Cloned before anything changes, so if the allocation throws this record is still whole.
        CWQModelNoticeMember* member
            = other.noticeMember ? new CWQModelNoticeMember(*other.noticeMember) : nullptr;
        CWQModelBase::operator=(other);
        content = other.content;
        id = other.id;
        topicId = other.topicId;
        createTime = other.createTime;
        checkOptionIdList = other.checkOptionIdList;
        // The old member goes only after its replacement exists. Pointers to it kept elsewhere are
        // invalid from here on.
        delete noticeMember;
        noticeMember = member;
    }
    return *this;
}

CWQModelNoticeTopicRecord::~CWQModelNoticeTopicRecord()
{
    delete noticeMember;
    noticeMember = nullptr;
}

QVariantMap CWQModelNoticeTopicRecord::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("topicId"), topicId);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("content"), content);
    if (noticeMember)
        map.insert(QStringLiteral("noticeMember"), noticeMember->toMap());
    // Each id becomes one list entry, in order. With nothing chosen the key is left out, which
    // fromMap takes as no change, not as an empty choice.
    if (!checkOptionIdList.isEmpty()) {
        QVariantList ids;
        for (qint64 optionId : checkOptionIdList)
            ids << optionId;
        map.insert(QStringLiteral("checkOptionIdList"), ids);
    }
    return map;
}

void CWQModelNoticeTopicRecord::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    if (!noticeMember)
        noticeMember = new CWQModelNoticeMember;
    noticeMember->fromMap(map.value(QStringLiteral("noticeMember")).toMap());
    id = map.value(QStringLiteral("id")).toLongLong();
    topicId = map.value(QStringLiteral("topicId")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    content = map.value(QStringLiteral("content")).toString();
    const QVariantList ids = map.value(QStringLiteral("checkOptionIdList")).toList();
    // A missing or empty list keeps the earlier choice, and a non-empty one replaces it entirely:
    // a record holding 3 and 5 that reads a list with just 7 ends with 7 alone. Repeated ids are
    // kept as they come.
    if (!ids.isEmpty()) {
        checkOptionIdList.clear();
        for (const QVariant& optionId : ids)
            checkOptionIdList << optionId.toLongLong();
    }
}
