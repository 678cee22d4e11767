/*
 * Converts an audio conference and its participants to and from nested QVariantMaps.
 * CWQModelAudioCon holds its participants as raw pointers and owns them: fromMap creates them, and
 * clearMembers, which the destructor also calls, deletes them. When writing, the conference calls
 * toMap on its participants and stores the results as a list under "conMemberList". Reading treats
 * two kinds of field differently: a missing scalar key resets its field to 0 or empty text, while
 * the participant and group lists survive a map that lacks them.
 */
#include "records/CWQModelAudioCon.h"

QVariantMap CWQModelAudioConMember::toMap() const
{
    // The map leaves out position, photoResId and company, so a participant rebuilt from it has
    // these three empty until they are filled in again.
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("confNo"), confNo);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("phoneNumber"), phoneNumber);
    map.insert(QStringLiteral("userDomain"), userDomain);
    map.insert(QStringLiteral("userUniId"), userUniId);
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("conId"), conId);
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("onlineDuration"), onlineDuration);
    map.insert(QStringLiteral("speakerDuration"), speakerDuration);
    map.insert(QStringLiteral("muteStatus"), muteStatus);
    map.insert(QStringLiteral("moderator"), moderator);
    map.insert(QStringLiteral("invite"), invite);
    map.insert(QStringLiteral("hangs"), hangs);
    map.insert(QStringLiteral("sound"), sound);
    map.insert(QStringLiteral("waitingMusic"), waitingMusic);
    map.insert(QStringLiteral("isTemporaryMember"), isTemporaryMember);
    return map;
}

void CWQModelAudioConMember::fromMap(const QVariantMap& map)
{
    // A missing key gives an empty string or 0, so the map has to describe the participant in
    // full; it cannot be a set of changes. The three display-only fields stay as they were.
    CWQModelBase::fromMap(map);
    confNo = map.value(QStringLiteral("confNo")).toString();
    name = map.value(QStringLiteral("name")).toString();
    phoneNumber = map.value(QStringLiteral("phoneNumber")).toString();
    userDomain = map.value(QStringLiteral("userDomain")).toString();
    userUniId = map.value(QStringLiteral("userUniId")).toString();
    id = map.value(QStringLiteral("id")).toLongLong();
    conId = map.value(QStringLiteral("conId")).toLongLong();
    userId = map.value(QStringLiteral("userId")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    status = map.value(QStringLiteral("status")).toInt();
    onlineDuration = map.value(QStringLiteral("onlineDuration")).toInt();
    speakerDuration = map.value(QStringLiteral("speakerDuration")).toInt();
    muteStatus = map.value(QStringLiteral("muteStatus")).toInt();
    moderator = map.value(QStringLiteral("moderator")).toInt();
    invite = map.value(QStringLiteral("invite")).toInt();
    hangs = map.value(QStringLiteral("hangs")).toInt();
    sound = map.value(QStringLiteral("sound")).toInt();
    waitingMusic = map.value(QStringLiteral("waitingMusic")).toInt();
    isTemporaryMember = map.value(QStringLiteral("isTemporaryMember")).toInt();
}

CWQModelAudioCon::~CWQModelAudioCon()
{
    clearMembers();
}

void CWQModelAudioCon::clearMembers()
{
    // qDeleteAll frees the objects but leaves their addresses in the list. Without the clear that
    // follows, a later toMap would read freed memory and the destructor would delete the objects a
    // second time.
    qDeleteAll(conMemberList);
    conMemberList.clear();
}

QVariantMap CWQModelAudioCon::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("conNo"), conNo);
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("payAccount"), payAccount);
    map.insert(QStringLiteral("creatorLoginName"), creatorLoginName);
    map.insert(QStringLiteral("creatorUniId"), creatorUniId);
    map.insert(QStringLiteral("memberPassword"), memberPassword);
    map.insert(QStringLiteral("moderatorPassword"), moderatorPassword);
    map.insert(QStringLiteral("accessNumber"), accessNumber);
    map.insert(QStringLiteral("memberDTMF"), memberDTMF);
    map.insert(QStringLiteral("moderatorDTMF"), moderatorDTMF);
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("qunId"), qunId);
    map.insert(QStringLiteral("orgId"), orgId);
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("startTime"), startTime);
    map.insert(QStringLiteral("status"), status);
    map.insert(QStringLiteral("type"), type);
    map.insert(QStringLiteral("duration"), duration);
    map.insert(QStringLiteral("elapse"), elapse);
    map.insert(QStringLiteral("memberCount"), memberCount);
    map.insert(QStringLiteral("moderatorCount"), moderatorCount);
    map.insert(QStringLiteral("volume"), volume);
    map.insert(QStringLiteral("locked"), locked);
    map.insert(QStringLiteral("recording"), recording);
    map.insert(QStringLiteral("waitingMusic"), waitingMusic);
    map.insert(QStringLiteral("autoInvite"), autoInvite);
    map.insert(QStringLiteral("createWay"), createWay);
    map.insert(QStringLiteral("callingModel"), callingModel);
    // No key is written for an empty list, so a conference that reads this map keeps the
    // participants it already holds.
    if (!conMemberList.isEmpty()) {
        QVariantList members;
        members.reserve(conMemberList.size());
        // Entries must not be null, because they are dereferenced here.
        for (const CWQModelAudioConMember* member : conMemberList)
            members.append(member->toMap());
        map.insert(QStringLiteral("conMemberList"), members);
    }
    // Unlike the participants, the groups are written even when empty, so a reader of this map
    // replaces its own groups with the empty list.
    map.insert(QStringLiteral("invitedGroups"), invitedGroups);
    return map;
}

void CWQModelAudioCon::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    conNo = map.value(QStringLiteral("conNo")).toString();
    title = map.value(QStringLiteral("title")).toString();
    payAccount = map.value(QStringLiteral("payAccount")).toString();
    creatorLoginName = map.value(QStringLiteral("creatorLoginName")).toString();
    creatorUniId = map.value(QStringLiteral("creatorUniId")).toString();
    memberPassword = map.value(QStringLiteral("memberPassword")).toString();
    moderatorPassword = map.value(QStringLiteral("moderatorPassword")).toString();
    accessNumber = map.value(QStringLiteral("accessNumber")).toString();
    memberDTMF = map.value(QStringLiteral("memberDTMF")).toString();
    moderatorDTMF = map.value(QStringLiteral("moderatorDTMF")).toString();
    id = map.value(QStringLiteral("id")).toLongLong();
    qunId = map.value(QStringLiteral("qunId")).toLongLong();
    orgId = map.value(QStringLiteral("orgId")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    startTime = map.value(QStringLiteral("startTime")).toLongLong();
    status = map.value(QStringLiteral("status")).toInt();
    type = map.value(QStringLiteral("type")).toInt();
    duration = map.value(QStringLiteral("duration")).toInt();
    elapse = map.value(QStringLiteral("elapse")).toInt();
    memberCount = map.value(QStringLiteral("memberCount")).toInt();
    moderatorCount = map.value(QStringLiteral("moderatorCount")).toInt();
    volume = map.value(QStringLiteral("volume")).toInt();
    locked = map.value(QStringLiteral("locked")).toInt();
    recording = map.value(QStringLiteral("recording")).toInt();
    waitingMusic = map.value(QStringLiteral("waitingMusic")).toInt();
    // The field starts at 1 in a new object, but a map without this key sets it to 0, because
    // toInt on an invalid variant returns 0.
    autoInvite = map.value(QStringLiteral("autoInvite")).toInt();
    createWay = map.value(QStringLiteral("createWay")).toInt();
    callingModel = map.value(QStringLiteral("callingModel")).toInt();

    // An update without members keeps the ones already held.
    const auto members = map.constFind(QStringLiteral("conMemberList"));
    if (members != map.constEnd()) {
        const QVariantList list = members->toList();
        // An empty list is treated like a missing key. With 3 participants held, a list of 2
        // leaves just the 2 new ones, while an empty list leaves the old 3. To drop them all, call
        // clearMembers.
        if (!list.isEmpty()) {
            // Participants are not matched by id but replaced as a whole, so pointers taken from
            // the old list become invalid and the display-only fields of the old objects are lost.
            clearMembers();
            for (const QVariant& element : list) {
                auto* member = new CWQModelAudioConMember;
                // An element that is not a map converts to an empty one, so it still adds a
                // participant, with default values.
                member->fromMap(element.toMap());
                conMemberList.append(member);
            }
        }
    }
    // Here only the presence of the key counts: an empty list clears the groups, in contrast to
    // the participants above.
    const auto groups = map.constFind(QStringLiteral("invitedGroups"));
    if (groups != map.constEnd())
        invitedGroups = groups->toList();
}
