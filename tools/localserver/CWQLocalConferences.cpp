/*
 * Runs audio conferences in memory. create() stores a conference with its creator as first member,
 * invite() calls the others, and a timer or a caller moves them on through memberEvent() until
 * end() closes it. Once a conference has ended, invite(), memberEvent() and end() leave it as it
 * is. It stays in m_conferences, so it can still be looked up and listed.
 */
#include "tools/localserver/CWQLocalConferences.h"

#include "protocol/packets/AudioPackets.h"
#include "tools/localserver/CWQLocalLog.h"
#include "tools/localserver/CWQLocalServer.h"

#include <QDebug>
#include <QMap>
#include <QTimer>

const char* const CWQLocalConferences::kEventStart = "ConferenceCreate";
const char* const CWQLocalConferences::kEventEnd = "ConferenceDestroy";

CWQLocalConferences::CWQLocalConferences(CWQLocalServer& server)
    : m_server(server)
{
}

// The conference has to be in m_conferences before the others are invited, as invite() finds it by
// id. A creator who is also in the member list is matched by user id, found to be in the
// conference already and not called.
const CWQLocalConferences::Conference& CWQLocalConferences::create(
    const QString& creator, const QString& title, quint64 qunId, const QVariantList& members)
{
    Conference conference;
    conference.id = m_nextId++;
    conference.title = title;
    conference.creator = creator;
    conference.qunId = qunId;
    conference.createTime = m_server.messages().tick();
    const CWQLocalDirectory::Member* self = m_server.directory().memberByUserUniId(creator);
    // The creator is in at once, as moderator and not muted. If the directory does not know the
    // creator, the user id serves as the name and the phone number stays empty.
    conference.members.append(Member {
        m_nextMemberId++, creator, self ? self->name : creator, self ? self->mobile : QString(), 1, 0, 1 });
    m_conferences.insert(conference.id, conference);
    invite(conference.id, members);
    const Conference& stored = m_conferences[conference.id];
    // The start event goes out after the invitations, so the invited users are members by now and
    // are told as well. The local copy above still has only the creator, hence the use of the
    // stored one.
    pushToMembers(stored, PTCL_NOTIFY_AUDIO_CON_EVENT,
        { { QStringLiteral("conId"), stored.id }, { QStringLiteral("event"), QLatin1String(kEventStart) } });
    return stored;
}

CWQLocalConferences::Conference* CWQLocalConferences::conference(qint64 id)
{
    auto it = m_conferences.find(id);
    return it == m_conferences.end() ? nullptr : &it.value();
}

// Returns the conferences in order of id, ended ones included; a qunId of 0 stands for all groups.
// The pointers lead into m_conferences.
QList<const CWQLocalConferences::Conference*> CWQLocalConferences::ofGroup(quint64 qunId) const
{
    QList<const Conference*> out;
    for (const Conference& conference : m_conferences) {
        if (qunId == 0 || conference.qunId == qunId)
            out.append(&conference);
    }
    return out;
}

QList<CWQLocalConferences::Member> CWQLocalConferences::invite(qint64 conId, const QVariantList& members)
{
    QList<Member> added;
    Conference* c = conference(conId);
    if (!c || c->status != 1)
        return added;
    for (const QVariant& item : members) {
        const QVariantMap map = item.toMap();
        // The id is taken before the entry is checked, so a skipped entry or one matched to a
        // known member leaves a gap in the numbers. Ids run on through all conferences.
        Member member { m_nextMemberId++, map.value(QStringLiteral("userUniId")).toString(),
            map.value(QStringLiteral("name")).toString(), map.value(QStringLiteral("phoneNumber")).toString(),
            0, 0, 0 };
        if (const CWQLocalDirectory::Member* person
            = m_server.directory().memberByUserUniId(member.userUniId)) {
            member.name = member.name.isEmpty() ? person->name : member.name;
            member.phoneNumber = member.phoneNumber.isEmpty() ? person->mobile : member.phoneNumber;
        }
        if (member.userUniId.isEmpty() && member.phoneNumber.isEmpty())
            continue;
        // The copy put into added carries the member's first id, so the pushes and the timer below
        // address the member already in the list and not a new one.
        if (Member* known = calledAgain(*c, member)) {
            if (known->status == 1)
                continue;
            known->status = 0;
            added.append(*known);
            continue;
        }
        c->members.append(member);
        added.append(member);
    }
    // The pushes wait until the whole list is taken in, so a user added last still hears of the
    // one added first.
    for (const Member& member : qAsConst(added))
        pushToMembers(*c, PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT,
            { { QStringLiteral("conId"), conId }, { QStringLiteral("memberId"), member.id },
                { QStringLiteral("name"), member.name },
                { QStringLiteral("phoneNumber"), member.phoneNumber },
                { QStringLiteral("event"), QStringLiteral("InviteCalling") } });
    for (const Member& member : qAsConst(added))
        pickUpLater(conId, member.id);
    return added;
}

CWQLocalConferences::Member* CWQLocalConferences::calledAgain(Conference& conference, const Member& called)
{
    // A person is one member of the conference however often called: by user, else by number.
    for (Member& member : conference.members) {
        // With a user id the number is not compared, so a user called on another phone stays one
        // member. A bare number matches only members without a user id.
        if (called.userUniId.isEmpty()
                ? member.userUniId.isEmpty() && member.phoneNumber == called.phoneNumber
                : member.userUniId == called.userUniId)
            return &member;
    }
    return nullptr;
}

void CWQLocalConferences::pickUpLater(qint64 conId, qint64 memberId)
{
    if (m_pickUpMs <= 0)
        return;
    // The timer carries ids, not pointers, because the member list may grow before it fires. With
    // m_server as its context it is dropped when the server is destroyed.
    QTimer::singleShot(m_pickUpMs, &m_server, [this, conId, memberId] {
        // Only a call still ringing is answered: the member may have hung up, been removed
        // or the conference ended meanwhile.
        const Conference* c = conference(conId);
        if (!c || c->status != 1)
            return;
        for (const Member& member : c->members)
            if (member.id == memberId && member.status == 0)
                memberEvent(conId, memberId, QStringLiteral("join"));
    });
}

// Returns false, with nothing changed or pushed, for an ended or unknown conference, an unknown
// member or an unknown event. A "hangup", for example, sets status 2 and is pushed as
// "MemberLeave"; "mute" changes muteStatus alone.
bool CWQLocalConferences::memberEvent(qint64 conId, qint64 memberId, const QString& event)
{
    // The pushed names are those the client's conference views act on.
    static const QMap<QString, QString> pushed { { QStringLiteral("join"), QStringLiteral("MemberEnter") },
        { QStringLiteral("leave"), QStringLiteral("MemberLeave") },
        { QStringLiteral("hangup"), QStringLiteral("MemberLeave") },
        { QStringLiteral("kick"), QStringLiteral("MemberKicked") },
        { QStringLiteral("mute"), QStringLiteral("MemberMuted") },
        { QStringLiteral("unmute"), QStringLiteral("MemberUnMuted") } };
    Conference* c = conference(conId);
    if (!c || c->status != 1)
        return false;
    for (Member& member : c->members) {
        if (member.id != memberId)
            continue;
        // A join is taken from any status, so someone who left or was removed can come back
        // without a new invitation.
        if (event == QLatin1String("join"))
            member.status = 1;
        else if (event == QLatin1String("leave") || event == QLatin1String("kick")
            || event == QLatin1String("hangup"))
            member.status = 2;
        else if (event == QLatin1String("mute") || event == QLatin1String("unmute"))
            member.muteStatus = event == QLatin1String("mute") ? 1 : 0;
        else
            return false;
        qCInfo(lcLocalServer) << "localserver: conference" << conId << "member" << memberId << event;
        pushToMembers(*c, PTCL_NOTIFY_AUDIO_CON_MEMBER_EVENT,
            { { QStringLiteral("conId"), conId }, { QStringLiteral("memberId"), memberId },
                { QStringLiteral("name"), member.name },
                { QStringLiteral("phoneNumber"), member.phoneNumber },
                { QStringLiteral("event"), pushed.value(event) } });
        return true;
    }
    return false;
}

bool CWQLocalConferences::end(qint64 conId)
{
    Conference* c = conference(conId);
    if (!c || c->status != 1)
        return false;
    // Members keep their own status. Calls still ringing find the conference at 2 when their timer
    // fires and are not answered.
    c->status = 2;
    qCInfo(lcLocalServer) << "localserver: conference" << conId << "ended";
    pushToMembers(*c, PTCL_NOTIFY_AUDIO_CON_EVENT,
        { { QStringLiteral("conId"), conId }, { QStringLiteral("event"), QLatin1String(kEventEnd) } });
    return true;
}

QVariantMap CWQLocalConferences::memberMap(const Conference& conference, const Member& member) const
{
    // On the wire a member is being called (2), in the conference (3) or not in it (1).
    static const int wireStatus[] = { 2, 3, 1 };
    // qBound keeps the index inside the table whatever status holds; a member with status 1 goes
    // out as 3.
    return QVariantMap { { QStringLiteral("id"), member.id }, { QStringLiteral("conId"), conference.id },
        { QStringLiteral("userUniId"), member.userUniId }, { QStringLiteral("name"), member.name },
        { QStringLiteral("phoneNumber"), member.phoneNumber },
        { QStringLiteral("status"), wireStatus[qBound(0, member.status, 2)] },
        { QStringLiteral("muteStatus"), member.muteStatus },
        { QStringLiteral("moderator"), member.moderator },
        { QStringLiteral("userDomain"), m_server.domain() },
        { QStringLiteral("recordDomain"), m_server.domain() } };
}

QVariantMap CWQLocalConferences::conferenceMap(const Conference& conference) const
{
    QVariantList members;
    for (const Member& member : conference.members)
        members.append(memberMap(conference, member));
    const CWQLocalDirectory::Member* creator = m_server.directory().memberByUserUniId(conference.creator);
    // memberCount covers the whole list, including those who left. conNo is derived from the id:
    // conference 1 gets "8001".
    return QVariantMap { { QStringLiteral("id"), conference.id },
        { QStringLiteral("title"), conference.title }, { QStringLiteral("qunId"), conference.qunId },
        { QStringLiteral("orgId"), m_server.directory().orgId() },
        { QStringLiteral("creatorUniId"), conference.creator },
        { QStringLiteral("creatorLoginName"), creator ? creator->mobile : QString() },
        { QStringLiteral("status"), conference.status },
        { QStringLiteral("createTime"), conference.createTime },
        { QStringLiteral("startTime"), conference.createTime },
        { QStringLiteral("memberCount"), members.size() },
        { QStringLiteral("conNo"), QStringLiteral("%1").arg(8000 + conference.id) },
        { QStringLiteral("accessNumber"), QStringLiteral("4000000000") },
        { QStringLiteral("conMemberList"), members }, { QStringLiteral("recordDomain"), m_server.domain() } };
}

void CWQLocalConferences::pushToMembers(
    const Conference& conference, quint32 command, const QVariantMap& body) const
{
    QVariantMap full = body;
    full.insert(QStringLiteral("recordDomain"), m_server.domain());
    QStringList told;
    for (const Member& member : conference.members) {
        // Members called by number alone have no user to push to. Status is not looked at, so
        // someone who has just left or been removed is told too.
        if (!member.userUniId.isEmpty() && !told.contains(member.userUniId)) {
            told.append(member.userUniId);
            m_server.pushTo(member.userUniId, command, full);
        }
    }
}
