/*
 * Sends a platform's contact requests and turns their replies into changes to the contact table,
 * the conversation list and the views. The request methods only fill a packet and hand it to
 * sendToPlatform; the local tables change later, when handleResponse receives the answer and tries
 * the contact types before the invitation types. A full contact list replaces the table in one
 * transaction, and the sync time and the notification follow only a successful commit. Deleting a
 * contact can also remove the conversation and its messages, depending on the contact's two
 * domains.
 */
#include "modules/CWQModuleReqContact.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleNotify.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQModuleTransaction.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/ContactPackets.h"
#include "records/CWQVariantRef.h"
#include "records/ContactRecords.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQContactDB.h"

#include <QElapsedTimer>
#include <memory>

namespace {

// The contact is stored before the views are told, so they can read it at once. A failed reply is
// announced too, with contactId 0 in place of a real id.
void respAddTopContact(CWQPtclAddTopContact* packet)
{
    const bool ok = packet->stateCode == 0;
    if (ok)
        CWQContactDB::addContact(packet->uPlatId, &packet->contact);
    notifyReply(packet, WQNR::NOTIFY_REFRESH_ADD_TOP_CONTACT,
        { { QStringLiteral("contactUniId"), packet->userUniId },
            { QStringLiteral("contactId"), ok ? packet->contact.id : quint64(0) } });
    if (ok)
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(
            packet->uPlatId, packet->userUniId);
}

// Replaces the local contacts with the server's list and collects those that also changed a
// conversation row. Failures of the reply or of the commit end it without a notification.
void respQueryContact(CWQPtclQueryContactList* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
    // Set before the state check, so the flag says that an answer arrived, not that the list was
    // stored.
    if (settings)
        settings->setFlag(CWQSettings::ContactsSynced);
    if (packet->stateCode != 0)
        return;
    QElapsedTimer timer;
    timer.start();
    QVariantList updated;
    bool stored = false;
    {
        // The whole table is replaced in one transaction: a commit that fails leaves the old
        // list in place, and the watermark does not move past the lost list.
        CWQModuleTransaction batch(uPlatId);
        // Id 0 stands for the whole table here, whereas respDeleteContact passes the id of one
        // contact.
        CWQContactDB::removeContact(uPlatId, 0);
        qCDebug(vkModules) << "Time respQueryContact delete db:" << timer.elapsed();
        for (const QVariant& item : qAsConst(packet->contactList)) {
            auto* contact = new CWQModelContact;
            contact->fromMap(item.toMap());
            CWQContactDB::addContact(uPlatId, contact);
            // Each contact goes into the contact table, but only those for which this call answers
            // true are sent to the views. With 200 contacts and 3 such answers, nCount logs 200
            // and updateChatList holds 3. Ownership splits here as well: a listed contact belongs
            // to its CWQVariantRef and must not be deleted by hand, while the others are freed at
            // once.
            if (CWQChatListDB::AddRecordContact(uPlatId, contact))
                updated.append(QVariant::fromValue(CWQVariantRef(contact)));
            else
                delete contact;
        }
        // The result is kept because the sync time and the notification below depend on it; the
        // block then closes the batch before either happens.
        stored = batch.commit();
    }
    qCDebug(vkModules).nospace() << "Time respQueryContact:" << timer.elapsed()
                                 << " nCount:" << packet->contactList.size();
    if (!stored)
        return;
    if (settings)
        settings->saveSyncContactTime(packet->serverSynchTime);
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST, 0,
        QString(), { { QStringLiteral("updateChatList"), updated } });
}

// Removes a contact after the server has agreed, together with its conversation where
// deleteTakesConversation says so. The reply is announced in either case, with updateChatList
// telling whether a conversation row went.
void respDeleteContact(CWQPtclDeleteContact* packet)
{
    const quint64 uPlatId = packet->uPlatId;
    const quint64 contactId = quint64(packet->contactId);
    QString userUniId;
    bool updated = false;
    if (packet->stateCode == 0) {
        // Read before the removal below, because the packet names the contact only by contactId
        // and this row supplies the person's userUniId. If the row is not there, userUniId stays
        // empty and no conversation is touched.
        std::unique_ptr<CWQModelContact> contact(CWQContactDB::getContactById(uPlatId, contactId));
        if (contact) {
            userUniId = contact->userUniId; // the contact person's id ("contactUniId" of the map)
            if (CWQModuleReqContact::deleteTakesConversation(*contact)) {
                updated = CWQChatListDB::deleteChatItem(uPlatId, userUniId);
                CKLUserMessageDB::RemoveMessageByGroupID(uPlatId, userUniId);
            }
        }
        CWQContactDB::removeContact(uPlatId, contactId);
    }
    notifyReply(packet, WQNR::NOTIFY_REFRESH_DELETE_CONTACT,
        { { QStringLiteral("updateChatList"), updated }, { QStringLiteral("contactId"), packet->contactId },
            { QStringLiteral("contactUniId"), userUniId } });
    if (packet->stateCode == 0)
        CWQBuilder::instance()->module<CWQModuleReqOrg>()->getTarnCardDetail(uPlatId, userUniId);
    // Reached only when deleteChatItem reported a change, so deleting a colleague or a contact
    // without a local row never asks the message module to delete a session.
    if (updated) {
        CWQBuilder::instance()->module<CWQModuleReqUserMessage>()->deleteUserMessageSession(
            uPlatId, userUniId);
    }
}

} // namespace

void CWQModuleReqContact::createDB()
{
    createTable<CWQContactDB>();
}

// SyncAll sends both requests without waiting for the first answer; a type that matches none of
// the constants sends nothing.
void CWQModuleReqContact::sync(quint64 uPlatId, int type)
{
    if (type == SyncAll || type == SyncContacts)
        queryContactList(uPlatId);
    if (type == SyncAll || type == SyncInvitations)
        queryContactInvitationList(uPlatId);
}

CWQPtclBase* CWQModuleReqContact::createNotifyPacket(int ptclType)
{
    return ptclType == PTCL_NOTIFY_CONTACT_CHANGE ? new CWQPtclNotifyContactChange : nullptr;
}

bool CWQModuleReqContact::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    // The invitation handler runs only if the contact handler did not claim the packet, so a type
    // must be listed in just one of them.
    return handleContactReply(packet) || handleInvitationReply(packet);
}

bool CWQModuleReqContact::handleContactReply(CWQPtclBase* packet)
{
    switch (packet->header.ptclType) {
    case PTCL_ADD_TOP_CONTACT:
        respAddTopContact(static_cast<CWQPtclAddTopContact*>(packet));
        return true;
    case PTCL_QUERY_CONTACT_LIST:
        respQueryContact(static_cast<CWQPtclQueryContactList*>(packet));
        return true;
    case PTCL_MODIFY_CONTACT: {
        auto* modify = static_cast<CWQPtclModifyContact*>(packet);
        // modifyContact writes nothing locally, so a refused change leaves the row as it was and
        // needs no undoing.
        if (modify->stateCode == 0)
            CWQContactDB::updateContact(
                modify->uPlatId, quint64(modify->contactId), modify->marked, modify->remarks);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_MODIFY_CONTACT,
            { { QStringLiteral("contactId"), quint64(modify->contactId) } });
        return true;
    }
    case PTCL_SEARCH_CONTACTS:
        return true; // taken and ignored: the views search the local table
    case PTCL_DELETE_CONTACT:
        respDeleteContact(static_cast<CWQPtclDeleteContact*>(packet));
        return true;
    // The answer goes straight to the views; nothing of it is stored here.
    case PTCL_QUERY_SELF_OUTER_PERMISSION: {
        auto* permission = static_cast<CWQPtclQuerySelfOuterPermission*>(packet);
        notifyReply(packet, WQNR::NOTIFY_REFRESH_QUERY_SELFOUTERPERMISSION,
            { { QStringLiteral("permitted"), permission->permitted },
                { QStringLiteral("limit"), permission->limit },
                { QStringLiteral("currentCount"), permission->currentCount } });
        return true;
    }
    default:
        return false;
    }
}

// As in the other request methods, the packet is given to sendToPlatform and neither used nor
// deleted afterwards.
void CWQModuleReqContact::addTopContact(qulonglong uPlatId, const QString& userUniId)
{
    auto* packet = new CWQPtclAddTopContact;
    packet->userUniId = userUniId;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqContact::queryContactList(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQueryContactList);
}

void CWQModuleReqContact::modifyContact(
    qulonglong uPlatId, qulonglong contactId, int marked, const QString& remarks)
{
    auto* packet = new CWQPtclModifyContact;
    // The packet holds the id as a signed number; the reply handlers cast it back to quint64,
    // which restores the same id.
    packet->contactId = qint64(contactId);
    packet->marked = marked;
    packet->remarks = remarks;
    sendToPlatform(uPlatId, packet);
}

// No notification follows the answer, so a caller must not wait for one.
void CWQModuleReqContact::searchContacts(qulonglong uPlatId, const QString& keyword)
{
    auto* packet = new CWQPtclSearchContacts;
    packet->keyword = keyword;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqContact::deleteContact(qulonglong uPlatId, qulonglong contactId)
{
    auto* packet = new CWQPtclDeleteContact;
    packet->contactId = qint64(contactId);
    sendToPlatform(uPlatId, packet);
}

// Different domains mark an outside contact, whose conversation goes with the contact; equal ones
// mark a colleague. Domains 5 and 7 give true, 5 and 5 give false.
bool CWQModuleReqContact::deleteTakesConversation(const CWQModelContact& contact)
{
    return contact.contactDomain != contact.recordDomain;
}

void CWQModuleReqContact::querySelfOuterPermission(qulonglong uPlatId)
{
    sendToPlatform(uPlatId, new CWQPtclQuerySelfOuterPermission);
}
