#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

class CWQModelContact;
class CWQPtclBase;

// Module 13: the user's personal contacts of each platform and the contact invitations.
// The contact list and the invitation list each mirror the server's whole list: a successful
// answer replaces the local table in one transaction and only then moves its watermark; a
// failed one (offline -12, -209, a body that did not decode) leaves table and watermark alone.
// Holds no state besides its table object.
class CWQModuleReqContact : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_CONTACT;

    void createDB() override;
    // Type 1: the contact list; 8: the invitation list; 0: both, contacts first.
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    // 2208 (contact changed): a packet no module claims, acknowledged only.
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    Q_INVOKABLE void addTopContact(qulonglong uPlatId, const QString& userUniId);
    Q_INVOKABLE void queryContactList(qulonglong uPlatId);
    Q_INVOKABLE void modifyContact(
        qulonglong uPlatId, qulonglong contactId, int marked, const QString& remarks);
    Q_INVOKABLE void searchContacts(qulonglong uPlatId, const QString& keyword);
    Q_INVOKABLE void deleteContact(qulonglong uPlatId, qulonglong contactId);
    // Whether deleting `contact` also deletes the conversation with them and its messages:
    // a colleague's conversation stays.
    static bool deleteTakesConversation(const CWQModelContact& contact);
    Q_INVOKABLE void querySelfOuterPermission(qulonglong uPlatId);

    // Invitations (CWQModuleReqContactInvitations.cpp).
    Q_INVOKABLE void inviteContactByMobile(
        qulonglong uPlatId, const QString& mobile, const QString& name, const QString& message);
    Q_INVOKABLE void inviteContactByUserUniId(qulonglong uPlatId, const QString& name,
        const QString& photoResId, const QString& userUniId, const QString& message);
    Q_INVOKABLE void acceptContactInvitation(qulonglong uPlatId, qulonglong invitationId);
    Q_INVOKABLE void sendInviteMessage(qulonglong uPlatId, qulonglong invitationId, const QString& message);
    Q_INVOKABLE void replyInviteMessage(qulonglong uPlatId, qulonglong invitationId, const QString& message);
    Q_INVOKABLE void queryContactInvitationList(qulonglong uPlatId);
    Q_INVOKABLE void deleteContactInvitation(qulonglong uPlatId, qulonglong invitationId);
    // Raises the seen-invitations watermark at once, then tells the server.
    Q_INVOKABLE void markInvitationsBeenRead(qulonglong uPlatId, qulonglong maxModifyTime);

private:
    bool handleContactReply(CWQPtclBase* packet);
    bool handleInvitationReply(CWQPtclBase* packet);
};
