#include "chat/CWQChatlistTab.h"

#include "chat/CWQBaseChat.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatListServices.h"

#include "core/CWQNotifyCenter.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQVariantRef.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "records/NoticeRecords.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QJsonDocument>
#include <QStackedWidget>

#include <memory>

namespace {

QString text(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toString();
}

} // namespace

void CWQChatlistTab::handleOtherPlatform(quint64 uPlatId, WQNR::NOTIFY_TYPE type, const QVariantMap& retData)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    switch (type) {
    case WQNR::NOTIFY_REFRESH_DBANSYNC_PLATUNREAD:
        if (m_otherPlatBadge)
            m_otherPlatBadge->setUnreadCount(updateOtherPlatUnread());
        return;
    case WQNR::NOTIFY_USERMESSAGE_RECV:
        if (retData.value(QStringLiteral("mute")).toInt() == 0
            && retData.value(QStringLiteral("beenRead")).toInt() == 0) {
            services->soundNotify();
            services->flashMainWindow();
        }
        services->recountPlatUnread(uPlatId);
        return;
    case WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL:
    case WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE:
    case WQNR::NOTIFY_REFRESH_NOTIFY_DIALOG_BEEN_READ:
    case WQNR::NOTIFY_REFRESH_SYNCH_NOTICE:
        services->recountPlatUnread(uPlatId);
        return;
    default:
        return;
    }
}

void CWQChatlistTab::handleTopDialogs(const QVariantMap& retData)
{
    const QVariantHash pins = retData.value(QStringLiteral("updateChatList")).toHash();
    QVariantMap map = retData.value(QStringLiteral("updateChatList")).toMap();
    for (auto it = pins.constBegin(); it != pins.constEnd(); ++it)
        map.insert(it.key(), it.value());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        CWQChatListItem* record = nullptr;
        const int row = findChatRow(it.key(), &record);
        // The server's value is the pin state; a repeated value changes nothing.
        const qint8 flag = it.value().toInt() > 0 ? 1 : 0;
        if (!record || (record->topFlag > 0) == (flag > 0))
            continue;
        const int direction = flag > record->topFlag ? 1 : 0;
        record->topFlag = flag;
        record->changeMask |= CWQChatListItem::TopChanged;
        refreshRow(record, placeChatItem(record, row, direction));
    }
}

void CWQChatlistTab::handleUserDialogs(const QVariantMap& retData)
{
    const QVariantList dialogs = retData.value(QStringLiteral("dialogIdList")).toList();
    for (const QVariant& entry : dialogs) {
        const CWQUserDialog dialog = entry.value<CWQUserDialog>();
        CWQChatListItem* record = nullptr;
        const int row = findChatRow(dialog.dialogId, &record);
        if (!record)
            continue;
        record->name = dialog.name;
        // What the answer leaves out stays as the row knew it.
        if (dialog.has(CWQUserDialog::PhotoField))
            record->headerResId = dialog.photoResId;
        const bool typeChanged
            = dialog.has(CWQUserDialog::TypeField) && record->dialogType != qint8(dialog.dialogType);
        if (typeChanged)
            record->dialogType = qint8(dialog.dialogType);
        record->changeMask |= CWQChatListItem::HeadChanged | CWQChatListItem::NameChanged;
        if (typeChanged) {
            // A page of the old kind goes; the row opens again with a page of the new kind.
            if (CWQBaseChat* page = findChatWindow(record))
                retirePage(page);
            if (record == currentItem) {
                currentItem = nullptr;
                openChatRow(row, false);
            }
        }
        refreshRow(record, row);
        reenterCurrentChat(record);
    }
}

void CWQChatlistTab::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    if (statCode == 0 && uPlatId != services->currentUPlatId()) {
        handleOtherPlatform(uPlatId, type, retData);
        return;
    }
    if (type == WQNR::NOTIFY_USERMESSAGE_SENT) {
        requestChatItem(text(retData, "dialogId"), false);
        return;
    }
    if (statCode != 0)
        return;

    switch (type) {
    case WQNR::NOTIFY_TRAYICON_ACTIVED:
        onTrayActivated(retData);
        break;
    case WQNR::NOTIFY_SHOW_DIALOG_DETAIL:
        openConversation(statDesc, retData);
        break;
    case WQNR::NOTIFY_OPEN_CHAT_FROM_WEB:
        openConversationById(statDesc);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_RESP_MODIFY:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MODIFY:
        handleGroupModified(retData);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_REPLY_INVITED: {
        CWQChatListItem* record = nullptr;
        const int row = findChatRow(text(retData, "dialogId"), &record);
        if (!record)
            break;
        if (retData.value(QStringLiteral("reply")).toInt() != 0) {
            removeChatItem(record, row);
            break;
        }
        // A member now: the invitation is no summary of the group's messages, of which the
        // invited saw none; the next message gives the row its summary.
        record->isGroupInvite = 0;
        record->lastChat.clear();
        record->changeMask |= CWQChatListItem::InviteChanged | CWQChatListItem::SummaryChanged;
        refreshRow(record, row);
        openChatRow(row, false);
        break;
    }
    case WQNR::NOTIFY_REFRESH_QUERY_CONTACT_LIST:
        handleContacts(retData);
        break;
    case WQNR::NOTIFY_FORWARD_MSG:
        forwardMessage(uPlatId, retData);
        break;
    case WQNR::NOTIFY_UPLATCHANGE_BEFORE:
        leaveCurrentChat(uPlatId, false);
        break;
    case WQNR::NOTIFY_REFRESH_MAINWINDOWQUIT:
        onMainWindowQuit();
        break;
    case WQNR::NOTIFY_SCREEN_CAPTURED:
        if (isVisible() && currentItem && currentPage)
            currentPage->addCapturedPicture(text(retData, "capturedFilePath"));
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_SYNC_ALL:
        for (const QString& id : retData.value(QStringLiteral("deleteIdList")).toStringList())
            removeChatItemById(id);
        for (const QString& id : retData.value(QStringLiteral("addIdList")).toStringList())
            requestChatItem(id, false);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_CREATE:
    case WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE:
    case WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE:
    case WQNR::NOTIFY_REFRESH_RESP_DELETEQUNMESSAGE:
        requestChatItem(text(retData, "dialogId"), false);
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_EXIT:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_EXIT:
    case WQNR::NOTIFY_REFRESH_CONVGROUP_DISMISS:
        removeChatItemById(text(retData, "dialogId"));
        break;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_NOTIFY_MEMBERMODIFY: {
        const int i = retData.value(QStringLiteral("userUniIds"))
                          .toStringList()
                          .indexOf(services->currentUserUniId());
        const QVariantList forbids = retData.value(QStringLiteral("forbidSmsDowns")).toList();
        if (i >= 0 && i < forbids.size())
            setChatForbidSmsDown(text(retData, "dialogId"), forbids.at(i).toInt() != 0);
        break;
    }
    case WQNR::NOTIFY_REFRESH_CONVGROUP_MODIFYDATA:
        if (retData.value(QStringLiteral("dataType")).toInt() == 1)
            setChatForbidSmsDown(
                text(retData, "dialogId"), retData.value(QStringLiteral("forbidSmsDown")).toInt() != 0);
        break;
    case WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY:
        if (retData.value(QStringLiteral("count")).toInt() > 0)
            requestChatItem(text(retData, "dialogId"), false);
        break;
    case WQNR::NOTIFY_USERMESSAGE_RECV:
        if (retData.value(QStringLiteral("mute")).toInt() == 0
            && retData.value(QStringLiteral("beenRead")).toInt() == 0)
            services->soundNotify();
        requestChatItem(text(retData, "dialogId"), false);
        break;
    case WQNR::NOTIFY_REFRESH_RESP_GETSORTEDCHATITEMS:
        if (!retData.value(QStringLiteral("forwardUsage")).toBool())
            fillChatItems(retData);
        break;
    case WQNR::NOTIFY_REFRESH_RESP_GETCHATITEM:
        if (CWQChatListItem* record = copyOfHandle(retData.value(QStringLiteral("item")))) {
            updateChatItem(statDesc, record);
            if (retData.value(QStringLiteral("type")).toInt() == 1)
                selectChatItem(statDesc);
        }
        break;
    case WQNR::NOTIFY_REFRESH_NOTIFY_TOP_DIALOG:
        handleTopDialogs(retData);
        break;
    case WQNR::NOTIFY_REFRESH_NOTIFY_DIALOG_BEEN_READ: {
        CWQChatListItem* record = nullptr;
        const int row = findChatRow(text(retData, "dialogId"), &record);
        if (record)
            clearChatUnread(record, row, true);
        break;
    }
    case WQNR::NOTIFY_REFRESH_QUERY_USERDIALOG:
        handleUserDialogs(retData);
        break;
    case WQNR::NOTIFY_REFRESH_DELETE_CONTACT:
        if (retData.value(QStringLiteral("updateChatList")).toBool())
            removeChatItemById(text(retData, "contactUniId"));
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_LIST:
        invitationUnread = retData.value(QStringLiteral("uReadCount")).toInt();
        m_invitationBadge->setUnreadCount(invitationUnread);
        break;
    case WQNR::NOTIFY_REFRESH_SYNCH_NOTICE:
    case WQNR::NOTIFY_REFRESH_SEND_NOTICE:
    case WQNR::NOTIFY_REFRESH_MANAGE_NOTICE:
    case WQNR::NOTIFY_REFRESH_JOIN_NOTICE:
    case WQNR::NOTIFY_REFRESH_REPLY_NOTICE:
        requestChatItem(QStringLiteral("DIALOGID_NOTICE"), false);
        break;
    default:
        break;
    }
}

void CWQChatlistTab::showMainWindow()
{
    QWidget* window = CWQChatListServices::instance()->mainWindow();
    if (!window)
        return;
    if (window->isMaximized())
        window->showMaximized();
    else
        window->showNormal();
    window->raise();
    window->activateWindow();
}

void CWQChatlistTab::showChatTab()
{
    // Inside the main window this tab is one page of its stack: the Chat button's own
    // handler makes it current (showing it directly would leave the other page visible).
    if (auto* window = qobject_cast<CWQMainTabWindow*>(CWQChatListServices::instance()->mainWindow()))
        window->on_tabbtnChat_clicked();
    else if (isWindow() && !isVisible())
        show();
}

void CWQChatlistTab::onTrayActivated(const QVariantMap& retData)
{
    QWidget* window = CWQChatListServices::instance()->mainWindow();
    const bool shortCut = !retData.isEmpty() && retData.value(QStringLiteral("shortCut")).toBool();
    if (shortCut && unreadItems.isEmpty() && window && window->isVisible() && window->isActiveWindow()) {
        window->hide();
        return;
    }
    showMainWindow();
    if (!unreadItems.isEmpty()) {
        CWQChatListItem* first = unreadItems.first();
        if (!selectChatItem(first->dialogId))
            unreadItems.removeOne(first);
        showChatTab();
    } else {
        CWQChatListServices::instance()->stopUnreadBlink();
        reenterCurrentChat(currentItem);
    }
}

void CWQChatlistTab::openConversation(const QString& dialogId, const QVariantMap& retData)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    const int dialogType = retData.value(QStringLiteral("dialogType")).toInt();
    if (!retData.value(QStringLiteral("isVerified")).toBool() && dialogType == 2) {
        QString refusal;
        if (!services->mayOpenPersonalChat(services->currentUPlatId(), dialogId, &refusal)) {
            if (!refusal.isEmpty())
                services->showMessageBox(refusal);
            return;
        }
    }
    showChatTab();
    if (!selectChatItem(dialogId) && dialogType == 2) {
        int row = -1;
        addNewChatItem(dialogId, 2, text(retData, "name"), text(retData, "resId"), &row);
        openChatRow(row, false);
    }
}

void CWQChatlistTab::openConversationById(const QString& dialogId)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    showMainWindow();
    const bool group = dialogId.startsWith(QLatin1String("Qun-"));
    if (!services->isKnownDialog(services->currentUPlatId(), dialogId)) {
        services->showMessageBox(group ? tr("You are not in the group, please join.")
                                       : tr("The contact does not exists, can not open the chat."));
        return;
    }
    emit CWQNotifyCenter::instance()->notifyRefresh(services->currentUPlatId(),
        WQNR::NOTIFY_SHOW_DIALOG_DETAIL, 0, dialogId,
        { { QStringLiteral("dialogId"), dialogId }, { QStringLiteral("dialogType"), group ? 0 : 2 },
            { QStringLiteral("name"), QString() }, { QStringLiteral("resId"), QString() },
            { QStringLiteral("isVerified"), false } });
}

void CWQChatlistTab::handleGroupModified(const QVariantMap& retData)
{
    CWQChatListItem* record = nullptr;
    const int row = findChatRow(text(retData, "dialogId"), &record);
    // The group module sends the record as a value.
    const QVariant value = retData.value(QStringLiteral("group"));
    if (!record || !value.canConvert<CKLModelConvGroup>())
        return;
    const CKLModelConvGroup group = value.value<CKLModelConvGroup>();
    record->name = group.name;
    record->headerResId = group.photoResId;
    record->changeMask |= CWQChatListItem::HeadChanged | CWQChatListItem::NameChanged;
    refreshRow(record, row);
    reenterCurrentChat(record);
}

void CWQChatlistTab::handleContacts(const QVariantMap& retData)
{
    for (const QVariant& entry : retData.value(QStringLiteral("updateChatList")).toList()) {
        const CWQModelContact* contact = entry.value<CWQVariantRef>().as<CWQModelContact>();
        CWQChatListItem* record = nullptr;
        const int row = contact ? findChatRow(contact->userUniId, &record) : -1;
        if (!record)
            continue;
        record->name = contact->name;
        record->headerResId = contact->photoResId;
        record->changeMask |= CWQChatListItem::HeadChanged | CWQChatListItem::NameChanged;
        refreshRow(record, row);
        reenterCurrentChat(record);
    }
}

QString CWQChatlistTab::noticeSummary(const QString& title, const QString& content)
{
    return !title.isEmpty() ? title : content;
}

void CWQChatlistTab::forwardMessage(quint64 uPlatId, const QVariantMap& retData)
{
    CWQChatListServices* services = CWQChatListServices::instance();
    const int sourceType = retData.value(QStringLiteral("sourceType")).toInt();
    auto message = std::make_unique<CWQModelUserMessage>();
    if (sourceType == 1) {
        const QVariantMap favourite
            = services->favoriteInfo(retData.value(QStringLiteral("msgId")).toULongLong());
        message->message = favourite.value(QStringLiteral("content")).toString();
        message->cache = favourite.value(QStringLiteral("cache")).toString();
        message->category = favourite.value(QStringLiteral("sourceCategory")).toInt();
        message->contentType = favourite.value(QStringLiteral("contentType")).toInt();
        message->attachmentResId = favourite.value(QStringLiteral("resId")).toString();
        message->attachmentName = favourite.value(QStringLiteral("attachmentName")).toString();
        message->mimeType = favourite.value(QStringLiteral("mimeType")).toString();
        message->extraContent = favourite.value(QStringLiteral("extraContent")).toString();
    } else if (sourceType == 2) {
        const std::unique_ptr<CWQModelNoticDetail> detail(
            services->notice(services->currentUPlatId(), text(retData, "noticeUniId")));
        const CWQModelNoticeEntity* entity = detail ? detail->noticeEntity : nullptr;
        if (!entity)
            return; // a notice missing here is not sent
        const QString summary = noticeSummary(entity->title, entity->content);
        message->message = summary;
        message->category = 0;
        message->contentType = 25;
        message->attachmentResId = entity->resId;
        message->attachmentName = entity->resourceName;
        message->mimeType = entity->resourceMimeType;
        const QVariantMap prop {
            { QStringLiteral("id"), retData.value(QStringLiteral("msgId")).toLongLong() },
            { QStringLiteral("recordDomain"), entity->recordDomain }, { QStringLiteral("summary"), summary },
            { QStringLiteral("title"), tr("Transfer Notice") }, { QStringLiteral("delete"), QVariantList() }
        };
        message->extraProp
            = QString::fromUtf8(QJsonDocument::fromVariant(prop).toJson(QJsonDocument::Compact));
    } else {
        return; // chat messages are forwarded by their pane
    }
    const QString dialogId = text(retData, "dialogId");
    const int dialogType = retData.value(QStringLiteral("dialogType")).toInt();
    message->direction = 1;
    message->sendingState = 1;
    message->beenRead = 1;
    CWQModelUserMessage::setOutgoingHeader(message.get(), dialogType, dialogId);
    CWQModelUserMessage* sent = message.release();
    QVariantMap map = sent->toMap();
    // Store, send, and leave the conversation row to the refresh below.
    const quint64 msgId = services->sendMessage(uPlatId, sent, 7);
    map.insert(QStringLiteral("msgId"), msgId);
    ensureForwardTarget(dialogId, dialogType, retData);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        services->currentUPlatId(), WQNR::NOTIFY_REFRESH_USERMESSAGE_FORWARD_ADD, 0, dialogId, map);
}

void CWQChatlistTab::ensureForwardTarget(const QString& dialogId, int dialogType, const QVariantMap& retData)
{
    CWQChatListItem* record = nullptr;
    int row = findChatRow(dialogId, &record);
    if (dialogType == 2) {
        if (!record)
            record = addNewChatItem(dialogId, 2, text(retData, "name"), text(retData, "resId"), &row);
        if (!record->isStored) {
            record->isStored = 1;
            CWQChatListServices* services = CWQChatListServices::instance();
            services->addChatItem(
                services->currentUPlatId(), dialogId, dialogType, record->name, record->headerResId);
        }
    }
    requestChatItem(dialogId, false);
}

void CWQChatlistTab::setChatForbidSmsDown(const QString& dialogId, bool forbid)
{
    CWQChatListItem* record = nullptr;
    const int row = findChatRow(dialogId, &record);
    if (!record || record->muted() == forbid)
        return;
    record->forbidSmsDown = forbid ? 1 : 0;
    record->changeMask |= CWQChatListItem::UnreadChanged;
    refreshRow(record, row);
    if (record->unReadCount == 0)
        return;
    updateUnreadTotal();
    if (forbid) {
        removeUnreadItem(record);
    } else {
        addUnreadItem(record);
        if (unreadItems.first() == record)
            startUnreadAlert(record);
    }
}
