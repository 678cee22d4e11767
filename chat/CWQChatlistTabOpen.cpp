#include "chat/CWQChatlistTab.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatGroupHooks.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"
#include "chat/CWQChatNoticeHooks.h"
#include "chat/CWQPersonalChat.h"
#include "chat/CWQSpokenChat.h"

#include "core/CWQGlobal.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabWindow.h"

#include <QEvent>
#include <QStackedWidget>

void CWQChatlistTab::on_listViewChat_clicked(const QModelIndex& index)
{
    openChatRow(index.row(), false);
}

bool CWQChatlistTab::openChatRow(int row, bool leave)
{
    pendingItem = nullptr;
    reselectWhenShown = false;
    if (row < 0 || row >= m_model->rowCount()) {
        listViewChat->clearSelection();
        if (!m_noChat) {
            m_noChat = new CWQNoChat;
            stackedWidget->addWidget(m_noChat);
        }
        stackedWidget->setCurrentWidget(m_noChat);
        if (leave && currentItem)
            leaveCurrentChat(CWQChatListServices::instance()->currentUPlatId(), false);
        currentItem = nullptr;
        currentPage = nullptr;
        currentRow = -1;
        updateWindowTitle(nullptr);
        return true;
    }
    CWQChatListItem* record = m_model->item(row);
    if (record->isGroupInvite) {
        // An invitation is answered in its own dialog, never opened as a chat.
        CWQChatGroupHooks::instance().openInviteConfirm(record->dialogId, record->name);
        openChatRow(-1, false);
        updateWindowTitle(record);
        return true;
    }
    const bool changed = record != currentItem;
    if (changed) {
        showChat(record, row);
        if (!currentItem)
            return openChatRow(-1, false); // its page could not be made: the row is gone
        listViewChat->selectRow(row);
        if (m_noChat) {
            stackedWidget->removeWidget(m_noChat);
            delete m_noChat;
            m_noChat = nullptr;
        }
        updateWindowTitle(currentItem);
    }
    if (record->isNotice())
        stackedListViewWidget->currentWidget()->setFocus();
    return changed;
}

void CWQChatlistTab::returnPage(CWQBaseChat* page)
{
    if (page->parentWidget() && page->parentWidget() != stackedWidget) {
        // Lent to another container: its stacked widget gives it back.
        if (auto* holder = qobject_cast<QStackedWidget*>(page->parentWidget()))
            holder->removeWidget(page);
        stackedWidget->addWidget(page);
    } else if (!page->parentWidget()) {
        stackedWidget->addWidget(page);
    }
    stackedWidget->setCurrentWidget(page);
}

void CWQChatlistTab::showChat(CWQChatListItem* record, int row)
{
    if (record == currentItem)
        return;
    leaveCurrentChat(CWQChatListServices::instance()->currentUPlatId(), false);
    currentItem = record;
    currentRow = row;
    currentPage = nullptr;
    if (!record)
        return;
    CWQBaseChat* page = findChatWindow(record);
    if (page) {
        returnPage(page);
    } else {
        page = createChatWindow(record, row);
        if (!page)
            return;
        stackedWidget->addWidget(page);
        stackedWidget->setCurrentWidget(page);
    }
    currentPage = page;
    page->enterChat(true);
    markChatRead(record);
}

void CWQChatlistTab::leaveCurrentChat(quint64 uPlatId, bool quit)
{
    // The draft is kept whatever arrived meanwhile; what arrived unseen stays unread.
    if (currentItem && currentPage && currentPage->leaveChat(uPlatId, quit, currentItem->unReadCount == 0))
        requestChatItem(currentItem->dialogId, false);
    currentItem = nullptr;
    currentRow = -1;
    currentPage = nullptr;
}

CWQBaseChat* CWQChatlistTab::createChatWindow(CWQChatListItem* record, int row)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    switch (record->dialogType) {
    case 0:
    case 1:
        if (!services->groupExists(services->currentUPlatId(), record->dialogId)) {
            // Told from the event loop, once the callers are done with this list and its rows.
            const QString text = tr("This chat is not exist");
            QMetaObject::invokeMethod(
                this, [text] { CWQChatListServices::instance()->showMessageBox(text); },
                Qt::QueuedConnection);
            // The row goes; the caller must not touch the record any more.
            if (record == currentItem) {
                currentItem = nullptr;
                currentRow = -1;
            }
            removeChatItem(record, row);
            return nullptr;
        }
        if (CWQBaseChat* group = CWQChatGroupHooks::instance().createGroupChat(record))
            return watchRowState(group);
        return watchRowState(new CWQPersonalChat(record));
    case WQ::WQDILAOG_TYPE_NOTICE: {
        // The notice conversation has no input: without its page the row shows an empty one.
        CWQChatNoticeHooks& hooks = CWQChatNoticeHooks::instance();
        CWQBaseChat* page = hooks.createNoticeChat(record);
        if (!page)
            return new CWQNoChat;
        if (noticeToOpen.isEmpty())
            hooks.openNotice(page, QString(), QString());
        return page;
    }
    case 3:
    case 4:
        if (record->searchName == QLatin1String("QINGJIAGUANLI"))
            CWQChatListServices::workAppDialogs().insert(record->dialogId, -9);
        else if (record->searchName == QLatin1String("HUIYISHIYUDING"))
            CWQChatListServices::workAppDialogs().insert(record->dialogId, -11);
        return watchRowState(new CWQSpokenChat(record));
    default:
        return watchRowState(new CWQPersonalChat(record));
    }
}

CWQBaseChat* CWQChatlistTab::watchRowState(CWQBaseChat* page)
{
    // The pane changes the row it shows in place (a failed upload); the row is painted
    // from that record, not read again from the store, which does not hold the state.
    auto* pane = qobject_cast<CWQChatDetailView*>(page->chatPane());
    if (!pane)
        return page;
    connect(pane, &CWQChatDetailView::rowStateChanged, this, [this](const QString& dialogId) {
        CWQChatListItem* record = nullptr;
        const int row = findChatRow(dialogId, &record);
        if (row < 0)
            return;
        record->changeMask |= CWQChatListItem::UnreadChanged;
        refreshRow(record, row);
    });
    // A pane lent to the contacts tab is not this list's to move through.
    connect(pane, &CWQChatDetailView::adjacentChatWanted, this, [this](bool down) {
        if (isVisible())
            selectAdjacentChat(down);
    });
    return page;
}

CWQBaseChat* CWQChatlistTab::findChatWindow(const CWQModelChatItem* record) const
{
    for (const QPointer<CWQBaseChat>& page : lentPages)
        if (page && page->getChatItem() == record)
            return page;
    for (int i = 0; i < stackedWidget->count(); ++i) {
        auto* page = qobject_cast<CWQBaseChat*>(stackedWidget->widget(i));
        if (page && page->getChatItem() == record)
            return page;
    }
    return nullptr;
}

QWidget* CWQChatlistTab::openChatByDialogId(
    const QString& dialogId, qint8 dialogType, const QString& name, const QString& headerResId)
{
    if (dialogId.isEmpty())
        return nullptr;
    CWQChatListItem* previous = reselectWhenShown ? pendingItem : currentItem;
    bool found = false;
    for (const QPointer<CWQBaseChat>& page : lentPages)
        if (page && page->getChatItem() && page->getChatItem()->dialogId == dialogId)
            found = true;
    if (!selectChatItem(dialogId)) {
        int row = -1;
        addNewChatItem(dialogId, dialogType, name, headerResId, &row);
        openChatRow(row, false);
    }
    if (!found && currentPage)
        lentPages.append(currentPage);
    reselectWhenShown = true;
    pendingItem = previous;
    return currentPage;
}

void CWQChatlistTab::removeLentPage(QWidget* page)
{
    for (int i = 0; i < lentPages.size(); ++i)
        if (lentPages.at(i) == page) {
            lentPages.removeAt(i);
            return;
        }
}

void CWQChatlistTab::switchToNotice(const QString& noticeUniId, const QString& dialogId)
{
    noticeToOpen = noticeUniId;
    showChatTab();
    CWQChatListItem* record = selectChatItem(QStringLiteral("DIALOGID_NOTICE"));
    noticeToOpen.clear();
    if (!record) {
        qCDebug(lcChat) << "switchToNotice item error";
        return;
    }
    CWQBaseChat* page = findChatWindow(record);
    if (!page) {
        qCDebug(lcChat) << "switchToNotice chat error";
        return;
    }
    if (!noticeUniId.isEmpty())
        CWQChatNoticeHooks::instance().openNotice(page, noticeUniId, dialogId);
}

void CWQChatlistTab::markChatRead(CWQChatListItem* record)
{
    clearChatUnread(record, currentRow, true);
    if (!record->isNotice()) {
        // The id the user has seen, taken now: the worker runs later, when a newer message
        // may have been stored that nobody has seen yet.
        CWQChatListServices* services = CWQChatListServices::instance();
        services->markDialogBeenRead(services->currentUPlatId(), record->dialogId, record->lastServerId);
    }
}

void CWQChatlistTab::reenterCurrentChat(const CWQChatListItem* record)
{
    if (record && record == currentItem && currentPage) {
        stackedWidget->setCurrentWidget(currentPage);
        currentPage->enterChat(false);
    }
}

void CWQChatlistTab::updateWindowTitle(const CWQChatListItem* record)
{
    QWidget* window = CWQChatListServices::instance()->mainWindow();
    if (!window)
        return;
    if (isVisible() && record && !record->name.isEmpty())
        window->setWindowTitle(
            CWQGlobal::displayName(record->name, CWQGlobal::accountNumber(record->dialogId)));
    else
        window->setWindowTitle(tr("Vokara"));
}

void CWQChatlistTab::selectAdjacentChat(bool down)
{
    if (down) {
        if (currentRow + 1 < m_model->rowCount())
            openChatRow(currentRow + 1, false);
    } else if (currentRow != 0) {
        openChatRow(currentRow - 1, false);
    }
}

void CWQChatlistTab::onMainWindowQuit()
{
    leaveCurrentChat(CWQChatListServices::instance()->currentUPlatId(), true);
}

bool CWQChatlistTab::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (currentItem)
            markChatRead(currentItem);
        updateWindowTitle(currentItem);
        if (reselectWhenShown) {
            if (pendingItem && pendingItem == currentItem) {
                if (currentPage)
                    returnPage(currentPage);
            } else if (pendingItem) {
                selectChatItem(pendingItem->dialogId);
            } else {
                openChatRow(-1, false);
            }
            reselectWhenShown = false;
            pendingItem = nullptr;
        }
        CWQWidget::event(event);
        return true;
    case QEvent::Hide:
        if (currentItem)
            markChatRead(currentItem);
        updateWindowTitle(currentItem);
        CWQWidget::event(event);
        return true;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (isVisible() && currentItem) {
            markChatRead(currentItem);
            updateWindowTitle(currentItem);
        }
        break;
    default:
        break;
    }
    return CWQWidget::event(event);
}

CWQChatlistTab* CWQChatlistTab::ofMainWindow()
{
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    CWQMainTabWindow* window = controller ? controller->mainWindow() : nullptr;
    return window ? qobject_cast<CWQChatlistTab*>(window->chatlistTab()) : nullptr;
}
