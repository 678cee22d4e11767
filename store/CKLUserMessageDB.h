#pragma once

#include "store/CWQBaseDB.h"

#include <QList>
#include <QSet>
#include <QStringList>

class CWQModelUserMessage;

// Chat messages of a platform (table userMessage, drafts included) and the group files list
// (table convGroupFiles). Records returned by pointer are new and owned by the caller.
class CKLUserMessageDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    // Result of addMessage.
    enum AddResult { AddFailed = -1, AlreadyStored = 0, Inserted = 1, StoredWithoutServerId = 2 };
    // Inserts unless already stored (same clientRecordId, or same serverId in the same conversation);
    // the record's id becomes the row's. AddFailed when the insert itself failed (id stays 0).
    static int addMessage(quint64 uPlatId, CWQModelUserMessage* message);
    // Stores what the server said about a message; returns its row id (0 when nothing was stored).
    // written, when given, is false for a message already stored that was left as it was.
    static qint64 updateMessageAfterSend(
        quint64 uPlatId, CWQModelUserMessage* message, bool overwrite, bool* written = nullptr);
    // Stores a message over the conversation's draft (or inserts it); returns the row id written.
    static qint64 updateDraftOrAddMessage(quint64 uPlatId, CWQModelUserMessage* message, bool useDraft);
    static void updateMsgCache(quint64 uPlatId, qint64 id, const QString& cache);
    static void removeMessageByMsgId(quint64 uPlatId, qint64 id);
    static void RemoveMessageByGroupID(quint64 uPlatId, const QString& dialogId);
    // The user's delete of a message on this client alone: the row goes and its server and
    // transaction ids are remembered, so the copies the server still gives are not stored again.
    static bool deleteByUser(quint64 uPlatId, const CWQModelUserMessage& message);
    static bool isDeletedByUser(quint64 uPlatId, const CWQModelUserMessage& message);

    static CWQModelUserMessage* getMessageByMsgId(quint64 uPlatId, qint64 id);
    static CWQModelUserMessage* getMessageById(quint64 uPlatId, qint64 serverId, const QString& recordDomain);
    static CWQModelUserMessage* GetLastMsgOrderByServerId(quint64 uPlatId, const QString& dialogId);

    // The caller holds the platform's mutex for these three.
    static CWQModelUserMessage* getLastMsgOrderBySendTime_unsafe(
        const QString& dialogId, const QSqlDatabase& db);
    static CWQModelUserMessage* getDraftMsg_unsafe(const QString& dialogId, const QSqlDatabase& db);
    static int getUserChatUnread_unsafe(const QSqlDatabase& db, const QString& dialogId, qint64 lastReadId);
    // The conversations holding a draft, and those holding received messages not yet read: a
    // list of thousands of rows asks once, not once a row, and reads the others no further.
    static QSet<QString> dialogsWithDraft(quint64 uPlatId);
    static QSet<QString> dialogsWithUnread(quint64 uPlatId);

    static int getUserChatUnread(quint64 uPlatId, const QString& dialogId, qint64 lastReadId);
    // Texts of the newest unread messages, newest first.
    static QStringList getMessageList(
        quint64 uPlatId, const QString& dialogId, qint64 lastReadId, int maxCount);

    // One page of history older than sendTime, newest first, with every message of its oldest
    // send time (so more than count when they tie); answered by NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS.
    static void getHistoryMsgs(
        CKLUserMessageDB* table, quint64 uPlatId, const QString& dialogId, qint64 sendTime, int count);
    // Queues getHistoryMsgs (getNewerMsgs when newer) with the page size on the platform's
    // local-query thread.
    static void getHistoryMsgsAsync(
        quint64 uPlatId, const QString& dialogId, qint64 sendTime, bool newer = false);
    // The page after sendTime, oldest first, answered alike with "newer" true and "hasNewer"
    // telling whether still newer ones are stored.
    static void getNewerMsgs(quint64 uPlatId, const QString& dialogId, qint64 sendTime, int count);
    static const int kHistoryPageSize = 15;

    // Group files and pictures.
    static void AddMedia(quint64 uPlatId, CWQModelUserMessage* message, const QString& attachmentType);
    static void removeMedia(quint64 uPlatId, qint64 serverId, const QString& dialogId);
    static void removeMediaByDialogID(quint64 uPlatId, const QString& dialogId);
    static QList<CWQModelUserMessage*> getMediaMessageList(quint64 uPlatId, const QString& dialogId,
        qint64 serverId, int count, const QString& attachmentType, bool newer);

    // Row readers.
    static void readMessage(const QSqlRecord& row, CWQModelUserMessage* message);
    static CWQModelUserMessage* newMessageFromQuery(const QSqlQuery& query);
};
