#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class CWQLocalDirectory;

// The group conversations of the local server with their members; each change is
// timed so the client's group synchronisation gets what changed since its watermark.
// With a file, the groups are saved there after every change and read back at start.
class CWQLocalGroups {
public:
    struct Member {
        QString userUniId;
        QString role; // "QUN-CREATOR", "QUN-MANAGER" or empty
        int status = 0; // 0 member, 1 left or removed, 2 invited and not yet confirmed
        QString inviter;
        qint64 time = 0;
        quint64 id = 0;
    };
    struct Group {
        quint64 qunId = 0;
        QString name;
        QString sign;
        QString creator;
        qint64 createTime = 0;
        qint64 updateTime = 0;
        bool dismissed = false;
        // 1: whoever is invited joins only once they accept.
        int confirmFlag = 0;
        // The other fields a member may change (settingFields), as last changed.
        QVariantMap settings;
        QList<Member> members;

        const Member* member(const QString& userUniId) const;
        bool hasMember(const QString& userUniId) const;
        bool hasInvited(const QString& userUniId) const;
        QStringList activeMembers() const;
    };

    // Reads the saved groups of the file; empty keeps them in memory only.
    void open(const QString& file);
    bool isEmpty() const { return m_groups.isEmpty(); }
    // Adds a group from the data file: "qunId", "name", "creator", "members", "confirmFlag".
    void load(const QVariantMap& group, qint64 when);

    const Group* group(quint64 qunId) const;
    Group* group(quint64 qunId);
    const Group& create(const QString& creator, const QString& name, const QStringList& members, qint64 when);
    // Those neither members nor invited are added (or come back), invited only when the
    // group asks for confirmation; returns those added.
    QStringList addMembers(quint64 qunId, const QStringList& users, const QString& inviter, qint64 when);
    // An invited user's answer: accepted makes a member, else the invitation goes. False
    // when the user holds no invitation of the group.
    bool answerInvitation(quint64 qunId, const QString& user, bool accepted, qint64 when);
    // Active or invited members set to left; returns those removed.
    QStringList removeMembers(quint64 qunId, const QStringList& users, qint64 when);
    void setRole(quint64 qunId, const QString& user, const QString& role, qint64 when);
    void touch(quint64 qunId, qint64 when);
    // The fields of a group record that a change may carry besides name, sign and confirmFlag:
    // picture, introduction and the group-wide rules.
    static const QStringList& settingFields();
    // The setting fields from carries, written into into.
    static void keepSettings(QVariantMap& into, const QVariantMap& from);
    // Keeps every setting field the changed record carries.
    void changeSettings(quint64 qunId, const QVariantMap& record);
    // The groups the user is a member of and that still stand.
    QList<quint64> groupsOf(const QString& user) const;
    void save() const;

    // The group as the client reads it, with its members.
    QVariantMap groupMap(const Group& group, const CWQLocalDirectory& directory, const QString& domain) const;
    QVariantMap memberMap(const Group& group, const Member& member, const CWQLocalDirectory& directory,
        const QString& domain) const;
    QVariantList memberMaps(const Group& group, const QStringList& users, const CWQLocalDirectory& directory,
        const QString& domain) const;
    // Synchronisation commands of a user since a time: groups joined or changed (add) and
    // groups left, dismissed or lost (delete).
    QVariantList syncCommands(
        const QString& user, qint64 since, const CWQLocalDirectory& directory, const QString& domain) const;

private:
    QMap<quint64, Group> m_groups;
    QString m_file;
    quint64 m_nextMemberId = 1;
};
