// The contact module's invitations: inviting by mobile number or user id, accepting, messages on
// a pending invitation, the invitation list with its count of unseen invitations, and deletion.
#include "modules/CWQModuleReqContact.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleNotify.h"
#include "modules/CWQModuleTransaction.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/ContactPackets.h"
#include "records/ContactRecords.h"
#include "store/CWQContactDB.h"

#include <QElapsedTimer>

namespace {

// Only the invitation by mobile number compares its state code with this; the invitation by user
// id treats it like any other failure.
const int kAlreadyContact = 1101;

// Stores the invitation of a successful reply; its ids for the notification.
QVariantMap storeInvitation(CWQPtclInvitationRequest* packet)
{
    // The empty map lets a caller pass the result straight on: after a failure the notification
    // simply carries no ids.
    if (packet->stateCode != 0)
        return QVariantMap();
    const CWQModelContactInvitation& invitation = packet->invitation;
    CWQContactDB::addInvitation(packet->uPlatId, &invitation);
    return { { QStringLiteral("invitationId"), invitation.id },
        { QStringLiteral("inviteeUserUniId"), invitation.inviteeUserUniId },
        { QStringLiteral("inviteeMobile"), invitation.inviteeMobile } };
}

// Pending invitations changed since the user last looked at the list, as the store holds them.
int unreadInvitations(quint64 uPlatId)
{
    const CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // Without settings nothing counts as seen, so each pending invitation with a time above 0 is
    // counted.
    const quint64 seen = settings ? quint64(settings->invitationLastReadedTime()) : 0;
    int unread = 0;
    // The list hands over ownership of its records, and each is deleted at the end of its round; a
    // continue or return added before that would leak.
    for (CWQModelContactInvitation* invitation : CWQContactDB::getPendingInvitations(uPlatId)) {
        // The comparison is strict, so an invitation changed exactly at the watermark counts as
        // seen. With seen at 500 and inviting entries at 400, 500 and 600, the result is 1.
        if (invitation->status == WQ::INVITATIONSTATUS_INVITING && quint64(invitation->modTimeByOpp) > seen)
            ++unread;
        delete invitation;
    }
    return unread;
}

// An invitation answered here leaves the list: the badges count again.
void recountAfter(CWQPtclBase* packet)
{
    // Call this after the row has been removed, since the count is read from the store. A failed
    // reply removed nothing, so the old count still holds and no second notification is sent.
    if (packet->stateCode == 0)
        notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST,
            { { QStringLiteral("uReadCount"), unreadInvitations(packet->uPlatId) } });
}

// Replaces the stored invitations with the server's list, then sends the new unread count. The
// seen time is brought up to date first, because unreadInvitations compares against it.
void respInvitationList(CWQPtclQueryContactInvitationList* packet)
{
    if (packet->stateCode != 0)
        return;
    const quint64 uPlatId = packet->uPlatId;
    QElapsedTimer timer;
    timer.start();
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // The seen time only moves forward here: markInvitationsBeenRead raises it locally before the
    // server knows, and an answer on its way could still carry the older value. With 900 stored,
    // an answer of 700 changes nothing and one of 950 is saved.
    if (settings && quint64(packet->lastReadTime) > quint64(settings->invitationLastReadedTime()))
        settings->saveInvitationLastReadedTime(packet->lastReadTime);
    bool stored = false;
    {
        CWQModuleTransaction batch(uPlatId);
        // Id 0 clears all invitations, so a list that arrives empty leaves the table empty once
        // the commit succeeds.
        CWQContactDB::removeInvitation(uPlatId, 0);
        for (const CWQModelContactInvitation& invitation : qAsConst(packet->invitationList))
            CWQContactDB::addInvitation(uPlatId, &invitation);
        stored = batch.commit();
    }
    qCDebug(vkModules).nospace() << "Time respQueryContactInvitationList:" << timer.elapsed()
                                 << " nCount:" << packet->invitationList.size();
    // A list whose commit failed is not in the store: the old one stays and so does the watermark.
    if (!stored)
        return;
    // The sync time moves only now, when the list it belongs to is in the store.
    if (settings)
        settings->saveSyncContactInvitationTime(packet->serverSynchTime);
    notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST,
        { { QStringLiteral("uReadCount"), unreadInvitations(uPlatId) } });
}

} // namespace

// Expects a packet that is not null, which handleResponse has checked, since it is read before the
// switch. As with the contact replies, true means claimed, even when the state code reports a
// failure.
bool CWQModuleReqContact::handleInvitationReply(CWQPtclBase* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    const bool ok = packet->stateCode == 0;
    switch (packet->header.ptclType) {
    case PTCL_INVITE_CONTACT_BY_MOBILE: {
        auto* invite = static_cast<CWQPtclInviteContactByMobile*>(packet);
        // Checked ahead of the general path, which would treat this code as a plain failure and
        // leave the local list out of date. The notification does not wait for the new list, which
        // arrives as a reply of its own and is handled by respQueryContact.
        if (invite->stateCode == kAlreadyContact) {
            // Already a contact on the server: the local list is behind.
            queryContactList(uPlatId);
            notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER);
            return true;
        }
        notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, storeInvitation(invite));
        return true;
    }
    case PTCL_INVITE_CONTACT_BY_USERUNIID: {
        auto* invite = static_cast<CWQPtclInviteContactByUserUniId*>(packet);
        QVariantMap map = storeInvitation(invite);
        // Added whatever the outcome, so a failed invitation still tells the views which person it
        // concerned: the map then holds dialogId alone, while a success has the three invitation
        // ids beside it.
        map.insert(QStringLiteral("dialogId"), invite->userUniId);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER, map);
        return true;
    }
    case PTCL_ACCEPT_CONTACT_INVITATION: {
        const quint64 id = static_cast<CWQPtclAcceptContactInvitation*>(packet)->invitationId;
        // Only the invitation row goes; no contact is added to the local table here. After a
        // refusal the row stays and can be accepted again.
        if (ok)
            CWQContactDB::removeInvitation(uPlatId, id);
        notifyReply(
            packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_ACCEPT, { { QStringLiteral("invitationId"), id } });
        recountAfter(packet);
        return true;
    }
    case PTCL_SEND_INVITE_MESSAGE: {
        auto* message = static_cast<CWQPtclSendInviteMessage*>(packet);
        // The returned ids are not used: the notification takes its id and text from the packet,
        // so they are present after a failure too.
        storeInvitation(message);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_MESSAGE,
            { { QStringLiteral("invitationId"), message->invitationId },
                { QStringLiteral("message"), message->message } });
        return true;
    }
    case PTCL_REPLY_INVITE_MESSAGE:
        // Stores the updated invitation on success, but the views get no ids with this
        // notification.
        storeInvitation(static_cast<CWQPtclReplyInviteMessage*>(packet));
        notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_REPLY);
        return true;
    // Unlike the replies around it, a failed list is not announced; the stored invitations and
    // their count stay as they are.
    case PTCL_QUERY_CONTACT_INVITATION_LIST:
        respInvitationList(static_cast<CWQPtclQueryContactInvitationList*>(packet));
        return true;
    case PTCL_DELETE_CONTACT_INVITATION: {
        const quint64 id = static_cast<CWQPtclDeleteContactInvitation*>(packet)->invitationId;
        if (ok)
            CWQContactDB::removeInvitation(uPlatId, id);
        notifyReply(
            packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_DELETE, { { QStringLiteral("invitationId"), id } });
        // Runs after the removal above, so the deleted invitation is no longer in the count.
        recountAfter(packet);
        return true;
    }
    case PTCL_MARK_INVITATIONS_BEEN_READ:
        // No recount is needed, because markInvitationsBeenRead raised the local seen time before
        // sending. A failure is dropped silently and does not take that time back.
        if (ok)
            notifyReply(packet, WQNR::NOTIFY_REFRESH_INVITE_CONTACT_BEENREAD);
        return true;
    default:
        return false;
    }
}

// No invitation is stored yet: the row comes from the server's reply through storeInvitation,
// which also supplies its id.
void CWQModuleReqContact::inviteContactByMobile(
    qulonglong uPlatId, const QString& mobile, const QString& name, const QString& message)
{
    auto* packet = new CWQPtclInviteContactByMobile;
    packet->mobile = mobile;
    packet->name = name;
    packet->message = message;
    sendToPlatform(uPlatId, packet);
}

// The userUniId given here is what the reply's notification reports as dialogId.
void CWQModuleReqContact::inviteContactByUserUniId(qulonglong uPlatId, const QString& name,
    const QString& photoResId, const QString& userUniId, const QString& message)
{
    auto* packet = new CWQPtclInviteContactByUserUniId;
    packet->name = name;
    packet->photoResId = photoResId;
    packet->userUniId = userUniId;
    packet->message = message;
    sendToPlatform(uPlatId, packet);
}

// The invitation stays in the local table, and in the unread count if it was there, until a
// successful reply removes it.
void CWQModuleReqContact::acceptContactInvitation(qulonglong uPlatId, qulonglong invitationId)
{
    auto* packet = new CWQPtclAcceptContactInvitation;
    packet->invitationId = invitationId;
    sendToPlatform(uPlatId, packet);
}

// Differs from replyInviteMessage in the packet type alone; the two replies are announced under
// separate notification types.
void CWQModuleReqContact::sendInviteMessage(
    qulonglong uPlatId, qulonglong invitationId, const QString& message)
{
    auto* packet = new CWQPtclSendInviteMessage;
    packet->invitationId = invitationId;
    packet->message = message;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqContact::replyInviteMessage(
    qulonglong uPlatId, qulonglong invitationId, const QString& message)
{
    auto* packet = new CWQPtclReplyInviteMessage;
    packet->invitationId = invitationId;
    packet->message = message;
    sendToPlatform(uPlatId, packet);
}

// The answer stands for the complete list and replaces the stored one, so it is never merged with
// local rows.
void CWQModuleReqContact::queryContactInvitationList(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQueryContactInvitationList);
}

void CWQModuleReqContact::deleteContactInvitation(qulonglong uPlatId, qulonglong invitationId)
{
    auto* packet = new CWQPtclDeleteContactInvitation;
    packet->invitationId = invitationId;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqContact::markInvitationsBeenRead(qulonglong uPlatId, qulonglong maxModifyTime)
{
    // Saved before the request goes out, so a count made meanwhile already leaves these
    // invitations out. There is no comparison with the stored time as in respInvitationList, so
    // the caller should pass a time no older than that one.
    if (CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId))
        settings->saveInvitationLastReadedTime(qint64(maxModifyTime));
    // The server is told even when the platform has no settings to save the time in.
    auto* packet = new CWQPtclMarkInvitationsBeenRead;
    packet->maxModifyTime = maxModifyTime;
    sendToPlatform(uPlatId, packet);
}
