// The group module's synchronisation after sign-in and its handling of the server's group pushes.
#include "modules/CWQModuleReqConvGroup.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleNotify.h"
#include "modules/CWQModuleTransaction.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/GroupPackets.h"
#include "records/CKLModelConvGroup.h"
#include "store/CKLConvGroupDB.h"
#include "store/CWQChatListDB.h"

#include <QElapsedTimer>
#include <QSet>

namespace {

// A push names its group by number, while the tables and views use the dialog id. The domain comes
// from the packet itself, so equal numbers in two domains can be told apart.
QString pushedDialogId(const CWQPtclBase* packet, quint64 qunId)
{
    return CWQCommon::makeGroupDialogId(qint64(qunId), packet->recordDomain);
}

// Members who left (9203) or were removed (9204): marked left, unless the user himself is
// among them, in which case the whole group goes.
void membersGone(CWQPtclBase* packet, quint64 qunId, const QStringList& users)
{
    const quint64 uPlatId = packet->uPlatId;
    const QString dialogId = pushedDialogId(packet, qunId);
    const QString self = CWQBuilder::instance()->getUserUniId(uPlatId);
    // Holds unless the loop meets the user's own id, which turns the event into an exit of the
    // user.
    WQNR::NOTIFY_TYPE type = WQNR::NOTIFY_REFRESH_CONVGROUP_REMOVEMEMBER;
    for (const QString& user : users) {
        if (user != self) {
            CKLConvGroupDB::removeMemberByUserUniId(uPlatId, dialogId, user);
            continue;
        }
        // Dropping the group makes marking single members pointless, so the loop ends here. For
        // the list A, self, B: A is marked as left, the group is dropped and B is not visited. One
        // exit notification follows, still with all three ids.
        type = WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_EXIT;
        CWQModuleReqConvGroup::dropGroup(uPlatId, dialogId);
        break;
    }
    notifyReply(
        packet, type, { { QStringLiteral("dialogId"), dialogId }, { QStringLiteral("userUniIds"), users } });
}

// Stores changed members and reports them in three parallel lists: position i of userUniIds,
// forbidSmsDowns and membersList belongs to the same member. Append to all of them together or the
// views would pair the wrong values. The pointers must not be null.
void membersChanged(
    CWQPtclBase* packet, const QString& dialogId, const QList<const CKLModelConvGroupMember*>& members)
{
    QStringList users;
    QVariantList mutes;
    QVariantList maps;
    {
        // The inner block ends the batch before notifyReply, so the notification is not sent from
        // inside the transaction.
        CWQModuleTransaction batch(packet->uPlatId);
        for (const CKLModelConvGroupMember* member : members) {
            CKLConvGroupDB::addMember(packet->uPlatId, member);
            users.append(member->userUniId);
            mutes.append(member->forbidSmsDown);
            maps.append(member->toMap());
        }
        batch.commit();
    }
    notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY,
        { { QStringLiteral("dialogId"), dialogId }, { QStringLiteral("userUniIds"), users },
            { QStringLiteral("forbidSmsDowns"), mutes }, { QStringLiteral("membersList"), maps } });
}

} // namespace

void CWQModuleReqConvGroup::sync(quint64 uPlatId, int type)
{
    // Synchronisation types meant for other modules are ignored without a request.
    if (type != SyncAll && type != SyncGroups)
        return;
    auto* packet = new CKLPtclSyncConvGroup;
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // Without settings there is no stored watermark, and the request goes out with 0.
    packet->lastSynchTime = settings ? settings->syncConverGroupTime() : 0;
    sendToPlatform(uPlatId, packet);
}

// Handles the synchronisation answer and the pushes, returning false for other types. Pushes are
// applied without looking at the state code; the synchronisation answer has its code checked in
// respSyncConvGroup.
bool CWQModuleReqConvGroup::handleSyncOrPush(CWQPtclBase* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    switch (packet->header.ptclType) {
    case PTCL_SYNC_CONVGROUP:
        respSyncConvGroup(static_cast<CKLPtclSyncConvGroup*>(packet));
        return true;
    case PTCL_CONVGROUP_NOTIFY_CREATE: {
        auto* push = static_cast<CKLPtclConvGroupNotifyCreate*>(packet);
        // Also fills in a missing dialog id, which the notification below reads.
        storeGroup(uPlatId, &push->group);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_CREATE,
            { { QStringLiteral("dialogId"), push->group.dialogId } });
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_ADD_MEMBER: {
        auto* push = static_cast<CKLPtclConvGroupNotifyAddMember*>(packet);
        QVariantList maps;
        {
            CWQModuleTransaction batch(uPlatId);
            for (const CKLModelConvGroupMember* member : push->members) {
                CKLConvGroupDB::addMember(uPlatId, member);
                maps.append(member->toMap());
            }
            batch.commit();
        }
        // Same type and keys as the reply to the user's own request to add members, so views need
        // only one handler for both.
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_ADDMEMBER,
            { { QStringLiteral("dialogId"), pushedDialogId(packet, push->qunId) },
                { QStringLiteral("membersList"), maps } });
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT: {
        auto* push = static_cast<CKLPtclConvGroupNotifyMemberExit*>(packet);
        // Leaving and being removed differ here only in the packet field that holds the ids;
        // membersGone treats both alike.
        membersGone(packet, push->qunId, push->userUniIds);
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_REMOVE_MEMBER: {
        auto* push = static_cast<CKLPtclConvGroupNotifyRemoveMember*>(packet);
        membersGone(packet, push->qunId, push->removedUserUniIds);
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_UPDATE: {
        auto* push = static_cast<CKLPtclConvGroupNotifyUpdate*>(packet);
        // The update and the notification both rely on the id, so it has to be filled before
        // either.
        ensureDialogId(&push->group);
        CKLConvGroupDB::updateConvGroup(uPlatId, &push->group);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MODIFY,
            { { QStringLiteral("dialogId"), push->group.dialogId },
                { QStringLiteral("group"), QVariant::fromValue(push->group) } });
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_DISMISS: {
        const QString dialogId
            = pushedDialogId(packet, static_cast<CKLPtclConvGroupNotifyDismiss*>(packet)->qunId);
        dropGroup(uPlatId, dialogId);
        notifyReply(
            packet, WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS, { { QStringLiteral("dialogId"), dialogId } });
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBER: {
        auto* push = static_cast<CKLPtclConvGroupNotifyModifyMember*>(packet);
        // This push goes by the dialog id of the member record itself, not by a group number. The
        // one-element list points into the packet, which outlives the call.
        membersChanged(packet, push->member.dialogId, { &push->member });
        return true;
    }
    case PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBERS: {
        auto* push = static_cast<CKLPtclConvGroupNotifyModifyMembers*>(packet);
        // Only pointers are collected, to match the parameter type of membersChanged; the members
        // themselves stay in the packet.
        QList<const CKLModelConvGroupMember*> members;
        for (const CKLModelConvGroupMember* member : push->members)
            members.append(member);
        membersChanged(packet, pushedDialogId(packet, push->qunId), members);
        return true;
    }
    default:
        return false;
    }
}

// Applies the server's change list in one transaction, removes conversation rows of unknown
// groups, notifies the views once and then moves the watermark. The order matters: the later steps
// depend on whether the commit succeeded.
void CWQModuleReqConvGroup::respSyncConvGroup(CKLPtclSyncConvGroup* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // Set before the state code is checked, so a failed answer raises the flag as well.
    if (settings)
        settings->setFlag(CWQSettings::GroupsSynced);
    // A failed answer (offline -12, -209 after the resend bound, a body that did not decode)
    // carries no commands: nothing changes and the watermark stays.
    if (packet->stateCode != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    // Sets, so a group named by several commands is listed once: an add and a later update of the
    // same group give one entry in addIdList.
    QSet<QString> added;
    QSet<QString> deleted;
    bool stored = false;
    {
        // One transaction spans all commands, which are applied in the order the server listed
        // them.
        CWQModuleTransaction batch(uPlatId);
        for (CKLModelSyncConvGroupCmd* command : packet->syncCmds) {
            if (!command)
                continue;
            switch (command->action) {
            case WQ::SYNC_CMD_ACTION_ADD:
            case WQ::SYNC_CMD_ACTION_UPDATE:
                // An add or update without a group record has nothing to store; it is skipped and
                // not counted in the added set.
                if (!command->qun)
                    break;
                // Adding and updating take the same path. The call must precede the insert below,
                // because it may be what creates the dialog id.
                storeGroup(uPlatId, command->qun);
                added.insert(command->qun->dialogId);
                break;
            case WQ::SYNC_CMD_ACTION_DEL: {
                // A delete is resolved from the record number and domain of the command, so it
                // needs no group record.
                const QString dialogId
                    = CWQCommon::makeGroupDialogId(command->serverRecId, command->recordDomain);
                dropGroup(uPlatId, dialogId);
                deleted.insert(dialogId);
                break;
            }
            default:
                break;
            }
        }
        // The result decides two later steps: without a successful commit no unknown rows are
        // dropped and the watermark is not saved.
        stored = batch.commit();
    }
    // With the server's changes stored, the store holds every group the user is in: a conversation
    // row of any other group cannot be opened.
    const QStringList unknown = stored ? CWQChatListDB::dropRowsOfUnknownGroups(uPlatId) : QStringList();
    // An answer without commands that also led to no dropped rows changed nothing, so it ends
    // without a notification and without touching the watermark.
    if (packet->syncCmds.isEmpty() && unknown.isEmpty())
        return;
    qCDebug(vkModules).nospace() << "Time respSyncConvGroup:" << timer.elapsed() << " add:" << added.size()
                                 << " delete:" << deleted.size();
    // The views get one notification for the whole run. deleteIdList joins the groups deleted by
    // command with the rows dropped as unknown: A deleted and B unknown give A, B. The ids taken
    // from the sets come in no particular order.
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL, 0,
        QString(),
        { { QStringLiteral("deleteIdList"), QStringList(deleted.values()) + unknown },
            { QStringLiteral("addIdList"), QStringList(added.values()) } });
    // A change set whose commit failed is not in the store: the watermark stays so that the
    // next synchronisation brings it again.
    if (stored && settings && (!added.isEmpty() || !deleted.isEmpty()))
        settings->saveSyncConverGroupTime(packet->serverSynchTime);
}
