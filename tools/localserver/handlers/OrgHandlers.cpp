// The organisation directory: default data, changed departments, department content,
// member queries and search, configuration, managers and authority.
#include "core/CWQJsonWriter.h"
#include "protocol/packets/CardPackets.h"
#include "protocol/packets/OrgPackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

// Handed to the directory's search as its limit. The search handler adds one member entry and one
// place entry per hit, so 200 hits give a reply with 200 of each.
constexpr int kSearchLimit = 200;

using Directory = CWQLocalDirectory;

// The whole directory in one reply, written as JSON record by record.
std::optional<CWQLocalReply> defaultData(CWQLocalSession& session, const CWQLocalRequest&)
{
    // This handler is registered with addFrame rather than addSignedIn, so it has to check for a
    // signed-in user itself. A refusal goes out through reply.body, while the directory goes out
    // through reply.json as text that is already serialised.
    CWQLocalReply reply;
    if (session.userUniId().isEmpty()) {
        reply.body = notSignedInReply();
        return reply;
    }
    const Directory& directory = session.server().directory();
    QElapsedTimer timer;
    timer.start();
    QByteArray structs;
    QByteArray members;
    // One call fills both buffers with JSON text and returns the node count first and the member
    // count second, which are used for the log line below.
    const QPair<int, int> counts = directory.writeAll(&structs, &members);
    QVariantMap head = localReply(QStringLiteral("orgEntityList"), QVariantList { directory.entityMap() });
    // An empty domain leaves the key out altogether, so the client sees a missing recordDomain
    // rather than an empty string.
    const QString domain = session.server().data().recordDomain;
    if (!domain.isEmpty())
        head.insert(QStringLiteral("recordDomain"), domain);
    // The small head is serialised as usual, then its closing brace is cut off so the two large
    // arrays can be spliced in as raw text without passing through QVariant. For example, {"a":1}
    // becomes {"a":1 and then {"a":1,"orgMemberList":...,"orgStructList":...}. This relies on the
    // writer's text ending exactly in the brace, with no newline after it, and on the head holding
    // at least one key, because the appended text starts with a comma. orgEntityList guarantees
    // that key.
    reply.json = CWQJsonWriter::toJson(head);
    reply.json.chop(1);
    reply.json.append(",\"orgMemberList\":").append(members).append(",\"orgStructList\":").append(structs);
    reply.json.append('}');
    qCInfo(lcLocalServer) << "localserver: organisation default data" << counts.first << "nodes"
                          << counts.second << "members in" << timer.elapsed() << "ms";
    return reply;
}

std::optional<QVariantMap> byStructIds(CWQLocalSession& session, const QString&, const QVariantMap& request)
{
    const Directory& directory = session.server().directory();
    // A missing isCascade converts to 0, so the default is a lookup without cascade.
    const bool cascade = request.value(QStringLiteral("isCascade")).toInt() != 0;
    QVariantList ids = request.value(QStringLiteral("structIdList")).toList();
    // A request with no ids, or without the list, is answered as if it had asked for id 0. An id
    // that isn't numeric also converts to 0 in the loop below.
    if (ids.isEmpty())
        ids.append(0);
    QVariantList structs;
    QVariantList members;
    // Every id is given the same two lists, so the reply is one flat set of departments and
    // members that does not say which requested id an entry came from.
    for (const QVariant& id : ids)
        directory.children(id.toLongLong(), cascade, &structs, &members);
    QVariantMap reply = localReply(QStringLiteral("orgStructList"), structs);
    reply.insert(QStringLiteral("orgMemberList"), members);
    return reply;
}

std::optional<QVariantMap> search(CWQLocalSession& session, const QString&, const QVariantMap& request)
{
    const Directory& directory = session.server().directory();
    QVariantList structs;
    QVariantList members;
    // Both lists grow together: the place at index i belongs to the member at index i. Filtering
    // or reordering one without the other would break that pairing.
    for (const Directory::Member* member :
        directory.search(request.value(QStringLiteral("keyword")).toString(), kSearchLimit)) {
        members.append(directory.memberMap(*member));
        structs.append(directory.placeMap(*member));
    }
    QVariantMap reply = localReply(QStringLiteral("orgMemberList"), members);
    reply.insert(QStringLiteral("orgStructList"), structs);
    reply.insert(QStringLiteral("searchUnvisibleMember"), 0);
    return reply;
}

// Shared by the lookups by mobile and by user id. A null member means nobody matched and yields
// the plain reply without an orgMember key, so the check must stay ahead of the dereferences.
QVariantMap memberReply(const Directory& directory, const Directory::Member* member, bool withPlace)
{
    QVariantMap reply = localReply();
    if (!member)
        return reply;
    reply.insert(QStringLiteral("orgMember"), directory.memberMap(*member));
    if (withPlace)
        reply.insert(QStringLiteral("orgStruct"), directory.placeMap(*member));
    return reply;
}

} // namespace

void registerOrgHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    handlers.addFrame(PTCL_QUERY_ORG_DEFAULT_DATA, defaultData);
    handlers.addSignedIn(PTCL_QUERY_ORG_DATA_BY_STRUCT_ID_LIST, byStructIds);
    handlers.addSignedIn(PTCL_SEARCH_ORG_MEMBER, search);
    handlers.addSignedIn(PTCL_QUERY_MODIFIED_STRUCT,
        [](CWQLocalSession& session, const QString&,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            // A missing or unreadable lastQueryTime converts to 0, which asks for changes since
            // time 0.
            QVariantMap reply = localReply(QStringLiteral("orgStructIdList"),
                server.directory().changedSince(request.value(QStringLiteral("lastQueryTime")).toLongLong()));
            reply.insert(QStringLiteral("serverTime"), server.messages().tick());
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_ORG_MODIFIED_STATUS,
        [](CWQLocalSession& session, const QString&,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            CWQLocalServer& server = session.server();
            // Runs the same changedSince query as the handler above but keeps only whether it
            // found anything. Structure and member flags share this one result: a single changed
            // id sets both to 1, and an empty list sets both to 0.
            const bool changed
                = !server.directory()
                       .changedSince(request.value(QStringLiteral("lastQueryTime")).toLongLong())
                       .isEmpty();
            QVariantMap status { { QStringLiteral("orgId"), server.directory().orgId() },
                { QStringLiteral("isStructModified"), changed ? 1 : 0 },
                { QStringLiteral("isMemberModified"), changed ? 1 : 0 } };
            QVariantMap reply = localReply(QStringLiteral("orgModifyStatusList"), QVariantList { status });
            reply.insert(QStringLiteral("serverTime"), server.messages().tick());
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_ORG_MEMBER_BY_MOBILE,
        [](CWQLocalSession& session, const QString&,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const Directory& directory = session.server().directory();
            return memberReply(directory,
                directory.memberByMobile(request.value(QStringLiteral("mobile")).toString()), false);
        });
    handlers.addSignedIn(PTCL_QUERY_ORG_MEMBER_BY_USER_ID,
        [](CWQLocalSession& session, const QString&,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const Directory& directory = session.server().directory();
            // The client sends the numeric user id under "userUniId" here.
            return memberReply(directory,
                directory.memberByUserId(request.value(QStringLiteral("userUniId")).toULongLong()), true);
        });
    handlers.addSignedIn(PTCL_QUERY_ORG_CONFIG,
        [](CWQLocalSession& session, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            const Directory& directory = session.server().directory();
            // Only the id and name come from the directory; the confAttr switches are constants,
            // the same for every user.
            const QVariantMap config { { QStringLiteral("orgId"), directory.orgId() },
                { QStringLiteral("orgName"), directory.name() },
                { QStringLiteral("confAttr"),
                    QVariantMap { { QStringLiteral("EnableKnowledgeBase"), 1 },
                        { QStringLiteral("IsHideOrgMemberCount"), 0 },
                        { QStringLiteral("EnableRemindCall"), 1 },
                        { QStringLiteral("EnableINTRemindCall"), 0 } } } };
            return localReply(QStringLiteral("orgConfigList"), QVariantList { config });
        });
    handlers.addSignedIn(PTCL_COUNT_VISIBLE_ORG_MEMBER_MOBILES,
        [](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            // Unlike the department content query, an empty structIdList is passed on as an empty
            // list, with no fallback to id 0. The signed-in user goes along because the count is
            // of mobiles visible to that user.
            QList<qint64> departments;
            for (const QVariant& id : request.value(QStringLiteral("structIdList")).toList())
                departments.append(id.toLongLong());
            return localReply(
                QStringLiteral("count"), session.server().directory().countVisibleMobiles(departments, user));
        });
    handlers.addSignedIn(PTCL_QUERY_MEMBER_ORG_AUTHORITY,
        [](CWQLocalSession&, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            // Fixed capacities that ignore both session and request. The values are strings, "500"
            // and "16", not numbers.
            const QVariantList items { QVariantMap {
                                           { QStringLiteral("itemName"), QStringLiteral("qunChatCapacity") },
                                           { QStringLiteral("itemValue"), QStringLiteral("500") } },
                QVariantMap { { QStringLiteral("itemName"), QStringLiteral("audioConCapacity") },
                    { QStringLiteral("itemValue"), QStringLiteral("16") } } };
            return localReply(QStringLiteral("authorityItems"), items);
        });
    handlers.addSignedIn(PTCL_QUERY_MY_ORG_MANAGER,
        [](CWQLocalSession&, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            // The list is always empty, but its key is still present in the reply.
            return localReply(QStringLiteral("orgStructAndMemberList"), QVariantList());
        });
    handlers.addSignedIn(PTCL_QUERY_PEMTOWARE_MANAGER,
        [](CWQLocalSession&, const QString&, const QVariantMap&) -> std::optional<QVariantMap> {
            // Answers 0 for every user.
            return localReply(QStringLiteral("isPemtowareManager"), 0);
        });
    handlers.addSignedIn(PTCL_QUERY_MY_PAY_ACCOUNT_LIST,
        [](CWQLocalSession&, const QString& user, const QVariantMap&) -> std::optional<QVariantMap> {
            // Each user gets exactly one account, its id built from the user string, so user "42"
            // gets "PA-42". The balance is a constant 100 and nothing here changes it.
            const QVariantMap account { { QStringLiteral("payAccount"), QStringLiteral("PA-") + user },
                { QStringLiteral("payAccountName"), QStringLiteral("Default") },
                { QStringLiteral("type"), 0 }, { QStringLiteral("balance"), 100 } };
            return localReply(QStringLiteral("payAccountList"), QVariantList { account });
        });
}
