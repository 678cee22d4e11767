/*
 * Replaces the local fallbacks of CWQChatPaneServices with calls that reach the modules, the
 * conversation list and the controller. The class has no data members, so whatever lasts between
 * calls lives behind them. What is not overridden here, such as isOnline, the file choosers and
 * the question box, keeps the base implementation.
 */
#pragma once

#include "chat/CWQChatPaneServices.h"

// The chat pane's services over the registry's modules; installed at start-up.
class CWQChatModuleServices : public CWQChatPaneServices {
public:
    // Treat the message as given away once this is called: the base version destroys it before
    // returning, and a caller cannot tell which version it has.
    quint64 sendMessage(quint64 uPlatId, CWQModelUserMessage* message, int type) override;
    void sendInstantMessage(quint64 uPlatId, CWQModelUserMessage* message) override;
    void resendMessageById(quint64 uPlatId, quint64 msgId) override;
    void revokeMessage(quint64 uPlatId, const QString& dialogId, quint64 msgId, quint64 serverId,
        const QString& recordDomain) override;
    void deleteQunMessage(quint64 uPlatId, const QString& dialogId, quint64 msgId, quint64 serverId) override;
    void queryMessagesHistory(quint64 uPlatId, const QString& dialogId, quint64 firstId, int count) override;
    void reconnect(quint64 uPlatId) override;

    // Read info only after a true result; the base version leaves it untouched when it returns
    // false.
    bool generateResInfo(const QString& path, CWQModelResourceInfo& info) override;
    void postResource(quint64 uPlatId, const CWQModelResourceInfo& info) override;
    // Callers have to expect null, the base version's only answer.
    CWQModelResourceInfo* retryPostResource(
        quint64 uPlatId, const QString& resId, bool notifyProgress) override;
    void cancelTransfer(quint64 uPlatId, const QString& resId) override;
    QString getRealResPath(quint64 uPlatId, const QString& resId) override;
    // The answer comes through found. The base version calls it before returning, so callers must
    // be ready for that.
    void findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
        std::function<void(const QString& path)> found) override;
    int openResFile(quint64 uPlatId, const QString& resId, const QObject* context,
        std::function<void(bool opened)> done) override;
    void savePlainAs(quint64 uPlatId, const QString& resId, const QString& target, const QObject* context,
        std::function<void(bool saved)> done) override;
    void getResource(quint64 uPlatId, const QString& resId, const QString& folder, const QVariantMap& options,
        const QVariantMap& retMap) override;
    void setDataToClipboard(quint64 uPlatId, const QString& message, const QString& extraContent,
        const QString& attachmentResId) override;

    void markDialogBeenRead(quint64 uPlatId, const QString& dialogId, qint64 lastReadId, bool sync) override;
    void getChatItemByDialogId(quint64 uPlatId, const QString& dialogId) override;
    void getSortedChatItems(quint64 uPlatId, const QString& key, bool forwardUsage) override;
    void requestChatItem(const QString& dialogId) override;
    QVariantList searchMembers(quint64 uPlatId, const QString& dialogId, const QString& key) override;
    void ensureForwardTarget(const QString& dialogId, int dialogType, const QVariantMap& payload) override;
    void openForwardToNewChat(const QVariantMap& payload) override;
    QString ownDisplayName() override;
    // May be null, which Qt accepts as the parent of a top-level dialog.
    QWidget* mainWindow() override;
    void createFavorite(quint64 uPlatId, quint64 serverId, const QString& dialogId) override;
    void inviteContact(
        quint64 uPlatId, const QString& name, const QString& photoResId, const QString& userUniId) override;
};
