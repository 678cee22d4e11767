#pragma once

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class CWQBaseChat;
class CWQChatItemDelegate;
class CWQChatItemModel;
class CWQChatItemTableView;
class CWQChatListItem;
class CWQModelChatItem;
class CWQUnReadLabel;
class CWQAnimate;
class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QPushButton;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTimer;

// The conversation list of the main window's Chat tab: one row per recent conversation of
// the current platform, pinned rows first and newest first, and to its right the chat page
// of the open conversation. Rows come from the conversation-list module and change one at
// a time through notifications, after which the tab reads that one row again. Owner: the
// main window. It owns the rows and the chat pages, also those it lends to the contacts tab.
class CWQChatlistTab : public CWQWidget {
    Q_OBJECT
public:
    explicit CWQChatlistTab(QWidget* parent = nullptr);
    ~CWQChatlistTab() override;

    // Rows.
    void fillChatItems(const QVariantMap& retData);
    // Asks the module for one row again; it arrives as notification 4016.
    static void requestChatItem(const QString& dialogId, bool select);
    // Takes ownership of the record.
    void updateChatItem(const QString& dialogId, CWQChatListItem* record);
    // A copy of the row a notification carries (a reference handle), or null.
    static CWQChatListItem* copyOfHandle(const QVariant& handle);
    // Whether a row counts for the unread total, by the rule the store counts with.
    static bool countsForUnread(const CWQChatListItem* record);
    int placeChatItem(CWQChatListItem* record, int row, int direction);
    int findChatRow(const QString& dialogId, CWQChatListItem** record) const;
    int findRecordRow(const CWQChatListItem* record) const;
    CWQChatListItem* addNewChatItem(
        const QString& dialogId, qint8 dialogType, const QString& name, const QString& headerResId, int* row);
    void removeChatItem(CWQChatListItem* record, int row);
    // Takes a page out of its stack and retires it (CWQRetire).
    void retirePage(CWQBaseChat* page);
    void removeChatItemById(const QString& dialogId);
    CWQChatListItem* selectChatItem(const QString& dialogId);
    // Shows the notice conversation and, for a non-empty id, that notice on its page; going
    // back from it returns to the conversation dialogId.
    void switchToNotice(const QString& noticeUniId, const QString& dialogId);
    void showLoading(bool show);

    // Opening conversations.
    bool openChatRow(int row, bool leave);
    void showChat(CWQChatListItem* record, int row);
    void leaveCurrentChat(quint64 uPlatId, bool quit);
    CWQBaseChat* createChatWindow(CWQChatListItem* record, int row);
    CWQBaseChat* findChatWindow(const CWQModelChatItem* record) const;
    QWidget* openChatByDialogId(
        const QString& dialogId, qint8 dialogType, const QString& name, const QString& headerResId);
    void removeLentPage(QWidget* page);
    // The target of a forward gets a row (stored for a personal conversation) and is read again.
    void ensureForwardTarget(const QString& dialogId, int dialogType, const QVariantMap& retData);
    // The conversation tab of the main window, or null before it is made.
    static CWQChatlistTab* ofMainWindow();
    void markChatRead(CWQChatListItem* record);
    void reenterCurrentChat(const CWQChatListItem* record);
    void updateWindowTitle(const CWQChatListItem* record);
    void selectAdjacentChat(bool down);
    void onMainWindowQuit();

    // Search, the row menu and unread accounting.
    void openSearchResult(int row);
    void addUnreadItem(CWQChatListItem* record);
    void removeUnreadItem(CWQChatListItem* record);
    void startUnreadAlert(CWQChatListItem* record);
    void clearChatUnread(CWQChatListItem* record, int row, bool refresh);
    void updateUnreadTotal();
    void publishUnreadTotal(int total);
    // What a row adds to the unread total.
    static int unreadShare(const CWQChatListItem* record);
    void scrollToNextUnread();
    int updateOtherPlatUnread();
    void setChatForbidSmsDown(const QString& dialogId, bool forbid);
    // The row menu, for the conversation at pos (the menu acts on that conversation's id).
    QMenu* buildChatItemMenu(const QPoint& pos);

    // Read by the main window and by tests.
    CWQChatItemTableView* listView() const { return listViewChat; }
    CWQChatItemModel* model() const { return m_model; }
    CWQChatItemModel* searchModel() const { return m_searchModel; }
    CWQChatItemTableView* searchView() const { return m_searchView; }
    QLineEdit* searchBox() const { return widgetSearch; }
    QStackedWidget* pages() const { return stackedWidget; }
    QStackedWidget* listPages() const { return stackedListViewWidget; }
    CWQUnReadLabel* unreadBadge() const { return m_unreadBadge; }
    CWQUnReadLabel* invitationBadge() const { return m_invitationBadge; }
    int unreadInvitationCount() const { return invitationUnread; }
    CWQUnReadLabel* otherPlatBadge() const { return m_otherPlatBadge; }
    // The organisation switch button, with more than one real platform; the main window places it.
    QPushButton* orgSwitchButton() const { return btnSwitchOrg; }
    QLabel* orgLabel() const { return m_orgLabel; }
    CWQChatListItem* currentChatItem() const { return currentItem; }
    int currentChatRow() const { return currentRow; }
    CWQBaseChat* currentChatPage() const { return currentPage; }
    const QList<CWQChatListItem*>& unreadList() const { return unreadItems; }

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void on_listViewChat_clicked(const QModelIndex& index);
    void on_widgetSearch_search(const QString& searchText);
    void onlistViewSearchChat_clicked(const QModelIndex& index);
    void onSearchClickTimer();
    void on_listViewChat_customContextMenuRequested(const QPoint& pos);
    void onChatItemMenuTriggered(QAction* action);
    // Opens the organisation switcher in a pop-up at the switch button.
    void onbtnOrgSwitch_clicked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildForm();
    // The confirmed removal of a conversation, found again by id.
    void removeChatAnswered(const QString& dialogId);
    static void styleListView(CWQChatItemTableView* view);
    void showSearchNoResult();
    void onRecordsDropped(int first, int last);
    bool isShown(const CWQChatListItem* record) const;
    void refreshRow(CWQChatListItem* record, int row);
    void handleOtherPlatform(quint64 uPlatId, WQNR::NOTIFY_TYPE type, const QVariantMap& retData);
    void handleTopDialogs(const QVariantMap& retData);
    void handleUserDialogs(const QVariantMap& retData);
    void showMainWindow();
    void onTrayActivated(const QVariantMap& retData);
    void openConversation(const QString& dialogId, const QVariantMap& retData);
    void openConversationById(const QString& dialogId);
    void handleGroupModified(const QVariantMap& retData);
    void handleContacts(const QVariantMap& retData);
    void showChatTab();
    void forwardMessage(quint64 uPlatId, const QVariantMap& retData);
    static QString noticeSummary(const QString& title, const QString& content);
    void endSearch();
    void centreLoading();
    void returnPage(CWQBaseChat* page);
    CWQBaseChat* watchRowState(CWQBaseChat* page);

    QSplitter* splitter = nullptr;
    QWidget* widgetListBg = nullptr;
    QLineEdit* widgetSearch = nullptr;
    QStackedWidget* stackedListViewWidget = nullptr;
    CWQChatItemTableView* listViewChat = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    CWQChatItemModel* m_model = nullptr;
    CWQChatItemDelegate* m_delegate = nullptr;

    CWQChatItemTableView* m_searchView = nullptr;
    CWQChatItemModel* m_searchModel = nullptr;
    QLabel* m_searchNoResult = nullptr;
    QTimer* m_searchClickTimer = nullptr;
    int searchClickRow = -1;

    CWQChatListItem* currentItem = nullptr;
    int currentRow = -1;
    CWQBaseChat* currentPage = nullptr;
    CWQChatListItem* pendingItem = nullptr;
    bool reselectWhenShown = false;
    // The conversation named at start, opened once the first list has arrived.
    QString m_startupDialogId;
    QList<QPointer<CWQBaseChat>> lentPages;
    // The row menu last made and the conversation it is about: it closes when that row goes.
    QPointer<QMenu> m_rowMenu;
    QString m_rowMenuDialogId;
    QList<CWQChatListItem*> unreadItems;
    CWQBaseChat* m_noChat = nullptr;
    CWQAnimate* m_loading = nullptr;
    QString lastUnreadJump;
    // The notice switchToNotice is about to open: the new page must not open its list first.
    QString noticeToOpen;
    int invitationUnread = 0;

    // The total last published, true to the rows while m_unreadTotalKnown: a change of one row
    // moves it by that row's share, without a pass over every row. Rows leaving make it unknown.
    int m_unreadTotal = 0;
    bool m_unreadTotalKnown = false;
    CWQUnReadLabel* m_unreadBadge = nullptr;
    CWQUnReadLabel* m_invitationBadge = nullptr;
    CWQUnReadLabel* m_otherPlatBadge = nullptr;
    QPushButton* btnSwitchOrg = nullptr;
    QLabel* m_orgLabel = nullptr;
};
