/*
 * Turns group requests into maps for the server and reads replies and pushes back into records.
 * Request packets add their own keys to a base class map, often through withQunId, while the
 * Notify packets are filled by parseResponse and answer with an acknowledgement from
 * buildAckRequest. Member data passes through readMember, which needs the packet's qunId as a
 * default, so that id must be settled before the members are read. In each parseResponse the base
 * class goes first, since stateCode is judged after it.
 */
#include "protocol/packets/GroupPackets.h"

#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

const QString kQunId = QStringLiteral("qunId");
const QString kQun = QStringLiteral("qun");
const QString kQunMembers = QStringLiteral("qunMembers");
const QString kUserUniIdList = QStringLiteral("userUniIdList");
const QString kInvitedGroups = QStringLiteral("invitedGroups");
const QString kDataItemList = QStringLiteral("dataItemList");

// Set in header.msgAction by the constructors of the Notify packets alone; the request packets
// leave the action as the base class has it.
constexpr quint8 kPushAction = 2;

// Adds the group number to a request body.
QVariantMap withQunId(QVariantMap map, quint64 qunId)
{
    // The map is the function's own copy, so callers must use the returned one. The id goes in
    // even when it is 0.
    map.insert(kQunId, qunId);
    return map;
}

// Reads one member map for the group qunId. A member that names no group of its own
// (no "qunId", or one that is 0 or not a number) stays in that group.
void readMember(CKLModelConvGroupMember& member, quint64 qunId, QVariantMap map)
{
    if (toULongLong(map.value(kQunId)) == 0)
        map.remove(kQunId);
    // Set before fromMap so that it acts as the default. With qunId 7, a map holding "qunId" 0 has
    // lost that key and the member stays in 7, while a map holding 9 keeps the key for fromMap to
    // read.
    member.qunId = qunId;
    member.fromMap(map);
}

// Does not clear the list first, so a packet that parses two replies gathers the members of both.
// Each map gets a record of its own, which is handed to the list and not deleted here.
void appendMembers(CKLConvGroupMemberList& members, quint64 qunId, const QVariant& list)
{
    for (const QVariantMap& map : recordMaps(list, Elements::Each)) {
        auto* member = new CKLModelConvGroupMember;
        readMember(*member, qunId, map);
        members.append(member);
    }
}

} // namespace

CKLPtclConvGroupCreate::CKLPtclConvGroupCreate()
{
    header.ptclType = PTCL_CONVGROUP_CREATE;
}

QVariantMap CKLPtclConvGroupCreate::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // Empty texts, a zero accountType and a zero vipCapacity are left out of the request. The keys
    // vipFlag, mode and creatorRole go out even at 0, and the two lists of people and groups to
    // invite even when they are empty.
    if (!name.isEmpty())
        map.insert(QStringLiteral("name"), name);
    if (!sign.isEmpty())
        map.insert(QStringLiteral("sign"), sign);
    if (!smsContent.isEmpty())
        map.insert(QStringLiteral("smsContent"), smsContent);
    if (accountType != 0)
        map.insert(QStringLiteral("accountType"), accountType);
    if (!payAccount.isEmpty())
        map.insert(QStringLiteral("payAccount"), payAccount);
    map.insert(QStringLiteral("vipFlag"), vipFlag);
    map.insert(QStringLiteral("mode"), mode);
    map.insert(QStringLiteral("creatorRole"), creatorRole);
    if (vipCapacity != 0)
        map.insert(QStringLiteral("vipCapacity"), vipCapacity);
    map.insert(kUserUniIdList, userUniIdList);
    map.insert(kInvitedGroups, invitedGroups);
    return map;
}

void CKLPtclConvGroupCreate::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // After a refused creation the group is left as it was before the reply.
    if (stateCode == 0)
        group.fromMap(toMap(reply.value(kQun)));
}

CKLPtclConvGroupAddMember::CKLPtclConvGroupAddMember()
{
    header.ptclType = PTCL_CONVGROUP_ADD_MEMBER;
}

QVariantMap CKLPtclConvGroupAddMember::buildRequest()
{
    QVariantMap map = withQunId(CWQPtclBase::buildRequest(), qunId);
    map.insert(kUserUniIdList, userUniIdList);
    map.insert(kInvitedGroups, invitedGroups);
    return map;
}

void CKLPtclConvGroupAddMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // A reply that names no group is still about the group the request named.
    const quint64 replied = toULongLong(reply.value(kQunId));
    if (replied != 0)
        qunId = replied;
    // Comes after qunId is settled, because members without a group of their own take it. For a
    // request to group 12, a reply naming 15 puts such members in 15, and a reply naming none puts
    // them in 12.
    appendMembers(members, qunId, reply.value(kQunMembers));
}

CKLPtclConvGroupExit::CKLPtclConvGroupExit()
{
    header.ptclType = PTCL_CONVGROUP_EXIT;
}

QVariantMap CKLPtclConvGroupExit::buildRequest()
{
    // The id is the one key added here; groupDialogId stays on the client.
    return withQunId(CWQPtclBase::buildRequest(), qunId);
}

CKLPtclConvGroupRemoveMember::CKLPtclConvGroupRemoveMember()
{
    header.ptclType = PTCL_CONVGROUP_REMOVE_MEMBER;
}

QVariantMap CKLPtclConvGroupRemoveMember::buildRequest()
{
    QVariantMap map = withQunId(CWQPtclBase::buildRequest(), qunId);
    map.insert(kUserUniIdList, userUniIdList);
    return map;
}

CKLPtclConvGroupUpdate::CKLPtclConvGroupUpdate()
{
    header.ptclType = PTCL_CONVGROUP_UPDATE;
}

QVariantMap CKLPtclConvGroupUpdate::buildRequest()
{
    // The server takes this request with the packet's own state keys beside the group.
    QVariantMap map = buildAckRequest();
    // No separate "qunId" is added, unlike the other requests about an existing group: the group's
    // own map is all the body says about it.
    map.insert(kQun, group.toMap());
    return map;
}

CKLPtclConvGroupDismiss::CKLPtclConvGroupDismiss()
{
    header.ptclType = PTCL_CONVGROUP_DISMISS;
}

QVariantMap CKLPtclConvGroupDismiss::buildRequest()
{
    return withQunId(CWQPtclBase::buildRequest(), qunId);
}

CKLPtclQueryDataItem::CKLPtclQueryDataItem()
{
    header.ptclType = PTCL_QUERY_DATA_ITEM;
}

QVariantMap CKLPtclQueryDataItem::buildRequest()
{
    QVariantMap map = withQunId(CWQPtclBase::buildRequest(), qunId);
    map.insert(QStringLiteral("dataItemNames"), dataItemNames);
    return map;
}

void CKLPtclQueryDataItem::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Not tied to stateCode, unlike the member query further down, so items in a failed reply are
    // taken too. They are added behind those already in dataItems.
    appendValues(dataItems, reply.value(kDataItemList), Elements::Each);
}

CKLPtclUpdateDataItem::CKLPtclUpdateDataItem()
{
    header.ptclType = PTCL_UPDATE_DATA_ITEM;
}

QVariantMap CKLPtclUpdateDataItem::buildRequest()
{
    QVariantMap map = withQunId(CWQPtclBase::buildRequest(), qunId);
    // The items travel under the same key the query reply uses for them. dataType is not sent.
    map.insert(kDataItemList, toMaps(dataItems));
    return map;
}

CKLPtclConvGroupSetManager::CKLPtclConvGroupSetManager()
{
    header.ptclType = PTCL_CONVGROUP_SET_MANAGER;
}

QVariantMap CKLPtclConvGroupSetManager::buildRequest()
{
    QVariantMap map = withQunId(CWQPtclBase::buildRequest(), qunId);
    map.insert(kUserUniIdList, userUniIdList);
    return map;
}

CKLPtclQueryQunMembers::CKLPtclQueryQunMembers()
{
    header.ptclType = PTCL_QUERY_QUN_MEMBERS;
}

QVariantMap CKLPtclQueryQunMembers::buildRequest()
{
    return withQunId(CWQPtclBase::buildRequest(), qunId);
}

void CKLPtclQueryQunMembers::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The reply's own "qunId" is not looked at here, unlike in the add-member reply: members that
    // name no group get the id the request was made with.
    if (stateCode == 0)
        appendMembers(members, qunId, reply.value(kQunMembers));
}

CKLPtclReplyInvitationRequest::CKLPtclReplyInvitationRequest()
{
    header.ptclType = PTCL_REPLY_INVITATION_REQUEST;
}

QVariantMap CKLPtclReplyInvitationRequest::buildRequest()
{
    QVariantMap map = withQunId(CWQPtclBase::buildRequest(), qunId);
    // Here reply is the packet's own field, the user's answer to the invitation, and not a server
    // reply as in the parseResponse methods.
    map.insert(QStringLiteral("reply"), reply);
    return map;
}

CKLPtclApplyQunOwner::CKLPtclApplyQunOwner()
{
    header.ptclType = PTCL_APPLY_QUN_OWNER;
}

QVariantMap CKLPtclApplyQunOwner::buildRequest()
{
    return withQunId(CWQPtclBase::buildRequest(), qunId);
}

void CKLPtclApplyQunOwner::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The test is on the key and not on stateCode. A reply without a group leaves the group
    // untouched instead of running fromMap on a missing value.
    if (reply.contains(kQun))
        group.fromMap(toMap(reply.value(kQun)));
}

CKLPtclSyncConvGroup::CKLPtclSyncConvGroup()
{
    header.ptclType = PTCL_SYNC_CONVGROUP;
    // Added with |= so that flags already set by the base class survive. The message sync packet
    // takes the same three flags.
    ptclFlags |= ResendOnTimeout | NoQueueExpiry | DropOnReconnect;
}

QVariantMap CKLPtclSyncConvGroup::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("lastSynchTime"), lastSynchTime);
    return map;
}

void CKLPtclSyncConvGroup::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Kept apart from lastSynchTime, which this packet never changes: carrying the server's time
    // over into the next sync is left to whoever handles the reply.
    serverSynchTime = toLongLong(reply.value(QStringLiteral("serverSynchTime")));
    appendRecords(syncCmds, reply.value(QStringLiteral("synchQunCmds")), Elements::Each);
}

CKLPtclConvGroupNotifyCreate::CKLPtclConvGroupNotifyCreate()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_CREATE;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyCreate::buildRequest()
{
    // The answer to a push is only an acknowledgement, so nothing of the pushed group goes back.
    // The other group pushes below answer in the same way.
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyCreate::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    group.fromMap(toMap(reply.value(kQun)));
}

CKLPtclConvGroupNotifyAddMember::CKLPtclConvGroupNotifyAddMember()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_ADD_MEMBER;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyAddMember::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyAddMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Taken as it comes, without the fallback of the add-member reply, because a push answers no
    // request that could have named the group. It must be read before the members, which use it as
    // their default.
    qunId = toULongLong(reply.value(kQunId));
    inviterLoginName = toString(reply.value(QStringLiteral("inviterLoginName")));
    appendMembers(members, qunId, reply.value(kQunMembers));
}

CKLPtclConvGroupNotifyMemberExit::CKLPtclConvGroupNotifyMemberExit()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyMemberExit::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyMemberExit::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    qunId = toULongLong(reply.value(kQunId));
    // Added behind the ids already held, so a packet object that parses two pushes holds the
    // people of both.
    userUniIds.append(toStringList(reply.value(QStringLiteral("userUniIds"))));
}

CKLPtclConvGroupNotifyRemoveMember::CKLPtclConvGroupNotifyRemoveMember()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_REMOVE_MEMBER;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyRemoveMember::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyRemoveMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    qunId = toULongLong(reply.value(kQunId));
    sourceUserUniId = toString(reply.value(QStringLiteral("sourceUserUniId")));
    // The removed ids are appended, while qunId and sourceUserUniId above are overwritten by each
    // push.
    removedUserUniIds.append(toStringList(reply.value(QStringLiteral("removedUserUniIds"))));
}

CKLPtclConvGroupNotifyUpdate::CKLPtclConvGroupNotifyUpdate()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_UPDATE;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyUpdate::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyUpdate::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Of the group pushes, this one alone checks the state before its payload. With a nonzero
    // state the group stays as it was, whereas the creation push reads its group regardless.
    if (stateCode == 0)
        group.fromMap(toMap(reply.value(kQun)));
}

CKLPtclConvGroupNotifyDismiss::CKLPtclConvGroupNotifyDismiss()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_DISMISS;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyDismiss::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyDismiss::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The id is the whole payload kept; no group record is read for a dismissed group.
    qunId = toULongLong(reply.value(kQunId));
}

CKLPtclConvGroupNotifyModifyMember::CKLPtclConvGroupNotifyModifyMember()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBER;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyModifyMember::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyModifyMember::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    qunId = toULongLong(reply.value(kQunId));
    // Uses the same reader as the member lists, so the default group applies to a single member
    // too. With a push for group 30 and a member map holding "qunId" 0, the key is dropped and the
    // member stays in 30.
    readMember(member, qunId, toMap(reply.value(QStringLiteral("qunMember"))));
}

CKLPtclConvGroupNotifyModifyMembers::CKLPtclConvGroupNotifyModifyMembers()
{
    header.ptclType = PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBERS;
    header.msgAction = kPushAction;
}

QVariantMap CKLPtclConvGroupNotifyModifyMembers::buildRequest()
{
    return buildAckRequest();
}

void CKLPtclConvGroupNotifyModifyMembers::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    qunId = toULongLong(reply.value(kQunId));
    // Follows the path of the added-members push: new records go into members, with the qunId just
    // read as their default. They are not matched here against records the list already holds.
    appendMembers(members, qunId, reply.value(kQunMembers));
}
