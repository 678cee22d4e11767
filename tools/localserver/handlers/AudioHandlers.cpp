// Audio conferences, run by the server, and the SIP signalling between two users.
#include "core/CWQCommonText.h"
#include "protocol/packets/AudioPackets.h"
#include "tools/localserver/CWQLocalConferences.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QSet>

namespace {

// Codes for refused conference requests, handed to localReply with a text. conferenceFor picks
// between the first two; the handlers give the others themselves once the conference is known.
// StateNotMember also answers a create request that names a group the user cannot use.
enum AudioState {
    StateNoConference = 80,
    StateNotMember = 81,
    StateNotModerator = 82,
    StateBadOperation = 83,
};

using Conference = CWQLocalConferences::Conference;

// Looks only at the member list and never at the creator field, so even the creator passes only
// while listed there. An empty list gives false.
bool isMember(const Conference& conference, const QString& user)
{
    for (const CWQLocalConferences::Member& member : conference.members) {
        if (member.userUniId == user)
            return true;
    }
    return false;
}

// The running conference of the request, for one of its members.
Conference* conferenceFor(CWQLocalServer& server, const QString& user, const QVariantMap& request,
    std::optional<QVariantMap>* refusal)
{
    // A missing or non-numeric conId converts to 0, so the lookup then runs with 0 instead of
    // failing earlier.
    Conference* conference
        = server.conferences().conference(request.value(QStringLiteral("conId")).toLongLong());
    // Existence has to be tested first because isMember takes the conference by reference.
    if (!conference)
        *refusal = localReply(StateNoConference, QStringLiteral("No such conference"));
    else if (!isMember(*conference, user))
        *refusal = localReply(StateNotMember, QStringLiteral("You are not in this conference"));
    else
        return conference;
    // Null tells the caller that the refusal has been filled in. On success the refusal is left
    // untouched, so a handler must test the pointer and not the optional.
    return nullptr;
}

// Builds a success reply that repeats the named request fields, so the client can match it to what
// it asked. A key the request lacks is still inserted, with an invalid value.
QVariantMap echo(const QVariantMap& request, std::initializer_list<const char*> keys)
{
    QVariantMap reply = localReply();
    for (const char* key : keys)
        reply.insert(QLatin1String(key), request.value(QLatin1String(key)));
    return reply;
}

// The people called: those listed, then the members of the departments invited.
QVariantList calledPeople(CWQLocalServer& server, QVariantList people, const QVariantList& invitedGroups)
{
    // Holds the ids already in the list, so that somebody both picked by hand and in an invited
    // department is called once. With people A and B and a department of B and C, the result is A,
    // B, C. Repeats within the picked list itself are kept.
    QSet<QString> listed;
    for (const QVariant& person : qAsConst(people))
        listed.insert(person.toMap().value(QStringLiteral("userUniId")).toString());
    for (const QString& user : server.directory().usersOfDepartments(invitedGroups))
        if (!listed.contains(user)) {
            // Recording the id here also covers a user who comes up again later in the department
            // result.
            listed.insert(user);
            // People from departments carry only their id, while the picked ones keep whatever
            // fields the client sent. The list was taken by value, so the caller's copy is not
            // changed.
            people.append(QVariantMap { { QStringLiteral("userUniId"), user } });
        }
    return people;
}

} // namespace

// The handlers capture nothing: each reaches the server through its session, and conferences and
// groups live in the server's own stores. Requests about one running conference go through
// conferenceFor first, so existence and membership are settled before any operation or moderator
// check.
void registerAudioHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.addSignedIn(PTCL_CREATE_AUDIO_CON,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            const QVariantMap asked = request.value(QStringLiteral("audioCon")).toMap();
            QVariantList members = calledPeople(server, asked.value(QStringLiteral("conMemberList")).toList(),
                asked.value(QStringLiteral("invitedGroups")).toList());
            // The caller is taken out of the invited list because create receives them separately
            // as the user. Going from the end keeps the indexes still to be visited valid after a
            // removal: in A, me, B, me the entries at 3 and then 1 go, and none is skipped.
            for (int i = members.size() - 1; i >= 0; --i) {
                if (members.at(i).toMap().value(QStringLiteral("userUniId")).toString() == user)
                    members.removeAt(i);
            }
            // Zero, which is also what a missing qunId gives, means that no group was named. A
            // non-zero id must belong to an existing group with the caller in it; both failures
            // get the same answer. Past that check, a null group can only mean that the id was
            // zero.
            quint64 qunId = asked.value(QStringLiteral("qunId")).toULongLong();
            const CWQLocalGroups::Group* group = qunId ? server.groups().group(qunId) : nullptr;
            if (qunId && (!group || !group->hasMember(user)))
                return localReply(StateNotMember, QStringLiteral("You are not a member of this group"));
            // A conference of picked members gets a group of its own, as the client expects.
            if (!group) {
                QStringList people;
                for (const QVariant& m : qAsConst(members))
                    people.append(m.toMap().value(QStringLiteral("userUniId")).toString());
                // Entries without a userUniId turned into empty strings above and must not become
                // group members. The members list still holds those entries and goes to the
                // conference unfiltered.
                people.removeAll(QString());
                // The address of the stored group is kept because the title default and the reply
                // below both read it. Nothing in between may move or remove that group.
                group = &server.groups().create(
                    user, asked.value(QStringLiteral("title")).toString(), people, server.messages().tick());
                // The conference has to carry the id of the new group, or the list query, which
                // searches by qunId, would not find it under that group.
                qunId = group->qunId;
            }
            // The group's name stands in only when the request has no title key at all; a title
            // sent empty stays empty.
            const Conference& conference = server.conferences().create(
                user, asked.value(QStringLiteral("title"), group->name).toString(), qunId, members);
            // The reply holds the conference and its group together, whether the group was just
            // created or already existed, so the client needs no second request to learn the
            // qunId.
            QVariantMap reply
                = localReply(QStringLiteral("audioCon"), server.conferences().conferenceMap(conference));
            reply.insert(
                QStringLiteral("qun"), server.groups().groupMap(*group, server.directory(), server.domain()));
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_AUDIO_CON_LIST,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            QVariantList list;
            for (const Conference* conference :
                server.conferences().ofGroup(request.value(QStringLiteral("qunId")).toULongLong())) {
                // Belonging to the group is not enough: conferences whose member list lacks the
                // user are left out without an error, and the list may come back empty.
                if (isMember(*conference, user))
                    list.append(server.conferences().conferenceMap(*conference));
            }
            QVariantMap reply = localReply(QStringLiteral("audioConList"), list);
            reply.insert(QStringLiteral("serverSynchTime"), server.messages().tick());
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_AUDIO_CON_BY_ID,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            const Conference* conference = conferenceFor(session.server(), user, request, &refusal);
            return conference ? localReply(
                       QStringLiteral("audioCon"), session.server().conferences().conferenceMap(*conference))
                              : refusal;
        });
    handlers.addSignedIn(PTCL_INVITE_AUDIO_CON_MEMBER,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            // Being a member is enough to invite others; unlike the control commands, there is no
            // check against the creator.
            Conference* conference = conferenceFor(session.server(), user, request, &refusal);
            if (!conference)
                return refusal;
            CWQLocalConferences& conferences = session.server().conferences();
            QVariantList added;
            // The reply lists what invite returns and not what was asked for. The conference
            // pointer is used again for each memberMap, so invite must leave the conference where
            // it is.
            for (const CWQLocalConferences::Member& member : conferences.invite(conference->id,
                     calledPeople(session.server(), request.value(QStringLiteral("conMemberList")).toList(),
                         request.value(QStringLiteral("invitedGroups")).toList())))
                added.append(conferences.memberMap(*conference, member));
            return localReply(QStringLiteral("conMemberList"), added);
        });
    handlers.addSignedIn(PTCL_AUDIO_CON_CONTROL,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            Conference* conference = conferenceFor(session.server(), user, request, &refusal);
            if (!conference)
                return refusal;
            // The operation is checked before the caller's role, so an unknown opcode gets
            // StateBadOperation even from somebody who is not the moderator.
            if (request.value(QStringLiteral("opcode")).toString() != QLatin1String("end"))
                return localReply(StateBadOperation, QStringLiteral("Unknown operation"));
            if (conference->creator != user)
                return localReply(
                    StateNotModerator, QStringLiteral("Only the moderator may end the conference"));
            // The reply after this is built from the request alone, because the conference pointer
            // must not be relied on once the conference has ended.
            session.server().conferences().end(conference->id);
            return echo(request, { "conId", "opcode" });
        });
    handlers.addSignedIn(PTCL_AUDIO_CON_MEMBER_CONTROL,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            Conference* conference = conferenceFor(session.server(), user, request, &refusal);
            if (!conference)
                return refusal;
            if (conference->creator != user)
                return localReply(StateNotModerator, QStringLiteral("Only the moderator controls members"));
            // memberEvent decides which opcodes it accepts and whether the member exists. Its
            // single false covers both cases, hence the joint wording of the refusal.
            if (!session.server().conferences().memberEvent(conference->id,
                    request.value(QStringLiteral("memberId")).toLongLong(),
                    request.value(QStringLiteral("opcode")).toString()))
                return localReply(StateBadOperation, QStringLiteral("Unknown member or operation"));
            return echo(request, { "conId", "memberId", "opcode" });
        });
    handlers.addSignedIn(PTCL_BATCH_AUDIO_CON_MEMBER_CONTROL,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            Conference* conference = conferenceFor(session.server(), user, request, &refusal);
            if (!conference)
                return refusal;
            const QString opcode = request.value(QStringLiteral("opcode")).toString();
            // Only these two opcodes may be applied to everybody at once. Any other opcode is
            // turned down here, before the first member is touched, so a bad request never takes
            // partial effect.
            if (conference->creator != user
                || (opcode != QLatin1String("mute") && opcode != QLatin1String("unmute")))
                return localReply(
                    StateNotModerator, QStringLiteral("Only the moderator mutes or unmutes all"));
            // Iterates over a copy because memberEvent may change the conference's own list during
            // the loop. QList shares its data until one side is modified, so the copy costs
            // little.
            const QList<CWQLocalConferences::Member> members = conference->members;
            for (const CWQLocalConferences::Member& member : members) {
                // The caller is the creator by now and is passed over: with A as moderator and
                // members A, B and C, a mute reaches B and C only.
                if (member.userUniId != user)
                    session.server().conferences().memberEvent(conference->id, member.id, opcode);
            }
            return echo(request, { "conId", "opcode" });
        });
    handlers.addSignedIn(PTCL_REG_SIP_SERVER_REQUEST,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const QString to = request.value(QStringLiteral("toUserUniId")).toString();
            // First half of the exchange: the target is told who asks, and is expected to send
            // that id back as fromUserUniId in PTCL_REG_SIP_SERVER_STATE. The result is reduced to
            // a flag, so 2 and 1 both give onlineFlag 1, and 0 gives 0.
            const int online = session.server().pushTo(to, PTCL_NOTIFY_REG_SIP_REQUEST,
                { { QStringLiteral("fromUserUniId"), user },
                    { QStringLiteral("recordDomain"), session.server().domain() } });
            QVariantMap reply = localReply(QStringLiteral("onlineFlag"), online > 0 ? 1 : 0);
            reply.insert(QStringLiteral("notifyType"), request.value(QStringLiteral("notifyType")));
            return reply;
        });
    // Second half of the exchange: fromUserUniId names the user who asked first, and the caller
    // goes out as toUserUniId. The result of the push is not looked at, so the answer is the same
    // when the asker cannot be reached.
    handlers.addSignedIn(PTCL_REG_SIP_SERVER_STATE,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            // The state travels back to the one who asked for the registration.
            session.server().pushTo(request.value(QStringLiteral("fromUserUniId")).toString(),
                PTCL_NOTIFY_REG_SIP_STATE,
                { { QStringLiteral("toUserUniId"), user },
                    { QStringLiteral("stateCode"), request.value(QStringLiteral("stateCode")) },
                    { QStringLiteral("stateDesc"), request.value(QStringLiteral("stateDesc")) } });
            return localReply();
        });
    handlers.addSignedIn(PTCL_QUERY_SIP_CONF_INFO,
        [](CWQLocalSession& session, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            // Apart from the time and the password, every user gets the same fixed settings. The
            // SIP and STUN servers are given as loopback addresses, which a client resolves to its
            // own machine.
            QVariantMap reply = localReply(QStringLiteral("sipSupportFlag"), 1);
            reply.insert(QStringLiteral("sipVideoFlag"), 0);
            reply.insert(QStringLiteral("EnablePSTNCall"), 1);
            reply.insert(QStringLiteral("EnableINTPSTNCall"), 0);
            reply.insert(QStringLiteral("serverTime"), session.server().messages().tick());
            reply.insert(QStringLiteral("sipServer"), QStringLiteral("127.0.0.1:5060"));
            reply.insert(QStringLiteral("sipPassword"), CWQCommon::createUuid().left(8));
            reply.insert(QStringLiteral("stunServer"), QStringLiteral("127.0.0.1:3478"));
            return reply;
        });
}
