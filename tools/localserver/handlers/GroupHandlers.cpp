// Group conversations: synchronisation, creation, members, roles, settings and
// dismissal, with the pushes that tell the other members.
#include "protocol/packets/GroupPackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <memory>

namespace {

// Answers the commands on group conversations and pushes each change to the people it concerns.
// Most commands pass through inGroup, which finds the group, checks that the user belongs to it
// and hands the handler a GroupContext; creating, syncing and answering an invitation are
// registered directly, since they do not start from a membership. A handler changes the server's
// group store, pushes to the others and returns the reply for the acting connection. Lists of whom
// to tell are copied before or after the change, depending on who must hear of it, so that order
// matters.
enum GroupState {
    StateNoGroup = 30,
    StateNotMember = 31,
    // Also the answer when a command is reserved for the creator, as dismissing the group and
    // naming managers are.
    StateNotManager = 32,
    // Covers adding and removing alike: the request was allowed, but it changed nobody's
    // membership.
    StateNoMembers = 33,
    StateNotInvited = 34,
    StateBadReply = 35,
};

using Group = CWQLocalGroups::Group;

// Replies and pushes of one command, with the server's directory at hand.
struct GroupContext {
    CWQLocalServer& server;
    // The connection that sent the command; push hands it to pushTo as the one to leave out.
    CWQLocalSession& session;

    QString domain() const { return server.domain(); }
    QVariantMap groupMap(const Group& group) const
    {
        return server.groups().groupMap(group, server.directory(), domain());
    }
    QVariantList members(const Group& group, const QStringList& users) const
    {
        return server.groups().memberMaps(group, users, server.directory(), domain());
    }
    // To every listed user, the acting connection left out (its reply says it all).
    void push(const QStringList& users, quint32 command, QVariantMap body) const
    {
        // The body is taken by value, so the domain goes into a copy and the caller's map stays as
        // it was.
        body.insert(QStringLiteral("recordDomain"), domain());
        for (const QString& user : users)
            server.pushTo(user, command, body, &session);
    }
    // Groups take their times from the message store's tick, so changes of groups and messages are
    // dated by one clock.
    qint64 now() const { return server.messages().tick(); }
    // The people a request names: its users, then those of the departments it invites.
    QStringList invited(const QVariantMap& request) const
    {
        // The named users come first and a department's people are added only if not yet listed:
        // users a and b with a department of b and c give a, b, c.
        QStringList users = request.value(QStringLiteral("userUniIdList")).toStringList();
        for (const QString& user :
            server.directory().usersOfDepartments(request.value(QStringLiteral("invitedGroups")).toList()))
            if (!users.contains(user))
                users.append(user);
        return users;
    }
};

// Any role text that is not empty counts as managing, not just the one PTCL_CONVGROUP_SET_MANAGER
// gives. Somebody unknown to the group, or whose status is not 0, is no manager even if a role is
// still recorded.
bool isManager(const Group& group, const QString& user)
{
    const CWQLocalGroups::Member* member = group.member(user);
    return member && member->status == 0 && !member->role.isEmpty();
}

// Finds the group of the request for a member of it, or says why not.
const Group* memberGroup(CWQLocalServer& server, const QString& user, const QVariantMap& request,
    std::optional<QVariantMap>* refusal)
{
    // A change of the group names it inside the group record.
    const QVariant qunId = request.value(
        QStringLiteral("qunId"), request.value(QStringLiteral("qun")).toMap().value(QStringLiteral("id")));
    // A missing or unreadable id turns into 0 here and ends as "No such group" unless the store
    // has a group under 0.
    const Group* group = server.groups().group(qunId.toULongLong());
    // A dismissed group is still in the store, so finding it is not enough; it has to be refused
    // here to look gone.
    if (!group || group->dismissed)
        *refusal = localReply(StateNoGroup, QStringLiteral("No such group"));
    else if (!group->hasMember(user))
        *refusal = localReply(StateNotMember, QStringLiteral("You are not a member of this group"));
    else
        return group;
    // A null result comes with the refusal filled in, and inGroup returns that refusal as it is; a
    // new way out of this function has to keep the two together.
    return nullptr;
}

using GroupHandler = std::function<std::optional<QVariantMap>(
    const GroupContext& context, const Group& group, const QString& user, const QVariantMap& request)>;

// Wraps a handler so that it runs only for a member of an existing, undismissed group. The handler
// gets the group as const and goes back to the server's store by qunId to change it.
CWQLocalHandlers::UserHandler inGroup(GroupHandler handler)
{
    return [handler = std::move(handler)](CWQLocalSession& session, const QString& user,
               const QVariantMap& request) -> std::optional<QVariantMap> {
        std::optional<QVariantMap> refusal;
        const Group* group = memberGroup(session.server(), user, request, &refusal);
        if (!group)
            return refusal;
        // The context holds references to the server and the session, so it is made anew for each
        // command and should not be kept after the handler returns.
        return handler(GroupContext { session.server(), session }, *group, user, request);
    };
}

// Open to any member, unlike removeMembers, which asks for a manager. Two kinds of push go out:
// those who were there learn of the new members, and the new members get the whole group, which
// they do not have yet.
std::optional<QVariantMap> addMembers(
    const GroupContext& context, const Group& group, const QString& user, const QVariantMap& request)
{
    // Copied before the change, so the people just added are not in it and do not get the push
    // about themselves.
    const QStringList before = group.activeMembers();
    // The store returns the people it really added; the pushes and the reply go by that list, not
    // by what the request asked for.
    const QStringList added
        = context.server.groups().addMembers(group.qunId, context.invited(request), user, context.now());
    if (added.isEmpty())
        return localReply(StateNoMembers, QStringLiteral("Nobody to add"));
    // Looked up again after the change, so the maps below describe the group with its new members.
    const Group& changed = *context.server.groups().group(group.qunId);
    const QVariantList members = context.members(changed, added);
    context.push(before, PTCL_CONVGROUP_NOTIFY_ADD_MEMBER,
        QVariantMap { { QStringLiteral("qunId"), group.qunId }, { QStringLiteral("qunMembers"), members },
            { QStringLiteral("inviterLoginName"), user } });
    context.push(added, PTCL_CONVGROUP_NOTIFY_CREATE,
        QVariantMap { { QStringLiteral("qun"), context.groupMap(changed) } });
    // The acting connection is left out of the pushes, so its reply has to carry the new members'
    // records itself.
    QVariantMap reply = localReply(QStringLiteral("qunId"), group.qunId);
    reply.insert(QStringLiteral("qunMembers"), members);
    return reply;
}

std::optional<QVariantMap> removeMembers(
    const GroupContext& context, const Group& group, const QString& user, const QVariantMap& request)
{
    if (!isManager(group, user))
        return localReply(StateNotManager, QStringLiteral("Only managers may remove members"));
    // Taken before the removal so that the removed are still in it: they too must hear that they
    // are out.
    const QStringList before = group.activeMembers();
    const QStringList removed = context.server.groups().removeMembers(
        group.qunId, request.value(QStringLiteral("userUniIdList")).toStringList(), context.now());
    // With nobody removed there is nothing to tell, so the command ends before the push.
    if (removed.isEmpty())
        return localReply(StateNoMembers, QStringLiteral("Nobody to remove"));
    context.push(before, PTCL_CONVGROUP_NOTIFY_REMOVE_MEMBER,
        QVariantMap { { QStringLiteral("qunId"), group.qunId }, { QStringLiteral("sourceUserUniId"), user },
            { QStringLiteral("removedUserUniIds"), removed } });
    return localReply();
}

// Changes only what the request's "qun" record contains, so a client may send a single field.
// Name, sign and confirm flag are set here, the rest is left to changeSettings.
std::optional<QVariantMap> update(
    const GroupContext& context, const Group& group, const QString& user, const QVariantMap& request)
{
    if (!isManager(group, user))
        return localReply(StateNotManager, QStringLiteral("Only managers may change the group"));
    const QVariantMap qun = request.value(QStringLiteral("qun")).toMap();
    // The handler's own group is const; this lookup by the same id gives the one that may be
    // written.
    Group* changed = context.server.groups().group(group.qunId);
    // An empty name is passed over and the old one stays, whereas an empty sign below is taken and
    // clears the sign.
    if (qun.contains(QStringLiteral("name")) && !qun.value(QStringLiteral("name")).toString().isEmpty())
        changed->name = qun.value(QStringLiteral("name")).toString();
    if (qun.contains(QStringLiteral("sign")))
        changed->sign = qun.value(QStringLiteral("sign")).toString();
    // Stored as 0 or 1 whatever arrives: 1 stays 1, while 2, -1 or unreadable text become 0.
    if (qun.contains(QStringLiteral("confirmFlag")))
        changed->confirmFlag = qun.value(QStringLiteral("confirmFlag")).toInt() == 1 ? 1 : 0;
    // The picture, the introduction and the rules go to every member and stay.
    context.server.groups().changeSettings(group.qunId, qun);
    // Dates the group as changed, for members who are not connected now and sync later.
    context.server.groups().touch(group.qunId, context.now());
    // Built after all the changes, and used for both the push and the reply, so every client sees
    // the same state.
    const QVariantMap map = context.groupMap(*changed);
    context.push(changed->activeMembers(), PTCL_CONVGROUP_NOTIFY_UPDATE,
        QVariantMap { { QStringLiteral("qun"), map } });
    return localReply(QStringLiteral("qun"), map);
}

// The invited user accepts (0) and becomes a member, or ignores (1) and is gone; the
// members and the user's other clients are told either way.
std::optional<QVariantMap> replyInvitation(
    CWQLocalSession& session, const QString& user, const QVariantMap& request)
{
    // Registered without inGroup, because the invited user is not a member yet and would be
    // refused there. The group and dismissal checks are therefore repeated here.
    const GroupContext context { session.server(), session };
    const quint64 qunId = request.value(QStringLiteral("qunId")).toULongLong();
    const Group* group = context.server.groups().group(qunId);
    if (!group || group->dismissed)
        return localReply(StateNoGroup, QStringLiteral("No such group"));
    const QVariant reply = request.value(QStringLiteral("reply"));
    // The validity test is needed because a missing answer reads as 0, which would accept the
    // invitation.
    if (!reply.isValid() || (reply.toInt() != 0 && reply.toInt() != 1))
        return localReply(StateBadReply, QStringLiteral("The answer must accept or ignore"));
    const bool accepted = reply.toInt() == 0;
    // The store decides whether an invitation is open; when it says no, nothing has been pushed.
    if (!context.server.groups().answerInvitation(qunId, user, accepted, context.now()))
        return localReply(StateNotInvited, QStringLiteral("You hold no invitation to this group"));
    const Group& changed = *context.server.groups().group(qunId);
    // Read after the answer, so on acceptance the user may be in the list. The user is taken out
    // because their own clients need a different push, the whole group.
    QStringList others = changed.activeMembers();
    others.removeAll(user);
    if (accepted) {
        // The inviter comes from the membership record, since the person acting here is the
        // invited one.
        context.push(others, PTCL_CONVGROUP_NOTIFY_ADD_MEMBER,
            QVariantMap { { QStringLiteral("qunId"), qunId },
                { QStringLiteral("qunMembers"), context.members(changed, { user }) },
                { QStringLiteral("inviterLoginName"), changed.member(user)->inviter } });
        context.push({ user }, PTCL_CONVGROUP_NOTIFY_CREATE,
            QVariantMap { { QStringLiteral("qun"), context.groupMap(changed) } });
    } else {
        // The user is added back to the list: having ignored the invitation they are no active
        // member, yet their other clients must drop it too.
        context.push(others + QStringList { user }, PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT,
            QVariantMap {
                { QStringLiteral("qunId"), qunId }, { QStringLiteral("userUniIds"), QStringList { user } } });
    }
    return localReply(QStringLiteral("qunId"), qunId);
}

} // namespace

void registerGroupHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server)
{
    // A member's new head reaches the members of each of their groups, and the groups count
    // as changed for those who sync later.
    QObject::connect(&server, &CWQLocalServer::cardChanged, &server, [&server](const QString& user) {
        CWQLocalGroups& groups = server.groups();
        // Somebody in three groups causes three rounds, one for each group, as the body carries
        // the group's id and the member's record in that group.
        for (quint64 qunId : groups.groupsOf(user)) {
            groups.touch(qunId, server.messages().tick());
            const Group& group = *groups.group(qunId);
            const QVariantMap body { { QStringLiteral("qunId"), qunId },
                { QStringLiteral("qunMember"),
                    groups.memberMap(group, *group.member(user), server.directory(), server.domain()) },
                { QStringLiteral("recordDomain"), server.domain() } };
            // No session is given to pushTo, as no command is being answered, so the member whose
            // card changed is told like the others.
            for (const QString& member : group.activeMembers())
                server.pushTo(member, PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBER, body);
        }
    });
    // Settings of a group by user and name, such as "mute"; kept while the server runs.
    auto dataItems = std::make_shared<QHash<QString, QString>>();
    handlers.addSignedIn(PTCL_SYNC_CONVGROUP,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            // Read before the commands are collected, so a change dated after this moment is later
            // than the time the reply gives the client.
            const qint64 now = server.messages().tick();
            // A client without a "lastSynchTime" asks from 0.
            QVariantMap reply = localReply(QStringLiteral("synchQunCmds"),
                server.groups().syncCommands(user,
                    request.value(QStringLiteral("lastSynchTime")).toLongLong(), server.directory(),
                    server.domain()));
            reply.insert(QStringLiteral("serverSynchTime"), now);
            return reply;
        });
    handlers.addSignedIn(PTCL_CONVGROUP_CREATE,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const GroupContext context { session.server(), session };
            QStringList members = context.invited(request);
            // The creator is passed to create on their own, so naming themselves among the invited
            // must not list them twice.
            members.removeAll(user);
            // "New group" stands in only when the request has no name at all; a name that is
            // present but empty is passed on.
            const Group& group = context.server.groups().create(user,
                request.value(QStringLiteral("name"), QStringLiteral("New group")).toString(), members,
                context.now());
            const QVariantMap map = context.groupMap(group);
            // The creator's other connections get this push as well; the acting one has the same
            // map in its reply.
            context.push(group.activeMembers(), PTCL_CONVGROUP_NOTIFY_CREATE,
                QVariantMap { { QStringLiteral("qun"), map } });
            return localReply(QStringLiteral("qun"), map);
        });
    handlers.addSignedIn(PTCL_CONVGROUP_ADD_MEMBER, inGroup(addMembers));
    handlers.addSignedIn(PTCL_CONVGROUP_REMOVE_MEMBER, inGroup(removeMembers));
    handlers.addSignedIn(PTCL_CONVGROUP_UPDATE, inGroup(update));
    handlers.addSignedIn(PTCL_CONVGROUP_EXIT,
        inGroup([](const GroupContext& context, const Group& group, const QString& user,
                    const QVariantMap&) -> std::optional<QVariantMap> {
            // Leaving goes through the same store call as removal, but with the user alone in the
            // list, so no manager check is needed.
            context.server.groups().removeMembers(group.qunId, { user }, context.now());
            // Read after the exit, so it holds those who remain.
            QStringList told = context.server.groups().group(group.qunId)->activeMembers();
            told.append(user); // the user's other clients drop the group too
            context.push(told, PTCL_CONVGROUP_NOTIFY_MEMBER_EXIT,
                QVariantMap { { QStringLiteral("qunId"), group.qunId },
                    { QStringLiteral("userUniIds"), QStringList { user } } });
            return localReply();
        }));
    handlers.addSignedIn(PTCL_CONVGROUP_DISMISS,
        inGroup([](const GroupContext& context, const Group& group, const QString& user,
                    const QVariantMap&) -> std::optional<QVariantMap> {
            if (group.creator != user)
                return localReply(StateNotManager, QStringLiteral("Only the creator may dismiss the group"));
            // Copied before the group is marked, so the push does not depend on what the store
            // does with a dismissed group.
            const QStringList members = group.activeMembers();
            // The group is marked, not erased. From here on memberGroup answers "No such group",
            // while the record remains in the store.
            context.server.groups().group(group.qunId)->dismissed = true;
            // The new date goes with the mark, so that the dismissal counts as a change for later
            // syncs.
            context.server.groups().touch(group.qunId, context.now());
            context.push(members, PTCL_CONVGROUP_NOTIFY_DISMISS,
                QVariantMap { { QStringLiteral("qunId"), group.qunId } });
            return localReply();
        }));
    handlers.addSignedIn(PTCL_CONVGROUP_SET_MANAGER,
        inGroup([](const GroupContext& context, const Group& group, const QString& user,
                    const QVariantMap& request) -> std::optional<QVariantMap> {
            if (group.creator != user)
                return localReply(StateNotManager, QStringLiteral("Only the creator may name managers"));
            const QStringList users = request.value(QStringLiteral("userUniIdList")).toStringList();
            for (const QString& manager : users) {
                // The creator keeps the role they have, and names outside the group are skipped
                // without refusing the request. This command grants the role and takes it from
                // nobody.
                if (manager != group.creator && group.hasMember(manager))
                    context.server.groups().setRole(
                        group.qunId, manager, QStringLiteral("QUN-MANAGER"), context.now());
            }
            const Group& changed = *context.server.groups().group(group.qunId);
            // Sent once after the loop, not once per manager, so clients get all the new roles
            // together.
            context.push(changed.activeMembers(), PTCL_CONVGROUP_NOTIFY_MODIFY_MEMBERS,
                QVariantMap { { QStringLiteral("qunId"), group.qunId },
                    { QStringLiteral("qunMembers"), context.members(changed, users) } });
            return localReply();
        }));
    handlers.addSignedIn(PTCL_QUERY_QUN_MEMBERS,
        inGroup([](const GroupContext& context, const Group& group, const QString&,
                    const QVariantMap&) -> std::optional<QVariantMap> {
            QVariantMap reply = localReply(QStringLiteral("qunId"), group.qunId);
            reply.insert(QStringLiteral("qunMembers"), context.members(group, group.activeMembers()));
            return reply;
        }));
    handlers.addSignedIn(PTCL_APPLY_QUN_OWNER,
        inGroup([](const GroupContext& context, const Group& group, const QString&,
                    const QVariantMap&) -> std::optional<QVariantMap> {
            // Replies with the group's record as it stands and changes nothing.
            return localReply(QStringLiteral("qun"), context.groupMap(group));
        }));
    handlers.addSignedIn(PTCL_REPLY_INVITATION_REQUEST, replyInvitation);
    handlers.addSignedIn(PTCL_QUERY_DATA_ITEM,
        inGroup([dataItems](const GroupContext&, const Group& group, const QString& user,
                    const QVariantMap& request) -> std::optional<QVariantMap> {
            QVariantList items;
            for (const QString& name : request.value(QStringLiteral("dataItemNames")).toStringList()) {
                // The key joins user, group and item name, for instance "u1/42/mute", so one
                // member's settings do not touch another's. PTCL_UPDATE_DATA_ITEM must build it in
                // the same way.
                const QString key = QStringLiteral("%1/%2/%3").arg(user).arg(group.qunId).arg(name);
                // An item that was not set before is answered with "0" and is not left out, so the
                // reply has one entry for each name asked.
                items.append(QVariantMap { { QStringLiteral("itemName"), name },
                    { QStringLiteral("itemValue"), dataItems->value(key, QStringLiteral("0")) } });
            }
            return localReply(QStringLiteral("dataItemList"), items);
        }));
    handlers.addSignedIn(PTCL_UPDATE_DATA_ITEM,
        inGroup([dataItems](const GroupContext&, const Group& group, const QString& user,
                    const QVariantMap& request) -> std::optional<QVariantMap> {
            for (const QVariant& item : request.value(QStringLiteral("dataItemList")).toList()) {
                const QVariantMap map = item.toMap();
                // Overwrites the earlier value. The user in the key is the one signed in, so a
                // request can change nobody else's settings.
                dataItems->insert(QStringLiteral("%1/%2/%3")
                                      .arg(user)
                                      .arg(group.qunId)
                                      .arg(map.value(QStringLiteral("itemName")).toString()),
                    map.value(QStringLiteral("itemValue")).toString());
            }
            return localReply();
        }));
}
