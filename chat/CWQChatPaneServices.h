#pragma once

#include "core/CWQSeam.h"

#include "records/CWQModelResourceInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QObject;
class QWidget;
class CWQModelChatItem;
class CWQModelUserMessage;

// What the chat pane, its pickers and the forward dialog ask of the modules and the
// controller. The chat subsystem installs the module-backed form; what only the modules or
// the windows can answer is pure, the rest keeps to the local store like a client that is
// not signed in.
class CWQChatPaneServices : public CWQSeam<CWQChatPaneServices> {
public:
    virtual ~CWQChatPaneServices() = default;

    // Registry.
    virtual quint64 currentPlatId();
    virtual QString currentUserUniId();
    virtual bool isOnline(quint64 uPlatId);
    virtual bool isQuitting();
    // The user's own name as the main window shows it.
    virtual QString ownDisplayName() = 0;

    // User-message module; the record passed in is taken over in every case.
    // type bits: 1 store (over the draft row when there is one), 2 send now, 4 a new row.
    virtual quint64 sendMessage(quint64 uPlatId, CWQModelUserMessage* message, int type);
    virtual void sendInstantMessage(quint64 uPlatId, CWQModelUserMessage* message);
    virtual void resendMessageById(quint64 uPlatId, quint64 msgId);
    virtual void revokeMessage(quint64 uPlatId, const QString& dialogId, quint64 msgId, quint64 serverId,
        const QString& recordDomain);
    virtual void deleteQunMessage(quint64 uPlatId, const QString& dialogId, quint64 msgId, quint64 serverId);
    virtual void queryMessagesHistory(quint64 uPlatId, const QString& dialogId, quint64 firstId, int count);
    virtual void reconnect(quint64 uPlatId);

    // Resource module.
    virtual bool generateResInfo(const QString& path, CWQModelResourceInfo& info);
    virtual void postResource(quint64 uPlatId, const CWQModelResourceInfo& info);
    // The record queued again (the caller owns it), or null when nothing is left to upload.
    virtual CWQModelResourceInfo* retryPostResource(
        quint64 uPlatId, const QString& resId, bool notifyProgress);
    virtual void cancelTransfer(quint64 uPlatId, const QString& resId);
    virtual QString getRealResPath(quint64 uPlatId, const QString& resId);
    // The file to show in a folder: an enciphered one's plain copy, never its stored form; empty
    // when there is none. found(path) runs on the window thread, only while `context` lives.
    virtual void findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
        std::function<void(const QString& path)> found);
    // 0 not stored, 1 opened, 2 deciphering first: then the copy opens when it is made and
    // done(opened) tells how that went, both only while `context` lives.
    virtual int openResFile(
        quint64 uPlatId, const QString& resId, const QObject* context, std::function<void(bool opened)> done);
    // The plain form of the stored file saved to target (an enciphered one deciphered first);
    // done(saved) runs only while `context` lives.
    virtual void savePlainAs(quint64 uPlatId, const QString& resId, const QString& target,
        const QObject* context, std::function<void(bool saved)> done);
    virtual void getResource(quint64 uPlatId, const QString& resId, const QString& folder,
        const QVariantMap& options, const QVariantMap& retMap);
    virtual void setDataToClipboard(
        quint64 uPlatId, const QString& message, const QString& extraContent, const QString& attachmentResId);

    // Conversation-list module and tab.
    virtual void markDialogBeenRead(quint64 uPlatId, const QString& dialogId, qint64 lastReadId, bool sync);
    virtual void getChatItemByDialogId(quint64 uPlatId, const QString& dialogId);
    // Answered by NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS with "forwardUsage".
    virtual void getSortedChatItems(quint64 uPlatId, const QString& key, bool forwardUsage);
    // The rows of a sorted-list reply (counted handles), as values.
    static QList<CWQModelChatItem> chatItemsOf(const QVariantMap& retData);
    virtual void requestChatItem(const QString& dialogId);
    // Normal members of the group whose pinyin name holds the key, as member maps.
    virtual QVariantList searchMembers(quint64 uPlatId, const QString& dialogId, const QString& key);
    // The conversation list gives the target of a forward a row.
    virtual void ensureForwardTarget(const QString& dialogId, int dialogType, const QVariantMap& payload) = 0;

    // Other modules and windows.
    virtual void createFavorite(quint64 uPlatId, quint64 serverId, const QString& dialogId);
    virtual void inviteContact(
        quint64 uPlatId, const QString& name, const QString& photoResId, const QString& userUniId);
    virtual void openForwardToNewChat(const QVariantMap& payload) = 0;

    // Controller.
    virtual void openLocalFile(const QString& path);
    virtual void showInFolder(const QString& path);
    // The boxes and file dialogs return at once; an answer runs only while `context` lives,
    // and nothing runs on Cancel.
    virtual void inform(const QString& text);
    // OK, named `okText` when given, runs `confirmed`.
    virtual void question(const QString& text, const QObject* context, std::function<void()> confirmed,
        const QString& okText = QString());
    // kind 1 chooses pictures, any other kind files.
    virtual void getOpenFilePaths(
        QWidget* parent, int kind, const QObject* context, std::function<void(const QStringList&)> chosen);
    virtual void getOpenFilePath(
        QWidget* parent, const QObject* context, std::function<void(const QString&)> chosen);
    // Where to save a copy of `source` (a path, or a bare name made by CWQCommon::safeFileName),
    // proposed under its safe name in the download folder.
    virtual void saveFile(
        const QString& source, const QObject* context, std::function<void(const QString&)> chosen);
    // Where pop-ups are placed: the main window, or null.
    virtual QWidget* mainWindow() = 0;
};

template <> CWQSeamSlot CWQSeam<CWQChatPaneServices>::s_slot;
