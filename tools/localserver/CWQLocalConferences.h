#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

class CWQLocalServer;

// The audio conferences the local server runs: they start when created, members are
// invited (their telephones called, and after the pick-up time they answer), join, leave,
// are muted or removed, and the server ends them. Every change is pushed to the
// conference's members who are signed in.
class CWQLocalConferences {
public:
    struct Member {
        qint64 id = 0;
        QString userUniId;
        QString name;
        QString phoneNumber;
        int status = 0; // 0 invited, 1 in the conference, 2 left
        int muteStatus = 0;
        int moderator = 0;
    };
    struct Conference {
        qint64 id = 0;
        QString title;
        QString creator;
        quint64 qunId = 0;
        int status = 1; // 1 running, 2 ended
        qint64 createTime = 0;
        QList<Member> members;
    };
    // Push events of a conference and of its members.
    static const char* const kEventStart;
    static const char* const kEventEnd;

    explicit CWQLocalConferences(CWQLocalServer& server);

    const Conference& create(
        const QString& creator, const QString& title, quint64 qunId, const QVariantList& members);
    Conference* conference(qint64 id);
    QList<const Conference*> ofGroup(quint64 qunId) const;
    // Calls members from their maps ("userUniId", "name", "phoneNumber"): one not in the
    // conference yet is added, one who left is called again as the same member, one in it
    // is left alone. Returns those called.
    QList<Member> invite(qint64 conId, const QVariantList& members);
    // How long a called member takes to answer and join; 0 or less: nobody answers by
    // themselves (each join then comes as a member event).
    void setPickUpMs(int ms) { m_pickUpMs = ms; }
    // A member's event as the conference runs: "join", "leave", "mute", "unmute", "kick", "hangup".
    bool memberEvent(qint64 conId, qint64 memberId, const QString& event);
    // Ends the conference for everybody; false when it has ended already.
    bool end(qint64 conId);

    QVariantMap conferenceMap(const Conference& conference) const;
    QVariantMap memberMap(const Conference& conference, const Member& member) const;

private:
    void pushToMembers(const Conference& conference, quint32 command, const QVariantMap& body) const;
    Member* calledAgain(Conference& conference, const Member& called);
    void pickUpLater(qint64 conId, qint64 memberId);

    CWQLocalServer& m_server;
    QMap<qint64, Conference> m_conferences;
    qint64 m_nextId = 1;
    qint64 m_nextMemberId = 1;
    int m_pickUpMs = 0;
};
