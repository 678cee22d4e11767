#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/ContactRecords.h"

#include <QList>
#include <QVariantList>

// Command ids of the personal contacts and contact invitations.
enum ContactCommand : quint32 {
    PTCL_ADD_TOP_CONTACT = 2113,
    PTCL_QUERY_CONTACT_LIST = 2115,
    PTCL_MODIFY_CONTACT = 2117,
    PTCL_SEARCH_CONTACTS = 2118,
    PTCL_DELETE_CONTACT = 2119,
    PTCL_QUERY_SELF_OUTER_PERMISSION = 2120,
    PTCL_INVITE_CONTACT_BY_MOBILE = 2121,
    PTCL_INVITE_CONTACT_BY_USERUNIID = 2122,
    PTCL_ACCEPT_CONTACT_INVITATION = 2123,
    PTCL_SEND_INVITE_MESSAGE = 2124,
    PTCL_REPLY_INVITE_MESSAGE = 2125,
    PTCL_QUERY_CONTACT_INVITATION_LIST = 2126,
    PTCL_DELETE_CONTACT_INVITATION = 2127,
    PTCL_MARK_INVITATIONS_BEEN_READ = 2130,
    PTCL_NOTIFY_CONTACT_CHANGE = 2208,
};

// Adds a person to the contacts by uni id.
class CWQPtclAddTopContact : public CWQPtclBase {
public:
    CWQPtclAddTopContact();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString userUniId;
    CWQModelContact contact;
};

// Reads the whole contact list with the server's sync time.
class CWQPtclQueryContactList : public CWQPtclBase {
public:
    CWQPtclQueryContactList();
    void parseResponse(const QVariantMap& reply) override;

    QVariantList contactList; // the reply's maps; the contact module makes the records
    qint64 serverSynchTime = 0;
};

// Changes a contact's remarks or mark; unset values leave the server's as they are.
class CWQPtclModifyContact : public CWQPtclBase {
public:
    CWQPtclModifyContact();
    QVariantMap buildRequest() override;

    qint64 contactId = 0;
    QString remarks; // empty: unchanged
    int marked = -1; // below 0: unchanged
};

// Searches for people by a keyword.
class CWQPtclSearchContacts : public CWQPtclBase {
public:
    CWQPtclSearchContacts();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString keyword;
    QList<CWQModelContact> contactList;
};

// Deletes a contact.
class CWQPtclDeleteContact : public CWQPtclBase {
public:
    CWQPtclDeleteContact();
    QVariantMap buildRequest() override;

    qint64 contactId = 0;
};

// Asks how many outside contacts the user may have.
class CWQPtclQuerySelfOuterPermission : public CWQPtclBase {
public:
    CWQPtclQuerySelfOuterPermission();
    void parseResponse(const QVariantMap& reply) override;

    int permitted = 0;
    int limit = 0;
    int currentCount = 0;
};

// Base of the requests answered with one invitation record, read whatever the stateCode.
class CWQPtclInvitationRequest : public CWQPtclBase {
public:
    explicit CWQPtclInvitationRequest(quint32 command);
    void parseResponse(const QVariantMap& reply) override;

    CWQModelContactInvitation invitation;
};

// Invites someone by mobile number.
class CWQPtclInviteContactByMobile : public CWQPtclInvitationRequest {
public:
    CWQPtclInviteContactByMobile()
        : CWQPtclInvitationRequest(PTCL_INVITE_CONTACT_BY_MOBILE)
    {
    }
    QVariantMap buildRequest() override;

    QString name;
    QString mobile;
    QString message;
};

// Invites someone by uni id.
class CWQPtclInviteContactByUserUniId : public CWQPtclInvitationRequest {
public:
    CWQPtclInviteContactByUserUniId()
        : CWQPtclInvitationRequest(PTCL_INVITE_CONTACT_BY_USERUNIID)
    {
    }
    QVariantMap buildRequest() override;

    QString name;
    QString photoResId;
    QString message;
    QString userUniId;
};

// Accepts a received invitation.
class CWQPtclAcceptContactInvitation : public CWQPtclInvitationRequest {
public:
    CWQPtclAcceptContactInvitation()
        : CWQPtclInvitationRequest(PTCL_ACCEPT_CONTACT_INVITATION)
    {
    }
    QVariantMap buildRequest() override;

    quint64 invitationId = 0;
};

// Base of the two messages on an invitation the user made or received.
class CWQPtclInvitationMessage : public CWQPtclInvitationRequest {
public:
    QVariantMap buildRequest() override;

    quint64 invitationId = 0;
    QString message;

protected:
    explicit CWQPtclInvitationMessage(quint32 command)
        : CWQPtclInvitationRequest(command)
    {
    }
};

// Sends a message on an invitation.
class CWQPtclSendInviteMessage : public CWQPtclInvitationMessage {
public:
    CWQPtclSendInviteMessage()
        : CWQPtclInvitationMessage(PTCL_SEND_INVITE_MESSAGE)
    {
    }
};

// Answers a message on an invitation.
class CWQPtclReplyInviteMessage : public CWQPtclInvitationMessage {
public:
    CWQPtclReplyInviteMessage()
        : CWQPtclInvitationMessage(PTCL_REPLY_INVITE_MESSAGE)
    {
    }
};

// Lists the invitations with the last-read and sync times.
class CWQPtclQueryContactInvitationList : public CWQPtclBase {
public:
    CWQPtclQueryContactInvitationList();
    void parseResponse(const QVariantMap& reply) override;

    QList<CWQModelContactInvitation> invitationList;
    qint64 lastReadTime = 0;
    qint64 serverSynchTime = 0;
};

// Deletes an invitation.
class CWQPtclDeleteContactInvitation : public CWQPtclBase {
public:
    CWQPtclDeleteContactInvitation();
    QVariantMap buildRequest() override;

    quint64 invitationId = 0;
};

// Marks the invitations read up to a modification time.
class CWQPtclMarkInvitationsBeenRead : public CWQPtclBase {
public:
    CWQPtclMarkInvitationsBeenRead();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 maxModifyTime = 0;
    quint64 serverTime = 0;
};

// Push: the contact list changed on the server; acknowledged with its own state.
class CWQPtclNotifyContactChange : public CWQPtclBase {
public:
    CWQPtclNotifyContactChange();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override { return buildAckRequest(); }

    int changed = 0;
};
