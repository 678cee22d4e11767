/*
 * Shows the current platform's notices in three tab pages, with allNotices as the master list from
 * which the other two lists are filtered. When the All page's web view is ready, the view connects
 * to the notify center and asks the store for a first page; each answer is appended and the tabs
 * already opened are rebuilt. Change notifications run through handleNoticeRefresh to a position
 * search and then to placeNotice, which keeps the rows of the All page and allNotices in the same
 * order. Notifications that arrive while a store query is out wait in deferredNotifications and
 * are replayed after its answer. Resource ids wait in pendingResources until a notification brings
 * their local path.
 */
#include "notices/CWQNoticeListView.h"

#include "notices/CWQNoNotice.h"
#include "notices/CWQNoticeChat.h"
#include "notices/CWQNoticeServices.h"
#include "notices/NoticeShowWidget.h"
#include "notices/NoticesLog.h"

#include "chat/MsgHtml.h"
#include "chat/MsgShowWidgetBase.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQModuleReqNotice.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "records/NoticeRecords.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

CWQNoticeServices* services()
{
    return CWQNoticeServices::instance();
}

QPushButton* tabButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setCheckable(true);
    // Auto-exclusive buttons of one parent form a group, so checking one tab unchecks the other
    // two without further code.
    button->setAutoExclusive(true);
    return button;
}

} // namespace

void Ui::CWQNoticeListView::setupUi(QWidget* page)
{
    page->setObjectName(QStringLiteral("CWQNoticeListView"));
    page->setWindowTitle(QStringLiteral("Form"));
    page->resize(400, 300);
    verticalLayout = new QVBoxLayout(page);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    noticeListViewTop = new QWidget(page);
    noticeListViewTop->setObjectName(QStringLiteral("noticeListViewTop"));
    noticeListViewTop->setAttribute(Qt::WA_StyledBackground);
    noticeListViewTop->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    noticeListViewTop->setMinimumHeight(scaledPixels(60));
    widgetNoticeType = new QWidget(noticeListViewTop);
    widgetNoticeType->setObjectName(QStringLiteral("widgetNoticeType"));
    widgetNoticeType->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The tab strip is in no layout of the top bar; this position holds only until resizeEvent
    // centres it.
    widgetNoticeType->setGeometry(40, 10, scaledPixels(240), scaledPixels(26));
    horizontalLayout = new QHBoxLayout(widgetNoticeType);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    btnNoticeAll = tabButton(
        widgetNoticeType, "btnNoticeAll", QCoreApplication::translate("CWQNoticeListView", "All Notice"));
    btnNoticeAll->setChecked(true);
    btnNoticeUnconfirmed = tabButton(widgetNoticeType, "btnNoticeUnconfirmed",
        QCoreApplication::translate("CWQNoticeListView", "Unconfirmed"));
    btnNoticeFromMe = tabButton(
        widgetNoticeType, "btnNoticeFromMe", QCoreApplication::translate("CWQNoticeListView", "From Me"));
    horizontalLayout->addWidget(btnNoticeAll);
    horizontalLayout->addWidget(btnNoticeUnconfirmed);
    horizontalLayout->addWidget(btnNoticeFromMe);
    btnCreateNotice = new QPushButton(noticeListViewTop);
    btnCreateNotice->setObjectName(QStringLiteral("btnCreateNotice"));
    btnCreateNotice->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnCreateNotice->setGeometry(360, 20, scaledPixels(14), scaledPixels(14));
    verticalLayout->addWidget(noticeListViewTop);
    stackedWidget = new QStackedWidget(page);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    verticalLayout->addWidget(stackedWidget);
}

// Builds the form, fits the tab buttons to their texts and opens the All tab, whose page starts
// the first store query once its web view is ready.
CWQNoticeListView::CWQNoticeListView(QWidget* parent, CWQNoticeChat* owner)
    : CWQWidget(parent)
    , ui(new Ui::CWQNoticeListView)
    , owner(owner)
{
    ui->setupUi(this);
    // 80 wide, or wider where a translation needs it: a tab's name is never cut.
    int tabsWidth = 0;
    for (QPushButton* button : { ui->btnNoticeAll, ui->btnNoticeUnconfirmed, ui->btnNoticeFromMe }) {
        QFont font = button->font();
        font.setPointSizeF(10.5);
        button->setFont(font);
        // The font must be set before this, as the text is measured with it. At a scale of one, a
        // text 90 wide gives a button of 102, while a text 50 wide stays at 80.
        const int width
            = qMax(scaledPixels(80), QFontMetrics(font).horizontalAdvance(button->text()) + scaledPixels(12));
        button->setFixedSize(width, scaledPixels(26));
        tabsWidth += width;
    }
    // The strip grows with its buttons but never shrinks: three tabs of 80 fit its 240, while
    // widths of 80, 102 and 80 stretch it to 262.
    ui->widgetNoticeType->resize(
        qMax(ui->widgetNoticeType->width(), tabsWidth), ui->widgetNoticeType->height());
    // Ties the on_<object>_<signal> slots to the buttons by object name, so setupUi must have
    // named them first, and renaming a button or its slot breaks the click.
    QMetaObject::connectSlotsByName(this);
    on_btnNoticeAll_clicked();
}

CWQNoticeListView::~CWQNoticeListView()
{
    // The form struct holds plain pointers; the widgets themselves belong to their Qt parents and
    // outlive this delete. Transfers still waited for are then cancelled.
    delete ui;
    for (const QString& resId : qAsConst(pendingResources))
        services()->cancelTransfer(services()->currentPlatId(), resId);
}

// Compares by address, not by notice id: a separate record of a listed notice gives -1.
int CWQNoticeListView::indexOf(const CWQModelNoticDetail* record) const
{
    for (int i = 0; i < allNotices.size(); ++i)
        if (allNotices.at(i).data() == record)
            return i;
    return -1;
}

// Null for a tab that was never opened, as pages are created on first selection. A value other
// than TabAll and TabUnconfirmed counts as From Me.
NoticeShowWidget* CWQNoticeListView::tabPage(int tab) const
{
    return tab == TabAll ? allPage : tab == TabUnconfirmed ? unconfirmedPage : fromMePage;
}

QWidget* CWQNoticeListView::currentPage() const
{
    return ui->stackedWidget->currentWidget();
}

// Tabs.

NoticeShowWidget* CWQNoticeListView::createTabPage(int tab)
{
    auto* page = new NoticeShowWidget(ui->stackedWidget);
    page->startLoading();
    ui->stackedWidget->addWidget(page);
    connect(page, &NoticeShowWidget::signalCheckDisplayResId, this, &CWQNoticeListView::slotCheckDisplayRes);
    connect(page, &NoticeShowWidget::signalClickedLink, this, &CWQNoticeListView::slotClickedFromWebkit);
    connect(page, &WebkitWidget::signalSingleClickedForHeadIcon1, this,
        &CWQNoticeListView::slotSingleClickedForHeadIcon1);
    // The All page starts store paging when ready and asks for more when the wheel reaches the
    // bottom. The other two have no paging of their own and are filled from allNotices when ready.
    if (tab == TabAll) {
        connect(page, &WebkitWidget::signalWebkitInitFinished, this,
            &CWQNoticeListView::slotAllWebkitInitFinished);
        connect(page, &WebkitWidget::signalWheelEventBottom, this, &CWQNoticeListView::fetchHistoryBatch);
    } else if (tab == TabUnconfirmed) {
        connect(page, &WebkitWidget::signalWebkitInitFinished, this,
            &CWQNoticeListView::slotUnconfirmedWebkitInitFinished);
    } else {
        connect(page, &WebkitWidget::signalWebkitInitFinished, this,
            &CWQNoticeListView::slotFromMeWebkitInitFinished);
    }
    return page;
}

void CWQNoticeListView::selectTab(int tab)
{
    currentTab = tab;
    // A reference to the member pointer, so that the page created below is kept and found again on
    // the next selection.
    NoticeShowWidget*& page = tab == TabAll ? allPage : tab == TabUnconfirmed ? unconfirmedPage : fromMePage;
    if (!page)
        page = createTabPage(tab);
    // An empty list means "no notices" only after the tab was filled once. Before that the page
    // itself is shown, still in its loading state.
    const bool filled = tab == TabAll ? allLoaded : tab == TabUnconfirmed ? unconfirmedBuilt : fromMeBuilt;
    const QList<NoticeHandle>& list = tab == TabAll ? allNotices
        : tab == TabUnconfirmed                     ? unconfirmedNotices
                                                    : fromMeNotices;
    if (filled && list.isEmpty())
        showNoNoticePage();
    else
        ui->stackedWidget->setCurrentWidget(page);
}

void CWQNoticeListView::on_btnNoticeAll_clicked()
{
    // Needed when the slot is called from code, as the constructor does; after a real click the
    // button is checked already.
    ui->btnNoticeAll->setChecked(true);
    selectTab(TabAll);
}

void CWQNoticeListView::on_btnNoticeUnconfirmed_clicked()
{
    ui->btnNoticeUnconfirmed->setChecked(true);
    selectTab(TabUnconfirmed);
}

void CWQNoticeListView::on_btnNoticeFromMe_clicked()
{
    ui->btnNoticeFromMe->setChecked(true);
    selectTab(TabFromMe);
}

void CWQNoticeListView::showNoNoticePage()
{
    // One empty page serves all three tabs and is made on first need.
    if (!m_emptyPage) {
        m_emptyPage = new CWQNoNotice(ui->stackedWidget);
        ui->stackedWidget->addWidget(m_emptyPage);
    }
    ui->stackedWidget->setCurrentWidget(m_emptyPage);
}

void CWQNoticeListView::slotAllWebkitInitFinished(bool)
{
    // The web view may report ready more than once; the flag keeps the notifications from being
    // connected, and so handled, twice. Connecting before the fetch lets changes made during the
    // first query reach the deferred list.
    if (!listening) {
        listening = true;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyResource, this,
            &CWQNoticeListView::onNotifyResource);
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
            &CWQNoticeListView::onNotifyRefresh);
        connect(allPage, &NoticeShowWidget::signalNeedMoreHistoryMsg, this,
            &CWQNoticeListView::slotAllFetchHistory);
    }
    fetchHistoryBatch();
}

void CWQNoticeListView::slotFromMeWebkitInitFinished(bool)
{
    rebuildTab(TabFromMe);
    // The unique connection keeps a repeated ready signal from calling the slot twice for one
    // request.
    connect(fromMePage, &NoticeShowWidget::signalNeedMoreHistoryMsg, this,
        &CWQNoticeListView::slotFromMeFetchHistory, Qt::UniqueConnection);
}

void CWQNoticeListView::slotUnconfirmedWebkitInitFinished(bool)
{
    rebuildTab(TabUnconfirmed);
    connect(unconfirmedPage, &NoticeShowWidget::signalNeedMoreHistoryMsg, this,
        &CWQNoticeListView::slotUnconfirmedFetchHistory, Qt::UniqueConnection);
}

void CWQNoticeListView::slotAllFetchHistory(int)
{
    fetchHistoryBatch();
}

void CWQNoticeListView::slotFromMeFetchHistory(int)
{
    rebuildTab(TabFromMe);
}

void CWQNoticeListView::slotUnconfirmedFetchHistory(int)
{
    rebuildTab(TabUnconfirmed);
}

// Paging the All tab through the store.

void CWQNoticeListView::fetchHistoryBatch()
{
    // A second query before the answer would start from the same paging position and bring the
    // same page again.
    if (allLoading || !allPage)
        return;
    allLoading = true;
    allPage->showHistoryLoading(true, false);
    allPage->moreHistory = true;
    allPage->recoverResponseWheelEventForMoreHistoryMsg();
    // State 2 means a query is out and makes onNotifyRefresh queue what it gets.
    // onAllNoticesLoaded goes to 3 while it replays the queue, then back to 1.
    queryState = 2;
    // The answer may come after this view is gone; the guarded pointer is then null and the answer
    // is dropped.
    QPointer<CWQNoticeListView> self(this);
    services()->queryNoticePage(
        services()->currentPlatId(), pagingTime, pagingUniId, this, [self](const QList<NoticeHandle>& batch) {
            if (self)
                self->onAllNoticesLoaded(batch);
        });
}

// Wraps a record for display in whichever tab. A head icon that resolveHeadIcon reports as still
// to come is noted in pendingResources, so that onNotifyResource lets its arrival through.
NoticeShowItem CWQNoticeListView::makeItem(const NoticeHandle& record)
{
    NoticeShowItem item;
    item.notice = record;
    const CWQModelNoticeMember* creator = record->creatorMember;
    if (MsgHtml::resolveHeadIcon(
            creator ? creator->photoResId : QString(), item, creator ? creator->name : QString()))
        pendingResources.insert(item.headIconResId);
    const QString headIcon = item.headIconResId;
    // Resources are prepared through the All page even for rows of the other tabs.
    if (NoticeShowWidget* page = allPage)
        page->prepareItemResources(item);
    // The head icon id resolved above wins over whatever prepareItemResources left in the item.
    if (!headIcon.isEmpty())
        item.headIconResId = headIcon;
    return item;
}

void CWQNoticeListView::onAllNoticesLoaded(const QList<NoticeHandle>& batch)
{
    // The paging position follows the batch as the store returned it, before known notices are
    // dropped. If the last record is already listed, the next query still starts after it instead
    // of fetching it again.
    if (!batch.isEmpty()) {
        const CWQModelNoticeEntity* last = batch.last()->noticeEntity;
        pagingTime = last->sortedTime;
        pagingUniId = last->noticeUniId;
    }
    QList<NoticeShowItem> items;
    for (const NoticeHandle& record : batch) {
        // A notice a notification placed meanwhile is shown already.
        if (!record->noticeEntity || findNoticeByUniId(record->noticeEntity->noticeUniId) >= 0)
            continue;
        allNotices.append(record);
        items.append(makeItem(record));
    }
    // Tests the batch, not the filtered items: a page made up wholly of known notices adds no
    // rows, yet older ones may follow. An empty batch alone marks the end of the history.
    if (!batch.isEmpty()) {
        allPage->appendItems(items);
        allPage->showHistoryLoading(false, true);
        allPage->moreHistory = true;
        allPage->recoverResponseWheelEventForMoreHistoryMsg();
    } else {
        if (ui->btnNoticeAll->isChecked() && allNotices.isEmpty())
            showNoNoticePage();
        allPage->showHistoryLoading(false, false);
        allPage->moreHistory = false;
    }
    allLoading = false;
    // Set for an empty answer too, so that selectTab can show the empty page from now on.
    allLoaded = true;
    refreshOtherTabs();

    // What changed while the page was asked for comes after it, in its order.
    queryState = 3;
    while (!deferredNotifications.isEmpty()) {
        // Taken off the queue before it is handled, so each entry is applied once.
        const Deferred next = deferredNotifications.takeFirst();
        handleNoticeRefresh(next.type, next.retData);
    }
    queryState = 1;
}

void CWQNoticeListView::refreshOtherTabs()
{
    if (fromMePage)
        rebuildTab(TabFromMe);
    if (unconfirmedPage)
        rebuildTab(TabUnconfirmed);
}

// Refills From Me or Unconfirmed from scratch by walking allNotices, which gives the tab the same
// order. Does nothing for a tab never opened or already being rebuilt.
void CWQNoticeListView::rebuildTab(int tab)
{
    const bool fromMeTab = tab == TabFromMe;
    bool& busy = fromMeTab ? fromMeBusy : unconfirmedBusy;
    NoticeShowWidget* page = fromMeTab ? fromMePage : unconfirmedPage;
    if (busy || !page)
        return;
    busy = true;
    QList<NoticeHandle>& list = fromMeTab ? fromMeNotices : unconfirmedNotices;
    if (!list.isEmpty()) {
        list.clear();
        page->clearBody();
    }
    const QString me = services()->currentUserUniId();
    QList<NoticeShowItem> items;
    for (const NoticeHandle& record : qAsConst(allNotices)) {
        const CWQModelNoticeEntity* e = record->noticeEntity;
        // From Me takes the notices the current user created; Unconfirmed takes those whose
        // selfMemberStatus and status are both 0. A notice can be in both tabs or in neither.
        const bool chosen = fromMeTab ? e->creatorUniId == me : e->selfMemberStatus == 0 && e->status == 0;
        if (!chosen)
            continue;
        list.append(record);
        items.append(makeItem(record));
    }
    page->appendItems(items);
    QPushButton* button = fromMeTab ? ui->btnNoticeFromMe : ui->btnNoticeUnconfirmed;
    // The visible page changes only if this tab is the checked one; a rebuild in the background
    // must not pull the user away from another tab.
    if (list.isEmpty() && button->isChecked())
        showNoNoticePage();
    else if (button->isChecked() && currentPage() == m_emptyPage)
        ui->stackedWidget->setCurrentWidget(page);
    busy = false;
    // The tab already holds all that the loaded notices offer, so it shows no further history; it
    // grows when All loads another page.
    page->showHistoryLoading(false, false);
    page->moreHistory = false;
    (fromMeTab ? fromMeBuilt : unconfirmedBuilt) = true;
}

// Notifications.

void CWQNoticeListView::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString&, const QVariantMap& retData)
{
    // Failed requests and notifications for another platform leave the list untouched.
    if (statCode != 0 || uPlatId != services()->currentPlatId())
        return;
    // Relies on the enum values lying side by side. A new notice notification must fall within
    // this range and also get a case in handleNoticeRefresh.
    if (type < WQNR::NOTIFY_REFRESH_SYNCH_NOTICE || type > WQNR::NOTIFY_REFRESH_REPLY_NOTICE)
        return;
    if (queryState == 2) {
        deferredNotifications.append({ type, retData });
        return;
    }
    handleNoticeRefresh(type, retData);
}

void CWQNoticeListView::handleNoticeRefresh(WQNR::NOTIFY_TYPE type, const QVariantMap& retData)
{
    switch (type) {
    case WQNR::NOTIFY_REFRESH_SYNCH_NOTICE:
        synchNoticeList(retData);
        break;
    // Sending, managing and joining report the change in one form, so they share a handler; the
    // two filtered tabs are refreshed at once.
    case WQNR::NOTIFY_REFRESH_SEND_NOTICE:
    case WQNR::NOTIFY_REFRESH_MANAGE_NOTICE:
    case WQNR::NOTIFY_REFRESH_JOIN_NOTICE:
        applyNoticeChange(retData, true);
        break;
    case WQNR::NOTIFY_REFRESH_REPLY_NOTICE:
        applyOwnReply(retData);
        break;
    default:
        break;
    }
}

// Reads noticeEntity without a null test, so a record without one must not enter allNotices;
// onAllNoticesLoaded skips such records.
int CWQNoticeListView::findNoticeByUniId(const QString& noticeUniId) const
{
    for (int i = allNotices.size() - 1; i >= 0; --i)
        if (allNotices.at(i)->noticeEntity->noticeUniId == noticeUniId)
            return i;
    return -1;
}

// For times 50, 40, 30 and index 1, a new time of 60 gives 1, 20 gives -1, and 45 gives 0. A time
// equal to a neighbour's does not move the notice.
int CWQNoticeListView::moveDirection(int index, qint64 sortedTime) const
{
    // Measured against the neighbours, never against the time the record held: the detail
    // page shares the record and may have written the new time into it already.
    if (index > 0 && allNotices.at(index - 1)->noticeEntity->sortedTime < sortedTime)
        return 1;
    if (index + 1 < allNotices.size() && allNotices.at(index + 1)->noticeEntity->sortedTime > sortedTime)
        return -1;
    return 0;
}

int CWQNoticeListView::findSortedPosition(
    const QList<NoticeHandle>& list, int oldIndex, qint64 sortedTime, bool up)
{
    int low = 0;
    int high = list.size() - 1;
    // Leaves the moving record out of the search, since its own time may already be the new one
    // and would match itself.
    if (oldIndex >= 0) {
        if (up)
            high = oldIndex - 1;
        else
            low = oldIndex + 1;
    }
    // Binary search in descending times. With 90, 70, 50, 30, moving index 3 up to time 80
    // searches 0 to 2 and returns 1; moving index 0 down to time 40 searches 1 to 3 and returns 3.
    // An empty list gives 0, and an equal time gives the index of the entry met.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const qint64 t = list.at(middle)->noticeEntity->sortedTime;
        if (t > sortedTime)
            low = middle + 1;
        else if (t < sortedTime)
            high = middle - 1;
        else
            return middle;
    }
    return low;
}

void CWQNoticeListView::synchNoticeList(const QVariantMap& retData)
{
    const QVariantList changes = retData.value(QStringLiteral("updateNoticeList")).toList();
    if (changes.isEmpty())
        return;
    // Applied from the last entry to the first. Refresh is true for index 0 alone, so the filtered
    // tabs are not rebuilt for each change of the batch.
    for (int i = changes.size() - 1; i >= 0; --i)
        applyNoticeChange(changes.at(i).toMap(), i == 0);
    // Chooses again between list and empty page, since the changes may have emptied the current
    // tab.
    selectTab(currentTab);
}

// Action 1 removes a notice; any other value updates the listed record or inserts a new one. A
// payload without a usable entity, creator or id is ignored.
void CWQNoticeListView::applyNoticeChange(const QVariantMap& retData, bool refresh)
{
    const int action = retData.value(QStringLiteral("action")).toInt();
    QString key;
    CWQModelNoticeEntity entity;
    CWQModelNoticeMember creator;
    if (action == 1) {
        key = retData.value(QStringLiteral("noticeUniId")).toString();
    } else {
        const QVariant e = retData.value(QStringLiteral("noticeEntity"));
        const QVariant c = retData.value(QStringLiteral("creatorMember"));
        if (!e.canConvert<CWQModelNoticeEntity>() || !c.canConvert<CWQModelNoticeMember>())
            return;
        entity = e.value<CWQModelNoticeEntity>();
        creator = c.value<CWQModelNoticeMember>();
        key = entity.noticeUniId;
    }
    if (key.isEmpty())
        return;
    const int index = findNoticeByUniId(key);
    if (action == 1) {
        if (index >= 0)
            placeNotice(allNotices.at(index), 1, index, index);
    } else {
        NoticeHandle record;
        int direction = 0; // 1 up, -1 down, 0 no move
        if (index < 0) {
            // A creator with a positive id means the payload is enough to build the record.
            // Otherwise the notice is read from the store, and one that is missing there or has
            // status -2 is not listed.
            if (creator.id > 0) {
                record.reset(new CWQModelNoticDetail(true));
                *record->noticeEntity = entity;
                *record->creatorMember = creator;
            } else {
                record.reset(services()->storedNotice(services()->currentPlatId(), key));
                if (!record || record->noticeEntity->selfMemberStatus == -2) {
                    qCDebug(lcNotices) << "one notice error:" << key;
                    return;
                }
            }
            record->noticeEntity->clearTopicList();
        } else {
            record = allNotices.at(index);
            // Updates the shared record in place instead of replacing it, so other holders of the
            // handle see the new values.
            record->noticeEntity->updateFrom(entity);
            direction = moveDirection(index, record->noticeEntity->sortedTime);
        }
        record->noticeEntity->setTopicList(retData.value(QStringLiteral("topicList")).toList());
        // A new notice has index -1, so the whole list is searched; a listed one is searched for
        // only if its time no longer fits between its neighbours, else it keeps its index.
        const int position = index < 0 || direction != 0
            ? findSortedPosition(allNotices, index, record->noticeEntity->sortedTime, direction >= 0)
            : index;
        placeNotice(record, action, index, position);
    }
    if (refresh)
        refreshOtherTabs();
}

// Puts one change into the All page and allNotices alike. The new position is counted in the list
// as it stands before the move. For the page calls, 0 means first, 1 means last and 2 means before
// the row of the given id.
void CWQNoticeListView::placeNotice(const NoticeHandle& record, int action, int oldIndex, int newPosition)
{
    const QString key = record->noticeEntity->noticeUniId;
    if (action == 1) {
        if (oldIndex < 0)
            return;
        allNotices.removeAt(oldIndex);
        if (allPage)
            allPage->removeItem(key);
        return;
    }
    NoticeShowItem item = makeItem(record);
    if (oldIndex >= 0) {
        allPage->replaceItem(key, item);
        if (newPosition == oldIndex)
            return;
        if (newPosition < oldIndex) {
            // The id of the row to go before is read before the list moves; afterwards the index
            // would name another notice.
            if (newPosition == 0)
                allPage->moveItem(0, QString(), key);
            else
                allPage->moveItem(2, allNotices.at(newPosition)->noticeEntity->noticeUniId, key);
            allNotices.move(oldIndex, newPosition);
        } else {
            if (newPosition >= allNotices.size())
                allPage->moveItem(1, QString(), key);
            else
                allPage->moveItem(2, allNotices.at(newPosition)->noticeEntity->noticeUniId, key);
            // Taking the record out shifts the later ones down by one. Moving index 1 to before
            // index 4 therefore ends at index 3.
            allNotices.move(oldIndex, newPosition - 1);
        }
        return;
    }
    if (newPosition <= 0) {
        allPage->insertItem(0, QString(), item);
        allNotices.prepend(record);
    } else if (newPosition >= allNotices.size()) {
        allPage->insertItem(1, QString(), item);
        allNotices.append(record);
    } else {
        allPage->insertItem(2, allNotices.at(newPosition)->noticeEntity->noticeUniId, item);
        allNotices.insert(newPosition, record);
    }
    // The first notice of an empty list comes out from behind the empty page.
    if (currentTab == TabAll && m_emptyPage && currentPage() == m_emptyPage)
        ui->stackedWidget->setCurrentWidget(allPage);
}

// Moves a notice the user has replied to according to the reply's time. Notices not yet loaded
// into the list are ignored.
void CWQNoticeListView::applyOwnReply(const QVariantMap& retData)
{
    const int index = findNoticeByUniId(retData.value(QStringLiteral("noticeUniId")).toString());
    if (index < 0)
        return;
    const NoticeHandle record = allNotices.at(index);
    CWQModelNoticeEntity* e = record->noticeEntity;
    const qint64 newTime
        = retData.value(QStringLiteral("reply")).toMap().value(QStringLiteral("createTime")).toLongLong();
    e->sortedTime = newTime;
    const int direction = moveDirection(index, newTime);
    // The row is drawn now, perhaps before the detail page counts the reply, and a notice
    // opened from a card counts it on a record of its own: the row shows the stored count.
    if (retData.contains(QStringLiteral("replyCount")))
        e->replyCount = retData.value(QStringLiteral("replyCount")).toInt();
    // After the user's own reply the notice counts as fully read, so no unread replies remain on
    // the row.
    e->readReplyCount = e->replyCount;
    const int position
        = direction == 0 ? index : findSortedPosition(allNotices, index, newTime, direction > 0);
    // Action 2 stands for an update here; placeNotice singles out only 1.
    placeNotice(record, 2, index, position);
    refreshOtherTabs();
}

void CWQNoticeListView::updateReadReplyCount(CWQModelNoticDetail* record)
{
    if (!record || !record->noticeEntity)
        return;
    // A notice opened by its id (a notice card) is a record of its own: the list's record of
    // the same notice is found by id, so reading either clears the list's mark and the row's.
    const int index = findNoticeByUniId(record->noticeEntity->noticeUniId);
    if (index < 0)
        return;
    const NoticeHandle handle = allNotices.at(index);
    CWQModelNoticeEntity* e = handle->noticeEntity;
    // With nothing unread the store is not written and no row is redrawn.
    if (e->selfMemberStatus == -2 || e->readReplyCount == e->replyCount)
        return;
    services()->markRepliesRead(services()->currentPlatId(), e->noticeUniId);
    e->readReplyCount = e->replyCount;
    // The caller's record may be a different object from the list's, so it is marked as read as
    // well.
    record->noticeEntity->readReplyCount = record->noticeEntity->replyCount;
    // Equal old and new positions redraw the row without moving it, as reading leaves the time
    // alone.
    placeNotice(handle, 2, index, index);
    // Replacing the row is enough here, because the read count plays no part in what either tab
    // selects.
    if (fromMePage && fromMeNotices.contains(handle)) {
        NoticeShowItem item = makeItem(handle);
        fromMePage->replaceItem(e->noticeUniId, item);
    }
    if (unconfirmedPage && unconfirmedNotices.contains(handle)) {
        NoticeShowItem item = makeItem(handle);
        unconfirmedPage->replaceItem(e->noticeUniId, item);
    }
    services()->requestNoticeRow();
}

// Resources, links and pictures.

void CWQNoticeListView::slotCheckDisplayRes(const QString& resId, const QString&)
{
    // The page has asked for this resource. Being a set, it holds an id once however many rows use
    // it.
    pendingResources.insert(resId);
}

void CWQNoticeListView::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int, const QVariantMap& mapData)
{
    // Resources fetched for other parts of the program come through the same signal and are
    // dropped here. An answer without a local path leaves the id waiting.
    if (uPlatId != services()->currentPlatId() || resID.isEmpty() || mapData.isEmpty()
        || !pendingResources.contains(resID))
        return;
    const QString localPath = mapData.value(QStringLiteral("localPath")).toString();
    if (localPath.isEmpty())
        return;
    // Web ids go to the page in escaped form, while pendingResources keeps the raw id; the lookup
    // above and the removal below must therefore use resID.
    const QString id = resID.contains(QLatin1String("http")) ? resID.toHtmlEscaped() : resID;
    // The same resource may be shown in several tabs, so each page that exists is told.
    for (NoticeShowWidget* page : { allPage, unconfirmedPage, fromMePage }) {
        if (!page)
            continue;
        QVariantMap map = mapData;
        map.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
        MsgShowWidgetBase::handleResourceNotify(page, id, localPath, map);
    }
    pendingResources.remove(resID);
}

void CWQNoticeListView::slotClickedFromWebkit(const QUrl& str1)
{
    const QStringList parts = MsgShowWidgetBase::customLinkFields(str1);
    if (parts.size() < 3)
        return;
    const QString& kind = parts.at(0);
    // The notice id sits between the kind and the operation, whatever it holds.
    const QString op = parts.last();
    // Joins the middle fields again, as an id may itself contain the separator. Fields notice, ab,
    // 12, reply give the id ab_12 and the operation reply.
    const QString key = parts.mid(1, parts.size() - 2).join(QLatin1Char('_'));
    if (kind == QLatin1String("button") && parts.at(1) == QLatin1String("more")) {
        fetchHistoryBatch();
        return;
    }
    if (kind != QLatin1String("notice") || key.isEmpty())
        return;
    const int index = findNoticeByUniId(key);
    if (index < 0)
        return;
    const NoticeHandle record = allNotices.at(index);
    if (op == QLatin1String("confirmMember")) {
        // A notice with questions cannot be confirmed from the row: confirm then opens the detail
        // page, as reply and detail do, and its replies count as read. Without questions the
        // confirmation is sent directly.
        owner->showNoticeMembers(record, 0);
    } else if (op == QLatin1String("reply") || op == QLatin1String("detail")
        || (op == QLatin1String("confirm") && record->noticeEntity->topicCount != 0)) {
        owner->showNoticeDetail(record, false, false);
        updateReadReplyCount(record.data());
    } else if (op == QLatin1String("confirm")) {
        if (CWQModuleReqNotice* notices = services()->notice())
            notices->manageNotice(services()->currentPlatId(), key, 0);
    }
}

// The pointer returned belongs to a record in the list and must not be kept beyond it. Null if no
// loaded notice is by that user.
CWQModelNoticeMember* CWQNoticeListView::getNoticeCreatorByUserUniId(const QString& userUniId) const
{
    for (int i = allNotices.size() - 1; i >= 0; --i) {
        CWQModelNoticeMember* creator = allNotices.at(i)->creatorMember;
        if (creator && creator->userUniId == userUniId)
            return creator;
    }
    return nullptr;
}

void CWQNoticeListView::slotSingleClickedForHeadIcon1(const QString& externid, void* reply)
{
    const CWQModelChatItem* row = owner ? owner->getChatItem() : nullptr;
    if (!row || row->dialogType != WQ::WQDILAOG_TYPE_NOTICE)
        return;
    // A click on a reply's icon passes the reply, which must really be a CWQModelNoticeReply for
    // this cast. Without one, the id is looked up among the creators of the loaded notices.
    const CWQModelNoticeMember* member = reply ? static_cast<CWQModelNoticeReply*>(reply)->noticeMember
                                               : getNoticeCreatorByUserUniId(externid);
    if (!member)
        return;
    CWQModelMicroCard card;
    card.userUniId = member->userUniId;
    card.name = member->name;
    card.photoResId = member->photoResId;
    card.position = member->position;
    card.branchPath = member->branchPath;
    card.company = member->company;
    card.registered = 1;
    services()->showContactCard(card);
}

void CWQNoticeListView::on_btnCreateNotice_clicked()
{
    services()->createNotice();
}

void CWQNoticeListView::resizeEvent(QResizeEvent* event)
{
    CWQWidget::resizeEvent(event);
    const int width = event->size().width();
    const int top = ui->noticeListViewTop->height();
    QWidget* tabs = ui->widgetNoticeType;
    // Centres the tabs by hand. In a view 400 wide with a bar 60 high, tabs of 240 by 26 go to 80,
    // 17.
    tabs->move((width - tabs->width()) / 2, (top - tabs->height()) / 2);
    QPushButton* create = ui->btnCreateNotice;
    // Keeps the create button 20 scaled pixels from the right edge: at a scale of one, a width of
    // 400 and a button of 14 give 366.
    create->move(width - create->width() - int(20 * g_uiScale), (top - create->height()) / 2);
}
