#pragma once

#include "chat/CWQBaseChat.h"

#include "core/WQNR.h"

#include <QVariantMap>

class CWQChatListServices;
class QAction;

// The page of a public account: the pane under a top bar that carries the account's menu,
// buttons that send a click event, open a web page or the feedback dialog, or drop down a
// sub-menu of such actions. The menu comes from the row's cached document or the server.
// Owner: the conversation list (a CWQBaseChat), or the contacts tab while it borrows it.
class CWQSpokenChat : public CWQBaseChat {
    Q_OBJECT
public:
    explicit CWQSpokenChat(CWQModelChatItem* record);

    void enterChat(bool restoreDraft) override;

    void buildMenu(const QVariantMap& definition);
    QWidget* menuBar() const { return spokenChatToolWidget; }
    QString loginName() const { return accountLoginName; }

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onBtnClicked(const QString& sType, const QString& sData, int flag);
    void onMenuTriggered(QAction* action);
    void showWait();

private:
    void loadMenu();
    void addMenuButton(const QVariantMap& entry);
    void clearMenu();
    static void openView(CWQChatListServices* services, const QString& address, int flag);
    static void actionOf(const QVariantMap& entry, QString* type, QString* data, int* flag);

    QWidget* spokenChatToolWidget = nullptr;
    QString accountId;
    QString accountLoginName;
};
