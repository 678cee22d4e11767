#pragma once

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

// The messages the local server relays, each user's log of message commands (added,
// deleted) for the client's synchronisation, and the read marks. With a folder, every
// change is appended to a journal there and replayed at start, so a restart loses nothing.
class CWQLocalMessageStore {
public:
    struct Message {
        quint64 id = 0;
        qint64 time = 0;
        QString sender;
        QString dialogId; // as the sender names the conversation
        bool group = false;
        QStringList participants; // sender included
        QVariantMap body; // the message's map form as sent
        QSet<QString> deletedFor;
        bool revoked = false;
    };
    struct Page {
        QVariantList commands;
        QVariantList readMarks;
        qint64 serverSynchTime = 0;
    };
    enum Action { ActionAdd = 0, ActionDelete = 1 };

    CWQLocalMessageStore() = default;
    CWQLocalMessageStore(const CWQLocalMessageStore&) = delete;
    CWQLocalMessageStore& operator=(const CWQLocalMessageStore&) = delete;

    // Replays the journal of the folder (created when missing); an empty folder keeps
    // everything in memory. False with the reason when the journal cannot be opened.
    bool open(const QString& folder, QString* error);
    bool isEmpty() const { return m_messages.isEmpty(); }
    // Milliseconds since the epoch, strictly increasing from call to call and across restarts.
    qint64 tick();

    // Stores a message for its participants at a new time; returns it with its id.
    const Message& add(const QString& sender, const QString& dialogId, bool group,
        const QStringList& participants, QVariantMap body);
    const Message* message(quint64 id) const;
    // The message a sender already sent under that client record id (a resent request).
    const Message* sentBefore(const QString& sender, const QString& clientRecordId) const;
    // The message as that participant sees it: direction and, in one-to-one chats, the peer.
    QVariantMap viewFor(const Message& message, const QString& user) const;
    static QString dialogFor(const Message& message, const QString& user);
    // Revoked for everyone, deleted for one user: a delete command in the logs concerned.
    bool revoke(quint64 id);
    bool deleteFor(quint64 id, const QString& user);
    // Every message of one user's conversation; returns how many.
    int deleteDialog(const QString& user, const QString& dialogId);
    void markRead(const QString& user, const QString& dialogId, quint64 lastReadMessageId);

    // Up to count messages of the user's conversation before (or after) a message id, newest
    // first; id 0 starts at the newest. attachmentType keeps only attachments of that kind.
    QVariantList history(const QString& user, const QString& dialogId, quint64 fromId, bool newer, int count,
        const QString& attachmentType) const;
    // One page of the user's commands after lastSynchTime. First page: up to a new server time;
    // follow-up pages (pageBegin set): up to pageBegin, messages above maxServerRecId only.
    Page syncPage(
        const QString& user, qint64 lastSynchTime, qint64 pageBegin, quint64 maxServerRecId, int batchSize);

private:
    struct Command {
        qint64 time = 0;
        int action = ActionAdd;
        quint64 messageId = 0;
    };
    void log(const QString& user, int action, quint64 messageId, qint64 time);
    void apply(const QVariantMap& event);
    void write(const QVariantMap& event);
    static bool matchesAttachment(const QVariantMap& body, const QString& attachmentType);

    QHash<quint64, Message> m_messages;
    QHash<QString, QVector<Command>> m_logs;
    // user -> dialog -> message ids in ascending order
    QHash<QString, QHash<QString, QVector<quint64>>> m_dialogs;
    struct ReadMark {
        quint64 lastRead = 0;
        qint64 time = 0;
    };
    QHash<QString, QHash<QString, ReadMark>> m_readMarks;
    QHash<QString, quint64> m_byClientRecord;
    quint64 m_lastId = 0;
    qint64 m_clock = 0;
    QFile m_journal;
    bool m_replaying = false;
};
