/*
 * Turns notices from the rest of the program into changes of the open chat: new, sent, failed and
 * removed messages, history pages, and the progress of uploads and downloads. onNotifyRefresh
 * handles message notices in three passes, from those that concern any chat to those that need
 * this dialogId and a zero status. onNotifyResource finds the waiter for a resource id in
 * resourceIds and treats it as a shown resource or as an upload of a message. Messages are looked
 * up by id on each notice, because one may have gone since the work began.
 */
#include "chat/CWQChatDetailView.h"

#include "chat/CWQChatEdit.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/ChatLog.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQCommonFile.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQRichMediaBounds.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "shell/widgets/CWQButtonCapture.h"
#include "store/CKLUserMessageDB.h"

#include <QDateTime>
#include <QJsonDocument>

#include <memory>

// Sends a copy of a message from this chat to the dialog named in retData, then announces it with
// a FORWARD_ADD notice. The pane that shows the target adds the bubble when that notice reaches
// onNotifyRefresh, so nothing is drawn here, even if the target is this very chat.
void CWQChatDetailView::forwardFromHere(const QVariantMap& retData)
{
    CWQModelUserMessage source;
    if (!messageOfChat(retData.value(QStringLiteral("msgId")).toULongLong(), &source)) {
        // Deleted or revoked while the user chose where to send it.
        showTip(tr("The message no longer exists and was not forwarded"));
        return;
    }
    const QString target = retData.value(QStringLiteral("dialogId")).toString();
    const int targetType = retData.value(QStringLiteral("dialogType")).toInt();
    auto* copy = new CWQModelUserMessage(source);
    // The copy starts as a new outgoing message: both ids are zeroed so it is not taken for the
    // source, and extraValues is emptied so that flags such as toRemove do not travel with it.
    copy->id = 0;
    copy->serverId = 0;
    copy->direction = 1;
    copy->sendingState = 1;
    copy->beenRead = 1;
    copy->extraValues.clear();
    CWQModelUserMessage::setOutgoingHeader(copy, targetType, target);
    copy->sendTime = QDateTime::currentMSecsSinceEpoch();
    // Taken before sendMessage, because the pointer is handed over there and is not touched again
    // afterwards.
    QVariantMap map = copy->toMap();
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    // 7 is the value sendMsg arrives at for a message without uploads that did not come from the
    // input box: 3 | 4.
    const quint64 newId = services->sendMessage(platId(), copy, 7);
    // The id exists only once sendMessage has returned, so it is put into the map by hand.
    // Receivers use it to tell whether they already show the message.
    map.insert(QStringLiteral("msgId"), newId);
    services->ensureForwardTarget(target, targetType, retData);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        platId(), WQNR::NOTIFY_REFRESH_USERMESSAGE_FORWARD_ADD, 0, target, map);
}

// The order of the three switches matters. The first serves notices that carry no dialogId of this
// chat, the second those that must run even with a failing statCode, and the third those that
// count only on success. A new case placed in the wrong switch is silently filtered out or runs on
// failures.
void CWQChatDetailView::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != platId() || !chatItem)
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_SCREENCAPTURE:
        btnCapture->setToolTip(btnCapture->updateToolTip());
        return;
    case WQNR::NOTIFY_REFRESH_ENTER_ITEM:
        updateSendHint();
        updateEnterMenu();
        return;
    case WQNR::NOTIFY_FORWARD_MSG:
        // The test is on srcDialogId, since the pane holding the source does the forwarding;
        // dialogId in this notice is the target. After the break the dialogId check below ends the
        // handling unless source and target are the same chat.
        if (!retData.isEmpty() && retData.value(QStringLiteral("sourceType")).toInt() == 0
            && retData.value(QStringLiteral("srcDialogId")).toString() == chatItem->dialogId)
            forwardFromHere(retData);
        break;
    default:
        break;
    }
    if (retData.isEmpty() || retData.value(QStringLiteral("dialogId")).toString() != chatItem->dialogId)
        return;
    switch (type) {
    case WQNR::NOTIFY_REFRESH_USERMESSAGE_FORWARD_ADD: {
        CWQModelUserMessage msg = messageFrom(retData);
        // A message already listed is left alone, so a repeated notice does not give it a second
        // bubble.
        if (findMsgIndex(quint64(msg.id), nullptr) < 0) {
            auto* copy = new CWQModelUserMessage(msg);
            MsgShowItem item;
            applyTimeLabel(item, quint64(copy->sendTime), 0);
            prepareMsgItem(item, copy);
            appendShown(copy, item);
        }
        break;
    }
    case WQNR::NOTIFY_REFRESH_RESP_GETCACHE:
        if (retData.value(QStringLiteral("type")).toInt() == 0) {
            const QVariant list
                = CWQRichMediaBounds::articles(retData.value(QStringLiteral("cache")).toString());
            const QString msgId = retData.value(QStringLiteral("msgId")).toString();
            const QString content = retData.value(QStringLiteral("contentType")).toString();
            // A missing contentType falls through to the rich media cache; only an explicit 5 goes
            // to the mail cache.
            if (!content.isEmpty() && content.toInt() == 5)
                messageView->updateMailCache(list, msgId);
            else
                messageView->updateRichMediaCache(list, msgId);
        }
        return;
    case WQNR::NOTIFY_REFRESH_HTML_MICROCARD:
        if (retData.value(QStringLiteral("type")).toInt() == 0)
            messageView->updateLinkCache(
                QJsonDocument::fromJson(retData.value(QStringLiteral("microCard")).toString().toUtf8())
                    .toVariant(),
                retData.value(QStringLiteral("msgId")).toString());
        return;
    case WQNR::NOTIFY_REFRESH_DBANSYNC_HISTORYMSGS:
        // When this returns true the answer is dropped, and neither the page nor the history flags
        // are changed here.
        if (answerBeforeNewest())
            return;
        if (retData.value(QStringLiteral("newer")).toBool())
            showNewerMsgs(retData);
        else
            showHistoryMsgs(retData, true, true);
        return;
    // Handled ahead of the general status check because a failed send must still reach its bubble:
    // the state becomes 0 on success and -2 on failure. Only codes 500 and 101 also show the text;
    // other failures are seen on the bubble alone.
    case WQNR::NOTIFY_USERMESSAGE_SENT: {
        CWQModelUserMessage* msg = nullptr;
        findMsgIndex(retData.value(QStringLiteral("msgId")).toULongLong(), &msg);
        if (!msg)
            return;
        msg->serverId = retData.value(QStringLiteral("serverId")).toLongLong();
        if (statCode == 0) {
            msg->sendingState = 0;
        } else {
            msg->sendingState = -2;
            if (statCode == 500 || statCode == 101)
                showTip(statDesc);
        }
        if (retData.contains(QStringLiteral("sendTime"))) {
            // The server's time replaces the one this machine's clock gave the bubble (a clock
            // stepped or wrong), and its label follows, as every other bubble's does.
            const qint64 stamped = retData.value(QStringLiteral("sendTime")).toLongLong();
            // Compared before sendTime is overwritten below; afterwards the two would be equal and
            // the label would never be redrawn.
            if (stamped != msg->sendTime)
                messageView->setTimeLabel(quint64(msg->id), stamped);
            msg->sendTime = stamped;
        }
        messageView->updateSendState(msg->sendingState, quint64(msg->id), msg, QVariantMap());
        return;
    }
    case WQNR::NOTIFY_USERMESSAGE_WAITING: {
        // Still on its way: the bubble says it waits for the server instead of looking sent.
        CWQModelUserMessage* msg = nullptr;
        findMsgIndex(retData.value(QStringLiteral("msgId")).toULongLong(), &msg);
        // A waiting notice that comes after the final answer must not put a sent or failed bubble
        // back into waiting.
        if (msg && msg->sendingState == WQ::MESSAGE_SEND_STATE_SENDING)
            messageView->showSendWaiting(quint64(msg->id), statDesc);
        return;
    }
    case WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY:
        if (answerBeforeNewest())
            return;
        if (statCode != 0) {
            messageView->showHistoryLoading(false, true);
            // A failed request says nothing about how much history is left, so moreHistory stays
            // true and the user can scroll to try again. A count below 1 in the next branch does
            // mean the end, and turns it off.
            messageView->moreHistory = true;
            messageView->recoverResponseWheelEventForMoreHistoryMsg();
            if (statCode != -12 && !statDesc.isEmpty())
                showTip(statDesc);
            historyPending = false;
        } else if (retData.value(QStringLiteral("count")).toInt() < 1) {
            messageView->showHistoryLoading(false, false);
            messageView->moreHistory = false;
            historyPending = false;
        } else {
            showHistoryMsgs(retData, false, false);
        }
        return;
    case WQNR::NOTIFY_REFRESH_CONVGROUP_RESP_APPLYQUNOWNER:
        return;
    default:
        break;
    }
    // From here on a failing notice only shows its text. Code -12 is kept silent, as in the
    // history branch above.
    if (statCode != 0) {
        if (statCode != -12 && !statDesc.isEmpty())
            showTip(statDesc);
        return;
    }
    messageView->showTopToolTip(QString(), QString(), false);
    switch (type) {
    case WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE:
        showSyncMsgs(retData);
        break;
    case WQNR::NOTIFY_USERMESSAGE_RECV:
    case WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE: {
        CWQModelUserMessage msg = messageFrom(retData.value(QStringLiteral("msg")));
        // A revoke takes the same road as a received message; the toRemove flag is what tells the
        // two apart in showMsg.
        if (type == WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE)
            msg.extraValues.insert(QStringLiteral("toRemove"), true);
        int existIndex = -1;
        const int pos = findMsgInsertPos(&msg, existIndex);
        // If the position search reports no existing row, a lookup by id gets a second chance, so
        // a message already listed is passed on with its index and not as a new one.
        if (existIndex < 0)
            existIndex = findMsgIndex(quint64(msg.id), nullptr);
        showMsg(&msg, existIndex, pos);
        break;
    }
    case WQNR::NOTIFY_REFRESH_FAV_CREATE:
        showTip(tr("Add to Favorites successfully"));
        break;
    case WQNR::NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE: // the server took our own revoke: the bubble goes too
    case WQNR::NOTIFY_REFRESH_RESP_DELETEQUNMESSAGE: {
        const quint64 msgId = retData.value(QStringLiteral("msgId")).toULongLong();
        CWQModelUserMessage* msg = nullptr;
        const int index = findMsgIndex(msgId, &msg);
        if (msg) {
            msg->extraValues.insert(QStringLiteral("toRemove"), true);
            showMsg(msg, index, index);
        }
        // Checked even when no bubble was found, since the chat's row can name a message outside
        // the loaded page. The row is then requested anew.
        if (chatItem->msgId == msgId)
            CWQChatPaneServices::instance()->requestChatItem(chatItem->dialogId);
        break;
    }
    default:
        break;
    }
}

void CWQChatDetailView::releaseWaiter(const QString& key)
{
    resourceIds.remove(key);
}

// The chat's row mirrors the state of one message. It changes only if it names this one, so an
// older message failing leaves the row as it is.
void CWQChatDetailView::markRowFailed(quint64 msgId)
{
    if (chatItem && chatItem->msgId == msgId) {
        chatItem->sendingState = -2;
        emit rowStateChanged(chatItem->dialogId);
    }
}

// Receives both progress and endings for an upload that belongs to a message. Status 0 with both
// sizes 0 marks the end of one file; status 0 with other sizes is progress. With two pictures
// pending starts at 2, the first ending leaves 1, and the second brings it to 0 and sends the
// message.
void CWQChatDetailView::uploadEnded(
    const QString& resID, int statCode, const ResourceWaiterRef& waiter, const QVariantMap& mapData)
{
    CWQModelUserMessage* msg = nullptr;
    findMsgIndex(waiter->messageId, &msg);
    const qint64 currSize = mapData.value(QStringLiteral("currSize")).toLongLong();
    const qint64 totalSize = mapData.value(QStringLiteral("totalSize")).toLongLong();
    bool last = false;
    if (statCode == 0 && currSize == 0 && totalSize == 0) {
        releaseWaiter(resID);
        // deref returns false exactly when the count reaches zero. The second test also catches a
        // count that has already gone below zero, where deref returns true.
        last = !waiter->pending.deref() || waiter->pending.loadAcquire() < 1;
    }
    if (!msg) {
        // The message was revoked, deleted or resent meanwhile: nothing to show or send.
        resourceIds.remove(resID);
        return;
    }
    if (statCode == 0) {
        QVariantMap progress = mapData;
        // An ending counts as 100. Otherwise 300 of 1200 bytes gives 25, and an unknown total
        // gives 0 instead of a division by zero.
        progress.insert(QStringLiteral("progress"),
            (currSize == 0 && totalSize == 0) ? 100 : (totalSize ? int(currSize * 100 / totalSize) : 0));
        // The bubble stays "sending" until the server has answered the message itself.
        messageView->updateSendState(msg->sendingState, quint64(msg->id), msg, progress);
        // The services get their own copy; the original stays in the view's list and under its
        // bubble.
        if (last)
            CWQChatPaneServices::instance()->sendInstantMessage(platId(), new CWQModelUserMessage(*msg));
        return;
    }
    if (statCode == -1 || statCode == 802) {
        msg->sendingState = -2;
        // One failed file fails the whole message, so its other uploads are forgotten too; a later
        // ending of one of them then cannot send it.
        forgetUploadsOf(quint64(msg->id));
        messageView->updateSendState(-2, quint64(msg->id), msg, QVariantMap());
        showTip(tr("Sending failed, please try again"));
        markRowFailed(quint64(msg->id));
        return;
    }
    if (statCode == -2) {
        CKLUserMessageDB::removeMessageByMsgId(platId(), msg->id);
        qCWarning(lcChat) << "error send res -2:" << resID;
    }
}

void CWQChatDetailView::saveFileAs(
    quint64 uPlatId, const QString& resId, const QString& target, quint64 msgId)
{
    CWQChatPaneServices::instance()->savePlainAs(
        uPlatId, resId, target, this, [this, target, msgId](bool saved) {
            // The message may have left the page before the result comes, so it is checked again
            // before the note about the saved file is added.
            if (!saved)
                showTip(tr("Copy file failed!"));
            else if (stillShown(msgId, nullptr))
                sendFileSaveMsgForLocal(target, msgId);
        });
}

void CWQChatDetailView::savedDownloadAs(const QString& resId, const QVariantMap& mapData)
{
    // The download names the file it wrote: another name when the chosen one was taken. It
    // wrote the resource's stored form, which the plain one replaces.
    QString saved = mapData.value(QStringLiteral("specFilePath")).toString();
    if (saved.isEmpty())
        saved = mapData.value(QStringLiteral("copyDestFile")).toString();
    saveFileAs(platId(), resId, saved, mapData.value(QStringLiteral("msgId")).toULongLong());
}

// A localPath means the resource is complete, whatever its type. Without one, only documents get a
// progress update and other types are ignored.
void CWQChatDetailView::refreshShownResource(const QString& resID, int statCode, const QVariantMap& mapData)
{
    const QString attachType = mapData.value(QStringLiteral("attachType")).toString();
    const QString localPath = mapData.value(QStringLiteral("localPath")).toString();
    const QString opType = mapData.value(QStringLiteral("opType")).toString();
    const qint64 currSize = mapData.value(QStringLiteral("currSize")).toLongLong();
    const qint64 totalSize = mapData.value(QStringLiteral("totalSize")).toLongLong();
    if (!localPath.isEmpty()) {
        // The page is addressed with the HTML-escaped form of a URL, while resourceIds keeps the
        // raw text; that is why the removal below uses resID.
        const QString pageId
            = resID.contains(QLatin1String("http"), Qt::CaseInsensitive) ? resID.toHtmlEscaped() : resID;
        if (opType == QLatin1String("download-saveas") && statCode == 0)
            savedDownloadAs(resID, mapData);
        QVariantMap result = mapData;
        // Replaced only after the save-as test above, so the page sees a plain finished download
        // in both cases.
        result.insert(QStringLiteral("opType"), QStringLiteral("downloaded"));
        // A negative total is raised to 0 first, as the cast to unsigned would turn -1 into an
        // enormous size.
        result.insert(QStringLiteral("size"), CWQCommon::formatFileSize(quint64(qMax<qint64>(0, totalSize))));
        MsgShowWidgetBase::handleResourceNotify(messageView, pageId, localPath, result);
        resourceIds.remove(resID);
        return;
    }
    if (attachType != QLatin1String("document"))
        return;
    QVariantMap result = mapData;
    result.insert(QStringLiteral("attachType"), QStringLiteral("document"));
    result.insert(QStringLiteral("statCode"), statCode);
    result.insert(QStringLiteral("resId"), resID);
    if (totalSize != 0) {
        // For example, 512 of 2048 bytes gives 25, passed both as the text 25% and as a number.
        const qint64 percent = qMax<qint64>(0, currSize * 100 / totalSize);
        result.insert(QStringLiteral("percent"), QStringLiteral("%1%").arg(percent));
        result.insert(QStringLiteral("progress"), percent);
    }
    // The last bytes of a download saved as the user's file are no end: it is whole, and
    // saved, only once its path comes (above).
    if (currSize == totalSize && totalSize != 0 && opType != QLatin1String("download-saveas"))
        resourceIds.remove(resID);
    result.insert(QStringLiteral("size"), CWQCommon::formatFileSize(quint64(qMax<qint64>(0, totalSize))));
    MsgShowWidgetBase::handleResourceNotify(messageView, resID, QString(), result);
}

void CWQChatDetailView::onNotifyResource(
    qulonglong uPlatId, const QString& resID, int statCode, const QVariantMap& mapData)
{
    if (uPlatId != platId() || resID.isEmpty() || mapData.isEmpty())
        return;
    // An attachment picked by URL sits in the strip under that URL until it is fetched; then the
    // local path takes its place and sendMsg can use it. The waiter lookup below still runs
    // afterwards.
    if (mapData.value(QStringLiteral("isURLImg")).toBool()) {
        for (int i = 0; i < pendingAttachments.size(); ++i) {
            if (pendingAttachments.at(i).first != resID)
                continue;
            if (statCode == 0) {
                pendingAttachments[i].first = mapData.value(QStringLiteral("localPath")).toString();
            } else {
                // A pasted picture that cannot be fetched leaves the strip: sent, it would be empty.
                pendingAttachments.removeAt(i);
                btnSend->setEnabled(!edtMsg->document()->isEmpty() || !pendingAttachments.isEmpty());
                refreshPicturePicker();
                showTip(tr("The picture could not be fetched."));
            }
            // Stops at the first match, which also means the index is not used again after
            // removeAt has shifted the list.
            break;
        }
    }
    // Held by value on purpose: uploadEnded removes the key from resourceIds and then still reads
    // the counter of this waiter.
    const ResourceWaiterRef waiter = resourceIds.value(resID);
    if (!waiter)
        return;
    if (waiter->messageId == 0)
        refreshShownResource(resID, statCode, mapData);
    else
        uploadEnded(resID, statCode, waiter, mapData);
}
