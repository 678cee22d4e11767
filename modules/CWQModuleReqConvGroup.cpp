/*
 * Carries group requests to the server and their answers back into the local tables. A request
 * method fills a packet, usually through aboutGroup, and hands it to sendToPlatform. Packets that
 * arrive enter at handleResponse, which offers them to handleRequestReply and then to
 * handleSyncOrPush; both choose the packet class from the protocol type. Where a reply changes the
 * tables, the write comes before the notification, so a view that rereads on the notification
 * finds the new state. The static helpers storeGroup, dropGroup and ensureDialogId are shared with
 * the synchronisation and push code.
 */
#include "modules/CWQModuleReqConvGroup.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQModuleNotify.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleTransaction.h"
#include "protocol/packets/GroupPackets.h"
#include "records/CKLModelConvGroup.h"
#include "store/CKLConvGroupDB.h"
#include "store/CWQChatListDB.h"

namespace {

// The smallest payload of a group notification; callers insert their further keys into the
// returned map.
QVariantMap dialogMap(const QString& dialogId)
{
    return { { QStringLiteral("dialogId"), dialogId } };
}

// Fills the group number, the dialog id and the record domain of a request about one group.
template <typename Packet> Packet* aboutGroup(Packet* packet, const QString& groupDialogId)
{
    // Filled by parseGroupDialogId through its reference parameter, so it may be read only after
    // that call.
    QString domain;
    // The parsed number is signed while the field is not: without the clamp a result of -1 would
    // wrap to 18446744073709551615. A negative result is sent as 0 instead.
    packet->qunId = quint64(qMax<qint64>(0, CWQCommon::parseGroupDialogId(groupDialogId, domain)));
    packet->groupDialogId = groupDialogId;
    packet->recordDomain = domain;
    // Returning the pointer with its own packet type lets a caller create, fill and send in one
    // expression, or go on to set the fields of that class.
    return packet;
}

// Flattens the members into maps, so that a notification carries values and no pointers into the
// packet. The pointers are followed without a test and must not be null.
QVariantList memberMaps(const CKLConvGroupMemberList& members)
{
    QVariantList maps;
    maps.reserve(members.size());
    for (const CKLModelConvGroupMember* member : members)
        maps.append(member->toMap());
    return maps;
}

} // namespace

void CWQModuleReqConvGroup::createDB()
{
    createTable<CKLConvGroupDB>();
}

// Creates the empty packet for a push type and keeps no pointer to it. handleSyncOrPush casts to a
// class chosen by the same type, so the two switches must agree: a new push needs a case in both,
// with the same class.
CWQPtclBase* CWQModuleReqConvGroup::createNotifyPacket(int ptclType)
{
    switch (ptclType) {
    case PTCL_CONVGROUP_NOTIFY_CREATE:
        return new CKLPtclConvGroupNotifyCreate;
    case PTCL_CONVGROUP_NOTIFY_ADD_MEMBER:
        return new CKLPtclConvGroupNotifyAddMember;
    case PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT:
        return new CKLPtclConvGroupNotifyMemberExit;
    case PTCL_CONVGROUP_NOTIFY_REMOVE_MEMBER:
        return new CKLPtclConvGroupNotifyRemoveMember;
    case PTCL_CONVGROUP_NOTIFY_UPDATE:
        return new CKLPtclConvGroupNotifyUpdate;
    case PTCL_CONVGROUP_NOTIFY_DISMISS:
        return new CKLPtclConvGroupNotifyDismiss;
    case PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBER:
        return new CKLPtclConvGroupNotifyModifyMember;
    case PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBERS:
        return new CKLPtclConvGroupNotifyModifyMembers;
    default:
        // Null tells the caller that the type is not one of this module's pushes.
        return nullptr;
    }
}

bool CWQModuleReqConvGroup::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    // The second handler runs only for types the first does not know. True means that the packet
    // was recognised, not that the request succeeded; false from both means that the type is not
    // handled here.
    return handleRequestReply(packet) || handleSyncOrPush(packet);
}

void CWQModuleReqConvGroup::ensureDialogId(CKLModelConvGroup* group)
{
    // An id that is already set is kept; only an empty one is built from the number and the
    // domain, so a repeated call changes nothing.
    if (group->dialogId.isEmpty())
        group->dialogId = CWQCommon::makeGroupDialogId(group->id, group->recordDomain);
}

void CWQModuleReqConvGroup::storeGroup(quint64 uPlatId, CKLModelConvGroup* group)
{
    // Must come first: the group is written with this id, and callers read group->dialogId after
    // the call to name the group in their notifications.
    ensureDialogId(group);
    CKLConvGroupDB::addConvGroup(uPlatId, group);
    // No transaction is opened here. A caller that stores many groups, such as respSyncConvGroup,
    // puts its own around the calls.
    for (const CKLModelConvGroupMember* member : group->members)
        CKLConvGroupDB::addMember(uPlatId, member);
}

// The common end for each way the user loses a group: leaving or dismissing it, declining an
// invitation, being named in a leave or removal push, or a delete command of the synchronisation.
void CWQModuleReqConvGroup::dropGroup(quint64 uPlatId, const QString& dialogId)
{
    CKLConvGroupDB::removeConvGroup(uPlatId, dialogId);
    CWQChatListDB::deleteChatItem(uPlatId, dialogId);
}

// Recognises a reply by its protocol type and returns true for a known type whatever its state
// code. A non-zero code keeps the tables as they are. Each static_cast relies on the type matching
// the class, since nothing checks it at run time.
bool CWQModuleReqConvGroup::handleRequestReply(CWQPtclBase* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    const bool ok = packet->stateCode == 0;
    switch (packet->header.ptclType) {
    case PTCL_CONVGROUP_CREATE: {
        auto* create = static_cast<CKLPtclConvGroupCreate*>(packet);
        if (ok)
            storeGroup(uPlatId, &create->group);
        // The id is read after storeGroup, which may just have built it. A failed creation has
        // stored no group and reports an empty id.
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_CREATE,
            dialogMap(ok ? create->group.dialogId : QString()));
        return true;
    }
    case PTCL_CONVGROUP_ADD_MEMBER: {
        auto* add = static_cast<CKLPtclConvGroupAddMember*>(packet);
        if (ok) {
            // The members are written as one batch, committed before the notification below goes
            // out.
            CWQModuleTransaction batch(uPlatId);
            for (const CKLModelConvGroupMember* member : add->members)
                CKLConvGroupDB::addMember(uPlatId, member);
            batch.commit();
        }
        QVariantMap map = dialogMap(add->groupDialogId);
        map.insert(QStringLiteral("membersList"), memberMaps(add->members));
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER, map);
        return true;
    }
    case PTCL_CONVGROUP_EXIT:
    case PTCL_CONVGROUP_DISMISS: {
        // Both replies end the group for this user, so they share the removal and differ only in
        // packet class and notification type.
        const bool exit = packet->header.ptclType == PTCL_CONVGROUP_EXIT;
        const QString dialogId = exit ? static_cast<CKLPtclConvGroupExit*>(packet)->groupDialogId
                                      : static_cast<CKLPtclConvGroupDismiss*>(packet)->groupDialogId;
        if (ok)
            dropGroup(uPlatId, dialogId);
        notifyReply(packet,
            exit ? WQNR::NOTIFY_REFRESH_CONVGROUP_EXIT : WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS,
            dialogMap(dialogId));
        return true;
    }
    case PTCL_CONVGROUP_REMOVE_MEMBER: {
        auto* remove = static_cast<CKLPtclConvGroupRemoveMember*>(packet);
        if (ok) {
            CWQModuleTransaction batch(uPlatId);
            // qAsConst keeps the range loop from detaching, that is deep-copying, the shared Qt
            // list.
            for (const QString& user : qAsConst(remove->userUniIdList))
                CKLConvGroupDB::removeMemberByUserUniId(uPlatId, remove->groupDialogId, user);
            batch.commit();
        }
        QVariantMap map = dialogMap(remove->groupDialogId);
        map.insert(QStringLiteral("userUniIds"), remove->userUniIdList);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER, map);
        return true;
    }
    case PTCL_CONVGROUP_UPDATE: {
        auto* update = static_cast<CKLPtclConvGroupUpdate*>(packet);
        // Done for a failed reply too, because the notification below names the group by this id
        // in either case.
        ensureDialogId(&update->group);
        if (ok)
            CKLConvGroupDB::updateConvGroup(uPlatId, &update->group);
        QVariantMap map = dialogMap(update->group.dialogId);
        map.insert(QStringLiteral("group"), QVariant::fromValue(update->group));
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_RESP_MODIFY, map);
        return true;
    }
    case PTCL_QUERY_DATA_ITEM: {
        auto* query = static_cast<CKLPtclQueryDataItem*>(packet);
        QVariantMap map;
        // Each item becomes a key of its own: an item "mute" with the value "1" arrives in the
        // views as mute = "1".
        for (const CKLModelDataItem& item : qAsConst(query->dataItems))
            map.insert(item.itemName, item.itemValue);
        // Inserted after the items, since QVariantMap::insert replaces an existing key: an item
        // that happened to be called dialogId cannot displace the real id.
        map.insert(QStringLiteral("dialogId"), query->groupDialogId);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_QUERYDATA, map);
        return true;
    }
    case PTCL_UPDATE_DATA_ITEM: {
        auto* update = static_cast<CKLPtclUpdateDataItem*>(packet);
        // The empty test also protects first() below, which must not be called on an empty list.
        if (!ok || update->dataItems.isEmpty())
            return true; // a refused mute change is not reported
        QVariantMap map = dialogMap(update->groupDialogId);
        // 1 is the data type that modifyMute sends. Another type is still notified, but with the
        // dialog id alone and without a table write.
        if (update->dataType == 1) {
            // The value travels as text: modifyMute(true) sends "1", which becomes 1 here and is
            // stored under the user's own id in this group. Text that is not a number gives 0.
            const int value = update->dataItems.first().itemValue.toInt();
            CKLConvGroupDB::updateForbidSmsDown(
                uPlatId, update->groupDialogId, CWQBuilder::instance()->getUserUniId(uPlatId), value);
            map.insert(QStringLiteral("dataType"), 1);
            map.insert(QStringLiteral("forbidSmsDown"), value);
        }
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            uPlatId, WQNR::NOTIFY_REFRESH_CONVGROUP_MODIFYDATA, 0, QString(), map);
        return true;
    }
    // No table is written here; the notification only passes on the group and the user ids held by
    // the packet.
    case PTCL_CONVGROUP_SET_MANAGER: {
        auto* managers = static_cast<CKLPtclConvGroupSetManager*>(packet);
        QVariantMap map = dialogMap(managers->groupDialogId);
        map.insert(QStringLiteral("userUniIdList"), managers->userUniIdList);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_SETMANAGER, map);
        return true;
    }
    case PTCL_QUERY_QUN_MEMBERS: {
        auto* query = static_cast<CKLPtclQueryQunMembers*>(packet);
        if (ok) {
            for (const CKLModelConvGroupMember* member : query->members)
                CKLConvGroupDB::addMember(uPlatId, member);
        }
        // Carries the dialog id but no member list, unlike the reply to adding members; after a
        // success the members are in the table by now.
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_QUERYMEMBERS, dialogMap(query->groupDialogId));
        return true;
    }
    case PTCL_REPLY_INVITATION_REQUEST: {
        auto* answer = static_cast<CKLPtclReplyInvitationRequest*>(packet);
        // Reply 0 accepts the invitation and any other value declines it. With a successful state,
        // 0 sets the user's own member status to normal, while 1, for example, removes the group
        // locally. A failed request does neither, so the invitation stays as it was.
        if (ok && answer->reply == 0) {
            CKLConvGroupDB::updateMemberStatus(uPlatId, answer->groupDialogId,
                CWQBuilder::instance()->getUserUniId(uPlatId), WQ::MEMBER_STATUS_NORMAL);
        } else if (ok) {
            dropGroup(uPlatId, answer->groupDialogId);
        }
        QVariantMap map = dialogMap(answer->groupDialogId);
        map.insert(QStringLiteral("reply"), qint64(answer->reply));
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED, map);
        return true;
    }
    case PTCL_APPLY_QUN_OWNER: {
        auto* apply = static_cast<CKLPtclApplyQunOwner*>(packet);
        ensureDialogId(&apply->group);
        // The packet brings a group record, which is stored through the same call as an ordinary
        // group update.
        if (ok)
            CKLConvGroupDB::updateConvGroup(uPlatId, &apply->group);
        notifyReply(
            packet, WQNR::NOTIFY_REFRESH_CONVGROUP_RESP_APPLYQUNOWNER, dialogMap(apply->groupDialogId));
        return true;
    }
    default:
        // Not a reply known here; handleResponse passes the packet on to handleSyncOrPush.
        return false;
    }
}

// A new group has no dialog id yet, so aboutGroup cannot serve here and the domain comes from the
// builder's current one. The group gets its id when the reply is stored.
void CWQModuleReqConvGroup::createConvgroupNew(qulonglong uPlatId, const QString& name, int mode,
    const QString& payAccount, const QStringList& userUniIdList, const QVariantList& groupList)
{
    auto* packet = new CKLPtclConvGroupCreate;
    packet->recordDomain = CWQBuilder::instance()->getCurrentRecordDomain();
    packet->name = name;
    packet->mode = quint32(mode);
    packet->payAccount = payAccount;
    packet->userUniIdList = userUniIdList;
    packet->invitedGroups = groupList;
    packet->vipFlag = 0;
    packet->creatorRole = 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::updateConvgroupNew(qulonglong uPlatId, const QVariant& convGroup)
{
    auto* packet = new CKLPtclConvGroupUpdate;
    packet->group.fromMap(convGroup.toMap());
    // Must follow fromMap, which fills the group from the view's map; taken earlier, the domain
    // would not be the one the view passed.
    packet->recordDomain = packet->group.recordDomain;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::removeMember(
    qulonglong uPlatId, const QString& groupDialogId, const QStringList& listUserUniId)
{
    auto* packet = aboutGroup(new CKLPtclConvGroupRemoveMember, groupDialogId);
    packet->userUniIdList = listUserUniId;
    sendToPlatform(uPlatId, packet);
}

// Users and whole groups can be invited in one request. The reply handler stores the packet's
// members, not these two lists.
void CWQModuleReqConvGroup::addMembersNew(qulonglong uPlatId, const QString& groupDialogId,
    const QStringList& listUserUniId, const QVariantList& groupList)
{
    auto* packet = aboutGroup(new CKLPtclConvGroupAddMember, groupDialogId);
    packet->userUniIdList = listUserUniId;
    packet->invitedGroups = groupList;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::dismissConvGroup(qulonglong uPlatId, const QString& groupDialogId)
{
    sendToPlatform(uPlatId, aboutGroup(new CKLPtclConvGroupDismiss, groupDialogId));
}

void CWQModuleReqConvGroup::exitConvGroup(qulonglong uPlatId, const QString& groupDialogId)
{
    sendToPlatform(uPlatId, aboutGroup(new CKLPtclConvGroupExit, groupDialogId));
}

void CWQModuleReqConvGroup::setQunManager(
    qulonglong uPlatId, const QString& groupDialogId, const QStringList& userUniIdList)
{
    auto* packet = aboutGroup(new CKLPtclConvGroupSetManager, groupDialogId);
    packet->userUniIdList = userUniIdList;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::queryQunMembers(
    qulonglong uPlatId, const QString& groupDialogId, const QStringList& userUniIdList)
{
    auto* packet = aboutGroup(new CKLPtclQueryQunMembers, groupDialogId);
    packet->userUniIdList = userUniIdList;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::queryMute(qulonglong uPlatId, const QString& groupDialogId)
{
    auto* packet = aboutGroup(new CKLPtclQueryDataItem, groupDialogId);
    // The reply handler uses item names as map keys, so the answer reaches the views under the
    // name asked for here.
    packet->dataItemNames = QStringList { QStringLiteral("mute") };
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::modifyMute(qulonglong uPlatId, const QString& groupDialogId, bool mute)
{
    auto* packet = aboutGroup(new CKLPtclUpdateDataItem, groupDialogId);
    CKLModelDataItem item;
    item.itemName = QStringLiteral("mute");
    item.itemValue = mute ? QStringLiteral("1") : QStringLiteral("0");
    packet->dataItems.append(item);
    // Has to stay equal to the value tested in the PTCL_UPDATE_DATA_ITEM reply, or the accepted
    // setting would not be written to the member table.
    packet->dataType = 1;
    sendToPlatform(uPlatId, packet);
}

// Pass 0 to accept. After any other value the group is removed locally, but only once the server
// has answered with success.
void CWQModuleReqConvGroup::replyInvtation(qulonglong uPlatId, const QString& groupDialogId, int reply)
{
    auto* packet = aboutGroup(new CKLPtclReplyInvitationRequest, groupDialogId);
    packet->reply = reply;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqConvGroup::applyQunOwner(qulonglong uPlatId, const QString& groupDialogId)
{
    sendToPlatform(uPlatId, aboutGroup(new CKLPtclApplyQunOwner, groupDialogId));
}

// Answers at once from the member table; no packet is sent and no notification follows.
QVariantList CWQModuleReqConvGroup::searchMemberByGroupID(
    qulonglong uPlatId, const QString& groupDialogId, const QString& keyword)
{
    return CKLConvGroupDB::searchMemberByGroupID(uPlatId, groupDialogId, keyword);
}
