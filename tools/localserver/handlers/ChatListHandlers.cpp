// The conversation list: pinned conversations, read marks, conversation records, link
// cards, and the public accounts a user subscribes to.
#include "core/CWQCommonText.h"
#include "core/CWQJsonWriter.h"
#include "protocol/packets/ChatListPackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QSet>

#include <memory>

namespace {

// What the chat-list commands keep per user while the server runs.
struct ChatListState {
    // The last known state of one conversation's pinning. An unpinned conversation keeps its
    // record with pinned set to false, because a deleted one could not be reported to clients that
    // still show it as pinned.
    struct Pin {
        QVariantMap dialog;
        // The tick of the latest change, whether pinning or unpinning; the sync compares it with
        // the client's last sync time.
        qint64 time = 0;
        bool pinned = true;
    };
    // Keyed by user and then by dialogId, so one user's pins never show up for another.
    QHash<QString, QHash<QString, Pin>> pins;
    // Holds the exceptions, by the account's userUniId: a user without an entry counts as
    // subscribed to every public account.
    QHash<QString, QSet<QString>> unsubscribed;
};

// Read from the server's data at each call, and an empty list if the data has no such entry.
QVariantList publicAccounts(const CWQLocalServer& server)
{
    return server.data().extras.value(QStringLiteral("publicAccounts")).toList();
}

// Works on its own copy of the account, since the flag differs from user to user and must not end
// up in the shared data.
QVariantMap accountWithFlag(QVariantMap account, bool subscribed)
{
    account.insert(QStringLiteral("isSubscribed"), subscribed ? 1 : 0);
    return account;
}

} // namespace

// The handlers that need the pins or subscriptions share one state object through the captured
// pointer, which keeps it alive as long as any of them exists. Pinning and unpinning write the
// records that the sync and the conversation query read.
void registerChatListHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    auto state = std::make_shared<ChatListState>();
    handlers.addSignedIn(PTCL_SYNC_TOP_DIALOG,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            // A client that sends no time gets 0, and so receives every record with a later tick,
            // unpinned ones included.
            const qint64 since = request.value(QStringLiteral("lastSynchTime")).toLongLong();
            QVariantList commands;
            // value returns a copy and, unlike the index operator, adds no entry for a user who
            // never pinned anything.
            const auto pins = state->pins.value(user);
            for (auto it = pins.constBegin(); it != pins.constEnd(); ++it) {
                // Strictly later, so a change at exactly the last sync time is not sent again:
                // with records at 5 and 9 and a last sync of 5, only the one at 9 goes out. Action
                // 0 pins and 1 unpins. The hash has no order, so the commands may come in any
                // sequence; serverRecId carries the tick of each.
                if (it->time > since)
                    commands.append(QVariantMap { { QStringLiteral("action"), it->pinned ? 0 : 1 },
                        { QStringLiteral("serverRecId"), it->time },
                        { QStringLiteral("userDialog"), it->dialog } });
            }
            QVariantMap reply = localReply(QStringLiteral("synchTopDialogCmds"), commands);
            // Comes from the same tick source as the pin times, so a client can send it back as
            // lastSynchTime and have it compared with them directly.
            reply.insert(QStringLiteral("serverSynchTime"), session.server().messages().tick());
            return reply;
        });
    handlers.addSignedIn(PTCL_ADD_TOP_DIALOG,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            QVariantMap dialog = request.value(QStringLiteral("userDialog")).toMap();
            // The id at the top level of the request wins, and the one inside userDialog is used
            // only when that key is absent. A top-level id sent empty is therefore refused below.
            const QString dialogId
                = request.value(QStringLiteral("dialogId"), dialog.value(QStringLiteral("dialogId")))
                      .toString();
            if (dialogId.isEmpty())
                return localReply(20, QStringLiteral("No conversation named"));
            // One tick serves both topTime and the record's time, so the sync and the conversation
            // query report the same moment.
            const qint64 now = session.server().messages().tick();
            dialog.insert(QStringLiteral("dialogId"), dialogId);
            dialog.insert(QStringLiteral("topFlag"), 1);
            dialog.insert(QStringLiteral("topTime"), now);
            // Pinning again replaces the whole record under a new time, which makes the next sync
            // send it again.
            state->pins[user].insert(dialogId, ChatListState::Pin { dialog, now, true });
            return localReply(QStringLiteral("userDialog"), dialog);
        });
    handlers.addSignedIn(PTCL_DELETE_TOP_DIALOG,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString dialogId = request.value(QStringLiteral("dialogId")).toString();
            // A reference, because the changes below must reach the stored records and not a copy.
            auto& pins = state->pins[user];
            // Without this check the index operator would create an empty record for an unknown
            // id, and the sync would send it out. Unpinning something never pinned changes no
            // record and is still answered as a success.
            if (pins.contains(dialogId)) {
                pins[dialogId].pinned = false;
                // The new time is what makes the sync pick up the change: pinned at 10, synced at
                // 12 and unpinned at 15, the record goes out again with action 1 because 15 is
                // greater than 12.
                pins[dialogId].time = session.server().messages().tick();
                pins[dialogId].dialog.insert(QStringLiteral("topFlag"), 0);
            }
            return localReply();
        });
    handlers.addSignedIn(PTCL_MARK_DIALOG_BEEN_READ,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString dialogId = request.value(QStringLiteral("dialogId")).toString();
            const quint64 last = request.value(QStringLiteral("lastReadMessageId")).toULongLong();
            // Stored before the push, so a client that reacts to the notice by asking the server
            // finds the mark already set.
            session.server().messages().markRead(user, dialogId, last);
            // The user's other clients learn of it at once.
            session.server().pushTo(user, PTCL_NOTIFY_DIALOG_BEEN_READ,
                QVariantMap {
                    { QStringLiteral("dialogId"), dialogId }, { QStringLiteral("lastReadMessageId"), last } },
                &session);
            return localReply();
        });
    handlers.addSignedIn(PTCL_QUERY_USER_DIALOG,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            const auto pins = state->pins.value(user);
            QVariantList dialogs;
            for (const QVariant& id : request.value(QStringLiteral("userDiaglogIdList")).toList()) {
                const QString dialogId = id.toString();
                // Each requested id yields exactly one entry, in the order asked. An id that names
                // nothing known comes back with only its dialogId instead of failing the whole
                // request.
                QVariantMap dialog { { QStringLiteral("dialogId"), dialogId } };
                QString domain;
                // A non-zero result means the id has the form of a group conversation, and domain
                // is filled in by the same call. Zero sends the id on to the lookup of a person.
                if (const quint64 qunId = CWQCommon::parseGroupDialogId(dialogId, domain)) {
                    // Without the platform's domain the id names no group, as a message to it is refused.
                    const CWQLocalGroups::Group* group
                        = domain == server.domain() ? server.groups().group(qunId) : nullptr;
                    if (!group) {
                        dialogs.append(dialog);
                        continue;
                    }
                    dialog.insert(QStringLiteral("name"), group->name);
                    // A group's picture is one of the settings its changes carry.
                    dialog.insert(QStringLiteral("photoResId"),
                        group->settings.value(QStringLiteral("photoResId"), QString()));
                    // The client keeps these kinds as they come: 0 a conversation group, 2 a person.
                    dialog.insert(QStringLiteral("dialogType"), 0);
                } else if (const auto* member = server.directory().memberByUserUniId(dialogId)) {
                    dialog.insert(QStringLiteral("name"), member->name);
                    dialog.insert(QStringLiteral("photoResId"), member->photoResId);
                    dialog.insert(QStringLiteral("dialogType"), 2);
                } else {
                    dialogs.append(dialog);
                    continue;
                }
                // The user's own pinning of the conversation, as the pinned list holds it.
                const auto pin = pins.constFind(dialogId);
                // Finding a record is not enough, since unpinned conversations keep theirs. The
                // end test must come first, because the end iterator may not be dereferenced.
                const bool pinned = pin != pins.constEnd() && pin->pinned;
                dialog.insert(QStringLiteral("topFlag"), pinned ? 1 : 0);
                // An unpinned conversation reports 0, as the record's time would then be the
                // moment of unpinning.
                dialog.insert(QStringLiteral("topTime"), pinned ? pin->time : 0);
                dialogs.append(dialog);
            }
            return localReply(QStringLiteral("userDialogList"), dialogs);
        });
    handlers.addSignedIn(PTCL_QUERY_HTML_MICRO_CARD,
        [](CWQLocalSession&, const QString&, const QVariantMap& request) -> std::optional<QVariantMap> {
            // The page is not fetched: the address itself serves as title, and the description is
            // fixed.
            const QString url = request.value(QStringLiteral("sourceUrl")).toString();
            const QVariantMap card { { QStringLiteral("title"), url }, { QStringLiteral("url"), url },
                { QStringLiteral("description"), QStringLiteral("A page on the local server") } };
            // The card travels as JSON text inside a string field, not as a nested object.
            return localReply(QStringLiteral("microCard"), QString::fromUtf8(CWQJsonWriter::toJson(card)));
        });
    handlers.addSignedIn(PTCL_QUERY_MY_SUBSCRIBE_SPOKESPERSONS,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString keyword = request.value(QStringLiteral("_keyWord")).toString();
            QVariantList list;
            for (const QVariant& item : publicAccounts(session.server())) {
                const QVariantMap account = item.toMap();
                const bool subscribed = !state->unsubscribed.value(user).contains(
                    account.value(QStringLiteral("userUniId")).toString());
                // An empty keyword lists the user's subscriptions, while any other searches all
                // accounts by name, whatever the subscription. A user who left an account called
                // News does not see it in the plain list, but finds it with "new", flagged
                // isSubscribed 0.
                if (keyword.isEmpty() ? subscribed
                                      : account.value(QStringLiteral("name"))
                                            .toString()
                                            .contains(keyword, Qt::CaseInsensitive))
                    list.append(accountWithFlag(account, subscribed));
            }
            QVariantMap reply = localReply(QStringLiteral("spokespersons"), list);
            reply.insert(QStringLiteral("serverSynchTime"), session.server().messages().tick());
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_SPOKESPERSON_BY_USERUNIIDS,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QStringList ids = request.value(QStringLiteral("spokespersonUserUniIds")).toStringList();
            QVariantList list;
            for (const QVariant& item : publicAccounts(session.server())) {
                const QString id = item.toMap().value(QStringLiteral("userUniId")).toString();
                // The result follows the order of the public accounts and not that of the ids
                // asked for. Unknown ids are left out, and unsubscribed accounts are included with
                // their flag at 0.
                if (ids.contains(id))
                    list.append(accountWithFlag(item.toMap(), !state->unsubscribed.value(user).contains(id)));
            }
            return localReply(QStringLiteral("spokespersons"), list);
        });
    handlers.addSignedIn(PTCL_MODIFY_SUBSCRIPTION_RELATION,
        [state](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString loginName = request.value(QStringLiteral("spokespersonLoginName")).toString();
            for (const QVariant& item : publicAccounts(session.server())) {
                const QVariantMap account = item.toMap();
                // The login name has to match exactly, including case, and the first account that
                // matches settles the request.
                if (account.value(QStringLiteral("loginName")).toString() != loginName)
                    continue;
                // The request names the account by login name, but the set is kept by userUniId,
                // which is what both queries look up.
                const QString id = account.value(QStringLiteral("userUniId")).toString();
                // 0 subscribes (the field's default), anything else unsubscribes.
                if (request.value(QStringLiteral("operation")).toInt() == 0)
                    state->unsubscribed[user].remove(id);
                else
                    state->unsubscribed[user].insert(id);
                // Repeating an operation is harmless, since adding to or removing from a set twice
                // leaves it the same.
                return localReply();
            }
            // Reached only when no account matched, so the subscriptions are unchanged.
            return localReply(404, QStringLiteral("No such public account"));
        });
}
