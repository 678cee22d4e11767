#include "chat/CWQChatlistTab.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatItemDelegate.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatListWidgets.h"
#include "chat/ChatLog.h"

#include "core/CWQGlobal.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "records/CWQVariantRef.h"
#include "shell/widgets/CWQAnimate.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQLabel.h"
#include "shell/widgets/CWQMenuNoShadow.h"
#include "shell/widgets/CWQRetire.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <memory>

namespace {

// Taken whenever a tab is built; the fill logs the time since.
qint64 g_startTime = 0;

qint64 elapsed()
{
    return QDateTime::currentMSecsSinceEpoch() - g_startTime;
}

// Pinned first, then newest first.
int compareOrder(const CWQChatListItem* a, const CWQChatListItem* b)
{
    if (a->topFlag != b->topFlag)
        return a->topFlag > b->topFlag ? 1 : -1;
    if (a->lastTime != b->lastTime)
        return a->lastTime > b->lastTime ? 1 : -1;
    return 0;
}

} // namespace

CWQChatlistTab::CWQChatlistTab(QWidget* parent)
    : CWQWidget(parent)
{
    g_startTime = QDateTime::currentMSecsSinceEpoch();
    buildForm();
    CWQChatListServices* services = CWQChatListServices::instance();

    m_unreadBadge = new CWQUnReadLabel;
    m_unreadBadge->setUnreadCount(0);
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this, &CWQChatlistTab::onNotifyRefresh);
    m_startupDialogId = services->startupDialogId();

    // Shown before asking: the answer may come before the call returns.
    showLoading(true);
    QVariantMap ret;
    ret.insert(QStringLiteral("bFirstInit"), true);
    services->getSortedChatItems(services->currentUPlatId(), QString(), false, ret);

    if (services->realPlatformCount() > 1) {
        btnSwitchOrg = new QPushButton;
        btnSwitchOrg->setObjectName(QStringLiteral("btnSwitchOrg"));
        btnSwitchOrg->setFixedSize(scaledPixels(20), scaledPixels(20));
        btnSwitchOrg->setCursor(Qt::PointingHandCursor);
        connect(btnSwitchOrg, &QPushButton::clicked, this, &CWQChatlistTab::onbtnOrgSwitch_clicked);
        m_otherPlatBadge = new CWQUnReadLabel;
        m_otherPlatBadge->setUnreadCount(updateOtherPlatUnread());
        m_otherPlatBadge->installEventFilter(this);
    }
    m_orgLabel = new QLabel;
    CWQLabel::showName(m_orgLabel, services->currentOrgName());
    m_invitationBadge = new CWQUnReadLabel;
    m_invitationBadge->setUnreadCount(0);
    services->markInvitationsRead(services->currentUPlatId());
    openChatRow(-1, false);
}

CWQChatlistTab::~CWQChatlistTab()
{
    // Pages lent to another tab show rows of this list: they go with it.
    for (const QPointer<CWQBaseChat>& page : qAsConst(lentPages))
        delete page.data();
    // The main window places these; they go with the tab that made them.
    delete m_unreadBadge;
    delete m_invitationBadge;
    delete btnSwitchOrg;
    delete m_otherPlatBadge;
    delete m_orgLabel;
}

void CWQChatlistTab::buildForm()
{
    setObjectName(QStringLiteral("CWQChatlistTab"));
    resize(scaledPixels(400), scaledPixels(300));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setFrameShape(QFrame::NoFrame);
    splitter->setLineWidth(1);
    splitter->setHandleWidth(scaledPixels(1));
    splitter->setChildrenCollapsible(false);
    horizontalLayout->addWidget(splitter);

    widgetListBg = new QWidget(splitter);
    widgetListBg->setObjectName(QStringLiteral("widgetListBg"));
    widgetListBg->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    widgetListBg->setMinimumSize(scaledPixels(250), 0);
    widgetListBg->setMaximumSize(scaledPixels(250), 16777215);
    auto* verticalLayout = new QVBoxLayout(widgetListBg);
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // The search box: every change of its text searches (search as you type).
    const CWQChatListWidgets::SearchBox search
        = CWQChatListWidgets::searchBox(widgetListBg, scaledPixels(60));
    widgetSearch = search.edit;
    search.box->setObjectName(QStringLiteral("widgetSearchBox"));
    widgetSearch->setObjectName(QStringLiteral("widgetSearch"));
    if (search.box == search.edit)
        widgetSearch->setStyleSheet(QStringLiteral(
            "#widgetSearch{border:none;border-bottom:1px solid #e6e9f1;padding:0 12px;background:#f7f8fa;}"));
    if (!tr("Search").isEmpty())
        widgetSearch->setPlaceholderText(tr("Search"));
    connect(widgetSearch, &QLineEdit::textChanged, this, &CWQChatlistTab::on_widgetSearch_search);
    verticalLayout->addWidget(search.box);

    stackedListViewWidget = new QStackedWidget(widgetListBg);
    stackedListViewWidget->setObjectName(QStringLiteral("stackedListViewWidget"));
    verticalLayout->addWidget(stackedListViewWidget);

    listViewChat = new CWQChatItemTableView(stackedListViewWidget);
    listViewChat->setObjectName(QStringLiteral("listViewChat"));
    styleListView(listViewChat);
    listViewChat->setContextMenuPolicy(Qt::CustomContextMenu);
    stackedListViewWidget->addWidget(listViewChat);
    m_model = new CWQChatItemModel(listViewChat);
    listViewChat->setModel(m_model);
    m_delegate = new CWQChatItemDelegate(listViewChat);
    listViewChat->setItemDelegate(m_delegate);
    connect(listViewChat, &QAbstractItemView::clicked, this, &CWQChatlistTab::on_listViewChat_clicked);
    connect(listViewChat, &QWidget::customContextMenuRequested, this,
        &CWQChatlistTab::on_listViewChat_customContextMenuRequested);
    // Rows leave the unread list before their records are freed.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { onRecordsDropped(first, last); });

    stackedWidget = new QStackedWidget(splitter);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    splitter->addWidget(widgetListBg);
    splitter->addWidget(stackedWidget);
}

void CWQChatlistTab::styleListView(CWQChatItemTableView* view)
{
    // Before the sizes: a new style sheet would size the rows again.
    view->setStyleSheet(QStringLiteral("QTableView{background:#ffffff;selection-background-color:#4a90e2;}"));
    view->setFrameShape(QFrame::NoFrame);
    view->setFrameShadow(QFrame::Plain);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setShowGrid(false);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->setMinimumSectionSize(scaledPixels(60));
    view->verticalHeader()->setDefaultSectionSize(scaledPixels(60));
    // Every row has the same height: the view need not ask each row.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setFocusPolicy(Qt::NoFocus);
}

CWQChatListItem* CWQChatlistTab::copyOfHandle(const QVariant& handle)
{
    if (!handle.canConvert<CWQVariantRef>())
        return nullptr;
    const CWQModelChatItem* stored = handle.value<CWQVariantRef>().as<CWQModelChatItem>();
    return stored ? new CWQChatListItem(*stored) : nullptr;
}

bool CWQChatlistTab::countsForUnread(const CWQChatListItem* record)
{
    // The store counts neither muted conversations nor the replies the notice row may count.
    return !record->muted() && !record->unreadIsReplies();
}

void CWQChatlistTab::fillChatItems(const QVariantMap& retData)
{
    qCDebug(lcChat) << "Time resp getMgs:" << elapsed();
    const bool first = retData.value(QStringLiteral("bFirstInit")).toBool();
    CWQChatItemModel* model = first ? m_model : m_searchModel;
    if (!model) {
        qCDebug(lcChat) << "getRecentMessages error:" << first;
        return;
    }
    // The conversation open when the list is filled anew opens again on its new row.
    std::unique_ptr<CWQChatListItem> wasOpen;
    if (first && currentItem)
        wasOpen = std::make_unique<CWQChatListItem>(*currentItem);
    model->removeRows(0, model->rowCount());
    QList<CWQChatListItem*> items;
    const QVariantList handles = retData.value(QStringLiteral("items")).toList();
    items.reserve(handles.size());
    for (const QVariant& handle : handles)
        if (CWQChatListItem* item = copyOfHandle(handle))
            items.append(item);
    model->appendItems(items);
    if (wasOpen) {
        CWQChatListItem* record = nullptr;
        int row = findChatRow(wasOpen->dialogId, &record);
        if (!record)
            addNewChatItem(wasOpen->dialogId, wasOpen->dialogType, wasOpen->name, wasOpen->headerResId, &row);
        openChatRow(row, false);
    }

    if (first) {
        int total = 0;
        for (CWQChatListItem* item : qAsConst(items))
            if (item->unReadCount != 0 && countsForUnread(item)) {
                addUnreadItem(item);
                total += int(item->unReadCount);
            }
        if (total != 0) {
            publishUnreadTotal(total);
            startUnreadAlert(unreadItems.first());
        }
        if (!m_startupDialogId.isEmpty()) {
            // Queued: the first list may arrive while the tab is still being built.
            const quint64 uPlatId = CWQChatListServices::instance()->currentUPlatId();
            QMetaObject::invokeMethod(
                CWQNotifyCenter::instance(),
                [uPlatId, dialogId = m_startupDialogId] {
                    CWQNotifyCenter::instance()->wqNotifyRefresh(
                        uPlatId, WQNR::NOTIFY_OPEN_CHAT_FROM_WEB, 0, dialogId);
                },
                Qt::QueuedConnection);
            m_startupDialogId.clear();
        }
    } else if (items.isEmpty()) {
        showSearchNoResult();
    }
    if (retData.value(QStringLiteral("isSearch")).toBool() && !items.isEmpty() && m_searchView) {
        m_searchView->selectRow(0);
        widgetSearch->installEventFilter(this);
    }
    showLoading(false);
    qCDebug(lcChat) << "Time resp getMgs end:" << elapsed() << " count:" << items.size();
    if (first)
        CWQChatListServices::instance()->syncAllModules(CWQChatListServices::instance()->currentUPlatId());
}

void CWQChatlistTab::requestChatItem(const QString& dialogId, bool select)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    services->getChatItemByDialogId(services->currentUPlatId(), dialogId, select ? 1 : 0);
}

bool CWQChatlistTab::isShown(const CWQChatListItem* record) const
{
    if (record != currentItem || (currentPage && !currentPage->isVisible()))
        return false;
    QWidget* window = CWQChatListServices::instance()->mainWindow();
    return window && window->isVisible() && window->isActiveWindow();
}

void CWQChatlistTab::refreshRow(CWQChatListItem* record, int row)
{
    Q_UNUSED(record);
    m_model->updateItem(row);
}

void CWQChatlistTab::updateChatItem(const QString& dialogId, CWQChatListItem* record)
{
    CWQChatListItem* old = nullptr;
    int row = findChatRow(dialogId, &old);
    int direction = 0;
    quint32 oldCount = 0;
    int oldShare = 0;
    if (row >= 0) {
        oldCount = old->unReadCount;
        oldShare = unreadShare(old);
        if (record->topFlag != old->topFlag)
            direction = record->topFlag > old->topFlag ? 1 : 0;
        else if (record->lastTime != old->lastTime)
            direction = record->lastTime > old->lastTime ? 1 : 0;
        else
            direction = 2;
        old->takeOver(*record);
        delete record;
        record = old;
    }

    const bool shown = isShown(record);
    bool noticeRead = false;
    if (shown) {
        if (record->isNotice()) {
            if (record->unreadIsReplies())
                record->unReadCount = 0;
            noticeRead = true;
        } else {
            record->unReadCount = 0;
        }
    } else if (record->unreadIsReplies()) {
        record->unReadCount = 0;
    }

    if (direction == 2) {
        refreshRow(record, row);
    } else {
        const int placed = placeChatItem(record, row, direction);
        if (placed == row)
            refreshRow(record, row);
    }
    if (record == currentItem && currentPage) {
        stackedWidget->setCurrentWidget(currentPage);
        currentPage->enterChat(false);
    }
    // Moved by the row's share whatever the mute state: a row that became muted leaves the total.
    if (!m_unreadTotalKnown)
        updateUnreadTotal();
    else if (unreadShare(record) != oldShare)
        publishUnreadTotal(m_unreadTotal + unreadShare(record) - oldShare);

    const quint32 count = record->unReadCount;
    if (countsForUnread(record) && !shown && count != 0 && count != oldCount) {
        addUnreadItem(record);
        if (unreadItems.first() == record)
            startUnreadAlert(record);
    } else if (!countsForUnread(record) || noticeRead || (count == 0 && oldCount != 0)) {
        removeUnreadItem(record);
    }
}

int CWQChatlistTab::placeChatItem(CWQChatListItem* record, int row, int direction)
{
    const int n = m_model->rowCount();
    int lo = 0;
    int hi = n - 1;
    if (row >= 0) {
        if (direction == 1)
            hi = row - 1;
        else
            lo = row + 1;
    }
    int place = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int order = compareOrder(m_model->item(mid), record);
        if (order > 0) {
            lo = mid + 1;
        } else if (order < 0) {
            hi = mid - 1;
        } else {
            place = mid;
            break;
        }
    }
    if (place < 0)
        place = lo;

    int finalRow = row;
    if (row >= 0 && row < place) {
        m_model->moveItem(row, place - 1, 1);
        finalRow = place - 1;
        if (record == currentItem)
            listViewChat->scrollTo(m_model->index(finalRow, 0), QAbstractItemView::EnsureVisible);
    } else if (row >= 0 && row > place) {
        if (record == currentItem)
            listViewChat->scrollTo(m_model->index(place, 0), QAbstractItemView::EnsureVisible);
        m_model->moveItem(row, place, 1);
        finalRow = place;
    } else if (row < 0) {
        m_model->insertItem(place, reinterpret_cast<quintptr>(static_cast<CWQModelRoot*>(record)));
        finalRow = place;
    }
    if (record == currentItem)
        currentRow = finalRow;
    return finalRow;
}

int CWQChatlistTab::findChatRow(const QString& dialogId, CWQChatListItem** record) const
{
    *record = nullptr;
    if (dialogId.isEmpty())
        return -1;
    return m_model->rowOf(dialogId, record);
}

int CWQChatlistTab::findRecordRow(const CWQChatListItem* record) const
{
    for (int row = 0, n = m_model->rowCount(); row < n; ++row)
        if (m_model->item(row) == record)
            return row;
    return -1;
}

CWQChatListItem* CWQChatlistTab::addNewChatItem(
    const QString& dialogId, qint8 dialogType, const QString& name, const QString& headerResId, int* row)
{
    auto* record = new CWQChatListItem;
    record->dialogId = dialogId;
    record->dialogType = dialogType;
    record->name = name;
    record->headerResId = headerResId;
    record->isStored = 0;
    *row = placeChatItem(record, -1, 0);
    if (name.isEmpty()) {
        CWQChatListServices* services = CWQChatListServices::instance();
        services->queryUserDialog(services->currentUPlatId(), QStringList { dialogId });
    }
    return record;
}

void CWQChatlistTab::onRecordsDropped(int first, int last)
{
    m_unreadTotalKnown = false;
    for (int row = first; row <= last; ++row) {
        CWQChatListItem* item = m_model->item(row);
        unreadItems.removeAll(item);
        if (m_rowMenu && item && item->dialogId == m_rowMenuDialogId)
            m_rowMenu->close();
        if (item == pendingItem) {
            pendingItem = nullptr;
            reselectWhenShown = false;
        }
        // A page never outlives its row: it retires with a copy of its own.
        if (CWQBaseChat* page = findChatWindow(item))
            retirePage(page);
        if (item == currentItem) {
            currentItem = nullptr;
            currentRow = -1;
        }
    }
}

void CWQChatlistTab::removeChatItem(CWQChatListItem* record, int row)
{
    if (row < 0)
        return;
    clearChatUnread(record, row, false);
    const bool wasCurrent = record == currentItem;
    m_model->removeRows(row, 1);
    if (wasCurrent)
        openChatRow(row < m_model->rowCount() ? row : m_model->rowCount() - 1, false);
}

void CWQChatlistTab::retirePage(CWQBaseChat* page)
{
    // A notification may remove the row while a question or a menu of the page runs its
    // loop: the page goes later, with a row of its own meanwhile, and checks itself after.
    lentPages.removeAll(page);
    if (auto* holder = qobject_cast<QStackedWidget*>(page->parentWidget()))
        holder->removeWidget(page);
    if (page == currentPage)
        currentPage = nullptr;
    page->retire();
    CWQRetire::later(page);
}

void CWQChatlistTab::removeChatItemById(const QString& dialogId)
{
    CWQChatListItem* record = nullptr;
    const int row = findChatRow(dialogId, &record);
    if (record)
        removeChatItem(record, row);
}

CWQChatListItem* CWQChatlistTab::selectChatItem(const QString& dialogId)
{
    if (!widgetSearch->text().isEmpty())
        widgetSearch->clear(); // announces the empty search, which ends search mode
    CWQChatListItem* record = nullptr;
    const int row = findChatRow(dialogId, &record);
    if (record)
        openChatRow(row, false);
    return record;
}

void CWQChatlistTab::showLoading(bool show)
{
    if (!show) {
        delete m_loading;
        m_loading = nullptr;
        return;
    }
    if (!m_loading)
        m_loading = new CWQAnimate(this);
    m_loading->show();
    centreLoading();
}

void CWQChatlistTab::centreLoading()
{
    if (!m_loading)
        return;
    m_loading->adjustSize();
    const QSize size = m_loading->size();
    m_loading->move((widgetListBg->width() - size.width()) / 2, (height() - size.height()) / 2);
}

void CWQChatlistTab::resizeEvent(QResizeEvent* event)
{
    CWQWidget::resizeEvent(event);
    centreLoading();
}

void CWQChatlistTab::onbtnOrgSwitch_clicked()
{
    QWidget* switcher = CWQChatListWidgets::orgSwitch();
    if (!switcher || !btnSwitchOrg)
        return;
    // The menu owns the action, the action the switcher: all go once the menu has closed.
    auto* menu = new CWQMenuNoShadow(this);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(switcher);
    menu->addAction(action);
    CWQAsk::popup(menu, btnSwitchOrg->mapToGlobal(QPoint(0, btnSwitchOrg->height())));
}
