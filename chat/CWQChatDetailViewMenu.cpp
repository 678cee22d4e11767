/*
 * Handles what a user does to messages in the chat view: the context menu, clicks on a sender's
 * picture and the links inside the message page. The menu and slotClickedFromWebkit reduce an
 * action to a message id and an operation, which runMenuAction, resendFromLink or runDocumentLink
 * carries out. Questions and file dialogs answer later, so their callbacks carry ids and look the
 * message up again through stillShown or messageOfChat. Saving a file can add a local note by
 * sendFileSaveMsgForLocal, and openableNotePath accepts just that kind of note when a link asks to
 * open a path.
 */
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
#include "core/WQ.h"
#include "records/CKLModelConvGroup.h"
#include "records/CWQModelUserMessage.h"
#include "records/ContactRecords.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"

#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QUrlQuery>

#include <memory>

namespace {

// The name a download of the message's file writes, not the sender's: that may name a path or a
// dot-file.
QString attachmentFileName(const CWQModelUserMessage* msg)
{
    return CWQCommon::safeFileName(CWQCommon::leftOfLastComma(msg->attachmentName));
}

} // namespace

// The numbers index the texts of the context menu and are the cases of runMenuAction, so all three
// must change together. Delete (6) is offered for each message. An own message with sendingState
// -2 and some text gets 0, 2 and 6: copy, resend, delete.
QList<int> CWQChatDetailView::menuEntries(const CWQModelUserMessage& msg)
{
    const bool sent = msg.sendingState == 0;
    const bool group = chatItem && chatItem->dialogType == 0;
    // Categories that may not be added to favourites or, in the next list, revoked. The lists
    // differ in one value each: 7 bars only favourites and 9 only revoking.
    const QList<int> noFavourite { 1, 2, 3, 4, 7, 8 };
    const QList<int> noRevoke { 1, 2, 3, 4, 8, 9 };
    QList<int> entries;
    if (!msg.message.isEmpty() || CWQCommon::isImageMime(msg.mimeType))
        entries << 0;
    if (sent && !noFavourite.contains(msg.category) && msg.contentType != 4 && msg.contentType != 25)
        entries << 1;
    // Direction 1 is the user's own message, so resending, like revoking below, is not offered for
    // messages of others.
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
        // The user's own member record is read from the store once and kept for later menus; a
        // lookup that found nothing is tried again next time.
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
    // Messages of this content type get no menu at all.
    if (msg->contentType == 5)
        return;
    auto* menu = new QMenu(this);
    // The order is fixed by the entry numbers. QT_TR_NOOP only marks the texts for translation;
    // tr() translates them when the menu is built.
    const char* const texts[]
        = { QT_TR_NOOP("Copy"), QT_TR_NOOP("Add to Favorites"), QT_TR_NOOP("Resend"), QT_TR_NOOP("Reply"),
              QT_TR_NOOP("Forward"), QT_TR_NOOP("Revoke"), QT_TR_NOOP("Delete"), QT_TR_NOOP("Cloud Delete") };
    for (int entry : menuEntries(*msg))
        menu->addAction(tr(texts[entry]))->setData(entry);
    // The callbacks keep the id and not the pointer, since the record may be gone by the time an
    // entry is chosen.
    const quint64 id = quint64(msg->id);
    // The action runs only while menuMsgId still names this menu's message; opening another menu
    // or clearing the id makes a late choice do nothing.
    connect(menu, &QMenu::triggered, this, [this, id, selectedVar](QAction* action) {
        if (menuMsgId == id)
            runMenuAction(id, action->data().toInt(), selectedVar);
    });
    connect(menu, &QMenu::aboutToHide, this, [this, id] {
        // triggered() follows in the same call: the message is let go once it has run.
        QTimer::singleShot(0, this, [this, id] {
            // A newer menu may have stored its own id by now, and that one must not be cleared.
            if (menuMsgId == id)
                menuMsgId = 0;
        });
    });
    menuMsgId = id;
    menuWidget = menu;
    CWQAsk::popup(menu, QCursor::pos());
}

// The check for callbacks that need the message on screen. msg may be null when the caller only
// wants to know whether it is still there.
bool CWQChatDetailView::stillShown(quint64 msgId, CWQModelUserMessage** msg)
{
    // An answer comes after the conversation or the message may have gone.
    return chatItem && findMsgIndex(msgId, msg) >= 0;
}

void CWQChatDetailView::runMenuAction(quint64 msgId, int action, const QVariant& selected)
{
    CWQModelUserMessage* msg = nullptr;
    if (!stillShown(msgId, &msg))
        return;
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    switch (action) {
    case 0: {
        const QVariantMap selection = selected.toMap();
        // A selection with more than one value carries the marked part as HTML; otherwise the
        // whole message is copied with its attachment data.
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
        // The two line breaks leave room above the quote, where the cursor is put at the end. The
        // result has the form "\n\n[Reply]\nName  03-05 14:07\nsummary".
        QString quote = QStringLiteral("\n\n") + tr("[Reply]") + QStringLiteral("\n");
        if (chatItem->dialogType == 0) {
            // In a group the name comes from the sender's member record; if there is none, the
            // line starts with the time. The lookup hands over a new record, so it is held by a
            // unique_ptr.
            std::unique_ptr<CKLModelConvGroupMember> member(
                CKLConvGroupDB::getMemberByUserUniId(uPlatId, msg->sender, chatItem->dialogId));
            if (member)
                quote += member->name;
        } else {
            // Direction 2 is a received message, which in a conversation of two comes from the
            // person the chat is named after.
            quote += msg->direction == 2 ? chatItem->name : services->ownDisplayName();
        }
        quote += QStringLiteral("  ")
            + QDateTime::fromMSecsSinceEpoch(msg->sendTime).toString(QStringLiteral("MM-dd hh:mm"))
            + QStringLiteral("\n");
        quote += CWQGlobal::getChatItemSummary(msg->message, msg->contentType, msg->extraContent,
            msg->attachmentResId, msg->category, msg->mimeType);
        // This replaces whatever was in the box; the quote is not appended to it.
        setInputText(quote);
        focusInputAt(0);
        break;
    }
    case 4: {
        // The dialog gets ids and no pointer, because it stays open after this method returns.
        auto* dialog = new CWQForwardMsgDialog(chatItem->dialogId, msgId, 0, QString(), this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        break;
    }
    case 5:
        services->revokeMessage(
            uPlatId, msg->dialogId, quint64(msg->id), quint64(msg->serverId), msg->recordDomain);
        break;
    case 6:
        // Only the id goes into the callback; deleteMessage finds the message again once the user
        // has agreed.
        services->question(tr("Delete this message?"), this, [this, msgId] { deleteMessage(msgId); });
        break;
    case 7:
        services->question(
            tr("Cloud delete this message?"), this, [this, msgId] { cloudDeleteMessage(msgId); });
        break;
    default:
        break;
    }
}

// Unlike stillShown, this also finds a message that is no longer on screen, by reading the store.
// It fills a copy, so the caller can go on using it after the record is deleted.
bool CWQChatDetailView::messageOfChat(quint64 msgId, CWQModelUserMessage* out) const
{
    if (const CWQModelUserMessage* shown = findShownMessage(msgId)) {
        *out = *shown;
        return true;
    }
    if (!chatItem)
        return false;
    const std::unique_ptr<CWQModelUserMessage> stored(
        CKLUserMessageDB::getMessageByMsgId(platId(), qint64(msgId)));
    // The user may have changed the conversation while the question was open; a message of another
    // dialog is then refused.
    if (!stored || stored->dialogId != chatItem->dialogId)
        return false;
    *out = *stored;
    return true;
}

void CWQChatDetailView::deleteMessage(quint64 msgId)
{
    CWQModelUserMessage msg;
    if (!messageOfChat(msgId, &msg))
        return;
    const quint64 uPlatId = platId();
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    services->markDialogBeenRead(uPlatId, msg.dialogId, msg.serverId, false);
    CKLUserMessageDB::deleteByUser(uPlatId, msg);
    // This is -1 when the message was found in the store but is not on screen.
    const int index = findMsgIndex(msgId, nullptr);
    // Compared before the view changes: if the row in the chat list stood for this message, it has
    // to be requested again at the end.
    const bool last = chatItem->msgId == msgId;
    const QString dialogId = chatItem->dialogId;
    // The flag makes this a removal: showMsg gets the copy for the place the message had.
    msg.extraValues.insert(QStringLiteral("toRemove"), true);
    showMsg(&msg, index, index);
    if (last)
        services->requestChatItem(dialogId);
}

// Sends the request to delete and takes nothing out of the view or the local store here.
void CWQChatDetailView::cloudDeleteMessage(quint64 msgId)
{
    CWQModelUserMessage msg;
    if (!messageOfChat(msgId, &msg))
        return;
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    services->markDialogBeenRead(platId(), msg.dialogId, msg.serverId, false);
    services->deleteQunMessage(platId(), msg.dialogId, msgId, quint64(msg.serverId));
}

void CWQChatDetailView::on_messageView_signalSingleClickedForHeadIcon(
    const QString&, const QString& msgId, const QVariantMap&)
{
    if (!chatItem || chatItem->dialogType != 0)
        return;
    const quint64 uPlatId = platId();
    // The user's own membership is checked first: someone who is no longer in the group sees a tip
    // and no card.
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
    // With privacyFlag 1, only the group's creator and its managers may open the cards of members;
    // for others the click does nothing.
    std::unique_ptr<CKLModelConvGroup> group(CKLConvGroupDB::getGroupInfoOnly(uPlatId, chatItem->dialogId));
    if (group && group->privacyFlag == 1 && self->roleCode != QLatin1String("QUN-CREATOR")
        && self->roleCode != QLatin1String("QUN-MANAGER"))
        return;
    // The card is filled from the sender's member record, not from the message, so a sender who is
    // no longer stored gives a tip instead.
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

// Direction 15 together with server id 0 is what sendFileSaveMsgForLocal writes. On success *path
// holds the plain path; when the result is false it must not be used.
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
    // A relative name is refused, since it would depend on the working directory.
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
    // With id=document_42_2 this gives the kind "document", the message id 42 and the direction 2.
    // value() returns an empty string for a part that is not there.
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
        // A folder does not count as a file here, so it gives the tip as well.
        const bool exists = QFileInfo(path).isFile();
        if (!exists)
            showTip(tr("The file does not exist, probably was deleted or moved to elsewhere"));
        // Opening needs the file itself, but its folder can still be shown when the file is gone,
        // so openDir goes on after the tip.
        if (op == QLatin1String("openFile") && exists)
            services->openLocalFile(path);
        else if (op == QLatin1String("openDir"))
            services->showInFolder(path);
        return;
    }
    if (kind == QLatin1String("send")) {
        const quint64 msgId = first.toULongLong();
        // Only the retry link asks first; other operations of this kind resend at once.
        if (op == QLatin1String("retry"))
            services->question(tr("Resend this message?"), this, [this, msgId] { resendFromLink(msgId); });
        else
            resendFromLink(msgId);
        return;
    }
    if (kind == QLatin1String("button")) {
        // The view's own signal is raised for it, so the link takes the same way as the view's
        // request for older messages.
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

// May run long after the click, when the question is answered, hence the new lookup by id.
void CWQChatDetailView::resendFromLink(quint64 msgId)
{
    CWQModelUserMessage* msg = nullptr;
    // The file card shows its upload anew only once the resend is under way.
    if (!stillShown(msgId, &msg) || !resendMessage(msg))
        return;
    // Puts the card back to the start of an upload: progress 0 and sendingState 1, with the size
    // and resource of the same message.
    messageView->updateMsgElement(QVariantMap { { QStringLiteral("msgId"), QString::number(msgId) },
        { QStringLiteral("direction"), msg->direction },
        { QStringLiteral("opType"), QStringLiteral("retry") },
        { QStringLiteral("attachType"), QStringLiteral("document") },
        { QStringLiteral("type"), QStringLiteral("document") }, { QStringLiteral("progress"), 0 },
        { QStringLiteral("size"), MsgHtml::attachmentSizeText(msg->attachmentName) },
        { QStringLiteral("resId"), msg->attachmentResId }, { QStringLiteral("sendingState"), 1 } });
}

// Turns a click on a file card into an operation, which may change on the way: open becomes
// download when no file is there, saveas becomes download-saveas when there is no stored file, and
// retry becomes download. op keeps what was asked, while operation holds what will be done.
void CWQChatDetailView::runDocumentLink(
    const QString& op, const QString& first, const QString& second, const QString& resId)
{
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    QString operation = op;
    if (operation == QLatin1String("openDir")) {
        // The answer comes through a callback, and an empty path means no copy was found.
        services->findUserCopy(uPlatId, resId, this, [this](const QString& path) {
            if (path.isEmpty())
                showTip(tr("The file does not exist, probably was deleted or moved to elsewhere"));
            else
                CWQChatPaneServices::instance()->showInFolder(path);
        });
        return;
    }
    // A result other than 0 ends the work here, with a failure reported by the callback. On 0 the
    // method goes on to fetch the file.
    if (operation == QLatin1String("open")) {
        // An enciphered file opens once deciphered, in this pane's name.
        const int opening = services->openResFile(uPlatId, resId, this, [this](bool opened) {
            if (!opened)
                showTip(tr("The file could not be opened"));
        });
        if (opening != 0)
            return;
        operation = QStringLiteral("download");
    }
    // An open that found no file opens it once fetched.
    const bool openWhenDone = op == QLatin1String("open");
    CWQModelUserMessage* msg = nullptr;
    if (operation == QLatin1String("saveas")) {
        // A stored file is copied straight to the place the user picks; without one, the file must
        // be downloaded first.
        const QString path = services->getRealResPath(uPlatId, resId);
        if (path.isEmpty()) {
            operation = QStringLiteral("download-saveas");
        } else {
            if (findMsgIndex(first.toULongLong(), &msg) < 0) {
                qCWarning(lcChat) << "runDocumentLink message get index error:" << first;
                return;
            }
            // The dialog outlives this call, so the id is kept in place of msg, and stillShown
            // tests it before anything is written.
            const quint64 msgId = quint64(msg->id);
            // Proposed under the message's file name: an enciphered file is stored under its id.
            const QString name = attachmentFileName(msg);
            services->saveFile(
                name.isEmpty() ? path : name, this, [this, uPlatId, resId, msgId](const QString& target) {
                    if (stillShown(msgId, nullptr))
                        saveFileAs(uPlatId, resId, target, msgId);
                });
            return;
        }
    }
    // From here on the message itself is needed, for the name and the size on the card.
    if (findMsgIndex(first.toULongLong(), &msg) < 0) {
        qCWarning(lcChat) << "runDocumentLink message get index error:" << first;
        return;
    }
    if (operation == QLatin1String("retry"))
        operation = QStringLiteral("download");
    // This map goes both to getResource as the state of the request and to the card as its update,
    // so the two speak of the same message, resource and operation.
    QVariantMap state { { QStringLiteral("msgId"), first }, { QStringLiteral("resId"), resId },
        { QStringLiteral("direction"), second }, { QStringLiteral("opType"), operation },
        { QStringLiteral("attachType"), QStringLiteral("document") },
        { QStringLiteral("type"), QStringLiteral("document") } };
    if (openWhenDone)
        state.insert(QStringLiteral("openWhenDone"), true);
    const QString folder = CWQSettingsGlobal::instance()->getDocPath();
    // The file is saved under the name its card shows (the save form of the message's name),
    // never under another that the server's record gives.
    const QString shownName = CWQCommon::leftOfLastComma(msg->attachmentName);
    if (operation == QLatin1String("download")) {
        // The watch is set before the request, so an answer cannot come ahead of it.
        watchResource(resId);
        services->getResource(
            uPlatId, resId, folder, QVariantMap { { QStringLiteral("fileName"), shownName } }, state);
    } else if (operation == QLatin1String("download-saveas")) {
        // The save form of the shown name, which the download writes: the sender's may name a
        // path or a dot-file.
        const QString name = attachmentFileName(msg);
        // The size is put into the state now, because the message pointer is not available to the
        // callback.
        state.insert(QStringLiteral("size"), MsgHtml::attachmentSizeText(msg->attachmentName));
        // The callback holds its own copies, as the reference parameters end with this call; it is
        // mutable because it adds the paths to its copy of the state.
        services->saveFile(name, this, [this, name, shownName, folder, state](const QString& target) mutable {
            const QString resId = state.value(QStringLiteral("resId")).toString();
            // If the message went away while the dialog was open, nothing is fetched and the card
            // is not touched.
            if (!stillShown(state.value(QStringLiteral("msgId")).toULongLong(), nullptr))
                return;
            watchResource(resId);
            // The module writes the download under that name inside the download folder.
            state.insert(QStringLiteral("copySrcFile"), folder + QLatin1Char('/') + name);
            // The download is written to the folder and copied from there to the target: with the
            // folder /docs and the name a.pdf, the source is /docs/a.pdf.
            state.insert(QStringLiteral("copyDestFile"), target);
            state.insert(QStringLiteral("specFilePath"), target);
            CWQChatPaneServices::instance()->getResource(platId(), resId, folder,
                QVariantMap {
                    { QStringLiteral("specFilePath"), target }, { QStringLiteral("fileName"), shownName } },
                state);
            messageView->updateMsgElement(state);
        });
        // The card is not updated until a target has been chosen, so leaving now keeps it as it
        // was if the dialog is cancelled.
        return;
    }
    // Reached by a plain download and by operations without a branch above; for the latter the
    // update of the card is all that happens.
    state.insert(QStringLiteral("size"), MsgHtml::attachmentSizeText(msg->attachmentName));
    messageView->updateMsgElement(state);
}

// Adds a note to the chat that a file was saved at destination. The path should be absolute, since
// openableNotePath refuses others when the note's link is clicked.
void CWQChatDetailView::sendFileSaveMsgForLocal(const QString& destination, qulonglong msgId)
{
    CWQModelUserMessage* source = nullptr;
    if (findMsgIndex(msgId, &source) < 0) {
        qCWarning(lcChat) << "sendFileSaveMsgForLocal:message get index error:" << msgId;
        return;
    }
    // Starting from a copy keeps the conversation and sender fields of the source; the values set
    // below make it a separate local message.
    auto* note = new CWQModelUserMessage(*source);
    note->attachmentName = destination;
    note->direction = 15;
    note->clientRecordId = CWQCommon::createUuid();
    note->sendTime = QDateTime::currentMSecsSinceEpoch();
    // Both ids must go: with the old id the note would pass for its source, and with a server id
    // openableNotePath would refuse it.
    note->id = 0;
    note->serverId = 0;
    // Passing marks of the source, such as toRemove, must not come along.
    note->extraValues.clear();
    // The note is stored before it is shown, so the view and the store are given the same record.
    CKLUserMessageDB::addMessage(platId(), note);
    MsgShowItem item;
    item.message = note;
    appendShown(note, item);
}
