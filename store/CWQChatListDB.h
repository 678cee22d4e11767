#pragma once

#include "store/CWQBaseDB.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class CKLModelConvGroup;
class CWQModelCard;
class CWQModelChatItem;
class CWQModelContact;
class CWQModelSpokesperson;
class CWQModelUserMessage;
class CWQUserDialog;

// The conversation list (table chatList, starting with the notice entry) and the public accounts
// (table spokesperson), with the read mark that decides what counts as unread and the platform's
// unread total. Records returned are new and owned by the caller.
class CWQChatListDB : public CWQBaseDB {
    Q_OBJECT
public:
    using CWQBaseDB::CWQBaseDB;

    void checkTable(quint64 uPlatId) override;
    void createTable(dbContext* context) override;
    void dropTable(dbContext* context) override;

    static void updateDialogTopFlag(quint64 uPlatId, const QString& dialogId, int topFlag);
    // Raises the read mark only; a lower or equal id changes nothing.
    static void markDialogLastReadId(quint64 uPlatId, const QString& dialogId, qint64 lastReadChatSeverId);
    static void updatePublicPlatformMenu(quint64 uPlatId, const QString& dialogId, const QString& menuJson);
    // True only when an existing row was updated.
    static bool updateUserDialogInfo(quint64 uPlatId, const CWQUserDialog* dialog);
    static void updateSpokesperson(quint64 uPlatId, const CWQModelSpokesperson* spokesperson);
    // Rows whose search name contains the text (taken literally); forwardUsage keeps personal
    // chats and groups only.
    static QList<CWQModelChatItem*> getChatItem(
        quint64 uPlatId, const QString& searchText, bool forwardUsage);
    static CWQModelChatItem* getChatItemByDialogId(quint64 uPlatId, const QString& dialogId);
    static bool deleteChatItem(quint64 uPlatId, const QString& dialogId);
    // A conversation the user removed here, with its messages: the largest server id among them
    // is kept, so that a synchronisation bringing those messages again does not bring the
    // conversation back; only a newer message does. Call before the messages go.
    static void noteRemovedConversation(quint64 uPlatId, const QString& dialogId);
    // That server id; 0 for a conversation never removed.
    static qint64 removedUpTo(quint64 uPlatId, const QString& dialogId);
    // Removes the rows of group conversations whose group the store does not hold: a message to a
    // group the user is not in (or to an id that names no group) made them, and they cannot be
    // opened. Each is noted removed as above, so that its messages brought again do not bring the
    // row back; the group's own record does. Returns their dialog ids.
    static QStringList dropRowsOfUnknownGroups(quint64 uPlatId);
    static void AddRecordConvGroup(quint64 uPlatId, const CKLModelConvGroup* group);
    static void updateConvGroupItem(quint64 uPlatId, const CKLModelConvGroup* group);
    static void AddRecordUserMessage(quint64 uPlatId, const CWQModelUserMessage* message, bool raiseLastRead);
    static void AddRecordOrgCard(quint64 uPlatId, const CWQModelCard* card);
    // True when a row changed.
    static bool AddRecordContact(quint64 uPlatId, const CWQModelContact* contact);
    // Lists a conversation; an existing row keeps its read mark, pin and menu.
    static void addChatItem(quint64 uPlatId, const QString& dialogId, int dialogType, const QString& name,
        const QString& headerResId);
    // Public accounts of family 1 (typeFlag) or 0; each entry holds a new record's address.
    static QVariantList getSpokespersons(quint64 uPlatId, bool typeFlag);
    static CWQModelSpokesperson* getSpokespersonByDialogId(quint64 uPlatId, const QString& dialogId);
    static CWQModelChatItem* readChatItem(const QSqlRecord& row);

    // The platform's unread total, computed on its local-query thread and announced as
    // NOTIFY_REFRESH_DBANSYNC_PLATUNREAD.
    static void getPlatUnreadAsync(CWQChatListDB* table, quint64 uPlatId);
    static void notifyPlatUnread(CWQChatListDB* table, quint64 uPlatId, int, int, int);
    // The sum itself, each read under its own lock: a group counts only while the user is a member
    // who has not left or muted it, the notice entry counts the unread notices.
    static int computePlatUnread(quint64 uPlatId);
};
