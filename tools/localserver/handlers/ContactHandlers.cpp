// Contacts and contact invitations. The other side of an invitation hears of changes by
// the batch-synchronisation push, the way the client expects contact changes.
#include "core/CWQJsonWriter.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/ContactPackets.h"
#include "records/ContactRecords.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QSet>

#include <memory>

namespace {

// Keeps contact lists and contact invitations in one in-memory book and answers the signed-in
// commands that read or change them. Registration creates the book, seeds it from the server's
// data and shares it with the handlers through withBook(), which wraps the book, server and
// session in a fresh context for each request. Handlers look entries up by id, check that the user
// may act on them, change them in place and answer with maps built by the context. An invitation
// starts as pending, can gather messages, and ends accepted, which adds a contact on both sides,
// or deleted.
enum ContactState {
    StateUnknownPerson = 40,
    StateNoContact = 41,
    StateNoInvitation = 42,
    StateNotYours = 43,
};

// The batch-synchronisation types of contacts and of invitations.
constexpr int kSyncContacts = 1;
constexpr int kSyncInvitations = 8;

// One direction of a relation: the entry sits in its owner's list and names the other person. The
// reverse direction is a separate entry with its own id, so remarks and the mark belong to the
// owner alone.
struct Contact {
    quint64 id = 0;
    QString person;
    QString remarks;
    int marked = 0;
    qint64 createTime = 0;
};

struct Invitation {
    quint64 id = 0;
    QString inviter;
    QString invitee; // uni id, empty while the mobile has no account
    QString inviteeMobile;
    QString inviteeName;
    int status = 0; // 0 inviting, 1 deleted, 2 accepted
    qint64 createTime = 0;
    qint64 modifyTime = 0;
    QVariantList conversation; // {"from", "message", "time"}
};

// Contacts are grouped by the owner's uni id, while invitations form one list that both sides
// search. Contacts and invitations draw on the same counter: after two seeded contacts with ids 1
// and 2, the first invitation gets 3. The counter starts at 1, so a missing id in a request, which
// converts to 0, matches nothing.
struct ContactBook {
    QHash<QString, QList<Contact>> contacts;
    QList<Invitation> invitations;
    QHash<QString, qint64> lastRead;
    quint64 nextId = 1;

    // Searches only the owner's list, so a contact id of another user is not found. The pointer
    // leads into that list and must not be kept across an add or a removal.
    Contact* find(const QString& owner, quint64 id)
    {
        // The subscript creates an empty list for an owner not seen before. That is harmless,
        // since an empty list reads the same as a missing one everywhere in this code.
        for (Contact& c : contacts[owner]) {
            if (c.id == id)
                return &c;
        }
        return nullptr;
    }
    // Adding is idempotent: a person already in the list comes back with the old id, remarks and
    // creation time, and the time passed in is ignored. This keeps a person at most once per
    // owner, which accepting an invitation between existing contacts relies on. The reference
    // points into the list, so use it before the next change.
    const Contact& add(const QString& owner, const QString& person, qint64 when)
    {
        for (const Contact& c : contacts[owner]) {
            if (c.person == person)
                return c;
        }
        contacts[owner].append(Contact { nextId++, person, QString(), 0, when });
        return contacts[owner].last();
    }
    // Finds invitations of any status and for any user, deleted ones included. Callers must check
    // status and side themselves before acting on the result.
    Invitation* invitation(quint64 id)
    {
        for (Invitation& i : invitations) {
            if (i.id == id)
                return &i;
        }
        return nullptr;
    }
};

// Lives for one request only, because it holds references to the session, the server and the book.
// Handlers receive it as const, yet they can still change the book, as constness does not reach
// through a reference member.
struct ContactContext {
    CWQLocalServer& server;
    CWQLocalSession& session;
    ContactBook& book;

    // Builds the client's record from the stored entry plus the person's current directory data.
    // Name, mobile and photo are looked up on each call and not stored in the contact, so a
    // changed card shows in the next reply.
    QVariantMap contactMap(const QString& owner, const Contact& contact) const
    {
        CWQModelContact record;
        record.id = contact.id;
        record.userUniId = contact.person;
        record.remarks = contact.remarks;
        record.marked = contact.marked;
        record.createTime = quint64(contact.createTime);
        record.modifyTime = quint64(contact.createTime);
        record.recordDomain = server.domain();
        record.contactDomain = server.domain();
        record.registered = 1;
        // For someone the directory does not know, the personal fields keep the record's defaults
        // and the contact is still listed.
        if (const CWQLocalDirectory::Member* member = server.directory().memberByUserUniId(contact.person)) {
            record.name = member->name;
            record.mobile = member->mobile;
            record.userId = member->userId;
            record.position = member->position;
            record.photoResId = member->photoResId;
            record.company = server.directory().name();
            record.branchPath = server.directory().branchPath(*member);
        }
        if (const CWQLocalDirectory::Member* self = server.directory().memberByUserUniId(owner))
            record.ownerUserId = self->userId;
        return record.toMap();
    }
    // The same invitation looks different to each side, so the user must be the one who will
    // receive the map.
    QVariantMap invitationMap(const QString& user, const Invitation& invitation) const
    {
        CWQModelContactInvitation record;
        record.id = invitation.id;
        // Direction is relative to the reader. If A invited B, A's map says 1 and B's map says 2.
        record.direction = user == invitation.inviter ? 1 : 2;
        record.inviterUserUniId = invitation.inviter;
        record.inviteeUserUniId = invitation.invitee;
        record.inviteeMobile = invitation.inviteeMobile;
        record.inviteeName = invitation.inviteeName;
        // An empty invitee id means that the mobile number had no account when the invitation was
        // made.
        record.inviteeRegistered = invitation.invitee.isEmpty() ? 0 : 1;
        record.status = invitation.status;
        record.createTime = quint64(invitation.createTime);
        record.modifyTime = quint64(invitation.modifyTime);
        // The book keeps a single modification time per invitation, so both time fields carry it
        // whichever side made the last change.
        record.modTimeByOpp = quint64(invitation.modifyTime);
        record.recordDomain = server.domain();
        if (const CWQLocalDirectory::Member* inviter
            = server.directory().memberByUserUniId(invitation.inviter)) {
            record.inviterName = inviter->name;
            record.inviterMobile = inviter->mobile;
            record.inviterPhotoResId = inviter->photoResId;
            record.userId = inviter->userId;
        }
        if (const CWQLocalDirectory::Member* invitee
            = server.directory().memberByUserUniId(invitation.invitee))
            record.inviteePhotoResId = invitee->photoResId;
        // The record carries the whole exchange as JSON text, with sender and time for each
        // message. The two lists below carry only the message texts and are put into the map after
        // the record has been converted.
        record.conversation = QString::fromUtf8(CWQJsonWriter::toJson(invitation.conversation));
        // Each side's view of the exchange: the texts in the order they were written.
        QVariantList texts;
        for (const QVariant& message : invitation.conversation)
            texts.append(message.toMap().value(QStringLiteral("message")));
        QVariantMap map = record.toMap();
        map.insert(QStringLiteral("conversationForInviter"), texts);
        map.insert(QStringLiteral("conversationForInvitee"), texts);
        return map;
    }
    // Sends only the type of data to synchronise, not the data itself; the lists are fetched with
    // their own query commands. The requesting session goes along as the last argument.
    void tell(const QString& user, int synchType) const
    {
        server.pushTo(user, PTCL_NOTIFY_BATCH_SYNCH,
            QVariantMap { { QStringLiteral("synchType"), synchType } }, &session);
    }
    // Takes its time from the message store's tick. Callers that need equal times call this once
    // and reuse the value, as each call ticks again.
    qint64 now() const { return server.messages().tick(); }
};

using ContactHandler = std::function<std::optional<QVariantMap>(
    const ContactContext& context, const QString& user, const QVariantMap& request)>;

// Adapts a handler that wants a context to the signature the registry expects. The returned
// function holds a shared pointer, so the book lives on after registerContactHandlers() returns,
// for as long as a handler or the signal connection still holds it.
CWQLocalHandlers::UserHandler withBook(std::shared_ptr<ContactBook> book, ContactHandler handler)
{
    return [book, handler = std::move(handler)](
               CWQLocalSession& session, const QString& user, const QVariantMap& request) {
        return handler(ContactContext { session.server(), session, *book }, user, request);
    };
}

// Common end of both invitation commands. The caller resolves the person first: either the id or
// the mobile may be empty, but not both. The invitation starts as pending, and no contact is added
// until it is accepted.
std::optional<QVariantMap> invite(const ContactContext& context, const QString& user, const QString& invitee,
    const QString& mobile, const QString& name, const QString& message)
{
    if (invitee.isEmpty() && mobile.isEmpty())
        return localReply(StateUnknownPerson, QStringLiteral("Nobody to invite"));
    // This also catches a user who enters their own mobile number, because the caller has already
    // turned the number into a uni id.
    if (invitee == user)
        return localReply(StateUnknownPerson, QStringLiteral("You cannot invite yourself"));
    Invitation invitation;
    invitation.id = context.book.nextId++;
    invitation.inviter = user;
    invitation.invitee = invitee;
    invitation.inviteeMobile = mobile;
    invitation.inviteeName = name;
    invitation.createTime = context.now();
    // Creation, modification and the first message share one time value, so a new invitation shows
    // no difference between them.
    invitation.modifyTime = invitation.createTime;
    // Without a message the conversation starts empty instead of holding a blank entry.
    if (!message.isEmpty())
        invitation.conversation.append(QVariantMap { { QStringLiteral("from"), user },
            { QStringLiteral("message"), message }, { QStringLiteral("time"), invitation.createTime } });
    // The list stores a copy. The local object is still equal to it at this point and serves for
    // the reply below.
    context.book.invitations.append(invitation);
    context.tell(invitee, kSyncInvitations);
    return localReply(QStringLiteral("invitation"), context.invitationMap(user, invitation));
}

// A short message on a pending invitation, by the side the command belongs to.
ContactHandler invitationMessage(bool byInviter)
{
    // The flag is fixed at registration, so one body serves two commands. If A invited B, the
    // inviter's command passes for A and is refused for B with StateNotYours; the reply command
    // works the other way round.
    return [byInviter](const ContactContext& context, const QString& user,
               const QVariantMap& request) -> std::optional<QVariantMap> {
        Invitation* invitation
            = context.book.invitation(request.value(QStringLiteral("invitationId")).toULongLong());
        // Status comes before ownership, so an accepted or deleted invitation answers
        // StateNoInvitation to everyone, its own two sides included.
        if (!invitation || invitation->status != 0)
            return localReply(StateNoInvitation, QStringLiteral("No such invitation"));
        if ((byInviter ? invitation->inviter : invitation->invitee) != user)
            return localReply(StateNotYours, QStringLiteral("Not your invitation"));
        // The new modification time is also the time of the message appended next, so the two
        // agree.
        invitation->modifyTime = context.now();
        invitation->conversation.append(QVariantMap { { QStringLiteral("from"), user },
            { QStringLiteral("message"), request.value(QStringLiteral("message")) },
            { QStringLiteral("time"), invitation->modifyTime } });
        // The push goes to the opposite side; the writer gets the updated invitation in the reply.
        context.tell(byInviter ? invitation->invitee : invitation->inviter, kSyncInvitations);
        return localReply(QStringLiteral("invitation"), context.invitationMap(user, *invitation));
    };
}

} // namespace

// The seeding runs before the handlers are registered, so the first request already sees the
// prepared contacts.
void registerContactHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server)
{
    auto book = std::make_shared<ContactBook>();
    // Each pair gives the owner a contact in one direction only; a mutual contact needs a second
    // pair with the names swapped. All seeded entries get the time 1, and a repeated pair adds
    // nothing.
    for (const QVariant& item : server.data().extras.value(QStringLiteral("contacts")).toList()) {
        const QVariantMap pair = item.toMap();
        book->add(pair.value(QStringLiteral("owner")).toString(),
            pair.value(QStringLiteral("contact")).toString(), 1);
    }
    // Whoever has the user among their contacts or shares an invitation with them syncs those
    // again, and sees their new head.
    QObject::connect(&server, &CWQLocalServer::cardChanged, &server, [book, &server](const QString& user) {
        const auto tell = [&server](const QString& who, int synchType) {
            server.pushTo(
                who, PTCL_NOTIFY_BATCH_SYNCH, QVariantMap { { QStringLiteral("synchType"), synchType } });
        };
        for (auto it = book->contacts.constBegin(); it != book->contacts.constEnd(); ++it) {
            for (const Contact& contact : it.value()) {
                if (contact.person == user) {
                    tell(it.key(), kSyncContacts);
                    // A person appears at most once in an owner's list, so the rest of it need not
                    // be searched.
                    break;
                }
            }
        }
        // Two people can share several invitations. The set makes sure that each gets one push per
        // card change: with three invitations between A and B, B is told once.
        QSet<QString> told;
        for (const Invitation& invitation : qAsConst(book->invitations)) {
            // Gives the opposite side of the invitation, or an empty string when the user has no
            // part in it. An invitee without an account gives an empty string too, and both cases
            // are skipped below.
            const QString other = invitation.inviter == user ? invitation.invitee
                : invitation.invitee == user                 ? invitation.inviter
                                                             : QString();
            if (invitation.status != 1 && !other.isEmpty() && !told.contains(other)) {
                told.insert(other);
                tell(other, kSyncInvitations);
            }
        }
    });
    handlers.addSignedIn(PTCL_QUERY_CONTACT_LIST,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap&) -> std::optional<QVariantMap> {
                QVariantList list;
                // value() returns a copy and, unlike the subscript, adds no entry for a user
                // without contacts, who simply gets an empty list.
                for (const Contact& contact : context.book.contacts.value(user))
                    list.append(context.contactMap(user, contact));
                QVariantMap reply = localReply(QStringLiteral("contactList"), list);
                reply.insert(QStringLiteral("serverSynchTime"), context.now());
                return reply;
            }));
    handlers.addSignedIn(PTCL_SEARCH_CONTACTS,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                const QString keyword = request.value(QStringLiteral("_keyword")).toString();
                QVariantList list;
                for (const Contact& contact : context.book.contacts.value(user)) {
                    const QVariantMap map = context.contactMap(user, contact);
                    // Matching runs on the finished map, so it sees the current directory name and
                    // mobile. An empty keyword is contained in every string and therefore returns
                    // the full list.
                    if (map.value(QStringLiteral("name")).toString().contains(keyword, Qt::CaseInsensitive)
                        || map.value(QStringLiteral("mobile")).toString().contains(keyword))
                        list.append(map);
                }
                return localReply(QStringLiteral("contactList"), list);
            }));
    handlers.addSignedIn(PTCL_ADD_TOP_CONTACT,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                const QString person = request.value(QStringLiteral("userUniId")).toString();
                // Only directory members other than the user can be added, and no invitation or
                // consent is involved.
                if (person == user || !context.server.directory().memberByUserUniId(person))
                    return localReply(StateUnknownPerson, QStringLiteral("No such person"));
                // Adding the same person twice succeeds and answers with the first contact, same
                // id included.
                return localReply(QStringLiteral("contact"),
                    context.contactMap(user, context.book.add(user, person, context.now())));
            }));
    handlers.addSignedIn(PTCL_MODIFY_CONTACT,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                Contact* contact
                    = context.book.find(user, request.value(QStringLiteral("contactId")).toULongLong());
                if (!contact)
                    return localReply(StateNoContact, QStringLiteral("No such contact"));
                // A field missing from the request stays as it is, while one that is present but
                // empty clears the remarks. Testing the value alone could not tell these two cases
                // apart.
                if (request.contains(QStringLiteral("remarks")))
                    contact->remarks = request.value(QStringLiteral("remarks")).toString();
                if (request.contains(QStringLiteral("marked")))
                    contact->marked = request.value(QStringLiteral("marked")).toInt();
                return localReply();
            }));
    handlers.addSignedIn(PTCL_DELETE_CONTACT,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                const quint64 id = request.value(QStringLiteral("contactId")).toULongLong();
                QList<Contact>& list = context.book.contacts[user];
                for (int i = 0; i < list.size(); ++i) {
                    if (list.at(i).id == id) {
                        list.removeAt(i);
                        // Returning right after the removal matters, since the later entries have
                        // moved down by one. Only the user's own entry goes; the other person's
                        // list keeps theirs.
                        return localReply();
                    }
                }
                return localReply(StateNoContact, QStringLiteral("No such contact"));
            }));
    handlers.addSignedIn(PTCL_QUERY_SELF_OUTER_PERMISSION,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap&) -> std::optional<QVariantMap> {
                // Permission and limit are fixed answers; only the count comes from the book.
                QVariantMap reply = localReply(QStringLiteral("permitted"), 1);
                reply.insert(QStringLiteral("limit"), 500);
                reply.insert(QStringLiteral("currentCount"), context.book.contacts.value(user).size());
                return reply;
            }));
    handlers.addSignedIn(PTCL_INVITE_CONTACT_BY_MOBILE,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                const QString mobile = request.value(QStringLiteral("mobile")).toString();
                // A number without an account is still accepted: the invitee id stays empty and
                // the invitation is kept under the mobile.
                const CWQLocalDirectory::Member* member = context.server.directory().memberByMobile(mobile);
                return invite(context, user, member ? member->userUniId : QString(), mobile,
                    request.value(QStringLiteral("name")).toString(),
                    request.value(QStringLiteral("message")).toString());
            }));
    handlers.addSignedIn(PTCL_INVITE_CONTACT_BY_USERUNIID,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                const QString invitee = request.value(QStringLiteral("userUniId")).toString();
                const CWQLocalDirectory::Member* member
                    = context.server.directory().memberByUserUniId(invitee);
                // Unlike an invitation by mobile, this one needs an existing member, whose mobile
                // is then taken from the directory.
                if (!member)
                    return localReply(StateUnknownPerson, QStringLiteral("No such person"));
                // The member's name is used only when the request has no name field; an empty name
                // that was sent stays empty.
                return invite(context, user, invitee, member->mobile,
                    request.value(QStringLiteral("name"), member->name).toString(),
                    request.value(QStringLiteral("message")).toString());
            }));
    handlers.addSignedIn(PTCL_ACCEPT_CONTACT_INVITATION,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                Invitation* invitation
                    = context.book.invitation(request.value(QStringLiteral("invitationId")).toULongLong());
                // Accepting works once. A second attempt finds status 2 and is answered as if the
                // invitation did not exist.
                if (!invitation || invitation->status != 0)
                    return localReply(StateNoInvitation, QStringLiteral("No such invitation"));
                if (invitation->invitee != user)
                    return localReply(StateNotYours, QStringLiteral("Only the invitee may accept"));
                invitation->status = 2;
                invitation->modifyTime = context.now();
                // Both directions are added with the time of acceptance, and a direction that
                // already exists is left alone. This touches only the contact lists, so the
                // invitation pointer stays valid for the code below.
                context.book.add(invitation->inviter, user, invitation->modifyTime);
                context.book.add(user, invitation->inviter, invitation->modifyTime);
                // Both sides now have a new contact and a changed invitation, so each gets both
                // synchronisation types.
                for (const QString& side : { invitation->inviter, user }) {
                    context.tell(side, kSyncContacts);
                    context.tell(side, kSyncInvitations);
                }
                return localReply(QStringLiteral("invitation"), context.invitationMap(user, *invitation));
            }));
    handlers.addSignedIn(PTCL_SEND_INVITE_MESSAGE, withBook(book, invitationMessage(true)));
    handlers.addSignedIn(PTCL_REPLY_INVITE_MESSAGE, withBook(book, invitationMessage(false)));
    handlers.addSignedIn(PTCL_QUERY_CONTACT_INVITATION_LIST,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap&) -> std::optional<QVariantMap> {
                QVariantList list;
                for (const Invitation& invitation : context.book.invitations) {
                    // Accepted invitations stay in the list for both sides; only deleted ones are
                    // left out.
                    if (invitation.status != 1 && (invitation.inviter == user || invitation.invitee == user))
                        list.append(context.invitationMap(user, invitation));
                }
                QVariantMap reply = localReply(QStringLiteral("invitationList"), list);
                // A user who never marked anything as read gets 0 here.
                reply.insert(QStringLiteral("lastReadTime"), context.book.lastRead.value(user));
                reply.insert(QStringLiteral("serverSynchTime"), context.now());
                return reply;
            }));
    handlers.addSignedIn(PTCL_DELETE_CONTACT_INVITATION,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                Invitation* invitation
                    = context.book.invitation(request.value(QStringLiteral("invitationId")).toULongLong());
                // Either side may delete, whatever the status. An outsider gets the same answer as
                // for an unknown id.
                if (!invitation || (invitation->inviter != user && invitation->invitee != user))
                    return localReply(StateNoInvitation, QStringLiteral("No such invitation"));
                // The entry stays in the list and is only marked, so it disappears from the
                // invitation list for both sides and fails the pending checks. Contacts from an
                // earlier acceptance remain.
                invitation->status = 1;
                invitation->modifyTime = context.now();
                return localReply();
            }));
    handlers.addSignedIn(PTCL_MARK_INVITATIONS_BEEN_READ,
        withBook(book,
            [](const ContactContext& context, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                qint64& last = context.book.lastRead[user];
                // The read mark only moves forward: with 50 stored, a late request carrying 30
                // leaves 50. A missing value converts to 0 and changes nothing.
                last = qMax(last, request.value(QStringLiteral("maxModifyTime")).toLongLong());
                return localReply(QStringLiteral("serverTime"), context.now());
            }));
}
