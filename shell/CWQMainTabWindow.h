#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "records/CWQModelCard.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQMovedDialog.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>

class QAction;
class QLabel;
class QWidget;
class Ui_CWQMainTabWindow;
class CWQOfflineNotice;
class CWQUpdateInfoWidget;

// The window the user works in after signing in: a title bar with the organisation's name,
// a vertical tab bar (own head picture, conversations, organisation, documents, work bench,
// create menu, settings) and the stack of pages, each made on first use through the hook
// its subsystem installs.
// Owner: the controller, which retires it through CWQRetire at a switch, a sign-out or the exit,
// once what is open on it is closed; it owns its tabs.
class CWQMainTabWindow : public CWQMovedDialog {
    Q_OBJECT

public:
    explicit CWQMainTabWindow(QWidget* parent = nullptr);
    ~CWQMainTabWindow() override;

    // The caption strip's height, scaled.
    int titleHeight() const { return m_titleHeight; }
    QWidget* chatlistTab() const { return m_chatlistTab; }
    QWidget* contactsTab() const { return m_contactsTab; }
    QWidget* documentsTab() const { return m_documentsTab; }
    QWidget* workBenchTab() const { return m_workBenchTab; }
    QString organisationName() const;
    const CWQModelCard& ownCard() const { return m_ownCard; }
    // The update notice in the window's lower right corner, or null.
    CWQUpdateInfoWidget* updateInfoPanel() const;
    // What keeps the platform offline, shown while it is.
    CWQOfflineNotice* offlineNotice() const { return m_offlineNotice; }

    Ui_CWQMainTabWindow* ui;

public slots:
    void on_tabbtnChat_clicked();
    void on_tabbtnChat_leftDoubleClicked();
    void on_tabbtnOrg_clicked();
    void on_tabbtnDoc_clicked();
    void on_tabbtnWork_clicked();
    void on_tabbtnSettings_clicked();
    // Starts the sibling product, or brings the running one forward.
    void on_tabbtnPemto_clicked();
    void on_tabbtnCreateGroup_clicked(QWidget* anchor = nullptr);
    void onbtnNewAdd_MenuTriggered(QAction* action);
    void on_btnMyHeader_clicked();
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc);
    void onBtnCloseClicked() override;

protected:
    // Into the tray; without a tray on the desktop it minimises, so the task bar brings it back,
    // and where nothing could bring a minimised window back it stays.
    void putAway() override;
    // Escape first lets go of the field being typed in (a search ends there); a second Escape
    // puts the window away.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // From the store, or asked of the server when none is stored yet.
    void loadOwnCard();
    void applyOwnCard(const CWQModelCard& card);
    void setDefaultHeadPicture();
    // Shows a page made by a hook, creating it on first use; an absent hook gives an empty page.
    QWidget* showPage(QWidget*& page, const std::function<QWidget*()>& make, QWidget* button);
    // True, and the user told why, when `hook` is empty because the feature module did not load.
    bool toldFeaturesMissing(const CWQHookBase& hook);
    void adoptChatlistWidgets();
    void forcedLogout(const QString& reason);
    // The answer to the start-up and the periodic update queries.
    void showUpdateNotice(int statCode, const QVariantMap& retData);
    void createUpdateInfoDlg();
    void placeUpdateInfo();

    QWidget* m_chatlistTab = nullptr;
    QWidget* m_contactsTab = nullptr;
    QWidget* m_documentsTab = nullptr;
    QWidget* m_workBenchTab = nullptr;
    QLabel* m_orgName = nullptr;
    CWQShellHooks::ChatTabParts m_chatParts;
    CWQModelCard m_ownCard;
    bool m_loggedOut = false;
    QPointer<CWQUpdateInfoWidget> m_updateInfo;
    CWQOfflineNotice* m_offlineNotice = nullptr;
};
