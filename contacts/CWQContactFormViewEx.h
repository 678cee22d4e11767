#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QModelIndex>
#include <QPointer>
#include <QVariantMap>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class CWQChatlistTab;
class CWQContactShowCardInfo;
class CWQContactListView;
class CWQNewContactTableviewEx;
class CWQOrgDepartmentWidget;
class CWQContactDetailInfoViewEx;
class CWQSearchBox;
struct SpokespersonRow;

// The main window's contacts tab: on the left the search box, the organisation and contacts
// tab buttons and either the organisation browser or the contacts list; on the right what
// the left side selected (a card, the invitations, a public account's card or conversation,
// or a placeholder). In the cloud organisation it is a contacts page only. Owner: the main
// window. A public account's conversation page is borrowed from the conversation list it is
// handed (its owner) and goes back only to that list, only while it exists.
class CWQContactFormViewEx : public CWQWidget {
    Q_OBJECT

public:
    explicit CWQContactFormViewEx(CWQChatlistTab* lender = nullptr);
    ~CWQContactFormViewEx() override;

    void updateRightPane();
    void refreshContactList();
    // The unread invitations the main window knows of, shown on the "New contact" row.
    void setUnreadInvitationCount(int count);

    CWQSearchBox* searchBox() const { return m_searchBox; }
    CWQOrgDepartmentWidget* orgBrowser() const { return m_orgBrowser; }
    CWQContactListView* contactListView() const { return m_contactListView; }
    QStackedWidget* chatStack() const { return m_chatStack; }
    CWQNewContactTableviewEx* invitationList() const { return m_invitationList; }
    CWQContactDetailInfoViewEx* memberCard() const { return m_memberCard; }
    QLabel* noDepartmentImage() const { return m_noDepartmentImage; }
    QLabel* noAuthorizationImage() const { return m_noAuthorizationImage; }
    QPushButton* orgTabButton() const { return m_orgTabButton; }
    QPushButton* contactsTabButton() const { return m_contactsTabButton; }
    int page() const { return currentPage; }
    void openAccountChat(SpokespersonRow* row);

public slots:
    void onContactSelected();
    void onOrgSelected();
    void onItemClicked(QModelIndex index);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& mapData);
    void onDepartmentItemClicked(bool isMember, qulonglong memberId);
    void onSearch(QString searchText);
    void onOrgNavClicked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showInvitationList();
    // The invitations are on screen: marked read, and every badge told.
    void readInvitations();
    void backToContacts();
    void ensureMemberCard();
    void showPersonResult(bool shown);
    void hideInvitations();
    void applyTabLooks(bool orgPage);
    void createContactList();
    void askContacts(const QString& key, bool isSearch);
    // The contact whose card the pane shows from the contacts list, 0 when none.
    quint64 shownContactId() const;
    // After the contacts came again: the shown card stays with its person, on their new row,
    // and shows what the sync brought; a person no longer listed clears contactCardShown.
    void followShownContact(quint64 shownId);

    CWQSearchBox* m_searchBox;
    QPushButton* m_orgTabButton;
    QPushButton* m_contactsTabButton;
    CWQOrgDepartmentWidget* m_orgBrowser = nullptr;
    CWQContactListView* m_contactListView = nullptr;
    CWQContactDetailInfoViewEx* m_memberCard = nullptr;
    CWQContactShowCardInfo* m_accountCard = nullptr;
    CWQNewContactTableviewEx* m_invitationList = nullptr;
    QStackedWidget* m_chatStack = nullptr;
    QPointer<CWQChatlistTab> m_lender;
    QLabel* m_noDepartmentImage;
    QLabel* m_noAuthorizationImage;
    QGridLayout* m_left;
    QHBoxLayout* m_right;

    qint16 currentPage = -1;
    qint16 selectedRow = -1;
    QString orgSearchText;
    QString contactsSearchText;
    bool invitationsShown = false;
    bool contactCardShown = false;
    bool managerCardShown = false;
    bool managersLoaded = false;
    bool subscriptionsRequested = false;
    bool broadcastsRequested = false;
    SpokespersonRow* selectedAccountRow = nullptr;
    int unreadInvitations = 0;
};
