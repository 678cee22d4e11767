#include "chat/CWQChatlistTab.h"

#include "chat/CWQChatNoticeHooks.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatItemDelegate.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"

#include "core/CWQCommon.h"
#include "core/CWQGlobal.h"
#include "core/CWQUtil.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>

// Search.

void CWQChatlistTab::endSearch()
{
    if (m_searchView) {
        stackedListViewWidget->setCurrentWidget(listViewChat);
        stackedListViewWidget->removeWidget(m_searchView);
        widgetSearch->removeEventFilter(this);
        delete m_searchView; // with its model, its records and its delegate
        m_searchView = nullptr;
        m_searchModel = nullptr;
    }
    if (m_searchNoResult) {
        stackedListViewWidget->removeWidget(m_searchNoResult);
        delete m_searchNoResult;
        m_searchNoResult = nullptr;
    }
}

void CWQChatlistTab::on_widgetSearch_search(const QString& searchText)
{
    const QString key = CWQUtil::getPinyin(searchText);
    if (key.isEmpty()) {
        endSearch();
        return;
    }
    openChatRow(-1, true);
    if (!m_searchView) {
        m_searchView = new CWQChatItemTableView(stackedListViewWidget);
        m_searchView->setObjectName(QStringLiteral("listViewSearchChat"));
        styleListView(m_searchView);
        m_searchModel = new CWQChatItemModel(m_searchView);
        m_searchView->setModel(m_searchModel);
        m_searchView->setItemDelegate(new CWQChatItemDelegate(m_searchView));
        stackedListViewWidget->addWidget(m_searchView);
        connect(
            m_searchView, &QAbstractItemView::clicked, this, &CWQChatlistTab::onlistViewSearchChat_clicked);
    }
    stackedListViewWidget->setCurrentWidget(m_searchView);
    CWQChatListServices* services = CWQChatListServices::instance();
    QVariantMap ret;
    ret.insert(QStringLiteral("bFirstInit"), false);
    ret.insert(QStringLiteral("isSearch"), true);
    showLoading(true);
    services->getSortedChatItems(services->currentUPlatId(), key, false, ret);
}

void CWQChatlistTab::showSearchNoResult()
{
    if (!m_searchNoResult) {
        m_searchNoResult = new QLabel;
        m_searchNoResult->setObjectName(QStringLiteral("searchNoResult"));
        QFont font = m_searchNoResult->font();
        font.setPointSize(12);
        m_searchNoResult->setFont(font);
        m_searchNoResult->setAlignment(Qt::AlignCenter);
        m_searchNoResult->setText(tr("No Result"));
        stackedListViewWidget->addWidget(m_searchNoResult);
    }
    stackedListViewWidget->setCurrentWidget(m_searchNoResult);
}

void CWQChatlistTab::onlistViewSearchChat_clicked(const QModelIndex& index)
{
    if (m_searchClickTimer && m_searchClickTimer->isActive()) {
        // The second click of a double click opens at once.
        m_searchClickTimer->stop();
        widgetSearch->removeEventFilter(this);
        openSearchResult(index.row());
        return;
    }
    if (!m_searchClickTimer) {
        m_searchClickTimer = new QTimer(this);
        m_searchClickTimer->setInterval(100);
        m_searchClickTimer->setSingleShot(true);
        connect(m_searchClickTimer, &QTimer::timeout, this, &CWQChatlistTab::onSearchClickTimer);
    }
    searchClickRow = index.row();
    m_searchClickTimer->start();
}

void CWQChatlistTab::onSearchClickTimer()
{
    m_searchClickTimer->stop();
    openSearchResult(searchClickRow);
}

void CWQChatlistTab::openSearchResult(int row)
{
    CWQChatListItem* found = m_searchModel ? m_searchModel->item(row) : nullptr;
    if (!found)
        return;
    CWQChatListItem* record = nullptr;
    const int listRow = findChatRow(found->dialogId, &record);
    openChatRow(listRow, false);
    if (!widgetSearch->text().isEmpty())
        widgetSearch->clear(); // search as you type: the empty text ends search mode
}

bool CWQChatlistTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_otherPlatBadge && event->type() == QEvent::MouseButtonRelease) {
        // The badge covers the switch button's corner: a click on it is the button's.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            onbtnOrgSwitch_clicked();
        return true;
    }
    if (watched != widgetSearch || event->type() != QEvent::KeyPress || !m_searchView
        || !m_searchView->currentIndex().isValid())
        return CWQWidget::eventFilter(watched, event);
    const int row = m_searchView->currentIndex().row();
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up:
        if (row > 0) {
            m_searchView->selectRow(row - 1);
            m_searchView->scrollTo(m_searchModel->index(row - 1, 0));
        }
        return true;
    case Qt::Key_Down:
        if (row + 1 < m_searchModel->rowCount()) {
            m_searchView->selectRow(row + 1);
            m_searchView->scrollTo(m_searchModel->index(row + 1, 0));
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        onlistViewSearchChat_clicked(m_searchView->currentIndex());
        return true;
    default:
        return CWQWidget::eventFilter(watched, event);
    }
}

// The row menu. Its actions name the conversation by id: rows may move between the opening
// of the menu and the choice (a message arrives, a pin changes), so a row number could hit
// another conversation.

QMenu* CWQChatlistTab::buildChatItemMenu(const QPoint& pos)
{
    const QModelIndex index = listViewChat->indexAt(pos);
    if (!index.isValid())
        return nullptr;
    openChatRow(index.row(), false);
    CWQChatListItem* record = m_model->item(index.row());
    if (!record)
        return nullptr;
    auto* menu = new QMenu(listViewChat);
    QAction* pin = menu->addAction(record->topFlag != 0 ? tr("Cancel top") : tr("Set top"));
    pin->setData(
        QVariantMap { { QStringLiteral("dialogId"), record->dialogId }, { QStringLiteral("type"), 1 } });
    if (!record->isNotice()) {
        menu->addSeparator();
        QAction* remove = menu->addAction(tr("Remove chat"));
        remove->setData(
            QVariantMap { { QStringLiteral("dialogId"), record->dialogId }, { QStringLiteral("type"), 2 } });
    }
    connect(menu, &QMenu::triggered, this, &CWQChatlistTab::onChatItemMenuTriggered);
    m_rowMenu = menu;
    m_rowMenuDialogId = record->dialogId;
    return menu;
}

void CWQChatlistTab::on_listViewChat_customContextMenuRequested(const QPoint& pos)
{
    QMenu* menu = buildChatItemMenu(pos);
    if (!menu)
        return;
    CWQAsk::popup(menu, QCursor::pos());
}

void CWQChatlistTab::onChatItemMenuTriggered(QAction* action)
{
    const QVariantMap data = action->data().toMap();
    CWQChatListItem* record = nullptr;
    const int row = findChatRow(data.value(QStringLiteral("dialogId")).toString(), &record);
    if (!record)
        return; // the conversation went away meanwhile
    CWQChatListServices* services = CWQChatListServices::instance();
    const quint64 uPlatId = services->currentUPlatId();
    const int type = data.value(QStringLiteral("type")).toInt();
    if (type == 1) {
        if (record->isNotice())
            services->updateDialogTopFlag(uPlatId, record->dialogId, record->topFlag == 0 ? 1 : 0);
        else if (record->topFlag == 1)
            services->deleteTopDialog(uPlatId, record->dialogId);
        else
            services->addTopDialog(uPlatId, record->dialogId);
        record->topFlag = record->topFlag == 0 ? 1 : 0;
        record->changeMask |= CWQChatListItem::TopChanged;
        refreshRow(record, placeChatItem(record, row, record->topFlag));
    } else if (type == 2) {
        // The messages go with the row: ask first.
        const QString name = CWQGlobal::displayName(record->name);
        const QString dialogId = record->dialogId;
        services->question(tr("Remove the chat with %1 and its messages on this computer?").arg(name), this,
            [this, dialogId] { removeChatAnswered(dialogId); });
    }
}

void CWQChatlistTab::removeChatAnswered(const QString& dialogId)
{
    // The answer comes later: the conversation is looked up again and may be gone.
    CWQChatListItem* record = nullptr;
    const int row = findChatRow(dialogId, &record);
    if (!record)
        return;
    CWQChatListServices* services = CWQChatListServices::instance();
    const quint64 uPlatId = services->currentUPlatId();
    if (record->topFlag == 1)
        services->deleteTopDialog(uPlatId, dialogId);
    services->removeConversation(uPlatId, dialogId);
    removeChatItem(record, row);
}

// Unread accounting.

void CWQChatlistTab::addUnreadItem(CWQChatListItem* record)
{
    unreadItems.removeAll(record);
    int lo = 0;
    int hi = unreadItems.size() - 1;
    int place = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const quint64 t = unreadItems.at(mid)->lastTime;
        if (t > record->lastTime) {
            lo = mid + 1;
        } else if (t < record->lastTime) {
            hi = mid - 1;
        } else {
            place = mid;
            break;
        }
    }
    unreadItems.insert(place < 0 ? lo : place, record);
}

void CWQChatlistTab::removeUnreadItem(CWQChatListItem* record)
{
    const bool wasIn = unreadItems.removeOne(record);
    if (unreadItems.isEmpty())
        CWQChatListServices::instance()->stopUnreadBlink();
    else if (wasIn || !record->isNotice())
        startUnreadAlert(unreadItems.first());
}

void CWQChatlistTab::startUnreadAlert(CWQChatListItem* record)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    QWidget* window = services->mainWindow();
    const bool shown = record == currentItem && (!currentPage || currentPage->isVisible()) && window
        && window->isVisible() && window->isActiveWindow();
    services->startUnreadBlink(
        CWQGlobal::displayName(record->name, CWQGlobal::accountNumber(record->dialogId)),
        CWQCommon::removeResIdSuffix(record->headerResId), CWQGlobal::getDialogTypeIcon(record->dialogType),
        shown);
}

void CWQChatlistTab::clearChatUnread(CWQChatListItem* record, int row, bool refresh)
{
    if (record->isNotice()) {
        // Its count is the notice list's: unopened notices stay counted until that list shows
        // them; the replies of the notice its page shows are read.
        if (CWQBaseChat* page = findChatWindow(record))
            CWQChatNoticeHooks::instance().markNoticeRead(page);
        removeUnreadItem(record);
        return;
    }
    record->changeMask |= CWQChatListItem::UnreadChanged;
    const quint32 count = record->unReadCount;
    record->unReadCount = 0;
    if (refresh && row >= 0)
        refreshRow(record, row);
    if (count != 0) {
        updateUnreadTotal();
        removeUnreadItem(record);
    }
}

int CWQChatlistTab::unreadShare(const CWQChatListItem* record)
{
    return countsForUnread(record) ? int(record->unReadCount) : 0;
}

void CWQChatlistTab::updateUnreadTotal()
{
    int total = 0;
    for (int row = 0, n = m_model->rowCount(); row < n; ++row)
        total += unreadShare(m_model->item(row));
    publishUnreadTotal(total);
    m_unreadTotalKnown = true;
}

void CWQChatlistTab::publishUnreadTotal(int total)
{
    m_unreadTotal = total;
    CWQChatListServices* services = CWQChatListServices::instance();
    m_unreadBadge->setUnreadCount(total);
    if (total == 0) {
        services->stopUnreadBlink();
        lastUnreadJump.clear();
    }
    services->setPlatUnreadCount(services->currentUPlatId(), total);
}

int CWQChatlistTab::updateOtherPlatUnread()
{
    return CWQChatListServices::instance()->otherPlatUnread();
}

void CWQChatlistTab::scrollToNextUnread()
{
    if (!widgetSearch->text().isEmpty())
        widgetSearch->clear();
    CWQChatListItem* last = nullptr;
    const int lastRow = lastUnreadJump.isEmpty() ? -1 : findChatRow(lastUnreadJump, &last);
    const int passes = lastRow >= 0 ? 2 : 1;
    int start = lastRow >= 0 ? lastRow + 1 : 0;
    for (int pass = 0; pass < passes; ++pass, start = 0)
        for (int row = start, n = m_model->rowCount(); row < n; ++row) {
            CWQChatListItem* item = m_model->item(row);
            if (item->unReadCount != 0) {
                listViewChat->scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
                lastUnreadJump = item->dialogId;
                return;
            }
        }
}
