#pragma once

#include "notices/NoticeShowItem.h"

#include "core/WQNR.h"
#include "shell/widgets/CWQWidget.h"

#include <QList>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

class CWQNoNotice;
class CWQNoticeChat;
class CWQModelNoticeMember;
class NoticeShowWidget;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;

namespace Ui {
// The list page's form: the top bar with the three tab buttons and the create button, and
// the stack of tab pages.
class CWQNoticeListView {
public:
    void setupUi(QWidget* page);

    QVBoxLayout* verticalLayout = nullptr;
    QWidget* noticeListViewTop = nullptr;
    QWidget* widgetNoticeType = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnNoticeAll = nullptr;
    QPushButton* btnNoticeUnconfirmed = nullptr;
    QPushButton* btnNoticeFromMe = nullptr;
    QPushButton* btnCreateNotice = nullptr;
    QStackedWidget* stackedWidget = nullptr;
};
} // namespace Ui

// The first page of the notice conversation: the notices of the current platform in three
// tabs (All, Unconfirmed, From Me), newest first. Only All reads the store, in pages of ten;
// the other two are filtered from it. Keeps the tabs current from the notice notifications,
// answers the items' links and the unread reply counts of the notices read.
class CWQNoticeListView : public CWQWidget {
    Q_OBJECT

public:
    enum Tab { TabAll = 1, TabUnconfirmed = 2, TabFromMe = 3 };

    CWQNoticeListView(QWidget* parent, CWQNoticeChat* owner);
    ~CWQNoticeListView() override;

    // The list's records, newest first; every tab item shows one of them.
    const QList<NoticeHandle>& notices() const { return allNotices; }
    const QList<NoticeHandle>& fromMe() const { return fromMeNotices; }
    const QList<NoticeHandle>& unconfirmed() const { return unconfirmedNotices; }
    int indexOf(const CWQModelNoticDetail* record) const;
    NoticeShowWidget* tabPage(int tab) const;
    QWidget* currentPage() const;
    CWQNoNotice* emptyPage() const { return m_emptyPage; }
    Ui::CWQNoticeListView* form() const { return ui; }
    bool loading() const { return allLoading; }

    // Where a record of that time goes in a list sorted newest first (before equal times).
    static int findSortedPosition(const QList<NoticeHandle>& list, int oldIndex, qint64 sortedTime, bool up);

public slots:
    void updateReadReplyCount(CWQModelNoticDetail* record);
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyResource(qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData);
    void fetchHistoryBatch();
    void on_btnNoticeAll_clicked();
    void on_btnNoticeUnconfirmed_clicked();
    void on_btnNoticeFromMe_clicked();
    void on_btnCreateNotice_clicked();
    void slotCheckDisplayRes(const QString& resId, const QString& msgId);
    void slotClickedFromWebkit(const QUrl& str1);
    void slotAllWebkitInitFinished(bool bOK);
    void slotFromMeWebkitInitFinished(bool bOK);
    void slotUnconfirmedWebkitInitFinished(bool bOK);
    void slotAllFetchHistory(int pos);
    void slotFromMeFetchHistory(int pos);
    void slotUnconfirmedFetchHistory(int pos);
    void slotSingleClickedForHeadIcon1(const QString& externid, void* reply);
    CWQModelNoticeMember* getNoticeCreatorByUserUniId(const QString& userUniId) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void selectTab(int tab);
    NoticeShowWidget* createTabPage(int tab);
    void showNoNoticePage();
    void handleNoticeRefresh(WQNR::NOTIFY_TYPE type, const QVariantMap& retData);
    void onAllNoticesLoaded(const QList<NoticeHandle>& batch);
    void rebuildTab(int tab);
    void synchNoticeList(const QVariantMap& retData);
    void applyNoticeChange(const QVariantMap& retData, bool refresh);
    void applyOwnReply(const QVariantMap& retData);
    void refreshOtherTabs();
    void placeNotice(const NoticeHandle& record, int action, int oldIndex, int newPosition);
    int findNoticeByUniId(const QString& noticeUniId) const;
    // Which way the notice at the index moves for that time: 1 up, -1 down, 0 not at all.
    int moveDirection(int index, qint64 sortedTime) const;
    NoticeShowItem makeItem(const NoticeHandle& record);

    struct Deferred {
        WQNR::NOTIFY_TYPE type;
        QVariantMap retData;
    };

    Ui::CWQNoticeListView* ui;
    CWQNoticeChat* owner;
    CWQNoNotice* m_emptyPage = nullptr;
    NoticeShowWidget* allPage = nullptr;
    NoticeShowWidget* unconfirmedPage = nullptr;
    NoticeShowWidget* fromMePage = nullptr;
    QList<NoticeHandle> allNotices;
    QList<NoticeHandle> fromMeNotices;
    QList<NoticeHandle> unconfirmedNotices;
    QSet<QString> pendingResources;
    // The store's own order (time, then notice id) of the last stored notice paged in: the
    // next page starts after it, whatever notifications placed around it.
    qint64 pagingTime = 0;
    QString pagingUniId;
    int currentTab = TabAll;
    bool allLoading = false;
    bool fromMeBusy = false;
    bool unconfirmedBusy = false;
    bool allLoaded = false;
    bool fromMeBuilt = false;
    bool unconfirmedBuilt = false;
    bool listening = false;
    int queryState = 1;
    QList<Deferred> deferredNotifications;
};
