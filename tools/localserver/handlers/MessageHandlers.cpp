// Instant messages: sending and relaying as pushes, synchronisation by pages, history,
// revoke and deletion.
#include "core/CWQCommonText.h"
#include "protocol/packets/MessagePackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>

namespace {

// Handles instant messages on top of the server's message store, which keeps them, pages them and
// decides what each participant sees. Sending checks the recipient, stores the message once and
// pushes it to the participants; revoking pushes likewise, while syncing, history and deletion
// answer the asking user alone. The handlers hold no state of their own, so what one command
// stores, the next one finds in the store. In send, the check for a repeated request has to come
// before anything is stored.
enum MessageState {
    StateBadMessage = 20,
    StateNotMember = 21,
    StateNotYours = 22,
    StateNoMessage = 23,
    StateNoRecipient = 24,
};

// A one-to-one dialog names a user of the platform or one of its public accounts.
bool knownUser(CWQLocalServer& server, const QString& userUniId)
{
    // Accounts and directory members are two separate sources, and being in either is enough.
    if (server.data().accountByUserUniId(userUniId) || server.directory().memberByUserUniId(userUniId))
        return true;
    // Public accounts are plain maps in the data file's extras; without such an entry the list is
    // empty and the user counts as unknown.
    for (const QVariant& item : server.data().extras.value(QStringLiteral("publicAccounts")).toList())
        if (item.toMap().value(QStringLiteral("userUniId")).toString() == userUniId)
            return true;
    return false;
}

// Works in a fixed order: shape of the request, repeated request, recipient, then storing and
// pushing. Every refusal comes before store.add, so a refused message leaves no trace in the
// store.
std::optional<QVariantMap> send(CWQLocalSession& session, const QString& user, const QVariantMap& request)
{
    CWQLocalServer& server = session.server();
    CWQLocalMessageStore& store = server.messages();
    QVariantMap body = request.value(QStringLiteral("userMessage")).toMap();
    const QString dialogId = body.value(QStringLiteral("dialogId")).toString();
    // Writing to oneself is refused along with an empty dialog id.
    if (dialogId.isEmpty() || dialogId == user)
        return localReply(StateBadMessage, QStringLiteral("The message has no recipient"));
    // The request's "transactionId" goes first; the id inside the message is used when the request
    // has none.
    const QString clientRecordId
        = request.value(QStringLiteral("transactionId"), body.value(QStringLiteral("clientRecordId")))
              .toString();
    // A request sent again after a lost reply gets the first answer, and nobody gets the message twice.
    if (const CWQLocalMessageStore::Message* before = store.sentBefore(user, clientRecordId)) {
        // Carries the id and time of the stored message, so the client cannot tell this from the
        // first reply. As it comes before the recipient checks, a repeat is answered even if the
        // sender has left the group since.
        QVariantMap reply = localReply(QStringLiteral("userMessageId"), before->id);
        reply.insert(QStringLiteral("serverTime"), before->time);
        return reply;
    }
    QString domain;
    // 0 means the dialog id is not a group's and is then taken for a user's; the domain is filled
    // in by the call.
    const quint64 qunId = CWQCommon::parseGroupDialogId(dialogId, domain);
    // Right for a one-to-one dialog; for a group it is replaced by the active members below.
    QStringList participants { user, dialogId };
    if (qunId != 0) {
        // A group's dialog id carries the platform's domain; without it, it names no dialog.
        if (domain != server.domain())
            return localReply(StateNoRecipient, QStringLiteral("No such conversation"));
        const CWQLocalGroups::Group* group = server.groups().group(qunId);
        // An unknown group and a group without the sender get the same answer.
        if (!group || !group->hasMember(user))
            return localReply(StateNotMember, QStringLiteral("You are not a member of this group"));
        participants = group->activeMembers();
    } else if (!knownUser(server, dialogId)) {
        return localReply(StateNoRecipient, QStringLiteral("No such conversation"));
    }
    // The sender is who signed in, whatever the body says.
    body.insert(QStringLiteral("sender"), user);
    // Writes back the id that was really used, so the stored message carries the one sentBefore
    // was asked about.
    body.insert(QStringLiteral("clientRecordId"), clientRecordId);
    const CWQLocalMessageStore::Message& message = store.add(user, dialogId, qunId != 0, participants, body);
    // The sender is a participant too: their other connections get the message by push, and the
    // sending one, handed over as the session to leave out, learns its id from the reply. The body
    // is made per participant by viewFor.
    for (const QString& participant : participants) {
        server.pushTo(participant, PTCL_NOTIFY_INSTANT_MESSAGE,
            QVariantMap { { QStringLiteral("userMessage"), store.viewFor(message, participant) },
                { QStringLiteral("mute"), 0 } },
            &session);
    }
    QVariantMap reply = localReply(QStringLiteral("userMessageId"), message.id);
    reply.insert(QStringLiteral("serverTime"), message.time);
    return reply;
}

std::optional<QVariantMap> sync(CWQLocalSession& session, const QString& user, const QVariantMap& request)
{
    // Absent numbers count as 0, and a request without a batch size gets pages of up to 500 as the
    // size passed on.
    const CWQLocalMessageStore::Page page = session.server().messages().syncPage(user,
        request.value(QStringLiteral("lastSynchTime")).toLongLong(),
        request.value(QStringLiteral("synchBeginTime")).toLongLong(),
        request.value(QStringLiteral("maxServerRecId")).toULongLong(),
        request.value(QStringLiteral("batchSize"), 500).toInt());
    QVariantMap reply = localReply(QStringLiteral("serverSynchTime"), page.serverSynchTime);
    reply.insert(QStringLiteral("synchUserMessageCmds"), page.commands);
    reply.insert(QStringLiteral("dialogBeenReadList"), page.readMarks);
    return reply;
}

// Makes the handler for both directions; the two history commands differ in this flag alone. The
// message id in the request is the point from which the page is counted.
CWQLocalHandlers::UserHandler historyPage(bool newer)
{
    return [newer](CWQLocalSession& session, const QString& user,
               const QVariantMap& request) -> std::optional<QVariantMap> {
        // A "type" of 1 asks for attachments. Without a named attachment type "any" is passed, and
        // an ordinary query passes a null string instead.
        const bool media = request.value(QStringLiteral("type")).toInt() == 1;
        const QVariantList page
            = session.server().messages().history(user, request.value(QStringLiteral("dialogId")).toString(),
                request.value(QStringLiteral("userMessageId")).toULongLong(), newer,
                request.value(QStringLiteral("count"), 20).toInt(),
                media ? request.value(QStringLiteral("attachmentType"), QStringLiteral("any")).toString()
                      : QString());
        return localReply(QStringLiteral("userMessages"), page);
    };
}

std::optional<QVariantMap> revoke(CWQLocalSession& session, const QString& user, const QVariantMap& request)
{
    CWQLocalServer& server = session.server();
    const quint64 id = request.value(QStringLiteral("messageId")).toULongLong();
    const CWQLocalMessageStore::Message* message = server.messages().message(id);
    // A message already revoked counts as missing, so a second revoke sends no second round of
    // pushes.
    if (!message || message->revoked)
        return localReply(StateNoMessage, QStringLiteral("No such message"));
    if (message->sender != user)
        return localReply(StateNotYours, QStringLiteral("Only the sender may revoke a message"));
    // Participants and domain are copied out first, because the pointer leads into the store that
    // revoke is about to change.
    const QStringList participants = message->participants;
    const QString domain = message->body.value(QStringLiteral("recordDomain")).toString();
    server.messages().revoke(id);
    for (const QString& participant : participants)
        server.pushTo(participant, PTCL_NOTIFY_REVOKE_MESSAGE,
            QVariantMap { { QStringLiteral("messageId"), id }, { QStringLiteral("recordDomain"), domain } },
            &session);
    return localReply();
}

} // namespace

void registerMessageHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.addSignedIn(PTCL_SEND_INSTANT_MESSAGE, send);
    handlers.addSignedIn(PTCL_SYNC_MESSAGES, sync);
    handlers.addSignedIn(PTCL_QUERY_HISTORY_MESSAGES, historyPage(false));
    handlers.addSignedIn(PTCL_QUERY_NEW_USER_MESSAGE, historyPage(true));
    handlers.addSignedIn(PTCL_REVOKE_MESSAGE, revoke);
    handlers.addSignedIn(PTCL_DELETE_QUN_MESSAGE,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            int deleted = 0;
            // Ids that cannot be deleted are passed over. Of three ids with one unknown the
            // command still succeeds; it fails when not a single one was deleted.
            for (const QVariant& id : request.value(QStringLiteral("userMessageIdList")).toList())
                deleted += session.server().messages().deleteFor(id.toULongLong(), user) ? 1 : 0;
            if (deleted == 0)
                return localReply(StateNoMessage, QStringLiteral("No such message"));
            return localReply();
        });
    handlers.addSignedIn(PTCL_DELETE_MESSAGE_SESSION,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            // An empty conversation is no error here: the count only goes to the log.
            const int deleted = session.server().messages().deleteDialog(
                user, request.value(QStringLiteral("dialogId")).toString());
            qCInfo(lcLocalServer) << "localserver: conversation deleted," << deleted << "messages";
            return localReply();
        });
}
