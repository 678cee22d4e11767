#include "chat/CWQChatDetailView.h"

#include "chat/CWQChatlistTab.h"

#include "chat/CWQChatPaneServices.h"
#include "chat/CWQForwardMsgDialog.h"
#include "chat/ChatLog.h"
#include "chat/MsgHtml.h"
#include "chat/MsgShowWidget.h"
#include "chat/MsgViewServices.h"
#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQGlobal.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QUrlQuery>

#include <memory>

QList<int> CWQChatDetailView::menuEntries(const CWQModelUserMessage& msg)
{
    const bool sent = msg.sendingState == 0;
    const bool group = chatItem && chatItem->dialogType == 0;
    const QList<int> noFavourite { 1, 2, 3, 4, 7, 8 };
    const QList<int> noRevoke { 1, 2, 3, 4, 8, 9 };
    QList<int> entries;
    if (!msg.message.isEmpty() || CWQCommon::isImageMime(msg.mimeType))
        entries << 0;
    if (sent && !noFavourite.contains(msg.category) && msg.contentType != 4 && msg.contentType != 25)
        entries << 1;
    if (msg.sendingState == -2 && msg.direction == 1)
        entries << 2;
    if (sent)
        entries << 3;
    if (sent && CWQGlobal::canForwardMessage(msg.category, msg.contentType, msg.mimeType))
        entries << 4;
    if (sent && !noRevoke.contains(msg.category) && msg.direction == 1)
        entries << 5;
    entries << 6;
    if (sent && group) {
        if (!groupSelf)
            groupSelf = CKLConvGroupDB::getMemberByUserUniId(
                platId(), CWQChatPaneServices::instance()->currentUserUniId(), chatItem->dialogId);
        if (groupSelf && (groupSelf->sequence == -998 || groupSelf->sequence == -997))
            entries << 7;
    }
    return entries;
}

void CWQChatDetailView::on_messageView_signalContextMenuForMsgId(
    const QString& msgId, const QVariant& selectedVar)
{
    CWQModelUserMessage* msg = nullptr;
    if (findMsgIndex(msgId.toULongLong(), &msg) < 0) {
        qCWarning(lcChat) << "message get index error:" << msgId;
        return;
    }
    if (msg->contentType == 5)
        return;
    // The pane, the menu's parent, may go while the menu runs and take the menu with it.
    const QPointer<CWQChatDetailView> self(this);
    const QPointer<QMenu> menu = new QMenu(this);
    const char* const texts[]
        = { QT_TR_NOOP("Copy"), QT_TR_NOOP("Add to Favorites"), QT_TR_NOOP("Resend"), QT_TR_NOOP("Reply"),
              QT_TR_NOOP("Forward"), QT_TR_NOOP("Revoke"), QT_TR_NOOP("Delete"), QT_TR_NOOP("Cloud Delete") };
    for (int entry : menuEntries(*msg)) {
        if (entry == 0)
            menu->setProperty("selectedVal", selectedVar);
        menu->addAction(tr(texts[entry]))->setData(entry);
    }
    connect(menu, &QMenu::triggered, this, &CWQChatDetailView::onMsg_MenuTriggered);
    menuMsg = msg;
    menuWidget = menu;
    menu->exec(QCursor::pos());
    if (!self)
        return;
    menuMsg = nullptr;
    menuWidget = nullptr;
    delete menu.data();
}

void CWQChatDetailView::onMsg_MenuTriggered(QAction* action)
{
    if (!menuMsg)
        return;
    const QVariant selected = sender() ? sender()->property("selectedVal") : QVariant();
    CWQModelUserMessage* msg = menuMsg;
    runMenuAction(msg, action->data().toInt(), selected);
}

bool CWQChatDetailView::stillShown(
    const QPointer<CWQChatDetailView>& self, CWQModelUserMessage** msg, quint64 msgId)
{
    // A question's loop may have taken the pane or the message away.
    return self && self->chatItem && self->findMsgIndex(msgId, msg) >= 0;
}

void CWQChatDetailView::runMenuAction(CWQModelUserMessage* msg, int action, const QVariant& selected)
{
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    const QPointer<CWQChatDetailView> self(this);
    const quint64 msgId = quint64(msg->id);
    switch (action) {
    case 0: {
        const QVariantMap selection = selected.toMap();
        if (selection.size() > 1)
            MsgHtml::copyHtmlToClipboard(selection.value(QStringLiteral("html")).toString());
        else
            services->setDataToClipboard(uPlatId, msg->message, msg->extraContent, msg->attachmentResId);
        break;
    }
    case 1:
        services->createFavorite(uPlatId, quint64(msg->serverId), msg->dialogId);
        break;
    case 2:
        resendMessage(msg);
        break;
    case 3: {
        QString quote = QStringLiteral("\n\n") + tr("[Reply]") + QStringLiteral("\n");
        if (chatItem->dialogType == 0) {
            std::unique_ptr<CKLModelConvGroupMember> member(
                CKLConvGroupDB::getMemberByUserUniId(uPlatId, msg->sender, chatItem->dialogId));
            if (member)
                quote += member->name;
        } else {
            quote += msg->direction == 2 ? chatItem->name : services->ownDisplayName();
        }
        quote += QStringLiteral("  ")
            + QDateTime::fromMSecsSinceEpoch(msg->sendTime).toString(QStringLiteral("MM-dd hh:mm"))
            + QStringLiteral("\n");
        quote += CWQGlobal::getChatItemSummary(msg->message, msg->contentType, msg->extraContent,
            msg->attachmentResId, msg->category, msg->mimeType);
        setInputText(quote);
        focusInputAt(0);
        break;
    }
    case 4: {
        // Its parent, the pane, may go while it runs.
        const QPointer<CWQForwardMsgDialog> dialog
            = new CWQForwardMsgDialog(chatItem->dialogId, quint64(msg->id), 0, QString(), this);
        dialog->exec();
        delete dialog.data();
        break;
    }
    case 5:
        services->revokeMessage(
            uPlatId, msg->dialogId, quint64(msg->id), quint64(msg->serverId), msg->recordDomain);
        break;
    case 6:
        if (services->messageBox(tr("Delete this message?"), true) == 1 && stillShown(self, &msg, msgId)) {
            services->markDialogBeenRead(uPlatId, msg->dialogId, msg->serverId, false);
            CKLUserMessageDB::deleteByUser(uPlatId, *msg);
            msg->extraValues.insert(QStringLiteral("toRemove"), true);
            const int index = findMsgIndex(quint64(msg->id), nullptr);
            const bool last = chatItem->msgId == quint64(msg->id);
            const QString dialogId = chatItem->dialogId;
            if (menuMsg == msg)
                menuMsg = nullptr;
            showMsg(msg, index, index);
            if (last)
                services->requestChatItem(dialogId);
        }
        break;
    case 7:
        if (services->messageBox(tr("Cloud delete this message?"), true) == 1
            && stillShown(self, &msg, msgId)) {
            services->markDialogBeenRead(uPlatId, msg->dialogId, msg->serverId, false);
            services->deleteQunMessage(uPlatId, msg->dialogId, quint64(msg->id), quint64(msg->serverId));
        }
        break;
    default:
        break;
    }
}

void CWQChatDetailView::on_messageView_signalSingleClickedForHeadIcon(
    const QString&, const QString& msgId, const QVariantMap&)
{
    if (!chatItem || chatItem->dialogType != 0)
        return;
    const quint64 uPlatId = platId();
    std::unique_ptr<CKLModelConvGroupMember> self(CKLConvGroupDB::getMemberByUserUniId(
        uPlatId, CWQChatPaneServices::instance()->currentUserUniId(), chatItem->dialogId));
    if (!self) {
        showTip(tr("Group member has been deleted"));
        return;
    }
    if (self->status == 1) {
        showTip(self->name + tr("has been deleted"));
        return;
    }
    CWQModelUserMessage* msg = nullptr;
    if (findMsgIndex(msgId.toULongLong(), &msg) < 0)
        return;
    std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfoOnly(uPlatId, chatItem->dialogId));
    if (group && group->privacyFlag == 1 && self->roleCode != QLatin1String("QUN-CREATOR")
        && self->roleCode != QLatin1String("QUN-MANAGER"))
        return;
    std::unique_ptr<CKLModelConvGroupMember> member(
        CKLConvGroupDB::getMemberByUserUniId(uPlatId, msg->sender, chatItem->dialogId));
    if (!member) {
        showTip(tr("Group member has been deleted"));
        return;
    }
    CWQModelMicroCard card;
    card.fillFromGroupMember(*member);
    MsgViewServices::instance()->showContactCard(card);
}

bool CWQChatDetailView::openableNotePath(const CWQModelUserMessage* msg, QString* path) const
{
    // Only the note this client wrote after saving a file names a path, and only our own
    // note: a message from the server (it has a server id) never chooses what we open.
    if (!msg || msg->direction != 15 || msg->serverId != 0)
        return false;
    QString local = msg->attachmentName;
    if (local.startsWith(QLatin1String("file://")))
        local = local.mid(7);
    else if (local.startsWith(QLatin1String("file:\\\\\\")))
        local = local.mid(8);
    *path = local;
    return QFileInfo(*path).isAbsolute();
}

void CWQChatDetailView::slotClickedFromWebkit(const QUrl& url)
{
    const QString text = url.toString();
    if (text.left(text.indexOf(QLatin1String("://?"))) != QLatin1String("custom"))
        return;
    const QUrlQuery query(url.query());
    const QString id = query.queryItemValue(QStringLiteral("id"));
    if (query.isEmpty() || id.isEmpty())
        return;
    const QStringList parts = id.split(QLatin1Char('_'));
    const QString kind = parts.value(0);
    const QString first = parts.value(1);
    const QString second = parts.value(2);
    const QString op = query.queryItemValue(QStringLiteral("op"));
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    CWQModelUserMessage* msg = nullptr;
    if (kind == QLatin1String("system")) {
        if (findMsgIndex(first.toULongLong(), &msg) < 0)
            return;
        if (op == QLatin1String("sendVerify")) {
            services->inviteContact(platId(), chatItem->name, chatItem->headerResId, chatItem->dialogId);
            return;
        }
        QString path;
        if (op != QLatin1String("openFile") && op != QLatin1String("openDir"))
            return;
        if (!openableNotePath(msg, &path)) {
            qCWarning(lcChat) << "refused to open a path the client did not save:" << first;
            return;
        }
        const bool exists = QFileInfo(path).isFile();
        if (!exists)
            showTip(tr("The file does not exist, probably was deleted or moved to elsewhere"));
        if (op == QLatin1String("openFile") && exists)
            services->openLocalFile(path);
        else if (op == QLatin1String("openDir"))
            services->showInFolder(path);
        return;
    }
    if (kind == QLatin1String("send")) {
        const QPointer<CWQChatDetailView> self(this);
        if (op == QLatin1String("retry") && services->messageBox(tr("Resend this message?"), true) != 1)
            return;
        if (!stillShown(self, &msg, first.toULongLong()))
            return;
        messageView->updateMsgElement(QVariantMap { { QStringLiteral("msgId"), QString::number(msg->id) },
            { QStringLiteral("direction"), msg->direction },
            { QStringLiteral("opType"), QStringLiteral("retry") },
            { QStringLiteral("attachType"), QStringLiteral("document") },
            { QStringLiteral("type"), QStringLiteral("document") }, { QStringLiteral("progress"), 0 },
            { QStringLiteral("size"), MsgHtml::attachmentSizeText(msg->attachmentName) },
            { QStringLiteral("resId"), msg->attachmentResId }, { QStringLiteral("sendingState"), 1 } });
        resendMessage(msg);
        return;
    }
    if (kind == QLatin1String("button")) {
        if (first == QLatin1String("more"))
            emit messageView->signalNeedMoreHistoryMsg(messageView->scrollValue());
        return;
    }
    if (kind == QLatin1String("document")) {
        runDocumentLink(op, first, second, query.queryItemValue(QStringLiteral("resid")));
        return;
    }
    if (kind == QLatin1String("notice")
        && query.queryItemValue(QStringLiteral("contentType")).toInt() == WQ::MESSAGE_CONTENTTYPE_NOTICE) {
        // The notice key is its number and its record domain.
        if (CWQChatlistTab* list = CWQChatlistTab::ofMainWindow())
            list->switchToNotice(
                first + QLatin1Char('@') + query.queryItemValue(QStringLiteral("recordDomain")),
                query.queryItemValue(QStringLiteral("dialogId")));
    }
}

void CWQChatDetailView::runDocumentLink(
    const QString& op, const QString& first, const QString& second, const QString& resId)
{
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    QString operation = op;
    if (operation == QLatin1String("openDir")) {
        const QString path = services->getRealResPath(uPlatId, resId);
        if (path.isEmpty())
            showTip(tr("The file does not exist, probably was deleted or moved to elsewhere"));
        else
            services->showInFolder(path);
        return;
    }
    if (operation == QLatin1String("open")) {
        if (services->openResFile(uPlatId, resId) != 0)
            return;
        operation = QStringLiteral("download");
    }
    CWQModelUserMessage* msg = nullptr;
    if (operation == QLatin1String("saveas")) {
        const QString path = services->getRealResPath(uPlatId, resId);
        if (path.isEmpty()) {
            operation = QStringLiteral("download-saveas");
        } else {
            if (findMsgIndex(first.toULongLong(), &msg) < 0) {
                qCWarning(lcChat) << "runDocumentLink message get index error:" << first;
                return;
            }
            // The file dialog's loop may take the pane or the message away.
            const QPointer<CWQChatDetailView> self(this);
            const quint64 msgId = quint64(msg->id);
            const QString target = services->saveFile(path);
            if (target.isEmpty() || !stillShown(self, &msg, msgId))
                return;
            if (!CWQUtil::copyFileOverwrite(path, target))
                showTip(tr("Copy file failed!"));
            else
                sendFileSaveMsgForLocal(target, quint64(msg->id));
            return;
        }
    }
    if (findMsgIndex(first.toULongLong(), &msg) < 0) {
        qCWarning(lcChat) << "runDocumentLink message get index error:" << first;
        return;
    }
    if (operation == QLatin1String("retry"))
        operation = QStringLiteral("download");
    QVariantMap state { { QStringLiteral("msgId"), first }, { QStringLiteral("resId"), resId },
        { QStringLiteral("direction"), second }, { QStringLiteral("opType"), operation },
        { QStringLiteral("attachType"), QStringLiteral("document") },
        { QStringLiteral("type"), QStringLiteral("document") } };
    const QString folder = CWQSettingsGlobal::instance()->getDocPath();
    if (operation == QLatin1String("download")) {
        watchResource(resId);
        services->getResource(uPlatId, resId, folder, QVariantMap(), state);
    } else if (operation == QLatin1String("download-saveas")) {
        const QString name = CWQCommon::leftOfLastComma(msg->attachmentName);
        const QPointer<CWQChatDetailView> self(this);
        const QString target = services->saveFile(name);
        if (target.isEmpty() || !self)
            return;
        watchResource(resId);
        // The downloaded file is named by the module inside the download folder, never by the sender.
        state.insert(QStringLiteral("copySrcFile"), folder + QLatin1Char('/') + QFileInfo(name).fileName());
        state.insert(QStringLiteral("copyDestFile"), target);
        state.insert(QStringLiteral("specFilePath"), target);
        services->getResource(
            uPlatId, resId, folder, QVariantMap { { QStringLiteral("specFilePath"), target } }, state);
    }
    state.insert(QStringLiteral("size"), MsgHtml::attachmentSizeText(msg->attachmentName));
    messageView->updateMsgElement(state);
}

void CWQChatDetailView::sendFileSaveMsgForLocal(const QString& destination, qulonglong msgId)
{
    CWQModelUserMessage* source = nullptr;
    if (findMsgIndex(msgId, &source) < 0) {
        qCWarning(lcChat) << "sendFileSaveMsgForLocal:message get index error:" << msgId;
        return;
    }
    auto* note = new CWQModelUserMessage(*source);
    note->attachmentName = destination;
    note->direction = 15;
    note->clientRecordId = CWQCommon::createUuid();
    note->sendTime = QDateTime::currentMSecsSinceEpoch();
    note->id = 0;
    note->serverId = 0;
    note->extraValues.clear();
    CKLUserMessageDB::addMessage(platId(), note);
    MsgShowItem item;
    item.message = note;
    appendShown(note, item);
}
