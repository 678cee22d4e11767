// Activities of a group (votes): the list, one activity, joining with options, ending.
#include "protocol/packets/ActivityPackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QSet>

#include <memory>

namespace {

// The refusals of activity requests, given to localReply as numbers. StateBadOption covers both an
// unknown option and too many of them.
enum ActivityState {
    StateNoActivity = 50,
    StateNotMember = 51,
    StateEnded = 52,
    StateNotCreator = 53,
    StateBadOption = 54,
};

// One vote and who chose what. Counts are not stored here; view works them out from choices, so
// they cannot drift apart from the votes.
struct Activity {
    QVariantMap info; // the activity's map form, options included
    QHash<QString, QList<quint64>> choices; // by member
};

// Holds all activities by id. The handlers share one board, so a vote or an ending made through
// one of them is seen by the others.
struct ActivityBoard {
    QMap<quint64, Activity> activities;

    // The activity with each option's count and the voters so far.
    QVariantMap view(const Activity& activity) const
    {
        // Works on a copy, so the counts go to the client and never into the stored info.
        QVariantMap map = activity.info;
        QVariantList options;
        for (const QVariant& item : activity.info.value(QStringLiteral("options")).toList()) {
            QVariantMap option = item.toMap();
            int count = 0;
            // Each member adds at most 1 to an option, even if the list names it twice. If one
            // member chose 1 and 2 and another only 2, the counts are 1 and 2 and joinCount is 2.
            for (const QList<quint64>& chosen : activity.choices)
                count += chosen.contains(option.value(QStringLiteral("id")).toULongLong()) ? 1 : 0;
            option.insert(QStringLiteral("count"), count);
            options.append(option);
        }
        map.insert(QStringLiteral("options"), options);
        map.insert(QStringLiteral("joinCount"), activity.choices.size());
        return map;
    }
};

// The activity of the request, for a member of its group.
Activity* findFor(CWQLocalServer& server, ActivityBoard& board, const QString& user,
    const QVariantMap& request, std::optional<QVariantMap>* refusal)
{
    // Gives either the activity or null with the refusal filled in, so callers return the refusal
    // as it is. The pointer leads into the board's map and holds only while that entry stays
    // there.
    auto it = board.activities.find(request.value(QStringLiteral("activityId")).toULongLong());
    if (it == board.activities.end()) {
        *refusal = localReply(StateNoActivity, QStringLiteral("No such activity"));
        return nullptr;
    }
    const CWQLocalGroups::Group* group
        = server.groups().group(it->info.value(QStringLiteral("qunId")).toULongLong());
    // A group that no longer exists is answered like one the user does not belong to.
    if (!group || !group->hasMember(user)) {
        *refusal = localReply(StateNotMember, QStringLiteral("You are not a member of this group"));
        return nullptr;
    }
    return &it.value();
}

} // namespace

void registerActivityHandlers(CWQLocalHandlers& handlers, CWQLocalServer& server)
{
    // Each handler captures a copy of this pointer, which keeps the board alive after this
    // function returns. Votes and endings change only the board, not the data it was loaded from.
    auto board = std::make_shared<ActivityBoard>();
    for (const QVariant& item : server.data().extras.value(QStringLiteral("activities")).toList()) {
        QVariantMap info = item.toMap();
        info.insert(QStringLiteral("recordDomain"), server.domain());
        // Activities start without votes. Of two entries with the same id, the later one replaces
        // the earlier.
        board->activities.insert(info.value(QStringLiteral("id")).toULongLong(), Activity { info, {} });
    }
    handlers.addSignedIn(PTCL_ACTIVITY_QUERY_NEW,
        [board](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const quint64 qunId = request.value(QStringLiteral("qunId")).toULongLong();
            const CWQLocalGroups::Group* group = session.server().groups().group(qunId);
            // A qunId of 0 or none asks for the activities of all the user's groups, so only a
            // named group is checked and refused here.
            if (qunId != 0 && (!group || !group->hasMember(user)))
                return localReply(StateNotMember, QStringLiteral("You are not a member of this group"));
            QVariantList list;
            for (const Activity& activity : qAsConst(board->activities)) {
                const quint64 of = activity.info.value(QStringLiteral("qunId")).toULongLong();
                const CWQLocalGroups::Group* own = session.server().groups().group(of);
                // Membership is tested for each activity as well, because with qunId 0 the loop
                // meets groups the user is not in; those are left out without an error.
                if ((qunId == 0 || of == qunId) && own && own->hasMember(user))
                    list.append(board->view(activity));
            }
            return localReply(QStringLiteral("activitys"), list);
        });
    handlers.addSignedIn(PTCL_QUERY_ACTIVITY,
        [board](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            Activity* activity = findFor(session.server(), *board, user, request, &refusal);
            return activity ? localReply(QStringLiteral("activity"), board->view(*activity)) : refusal;
        });
    handlers.addSignedIn(PTCL_JOIN_ACTIVITY,
        [board](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            Activity* activity = findFor(session.server(), *board, user, request, &refusal);
            if (!activity)
                return refusal;
            // Status 0 means open, and a missing status reads as 0. PTCL_END_ACTIVITY sets it to
            // 1, after which votes stay as they are.
            if (activity->info.value(QStringLiteral("status")).toInt() != 0)
                return localReply(StateEnded, QStringLiteral("The activity has ended"));
            // All options are checked before anything is stored, so one unknown id refuses the
            // whole request and leaves an earlier vote of the user in place.
            QSet<quint64> known;
            for (const QVariant& option : activity->info.value(QStringLiteral("options")).toList())
                known.insert(option.toMap().value(QStringLiteral("id")).toULongLong());
            QList<quint64> chosen;
            for (const QVariant& id : request.value(QStringLiteral("optionIds")).toList()) {
                if (!known.contains(id.toULongLong()))
                    return localReply(StateBadOption, QStringLiteral("No such option"));
                chosen.append(id.toULongLong());
            }
            const int limit = activity->info.value(QStringLiteral("voteLimit")).toInt();
            // A limit of 0 or none allows any number. With a limit of 2, three ids are refused;
            // repeated ids count each time.
            if (limit > 0 && chosen.size() > limit)
                return localReply(StateBadOption, QStringLiteral("Too many options"));
            // Joining again replaces the user's earlier choice instead of adding to it. An empty
            // list is stored too: it counts in joinCount but for no option.
            activity->choices.insert(user, chosen);
            return localReply(QStringLiteral("activity"), board->view(*activity));
        });
    handlers.addSignedIn(PTCL_END_ACTIVITY,
        [board](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            std::optional<QVariantMap> refusal;
            Activity* activity = findFor(session.server(), *board, user, request, &refusal);
            if (!activity)
                return refusal;
            // findFor has already asked for membership, so a creator who has left the group is
            // refused before this test.
            if (activity->info.value(QStringLiteral("creatorUniId")).toString() != user)
                return localReply(StateNotCreator, QStringLiteral("Only the creator may end the activity"));
            // The activity stays on the board with its votes and can still be queried; only
            // joining is closed.
            activity->info.insert(QStringLiteral("status"), 1);
            activity->info.insert(QStringLiteral("endTime"), session.server().messages().tick());
            return localReply(QStringLiteral("activity"), board->view(*activity));
        });
}
