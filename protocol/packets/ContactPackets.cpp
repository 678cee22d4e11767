/*
 * Builds the requests and reads the replies for personal contacts and the invitations that lead to
 * them. The packets follow one pattern: the constructor sets the command id, buildRequest extends
 * the base map, and parseResponse runs the base parse and then reads its own fields. The five
 * invitation actions share a base class that takes the command id and reads the one record they
 * all get back, so they differ only in what they send. Search, the invitation list and the read
 * mark take their fields only when stateCode is 0; the other parsers do not test it.
 */
#include "protocol/packets/ContactPackets.h"

#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

const QString kInvitationId = QStringLiteral("invitationId");
const QString kContactId = QStringLiteral("contactId");
const QString kContactList = QStringLiteral("contactList");
const QString kServerSynchTime = QStringLiteral("serverSynchTime");

} // namespace

CWQPtclAddTopContact::CWQPtclAddTopContact()
{
    header.ptclType = PTCL_ADD_TOP_CONTACT;
}

QVariantMap CWQPtclAddTopContact::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("userUniId"), userUniId);
    return map;
}

void CWQPtclAddTopContact::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Read without a state check, so the handler must look at stateCode before it stores this
    // contact.
    contact.fromMap(toMap(reply.value(QStringLiteral("contact"))));
}

CWQPtclQueryContactList::CWQPtclQueryContactList()
{
    header.ptclType = PTCL_QUERY_CONTACT_LIST;
    // Both list queries in this file add the same three flags; keep them alike when changing one.
    ptclFlags |= ResendOnTimeout | NoQueueExpiry | DropOnReconnect;
}

void CWQPtclQueryContactList::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The list is assigned, not appended to, so each parse replaces what an earlier reply left.
    // The maps stay unconverted here, unlike the search below, which fills its list with
    // CWQModelContact records.
    contactList = toList(reply.value(kContactList));
    serverSynchTime = toLongLong(reply.value(kServerSynchTime));
}

CWQPtclModifyContact::CWQPtclModifyContact()
{
    header.ptclType = PTCL_MODIFY_CONTACT;
}

QVariantMap CWQPtclModifyContact::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kContactId, contactId);
    // Empty means unchanged, so this packet cannot clear existing remarks.
    if (!remarks.isEmpty())
        map.insert(QStringLiteral("remarks"), remarks);
    // Zero is a real value and is sent; only a negative one is left out. With contactId 7, empty
    // remarks and marked 0, the request adds contactId 7 and marked 0 but no remarks; with marked
    // left at -1 it adds contactId alone.
    if (marked >= 0)
        map.insert(QStringLiteral("marked"), marked);
    return map;
}

CWQPtclSearchContacts::CWQPtclSearchContacts()
{
    header.ptclType = PTCL_SEARCH_CONTACTS;
}

QVariantMap CWQPtclSearchContacts::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("_keyword"), keyword);
    return map;
}

void CWQPtclSearchContacts::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // A failed search leaves contactList untouched, which on a fresh packet looks the same as a
    // search without hits. Only stateCode tells the two apart.
    if (stateCode == 0)
        appendValues(contactList, reply.value(kContactList), Elements::Each);
}

CWQPtclDeleteContact::CWQPtclDeleteContact()
{
    header.ptclType = PTCL_DELETE_CONTACT;
}

QVariantMap CWQPtclDeleteContact::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kContactId, contactId);
    return map;
}

CWQPtclQuerySelfOuterPermission::CWQPtclQuerySelfOuterPermission()
{
    header.ptclType = PTCL_QUERY_SELF_OUTER_PERMISSION;
}

void CWQPtclQuerySelfOuterPermission::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    permitted = toInt(reply.value(QStringLiteral("permitted")));
    limit = toInt(reply.value(QStringLiteral("limit")));
    currentCount = toInt(reply.value(QStringLiteral("currentCount")));
}

// The derived classes pass their command id up through this constructor, so a new invitation
// action needs only an id, its fields and a buildRequest.
CWQPtclInvitationRequest::CWQPtclInvitationRequest(quint32 command)
{
    header.ptclType = command;
}

void CWQPtclInvitationRequest::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    invitation.fromMap(toMap(reply.value(QStringLiteral("invitation"))));
}

QVariantMap CWQPtclInviteContactByMobile::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("mobile"), mobile);
    map.insert(QStringLiteral("message"), message);
    return map;
}

QVariantMap CWQPtclInviteContactByUserUniId::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("photoResId"), photoResId);
    map.insert(QStringLiteral("userUniId"), userUniId);
    map.insert(QStringLiteral("message"), message);
    return map;
}

QVariantMap CWQPtclAcceptContactInvitation::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kInvitationId, invitationId);
    return map;
}

// Serves both sending and answering a message: the two derived classes add nothing but their
// command id, so a key added here goes out with both.
QVariantMap CWQPtclInvitationMessage::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kInvitationId, invitationId);
    map.insert(QStringLiteral("message"), message);
    return map;
}

CWQPtclQueryContactInvitationList::CWQPtclQueryContactInvitationList()
{
    header.ptclType = PTCL_QUERY_CONTACT_INVITATION_LIST;
    ptclFlags |= ResendOnTimeout | NoQueueExpiry | DropOnReconnect;
}

void CWQPtclQueryContactInvitationList::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Returning early keeps both times and the list as they were. On a fresh packet the times are
    // 0, so a handler that saved them without checking stateCode would overwrite its stored times
    // with zero.
    if (stateCode != 0)
        return;
    lastReadTime = toLongLong(reply.value(QStringLiteral("lastReadTime")));
    serverSynchTime = toLongLong(reply.value(kServerSynchTime));
    appendValues(invitationList, reply.value(QStringLiteral("invitationList")), Elements::Each);
}

CWQPtclDeleteContactInvitation::CWQPtclDeleteContactInvitation()
{
    header.ptclType = PTCL_DELETE_CONTACT_INVITATION;
}

QVariantMap CWQPtclDeleteContactInvitation::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kInvitationId, invitationId);
    return map;
}

CWQPtclMarkInvitationsBeenRead::CWQPtclMarkInvitationsBeenRead()
{
    header.ptclType = PTCL_MARK_INVITATIONS_BEEN_READ;
}

QVariantMap CWQPtclMarkInvitationsBeenRead::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("maxModifyTime"), maxModifyTime);
    return map;
}

void CWQPtclMarkInvitationsBeenRead::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // On a fresh packet serverTime stays 0 after a failure, so 0 means that no time was received.
    if (stateCode == 0)
        serverTime = toULongLong(reply.value(QStringLiteral("serverTime")));
}

CWQPtclNotifyContactChange::CWQPtclNotifyContactChange()
{
    header.ptclType = PTCL_NOTIFY_CONTACT_CHANGE;
    header.msgAction = 2;
}

void CWQPtclNotifyContactChange::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // No contact is read from the push; the flag records only that it arrived. A handler that
    // needs the new state has to fetch the contact list itself.
    changed = 1;
}
