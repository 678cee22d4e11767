#pragma once

#include "core/CWQSeam.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class QObject;

class CWQModelNoticDetail;
class CWQModelUserMessage;
class QWidget;

// What the conversation list and its chat pages ask of the modules, the store and the
// windows of other subsystems. The defaults reach the registered modules and the current
// platform's store; tests install their own to drive the list without a server.
class CWQChatListServices : public CWQSeam<CWQChatListServices> {
public:
    virtual ~CWQChatListServices() = default;

    virtual quint64 currentUPlatId();
    virtual QString currentUserUniId();
    virtual QString currentOrgName();

    // Conversation-list module; answers come as notifications.
    virtual void getSortedChatItems(
        quint64 uPlatId, const QString& key, bool forwardUsage, const QVariantMap& ret);
    virtual void getChatItemByDialogId(quint64 uPlatId, const QString& dialogId, int ret);
    // Runs off the GUI thread; nobody waits for it.
    // Up to lastReadId, or the newest stored message when it is 0.
    virtual void markDialogBeenRead(quint64 uPlatId, const QString& dialogId, qint64 lastReadId);
    virtual void addTopDialog(quint64 uPlatId, const QString& dialogId);
    virtual void deleteTopDialog(quint64 uPlatId, const QString& dialogId);
    virtual void queryUserDialog(quint64 uPlatId, const QStringList& dialogIds);
    virtual void queryGongHaoAccountUI(quint64 uPlatId, const QString& accountId);
    virtual void sendGongHaoAccountClickEvent(
        quint64 uPlatId, const QString& accountId, const QString& mobile, const QString& key);
    virtual void querySpokespersonByUserUniIds(
        quint64 uPlatId, const QStringList& dialogIds, bool isDisabled);
    // Every module's synchronisation of the platform, once the list has been shown.
    virtual void syncAllModules(quint64 uPlatId);
    // The platform's unread total, counted on its local-query thread (announced as 4018).
    virtual void recountPlatUnread(quint64 uPlatId);

    // Tells the server that the stored contact invitations are read, when some are newer than its mark.
    virtual void markInvitationsRead(quint64 uPlatId);
    // Whether the user may chat with that person; false with an empty refusal means stop silently.
    virtual bool mayOpenPersonalChat(quint64 uPlatId, const QString& userId, QString* refusal);
    // A group stored locally, or a stored contact of the current record domain.
    virtual bool isKnownDialog(quint64 uPlatId, const QString& dialogId);

    // Stores and sends a built message (taken over); its local id.
    virtual quint64 sendMessage(quint64 uPlatId, CWQModelUserMessage* message, int type);
    // Writes a row the list made itself into the conversation table.
    virtual void addChatItem(quint64 uPlatId, const QString& dialogId, int dialogType, const QString& name,
        const QString& headerResId);
    // The favourite's stored columns; the notice as stored (caller owns), or null.
    virtual QVariantMap favoriteInfo(quint64 favId);
    virtual CWQModelNoticDetail* notice(quint64 uPlatId, const QString& noticeUniId);

    // Store: the removal of a conversation and the notice row's local pin.
    virtual void removeConversation(quint64 uPlatId, const QString& dialogId);
    virtual void updateDialogTopFlag(quint64 uPlatId, const QString& dialogId, int topFlag);
    virtual bool groupExists(quint64 uPlatId, const QString& dialogId);
    virtual QString spokespersonLoginName(quint64 uPlatId, const QString& dialogId, bool* found);

    // The controller: its window, the tray blink, sound and flash, the unread total kept per platform.
    virtual QWidget* mainWindow();
    // The conversation named at start ("dialogId=<id>"); empty when none.
    virtual QString startupDialogId();
    virtual void startUnreadBlink(
        const QString& name, const QString& photoResId, const QString& icon, bool shown);
    virtual void stopUnreadBlink();
    virtual void soundNotify();
    virtual void flashMainWindow();
    virtual void setPlatUnreadCount(quint64 uPlatId, int count);
    // Sum of the kept totals of the real platforms other than the current one.
    virtual int otherPlatUnread();
    virtual int realPlatformCount();

    // Windows of other subsystems and the desktop.
    virtual void openWebPage(quint64 uPlatId, int flag, const QString& url);
    virtual void openFeedback();
    // The boxes return at once. A notice with OK.
    virtual void showMessageBox(const QString& text);
    // OK and Cancel; OK runs `confirmed` while `context` lives.
    virtual void question(const QString& text, const QObject* context, std::function<void()> confirmed);

    // Public accounts that stand for work-bench applications: dialog id -> dialog type.
    static QHash<QString, int>& workAppDialogs();
};

template <> CWQSeamSlot CWQSeam<CWQChatListServices>::s_slot;
