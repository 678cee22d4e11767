// Notices: sending to members and groups, synchronisation, details, confirmation with
// answers to choice and essay questions, replies, member and answer lists, management.
// Those concerned hear of a change by the batch-synchronisation push for notices.
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/NoticePackets.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"
#include "tools/localserver/CWQLocalStateFile.h"

#include <QMap>

#include <memory>

namespace {

// Keeps the notices of the local server and answers the commands on them. One NoticeBoard, shared
// by the handlers, holds them; it is opened on first use, from its state file or else from the
// data file. Commands on an existing notice go through forMember, which finds it, checks
// membership and saves the board after a successful change, while sending saves for itself. A
// change also has to date the notice and tell its members, since the push says only that notices
// changed and clients then sync by those dates.
enum NoticeState {
    StateNoNotice = 70,
    StateNotMember = 71,
    StateNotCreator = 72,
    // Used for more than answers: refused content of a new notice, an empty reply and confirming
    // an ended notice give this state too.
    StateBadAnswer = 73,
    StateNoReceivers = 74,
    StateAnswered = 75,
};

constexpr int kSyncNotices = 9;
// Member states: waiting for confirmation, confirmed. Notice states: open, deleted, ended.
constexpr int kMemberWaiting = 0;
constexpr int kMemberConfirmed = 2;
// A deleted notice stays on the board so that syncing can still report the deletion; forMember
// treats it as missing.
constexpr int kNoticeDeleted = 1;
// join refuses an ended notice, but its members can still read it and reply to it.
constexpr int kNoticeEnded = 2;
const QString kCreatorRole = QStringLiteral("NOTICE-CREATOR");
const QString kReceiverRole = QStringLiteral("NOTICE-RECEIVER");

// One member's answer to one question. answerFrom and join fill it by position, so the order of
// the fields must not change without them: id and topicId have the same type, and swapping them
// would go unnoticed by the compiler.
struct Answer {
    qint64 id = 0;
    qint64 topicId = 0;
    QString user;
    // The text of an essay answer; options holds the ids chosen in a choice question.
    QString content;
    QVariantList options;
    qint64 time = 0;
};

// A notice with all that happened to it. Counts are not kept here but worked out from members,
// answers and replies whenever the notice is sent to a client.
struct Notice {
    qint64 id = 0;
    QVariantMap entity; // as sent, with the server's ids filled in
    QString creator;
    QMap<QString, int> members; // receivers (and the creator, as confirmed) by status
    // Has the same users as members. The ids give the order in which member pages are cut.
    QMap<QString, qint64> memberIds;
    QList<Answer> answers;
    // Kept as finished maps, in the form in which clients receive them, oldest first.
    QVariantList replies;
    int status = 0;
    qint64 createTime = 0;
    qint64 modifyTime = 0;
    // 0 until the first reply. It is apart from modifyTime so that a reply does not pass for a
    // change of the notice, though syncing and sorting look at the later of the two.
    qint64 lastReplyTime = 0;
};

// Every notice with its members, answers and replies. With a state folder they live in its
// "notices.json", written after every change and read back on first use; a new folder starts
// with the data file's notices, at the times the data file gives them.
struct NoticeBoard {
    // Sorted by id, which open relies on to find the highest one.
    QMap<qint64, Notice> notices;
    qint64 nextId = 1;
    // Where the notices are kept; when empty, they live in memory alone.
    QString file;
    bool opened = false;

    NoticeBoard& open(CWQLocalServer& server);
    void save() const;
};

// What a handler needs besides the notice itself. It lasts for one command, or for one notice
// while the board is filled from the data file.
struct NoticeContext {
    CWQLocalServer& server;
    CWQLocalSession* session; // null for the data file's notices
    // Being a reference, the board can be changed even through a const context; send does so.
    NoticeBoard& board;

    qint64 now() const { return server.messages().tick(); }
    // Describes a person in relation to the notice, even one who is not part of it: such a user
    // gets id 0, status -2 and an empty role.
    QVariantMap member(const Notice& notice, const QString& user) const
    {
        QVariantMap map { { QStringLiteral("id"), notice.memberIds.value(user) },
            { QStringLiteral("noticeId"), notice.id }, { QStringLiteral("userUniId"), user },
            { QStringLiteral("status"), notice.members.value(user, -2) },
            { QStringLiteral("roleCode"),
                user == notice.creator              ? kCreatorRole
                    : notice.members.contains(user) ? kReceiverRole
                                                    : QString() },
            { QStringLiteral("creator"), user == notice.creator ? 1 : 0 },
            { QStringLiteral("createTime"), notice.createTime },
            { QStringLiteral("modifyTime"), notice.modifyTime }, { QStringLiteral("isLocalServer"), 1 },
            { QStringLiteral("recordDomain"), server.domain() } };
        // People missing from the directory, as the data file may name them, are sent without
        // name, head and position.
        if (const CWQLocalDirectory::Member* person = server.directory().memberByUserUniId(user)) {
            map.insert(QStringLiteral("name"), person->name);
            // The head the person has now, changed or not since the notice was sent.
            map.insert(QStringLiteral("photoResId"), person->photoResId);
            map.insert(QStringLiteral("position"), person->position);
            map.insert(QStringLiteral("orgName"), server.directory().name());
        }
        return map;
    }
    // The notice as clients see it: the sent entity with ids, state and counts laid over it. The
    // counts are taken afresh on each call, so no handler has to keep them up to date.
    QVariantMap entity(const Notice& notice) const
    {
        QVariantMap map = notice.entity;
        int confirmed = 0;
        // The creator is stored as confirmed from the start and must not count. With a creator and
        // three receivers, one of whom confirmed, this gives 1, and the receiver count below gives
        // 4 - 1 = 3.
        for (auto it = notice.members.constBegin(); it != notice.members.constEnd(); ++it)
            confirmed += it.key() != notice.creator && it.value() == kMemberConfirmed ? 1 : 0;
        // Each option counts the members who chose it, each question those who answered it.
        QVariantList topics;
        for (const QVariant& item : notice.entity.value(QStringLiteral("topicList")).toList()) {
            QVariantMap topic = item.toMap();
            const qint64 topicId = topic.value(QStringLiteral("id")).toLongLong();
            int answered = 0;
            QVariantList options;
            for (const QVariant& o : topic.value(QStringLiteral("optionList")).toList()) {
                QVariantMap option = o.toMap();
                int chosen = 0;
                // Both the question and the option must match. If two answers to question 301 hold
                // option 3011, its joinCount is 2.
                for (const Answer& answer : notice.answers)
                    chosen += answer.topicId == topicId
                            && answer.options.contains(option.value(QStringLiteral("id")))
                        ? 1
                        : 0;
                option.insert(QStringLiteral("joinCount"), chosen);
                options.append(option);
            }
            // Counts essay answers as well, which have no options to be counted by.
            for (const Answer& answer : notice.answers)
                answered += answer.topicId == topicId ? 1 : 0;
            topic.insert(QStringLiteral("optionList"), options);
            topic.insert(QStringLiteral("joinCount"), answered);
            topics.append(topic);
        }
        map.insert(QStringLiteral("topicList"), topics);
        // These go in after the copy of the entity, so the server's values replace whatever the
        // sender put under the same names.
        map.insert(QStringLiteral("id"), notice.id);
        map.insert(QStringLiteral("creatorUniId"), notice.creator);
        map.insert(QStringLiteral("status"), notice.status);
        map.insert(QStringLiteral("topicCount"), topics.size());
        map.insert(QStringLiteral("receiverMemberCount"), notice.members.size() - 1);
        map.insert(QStringLiteral("confirmCount"), confirmed);
        map.insert(QStringLiteral("replyCount"), notice.replies.size());
        map.insert(QStringLiteral("createTime"), notice.createTime);
        map.insert(QStringLiteral("modifyTime"), notice.modifyTime);
        map.insert(QStringLiteral("lastReplyTime"), notice.lastReplyTime);
        // A notice changed at 100 and replied to at 150 sorts at 150.
        map.insert(QStringLiteral("sortedTime"), qMax(notice.modifyTime, notice.lastReplyTime));
        map.insert(QStringLiteral("recordDomain"), server.domain());
        return map;
    }
    // The notice together with two member records, the creator's and the asking user's. The result
    // differs from user to user, so it cannot be built once and sent to all.
    QVariantMap detail(const Notice& notice, const QString& user) const
    {
        return QVariantMap { { QStringLiteral("noticeEntity"), entity(notice) },
            { QStringLiteral("creatorMember"), member(notice, notice.creator) },
            { QStringLiteral("selfMember"), member(notice, user) },
            { QStringLiteral("recordDomain"), server.domain() } };
    }
    // The push carries no notice, just the kind of thing to sync, so it does not matter which
    // member gets it. Users in the exception list are skipped on all their connections.
    void tell(const Notice& notice, const QStringList& except = {}) const
    {
        for (auto it = notice.members.constBegin(); it != notice.members.constEnd(); ++it) {
            if (!except.contains(it.key()))
                server.pushTo(it.key(), PTCL_NOTIFY_BATCH_SYNCH,
                    { { QStringLiteral("synchType"), kSyncNotices } }, session);
        }
    }
    // Has to be called for a change that syncing should deliver: PTCL_SYNCH_NOTICE leaves out
    // notices whose dates are not newer than the client's.
    void changed(Notice& notice) const { notice.modifyTime = now(); }
};

using NoticeHandler = std::function<std::optional<QVariantMap>(
    const NoticeContext& context, Notice& notice, const QString& user, const QVariantMap& request)>;

// Tells forMember whether the handler alters the notice, so that mere queries do not write the
// file.
enum class Changes { Nothing, Notice };

// The notice of the request, for one of its members; the board is kept after a command that
// changes it.
CWQLocalHandlers::UserHandler forMember(
    std::shared_ptr<NoticeBoard> board, NoticeHandler handler, Changes changes = Changes::Nothing)
{
    return [board, handler = std::move(handler), changes](CWQLocalSession& session, const QString& user,
               const QVariantMap& request) -> std::optional<QVariantMap> {
        // Opening here, at the command, is what loads the board on first use; later calls return
        // at once.
        board->open(session.server());
        auto it = board->notices.find(request.value(QStringLiteral("noticeId")).toLongLong());
        if (it == board->notices.end() || it->status == kNoticeDeleted)
            return localReply(StateNoNotice, QStringLiteral("No such notice"));
        // Checked after existence, so somebody outside the notice learns that it exists but gets
        // nothing of it.
        if (!it->members.contains(user))
            return localReply(StateNotMember, QStringLiteral("You are not a member of this notice"));
        // The handler gets the notice on the board itself, not a copy, so its edits are in place
        // when it returns.
        std::optional<QVariantMap> reply
            = handler(NoticeContext { session.server(), &session, *board }, *it, user, request);
        // A refusal has a state code other than 0 and is not saved. That fits as long as handlers
        // check everything before they change the notice.
        if (changes == Changes::Notice && reply && reply->value(QStringLiteral("stateCode")).toInt() == 0)
            board->save();
        return reply;
    };
}

// The receivers the request names: members of the organisation, the members of its chosen
// departments ("type" 2, "groupId" the department) and of the sender's groups ("qunId").
QStringList receiversOf(const NoticeContext& context, const QString& user, const QVariantMap& request)
{
    const CWQLocalDirectory& directory = context.server.directory();
    QStringList receivers;
    // The data file's notices name their people as they are; a session's only the organisation's.
    for (const QString& id : request.value(QStringLiteral("userUniIdList")).toStringList()) {
        if (!context.session || directory.memberByUserUniId(id))
            receivers.append(id);
    }
    for (const QVariant& item : request.value(QStringLiteral("invitedGroups")).toList()) {
        const QVariantMap group = item.toMap();
        if (group.value(QStringLiteral("type")).toInt() == 2) {
            const qint64 departmentId = group.value(QStringLiteral("groupId")).toLongLong();
            // An unknown department is passed over and does not fail the whole notice.
            if (!directory.department(departmentId))
                continue;
            QVariantList structs;
            QVariantList members;
            directory.children(departmentId, true, &structs, &members);
            for (const QVariant& member : qAsConst(members))
                receivers.append(member.toMap().value(QStringLiteral("userUniId")).toString());
            continue;
        }
        // An entry may be a map with "qunId" or the bare group id: a bare id gives an empty map,
        // and the entry itself is then used.
        const quint64 qunId = group.value(QStringLiteral("qunId"), item).toULongLong();
        // A group counts only if the sender belongs to it, so nobody can address the members of a
        // foreign group.
        if (const CWQLocalGroups::Group* g = context.server.groups().group(qunId); g && g->hasMember(user))
            receivers += g->activeMembers();
    }
    // Somebody named directly and again through a department is kept once, at the first place.
    receivers.removeDuplicates();
    // The sender is added by send on their own, as the confirmed creator; left in here, they would
    // be overwritten as waiting.
    receivers.removeAll(user);
    return receivers;
}

// What a real server refuses in a sent notice: a choice question whose limit is not between
// 1 and its option count, and an attachment (of the notice or of an option) never uploaded.
QString refusedContent(const NoticeContext& context, const QVariantMap& entity)
{
    // Collects the notice's own attachment and, in the loop, those of the options; they are looked
    // up together at the end.
    QStringList resIds { entity.value(QStringLiteral("resId")).toString() };
    for (const QVariant& item : entity.value(QStringLiteral("topicList")).toList()) {
        const QVariantMap topic = item.toMap();
        const QVariantList options = topic.value(QStringLiteral("optionList")).toList();
        const int limit = topic.value(QStringLiteral("voteLimit")).toInt();
        // Applies to questions of type 1. With two options a limit of 1 or 2 passes, while 0 and 3
        // are refused, and so is such a question without options.
        if (topic.value(QStringLiteral("type")).toInt() == 1
            && (options.isEmpty() || limit < 1 || limit > options.size()))
            return QStringLiteral("The vote limit must lie between 1 and the option count");
        for (const QVariant& option : options)
            resIds.append(option.toMap().value(QStringLiteral("resId")).toString());
    }
    // The data file's notices were never uploaded by a session.
    if (!context.session)
        return QString();
    for (const QString& resId : qAsConst(resIds)) {
        // An empty id means there is no attachment and is no reason to refuse.
        if (!resId.isEmpty() && !context.server.resources().files().hasResource(resId))
            return QStringLiteral("The attachment is not uploaded");
    }
    // An empty text means that nothing is refused; send tests for just that.
    return QString();
}

// The attachment as the resource server holds it: its file name and type, which the client
// sends only the id of.
void nameAttachment(const NoticeContext& context, QVariantMap& holder, bool withKind)
{
    const ResourceHandlers::Stored* stored
        = context.server.resources().files().stored(holder.value(QStringLiteral("resId")).toString());
    // An attachment the resource server does not know leaves the holder as it is.
    if (!stored)
        return;
    // Fills gaps only: a name or type the client did send is kept.
    if (holder.value(QStringLiteral("resourceName")).toString().isEmpty())
        holder.insert(QStringLiteral("resourceName"), stored->fileName);
    if (holder.value(QStringLiteral("resourceMimeType")).toString().isEmpty())
        holder.insert(QStringLiteral("resourceMimeType"), stored->mimeType);
    // Asked for the notice itself but not for options. A type of 0 or none becomes 2 for a mime
    // type that starts with "image" and 1 for any other.
    if (withKind && holder.value(QStringLiteral("attachmentType")).toInt() == 0)
        holder.insert(
            QStringLiteral("attachmentType"), stored->mimeType.startsWith(QLatin1String("image")) ? 2 : 1);
}

// Creates a notice, for a session or, with no session in the context, for the data file. In the
// second case membership and uploads are not checked, the file's time is kept and nobody is told.
// Saving is left to the caller, so that filling the board writes once and not per notice.
std::optional<QVariantMap> send(const NoticeContext& context, const QString& user, const QVariantMap& request)
{
    if (context.session && !context.server.directory().memberByUserUniId(user))
        return localReply(StateNotMember, QStringLiteral("You are not a member of this organisation"));
    const QString refused = refusedContent(context, request.value(QStringLiteral("noticeEntity")).toMap());
    if (!refused.isEmpty())
        return localReply(StateBadAnswer, refused);
    const QStringList receivers = receiversOf(context, user, request);
    if (receivers.isEmpty())
        return localReply(StateNoReceivers, QStringLiteral("The notice has no receivers"));
    Notice notice;
    // Taken after the last refusal, so a refused notice uses up no number.
    notice.id = context.board.nextId++;
    notice.entity = request.value(QStringLiteral("noticeEntity")).toMap();
    notice.creator = user;
    // A data file's notice keeps the time the file gives it at every start, kept state or not:
    // dated anew, it would come back to every client as changed and move to the top.
    notice.createTime = context.session ? 0 : request.value(QStringLiteral("createTime")).toLongLong();
    // Holds for every notice of a session and for those of the data file that give no time.
    if (notice.createTime <= 0)
        notice.createTime = context.now();
    notice.modifyTime = notice.createTime;
    // Questions and options get the server's ids.
    qint64 nextTopic = notice.id * 100;
    QVariantList topics;
    for (const QVariant& item : notice.entity.value(QStringLiteral("topicList")).toList()) {
        QVariantMap topic = item.toMap();
        // Ids are built from the notice's: notice 3 has questions 301, 302 and so on, and question
        // 301 has options 3011, 3012. Answers refer to these ids, not to any the client sent.
        const qint64 topicId = ++nextTopic;
        topic.insert(QStringLiteral("id"), topicId);
        QVariantList options;
        qint64 nextOption = topicId * 10;
        for (const QVariant& o : topic.value(QStringLiteral("optionList")).toList()) {
            QVariantMap option = o.toMap();
            option.insert(QStringLiteral("id"), ++nextOption);
            nameAttachment(context, option, false);
            options.append(option);
        }
        topic.insert(QStringLiteral("optionList"), options);
        topics.append(topic);
    }
    // Puts the numbered questions in the place of those the client sent; join checks answers
    // against this list.
    notice.entity.insert(QStringLiteral("topicList"), topics);
    nameAttachment(context, notice.entity, true);
    // The creator is a member as well, which lets them pass forMember, and confirmed, so they are
    // not waited for.
    notice.members.insert(user, kMemberConfirmed);
    qint64 memberId = notice.id * 1000;
    // The creator gets the first member id: for notice 3 it is 3001, and the receivers follow with
    // 3002, 3003 in their order.
    notice.memberIds.insert(user, ++memberId);
    for (const QString& receiver : qAsConst(receivers)) {
        notice.members.insert(receiver, kMemberWaiting);
        notice.memberIds.insert(receiver, ++memberId);
    }
    // The stored notice is used from here on; the local one was copied into the board.
    const Notice& stored = *context.board.notices.insert(notice.id, notice);
    // The data file's notices are there before anyone asks; nobody is told of them.
    if (context.session)
        context.tell(stored, { user });
    return localReply(QStringLiteral("noticeDetail"), context.detail(stored, user));
}

// The form kept in the state file. Its keys must match those answerFrom reads, or the value comes
// back empty after a restart.
QVariantMap toMap(const Answer& answer)
{
    return { { QStringLiteral("id"), answer.id }, { QStringLiteral("topicId"), answer.topicId },
        { QStringLiteral("user"), answer.user }, { QStringLiteral("content"), answer.content },
        { QStringLiteral("options"), answer.options }, { QStringLiteral("time"), answer.time } };
}

// The values stand in the order of Answer's fields.
Answer answerFrom(const QVariantMap& map)
{
    return { map.value(QStringLiteral("id")).toLongLong(), map.value(QStringLiteral("topicId")).toLongLong(),
        map.value(QStringLiteral("user")).toString(), map.value(QStringLiteral("content")).toString(),
        map.value(QStringLiteral("options")).toList(), map.value(QStringLiteral("time")).toLongLong() };
}

// The state file's form of a whole notice, to be kept in step with noticeFrom: a new field of
// Notice that is missing in either is lost at the next start.
QVariantMap toMap(const Notice& notice)
{
    QVariantMap members;
    QVariantMap memberIds;
    for (auto it = notice.members.constBegin(); it != notice.members.constEnd(); ++it) {
        members.insert(it.key(), it.value());
        memberIds.insert(it.key(), notice.memberIds.value(it.key()));
    }
    QVariantList answers;
    for (const Answer& answer : notice.answers)
        answers.append(toMap(answer));
    return { { QStringLiteral("id"), notice.id }, { QStringLiteral("entity"), notice.entity },
        { QStringLiteral("creator"), notice.creator }, { QStringLiteral("members"), members },
        { QStringLiteral("memberIds"), memberIds }, { QStringLiteral("answers"), answers },
        { QStringLiteral("replies"), notice.replies }, { QStringLiteral("status"), notice.status },
        { QStringLiteral("createTime"), notice.createTime },
        { QStringLiteral("modifyTime"), notice.modifyTime },
        { QStringLiteral("lastReplyTime"), notice.lastReplyTime } };
}

// Missing keys turn into 0 or empty values, so an older or partial record still gives a notice;
// open sorts out one without an id.
Notice noticeFrom(const QVariantMap& map)
{
    Notice notice;
    notice.id = map.value(QStringLiteral("id")).toLongLong();
    notice.entity = map.value(QStringLiteral("entity")).toMap();
    notice.creator = map.value(QStringLiteral("creator")).toString();
    const QVariantMap members = map.value(QStringLiteral("members")).toMap();
    const QVariantMap memberIds = map.value(QStringLiteral("memberIds")).toMap();
    // Goes by the members, so both maps end up with the same users; a member without a recorded id
    // gets 0.
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        notice.members.insert(it.key(), it.value().toInt());
        notice.memberIds.insert(it.key(), memberIds.value(it.key()).toLongLong());
    }
    for (const QVariant& answer : map.value(QStringLiteral("answers")).toList())
        notice.answers.append(answerFrom(answer.toMap()));
    notice.replies = map.value(QStringLiteral("replies")).toList();
    notice.status = map.value(QStringLiteral("status")).toInt();
    notice.createTime = map.value(QStringLiteral("createTime")).toLongLong();
    notice.modifyTime = map.value(QStringLiteral("modifyTime")).toLongLong();
    notice.lastReplyTime = map.value(QStringLiteral("lastReplyTime")).toLongLong();
    return notice;
}

// Loads the board once and returns it, so callers can open it in passing. A state file that can be
// read wins over the data file; only without one are the data file's notices put in.
NoticeBoard& NoticeBoard::open(CWQLocalServer& server)
{
    if (opened)
        return *this;
    // Set before loading, so loading is tried once even if it yields nothing.
    opened = true;
    file = server.statePath(QStringLiteral("notices.json"));
    QVariantMap state;
    if (CWQLocalStateFile::readOrMoveAside(&file, QStringLiteral("notices"),
            QStringLiteral("the data file's notices are served with the times it gives them"), &state)) {
        for (const QVariant& item : state.value(QStringLiteral("notices")).toList()) {
            const Notice notice = noticeFrom(item.toMap());
            // A record without a usable id is left out, as commands could not name it.
            if (notice.id > 0)
                notices.insert(notice.id, notice);
        }
        // Takes the higher of the kept counter and the greatest id plus one. If the file says 5
        // but holds a notice 7, the next is 8; with neither, counting starts at 1.
        nextId = qMax(state.value(QStringLiteral("nextId")).toLongLong(),
            notices.isEmpty() ? 1 : notices.lastKey() + 1);
        return *this;
    }
    // The data file's notices, sent as their creators would have sent them.
    for (const QVariant& item : server.data().extras.value(QStringLiteral("notices")).toList()) {
        const QVariantMap notice = item.toMap();
        // The null session marks the notice as the data file's. The reply is dropped, so a notice
        // that send refuses is simply not on the board.
        send(NoticeContext { server, nullptr, *this }, notice.value(QStringLiteral("creator")).toString(),
            notice);
    }
    // Written at once, so the next start finds these notices with the same ids and does not fill
    // the board anew.
    save();
    return *this;
}

// Writes the whole board each time, including deleted notices and the counter.
void NoticeBoard::save() const
{
    if (file.isEmpty())
        return;
    QVariantList list;
    for (const Notice& notice : notices)
        list.append(toMap(notice));
    const QVariantMap state { { QStringLiteral("nextId"), nextId }, { QStringLiteral("notices"), list } };
    // A failed write is only logged: the change stays in memory and the client still gets its
    // reply.
    if (!CWQLocalStateFile::write(file, state))
        qCWarning(lcLocalServer) << "localserver: cannot keep the notices in" << file;
}

// Confirms, with the answers when the notice asks questions.
std::optional<QVariantMap> join(
    const NoticeContext& context, Notice& notice, const QString& user, const QVariantMap& request)
{
    // Checked before the answers, so an ended notice takes no more confirmations from here.
    if (notice.status == kNoticeEnded)
        return localReply(StateBadAnswer, QStringLiteral("The notice has ended"));
    // Each receiver answers once: a second submission would count its answers again.
    if (notice.members.value(user) == kMemberConfirmed)
        return localReply(StateAnswered, QStringLiteral("You have confirmed this notice already"));
    // The questions by id, for checking each answer. They come from the stored entity, so only ids
    // given by send are found.
    QMap<qint64, QVariantMap> topics;
    for (const QVariant& item : notice.entity.value(QStringLiteral("topicList")).toList())
        topics.insert(item.toMap().value(QStringLiteral("id")).toLongLong(), item.toMap());
    // Answers are gathered here first and stored after the last check; one bad answer thus refuses
    // the request without leaving the earlier ones on the notice.
    QList<Answer> answers;
    for (const QVariant& item : request.value(QStringLiteral("noticeTopicRecordList")).toList()) {
        const QVariantMap record = item.toMap();
        // The id stays 0 until the answer is accepted.
        Answer answer { 0, record.value(QStringLiteral("topicId")).toLongLong(), user,
            record.value(QStringLiteral("content")).toString(),
            record.value(QStringLiteral("checkOptionIdList")).toList(), context.now() };
        if (!topics.contains(answer.topicId))
            return localReply(StateBadAnswer, QStringLiteral("No such question"));
        QVariantList known;
        for (const QVariant& option :
            topics.value(answer.topicId).value(QStringLiteral("optionList")).toList())
            known.append(option.toMap().value(QStringLiteral("id")));
        // An essay answer has no chosen options and passes this loop untouched.
        for (const QVariant& chosen : answer.options) {
            if (!known.contains(chosen))
                return localReply(StateBadAnswer, QStringLiteral("No such option"));
        }
        answers.append(answer);
    }
    for (Answer& answer : answers) {
        // The count grows with each append, so ids rise in order: with two answers on notice 3,
        // the next two become 300003 and 300004. Paging of the answers relies on that order.
        answer.id = notice.id * 100000 + notice.answers.size() + 1;
        notice.answers.append(answer);
    }
    // Also reached with no answers at all, which is how a notice without questions is confirmed.
    notice.members[user] = kMemberConfirmed;
    context.changed(notice);
    // The user is left out of the push, as the reply brings them the new state.
    context.tell(notice, { user });
    return localReply(QStringLiteral("noticeDetail"), context.detail(notice, user));
}

std::optional<QVariantMap> manage(
    const NoticeContext& context, Notice& notice, const QString& user, const QVariantMap& request)
{
    const int operation = request.value(QStringLiteral("operationType")).toInt();
    // Operation 0, also taken when the request names none, is open to every member; all others
    // need the creator.
    if (operation != 0 && user != notice.creator)
        return localReply(StateNotCreator, QStringLiteral("Only the creator may end or delete the notice"));
    // 0 confirms for the member alone, without answers. Otherwise 1 ends the notice and any other
    // number deletes it.
    if (operation == 0)
        notice.members[user] = kMemberConfirmed;
    else
        notice.status = operation == 1 ? kNoticeEnded : kNoticeDeleted;
    context.changed(notice);
    context.tell(notice, { user });
    return localReply(QStringLiteral("noticeDetail"), context.detail(notice, user));
}

std::optional<QVariantMap> reply(
    const NoticeContext& context, Notice& notice, const QString& user, const QVariantMap& request)
{
    const QString content = request.value(QStringLiteral("content")).toString();
    // Blank text is refused, but an accepted reply is stored as sent, spaces included.
    if (content.trimmed().isEmpty())
        return localReply(StateBadAnswer, QStringLiteral("The reply is empty"));
    // Dates the reply and, through the later of the two times, makes the notice due for syncing
    // without touching modifyTime.
    notice.lastReplyTime = context.now();
    // The first reply to notice 3 gets id 300001. The author's record is stored with it, so name
    // and head in a reply stay those of the time it was written.
    const QVariantMap stored { { QStringLiteral("id"), notice.id * 100000 + notice.replies.size() + 1 },
        { QStringLiteral("createTime"), notice.lastReplyTime }, { QStringLiteral("content"), content },
        { QStringLiteral("noticeMember"), context.member(notice, user) } };
    notice.replies.append(stored);
    context.tell(notice, { user });
    return localReply(QStringLiteral("noticeReply"), stored);
}

// A page of items after (or, asked "pre", before) a cursor id, by their "id".
QVariantList page(const QVariantList& items, qint64 cursor, int batchSize, bool older)
{
    QVariantList out;
    for (const QVariant& item : items) {
        const qint64 id = item.toMap().value(QStringLiteral("id")).toLongLong();
        // A cursor of 0 stands for none and lets every item through; otherwise the item at the
        // cursor is left out, since the client has it already.
        if (cursor == 0 || (older ? id < cursor : id > cursor))
            out.append(item);
    }
    // Turned round so that the cut below keeps the items nearest the cursor. Of ids 1 to 5, asked
    // before 4 with a batch of 2, this gives 3, 2; asked after 2, the page is 3, 4.
    if (older)
        std::reverse(out.begin(), out.end());
    // Without a positive batch size the whole rest is returned.
    return batchSize > 0 ? out.mid(0, batchSize) : out;
}

} // namespace

void registerNoticeHandlers(CWQLocalHandlers& handlers, CWQLocalServer&)
{
    // Shared by all the handlers below and kept alive by them; nothing is read until the first
    // command opens it.
    auto board = std::make_shared<NoticeBoard>();
    handlers.addSignedIn(
        PTCL_SEND_NOTICE, [board](CWQLocalSession& session, const QString& user, const QVariantMap& request) {
            // Sending cannot use forMember, as there is no notice yet to be a member of; opening
            // and saving are therefore done here.
            std::optional<QVariantMap> reply = send(
                NoticeContext { session.server(), &session, board->open(session.server()) }, user, request);
            if (reply && reply->value(QStringLiteral("stateCode")).toInt() == 0)
                board->save();
            return reply;
        });
    handlers.addSignedIn(PTCL_SYNCH_NOTICE,
        [board](CWQLocalSession& session, const QString& user,
            const QVariantMap& request) -> std::optional<QVariantMap> {
            const NoticeContext context { session.server(), &session, board->open(session.server()) };
            const qint64 since = request.value(QStringLiteral("lastQueryTime")).toLongLong();
            QVariantList commands;
            for (const Notice& notice : qAsConst(board->notices)) {
                // Compares with the later of the two dates, and equal is not newer. A notice
                // changed at 100 and replied to at 150 is sent to a client that last asked at 120,
                // but not to one at 150.
                if (!notice.members.contains(user) || qMax(notice.modifyTime, notice.lastReplyTime) <= since)
                    continue;
                // Deleted notices go out with action 1 so that clients can remove them. An ended
                // one goes as 0, its state being in the detail.
                commands.append(
                    QVariantMap { { QStringLiteral("action"), notice.status == kNoticeDeleted ? 1 : 0 },
                        { QStringLiteral("noticeDetail"), context.detail(notice, user) } });
            }
            QVariantMap reply = localReply(QStringLiteral("synchNoticeCmds"), commands);
            reply.insert(QStringLiteral("serverTime"), context.now());
            return reply;
        });
    handlers.addSignedIn(PTCL_QUERY_NOTICE_DETAIL,
        forMember(
            board, [](const NoticeContext& context, Notice& notice, const QString& user, const QVariantMap&) {
                return std::optional<QVariantMap>(
                    localReply(QStringLiteral("noticeDetail"), context.detail(notice, user)));
            }));
    // join, manage and reply change the notice and are registered so that the board is saved; the
    // queries are not.
    handlers.addSignedIn(PTCL_JOIN_NOTICE, forMember(board, join, Changes::Notice));
    handlers.addSignedIn(PTCL_MANAGE_NOTICE, forMember(board, manage, Changes::Notice));
    handlers.addSignedIn(PTCL_REPLY_NOTICE, forMember(board, reply, Changes::Notice));
    handlers.addSignedIn(PTCL_QUERY_NOTICE_REPLY,
        forMember(
            board, [](const NoticeContext&, Notice& notice, const QString&, const QVariantMap& request) {
                const bool older
                    = request.value(QStringLiteral("queryDirection")).toString() == QLatin1String("pre");
                return std::optional<QVariantMap>(localReply(QStringLiteral("noticeReplyList"),
                    page(notice.replies, request.value(QStringLiteral("lastMessageId")).toLongLong(),
                        request.value(QStringLiteral("batchSize")).toInt(), older)));
            }));
    handlers.addSignedIn(PTCL_QUERY_NOTICE_MEMBER,
        forMember(board,
            [](const NoticeContext& context, Notice& notice, const QString&, const QVariantMap& request) {
                // operationType 0: the confirmed members, 1: those still to confirm, 2: those
                // who chose the option; an optionId keeps only those who chose it.
                const int operation = request.value(QStringLiteral("operationType")).toInt();
                const QVariant optionId = request.value(QStringLiteral("optionId"));
                // Needed because an option id of 0 means no filter below, and every receiver would
                // be listed as having chosen it.
                if (operation == 2 && optionId.toLongLong() == 0)
                    return std::optional<QVariantMap>(
                        localReply(StateBadAnswer, QStringLiteral("No such option")));
                // In the order of their ids, which the cursor of the next page counts on.
                QMap<qint64, QString> byId;
                // memberIds is sorted by user, so it is turned round to be sorted by id.
                for (auto it = notice.memberIds.constBegin(); it != notice.memberIds.constEnd(); ++it)
                    byId.insert(it.value(), it.key());
                QVariantList members;
                for (const QString& member : qAsConst(byId)) {
                    const int status = notice.members.value(member);
                    // The creator is in no list. An operation other than 0 and 1 does not filter
                    // by state.
                    if (member == notice.creator || (operation == 0 && status != kMemberConfirmed)
                        || (operation == 1 && status == kMemberConfirmed))
                        continue;
                    // True from the start when no option is asked for, so the answers matter only
                    // to a query about an option.
                    bool chose = optionId.toLongLong() == 0;
                    for (const Answer& answer : notice.answers)
                        chose |= answer.user == member && answer.options.contains(optionId);
                    if (chose)
                        members.append(context.member(notice, member));
                }
                // Cut after filtering, so a page is full as long as enough members match.
                members = page(members, request.value(QStringLiteral("lastServerRecId")).toLongLong(),
                    request.value(QStringLiteral("batchSize")).toInt(), false);
                QVariantMap reply = localReply(QStringLiteral("noticeMemberList"), members);
                // The id of the last member sent, to be given back as the cursor of the next page.
                // After 7002 and 7003 it is 7003, and that page begins with 7004 or later.
                reply.insert(QStringLiteral("lastServerRecId"),
                    members.isEmpty() ? 0 : members.last().toMap().value(QStringLiteral("id")));
                return std::optional<QVariantMap>(reply);
            }));
    handlers.addSignedIn(PTCL_QUERY_NOTICE_TOPIC_RECORD,
        forMember(board,
            [](const NoticeContext& context, Notice& notice, const QString&, const QVariantMap& request) {
                const qint64 topicId = request.value(QStringLiteral("topicId")).toLongLong();
                QVariantList records;
                for (const Answer& answer : notice.answers) {
                    // Answers are kept in the order of their ids, so the records need no sorting
                    // before they are paged.
                    if (answer.topicId == topicId)
                        records.append(QVariantMap { { QStringLiteral("id"), answer.id },
                            { QStringLiteral("topicId"), topicId },
                            { QStringLiteral("content"), answer.content },
                            { QStringLiteral("createTime"), answer.time },
                            { QStringLiteral("checkOptionIdList"), answer.options },
                            { QStringLiteral("noticeMember"), context.member(notice, answer.user) } });
                }
                return std::optional<QVariantMap>(localReply(QStringLiteral("noticeTopicRecordList"),
                    page(records, request.value(QStringLiteral("lastTopicRecordId")).toLongLong(),
                        request.value(QStringLiteral("batchSize")).toInt(), false)));
            }));
    handlers.addSignedIn(PTCL_QUERY_NOTICE_UNCONFIRM_MEMBER_MOBILE,
        forMember(board,
            [](const NoticeContext& context, Notice& notice, const QString& user,
                const QVariantMap&) -> std::optional<QVariantMap> {
                // Receivers' numbers go to the notice's creator only.
                if (user != notice.creator)
                    return localReply(StateNotCreator, QStringLiteral("Only the creator may remind"));
                QStringList mobiles;
                for (auto it = notice.members.constBegin(); it != notice.members.constEnd(); ++it) {
                    const CWQLocalDirectory::Member* person
                        = context.server.directory().memberByUserUniId(it.key());
                    // The creator is confirmed and so does not appear; receivers without a
                    // directory entry have no number to give and are left out.
                    if (it.value() != kMemberConfirmed && person)
                        mobiles.append(person->mobile);
                }
                QVariantMap reply = localReply(QStringLiteral("mobileList"), mobiles);
                reply.insert(QStringLiteral("lastServerRecId"), 0);
                reply.insert(QStringLiteral("failCount"), 0);
                return reply;
            }));
    handlers.addSignedIn(PTCL_REMIND_CALL_REQUEST,
        forMember(board,
            [](const NoticeContext& context, Notice& notice, const QString& user,
                const QVariantMap& request) -> std::optional<QVariantMap> {
                // Only the creator may have the unconfirmed called, and only at their own numbers.
                if (user != notice.creator)
                    return localReply(StateNotCreator, QStringLiteral("Only the creator may remind"));
                const QStringList callees = request.value(QStringLiteral("calleeList")).toStringList();
                if (callees.isEmpty())
                    return localReply(StateNoReceivers, QStringLiteral("Nobody to call"));
                // All the numbers must pass: a single one that is unknown or belongs to somebody
                // confirmed refuses the whole request.
                for (const QString& mobile : callees) {
                    const CWQLocalDirectory::Member* person
                        = context.server.directory().memberByMobile(mobile);
                    // The default makes somebody outside the notice look confirmed, so one
                    // comparison turns away both them and those who have confirmed.
                    if (!person
                        || notice.members.value(person->userUniId, kMemberConfirmed) == kMemberConfirmed)
                        return localReply(StateNotMember, QStringLiteral("Not an unconfirmed receiver"));
                }
                return localReply(QStringLiteral("remindId"), context.now());
            }));
}
