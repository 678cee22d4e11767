#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"
#include "records/CWQVariantRef.h"
#include "records/ConversationRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class CWQChatListDB;
struct dbContext;

// A conversation row that travels to the views by reference count: "items" and "item" hold
// CWQVariantRef handles, so a row no view took (or one two views read) is freed by its last
// holder instead of leaking or being freed twice. Read it with handle.as<CWQModelChatItem>().
class CWQChatItemRef : public CWQModelChatItem, public CWQModelRef { };

// Module 11: the conversation list as the views show it (every row with its last message or
// draft, unread count and mention marker, pinned first then newest first), pinned dialogs
// kept in step with the server, read marks locally and on the server, and names of nameless
// conversations. Its list tasks run on the platform's local-query thread.
class CWQModuleReqChatList : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_CHATLIST;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    Q_INVOKABLE int addTopDialog(quint64 uPlatId, const QString& dialogId);
    Q_INVOKABLE int deleteTopDialog(quint64 uPlatId, const QString& dialogId);
    // With sysnc false the work runs on the global thread pool.
    Q_INVOKABLE void markDialogBeenRead(
        quint64 uPlatId, const QString& dialogId, qint64 lastReadMessageId = 0, bool sysnc = false);
    Q_INVOKABLE void queryUserDialog(quint64 uPlatId, const QStringList& listDialogId);
    // Answered by NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS from the local-query thread.
    Q_INVOKABLE void getSortedChatItems(quint64 uPlatId, const QString& searchText, bool forwardUsage = false,
        const QVariant& ret = QVariantMap());
    // Answered by NOTIFY_REFRESH_RESP_GETCHATITEM when the row exists and the list would show it.
    Q_INVOKABLE void getChatItemByDialogId(quint64 uPlatId, const QString& dialogId, int ret);

    // A row handle as the notifications carry it, and the row it holds (null for anything else).
    static QVariant itemHandle(CWQChatItemRef* item);
    static const CWQModelChatItem* itemFromHandle(const QVariant& handle);

    // The queued tasks (local-query thread); public for the stored calls.
    static void sortedChatItemsTask(CWQModuleReqChatList* module, quint64 uPlatId, QString searchText,
        bool forwardUsage, QVariantMap ret);
    static void chatItemTask(CWQModuleReqChatList* module, quint64 uPlatId, QString dialogId, int ret);
    static void markReadTask(quint64 uPlatId, QString dialogId, qint64 lastReadMessageId);

    // Whether the text mentions the pattern as a word: its first occurrence ends the text or is
    // followed by white space or punctuation.
    static bool holdsAsWord(const QString& text, const QString& pattern);
    // The first letter of each character's pinyin ("ZS" for a name read ZHANG SAN), so a search
    // finds a name by its initials as well as by its stored full pinyin.
    static QString pinyinInitials(const QString& name);

private:
    enum FillMode { ListMode, SingleMode };
    // What a whole list reads once before its rows: the conversations that can have a draft or
    // unread messages (the others skip those reads).
    struct ListHints {
        QSet<QString> withDraft;
        QSet<QString> withUnread;
    };
    // Completes a row from the store; false when the row is not shown. Without hints every
    // read is made.
    static bool fillItem(CWQModelChatItem* item, quint64 uPlatId, bool msgSynced, qint64 startTime,
        FillMode mode, const ListHints* hints = nullptr);
    static void fillNoticeItem(CWQModelChatItem* item, quint64 uPlatId, FillMode mode);
    static int mentionType(quint64 uPlatId, const CWQModelChatItem& item, const QString& myName);
    static qint64 platformStartTime(quint64 uPlatId);
    static void addInitialsMatches(
        quint64 uPlatId, const QString& searchText, bool forwardUsage, QList<CWQModelChatItem*>& rows);

    void respSyncTopDialog(CWQPtclBase* packet);
    void respQueryUserDialog(CWQPtclBase* packet);
};
