/*
 * Sends messages from the open chat: typed text with attachments, a stored document, a queue of
 * local files, or a failed message once more. These paths, except resending, meet in sendMsg,
 * which builds the message, stores it through the services, draws its bubble and starts the
 * uploads last. Messages with uploads are tied to them by one shared waiter in resourceIds, which
 * the resource notices count down before the message itself goes out. resendMessage builds such a
 * waiter anew for whatever has to be uploaded again.
 */
#include "chat/CWQChatDetailView.h"

#include "chat/CWQChatEdit.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/ChatLog.h"
#include "chat/MsgHtml.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQCommonFile.h"
#include "core/CWQCommonText.h"
#include "core/CWQUtil.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelDocument.h"
#include "records/CWQModelResourceInfo.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "store/CKLConvGroupDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQResourceDB.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimerEvent>

#include <memory>

namespace {
// 100 * 1024 * 1024 bytes. The check uses >=, so a file of exactly this size is refused.
constexpr qint64 kMaxFileSize = 104857600;
}

void CWQChatDetailView::on_btnSend_clicked()
{
    const QString text = getInputText();
    if (text.isEmpty() && pendingAttachments.isEmpty()) {
        showTip(tr("You can't send empty message."));
        return;
    }
    // Returning here leaves the text and attachments in place, so the user can send them later.
    // The clearing below happens only after sendMsg has been given both.
    if (!checkOnline(1) || checkGagged())
        return;
    sendMsg(text, true, pendingAttachments, nullptr);
    edtMsg->clear();
    savedInputText.clear();
    setPendingAttachments({});
    closeFacePicker();
    edtMsg->setFocus();
}

// The mode only picks the wording of the tip. Being offline also starts a reconnect, so calling
// this is more than a query.
bool CWQChatDetailView::checkOnline(int mode)
{
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    if (services->isOnline(uPlatId))
        return true;
    showTip(mode == 1 ? tr("You can't send message while offline.") : tr("You are offline."));
    services->reconnect(uPlatId);
    return false;
}

// Returns true when sending is barred. It applies to dialogType 0 alone and reads the member
// record afresh on each call, so a changed gag takes effect at the next send. No record counts as
// not gagged.
bool CWQChatDetailView::checkGagged()
{
    if (!chatItem || chatItem->dialogType != 0)
        return false;
    delete groupSelf;
    // The view owns this record and frees it at the next check; sendMsg also uses it for the head
    // icon.
    groupSelf = CKLConvGroupDB::getMemberByUserUniId(
        platId(), CWQChatPaneServices::instance()->currentUserUniId(), chatItem->dialogId);
    if (groupSelf && groupSelf->gagged != 0) {
        showTip(tr("Sorry, you can't send message while you are gagged!"));
        return true;
    }
    return false;
}

// Fills info and tells whether the entry can be sent. A second value of 0 means first is a local
// path, which must hold from 1 to 104857599 bytes; otherwise first is the id of an existing
// resource, and no size is checked.
bool CWQChatDetailView::checkFileSize(CWQModelResourceInfo& info, const Attachment& entry)
{
    if (entry.second == 0) {
        CWQChatPaneServices::instance()->generateResInfo(entry.first, info);
        if (info.size >= kMaxFileSize) {
            showTip(tr("The file size should not beyond 100MB."));
            return false;
        }
        if (info.size < 1) {
            showTip(tr("The file size should not be 0 byte."));
            return false;
        }
        return !info.resourceId.isEmpty();
    }
    if (CWQModelResourceInfo* stored = CWQResourceDB::getResource(platId(), entry.first)) {
        info = *stored;
        delete stored;
    } else {
        // A resource without a record is treated as a JPEG, so sendMsg gives it a picture's
        // display id.
        info.mimeType = QStringLiteral("image/jpeg");
    }
    info.resourceId = entry.first;
    return true;
}

// True for a single attachment that is neither voice nor picture. It relies on sendMsg filling
// extraContent only for two or more attachments; resendMessage uses the result to ask for progress
// notices.
bool CWQChatDetailView::isFileAttachment(const CWQModelUserMessage& msg)
{
    return !msg.attachmentResId.isEmpty() && msg.extraContent.isEmpty()
        && msg.mimeType != QLatin1String("voice") && !CWQCommon::isImageMime(msg.mimeType);
}

void CWQChatDetailView::sendMsg(
    const QString& text, bool fromInput, const QList<Attachment>& attachments, const CKLModelDocument* doc)
{
    if (!chatItem)
        return;
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    // Owned here until release() below, so the early return for an empty message frees it.
    std::unique_ptr<CWQModelUserMessage> msg(
        CWQModelUserMessage::newOutgoingMessage(chatItem->dialogId, chatItem->dialogType));
    msg->message = text;
    const int n = attachments.size();
    const QString placeholder = QStringLiteral("qrc%1").arg(QStringLiteral(":/images/picview_default.png"));
    MsgShowItem item;
    QJsonArray extra;
    QList<CWQModelResourceInfo> uploads;
    QStringList uploadKeys;
    for (const Attachment& entry : attachments) {
        CWQModelResourceInfo info;
        // A refused entry is left out and the others still go; checkFileSize has shown the tip for
        // a bad size.
        if (!checkFileSize(info, entry))
            continue;
        // The first accepted entry also fills the message's own attachment fields, which is all a
        // single attachment needs.
        if (extra.isEmpty()) {
            msg->attachmentResId = info.resourceId;
            msg->mimeType = info.mimeType;
            msg->contentType = 1;
            msg->attachmentName
                = info.fileName + QStringLiteral(", ") + CWQCommon::formatFileSize(quint64(info.size));
        }
        extra.append(QJsonObject { { QStringLiteral("fileName"), info.fileName },
            { QStringLiteral("resourceId"), info.resourceId },
            { QStringLiteral("mimeType"), info.mimeType } });
        QString displayId = CWQCommon::removeResIdSuffix(info.resourceId);
        if (displayId.isEmpty())
            displayId = info.resourceId;
        const bool image = info.mimeType.startsWith(QLatin1String("image"));
        if (entry.second == 1) {
            // The suffix selects the display id: a lone picture abc becomes abc_200, and one of
            // several becomes abc_96. A stored GIF keeps its plain id.
            if (image && info.mimeType != QLatin1String("image/gif"))
                displayId += n == 1 ? QStringLiteral("_200") : QStringLiteral("_96");
            watchResource(displayId);
            CWQUtil::getResPixmap(uPlatId, displayId, nullptr, true, false, QString(), false, true, true);
        } else {
            if (image)
                displayId += n == 1 ? QStringLiteral("_200") : QStringLiteral("_96");
            watchResource(displayId);
            uploads.append(info);
            uploadKeys.append(info.resourceId);
        }
        item.resources.append({ displayId, info.mimeType, placeholder, QStringLiteral("0") });
    }
    if (extra.size() >= 2)
        msg->extraContent = QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact));
    // Reached when each attachment was refused and there is no text or document, so no empty
    // message is stored.
    if (extra.isEmpty() && text.isEmpty() && !doc)
        return;
    if (n == 0 && doc) {
        msg->attachmentResId = doc->resourceId;
        msg->mimeType = doc->mimeType;
        msg->contentType = 1;
        msg->attachmentName = doc->documentName + QStringLiteral(", ") + doc->showSize;
        // The document is on the server already, yet the message itself is "sent" only once
        // the server has answered it.
        item.extraMap.insert(QStringLiteral("send_myDocument"), QStringLiteral("noexist"));
        if (msg->mimeType.contains(QLatin1String("image"))) {
            const QString displayId = CWQCommon::removeResIdSuffix(doc->resourceId) + QStringLiteral("_200");
            item.resources.append({ displayId, msg->mimeType, placeholder, QStringLiteral("0") });
            watchResource(displayId);
            CWQUtil::getResPixmap(uPlatId, displayId, nullptr, true, false, QString(), false, true, true);
        }
    }
    // Typed text gives 3, typed input with uploads 1, a document 7 and a queued file 5. With
    // uploads the message goes out later, when uploadEnded sees the last one finish.
    int type = uploads.isEmpty() ? 3 : 1;
    if (!fromInput)
        type |= 4;
    // The message takes over the id of the chat's draft, and the flag is cleared so that the next
    // one does not reuse it.
    if (fromInput && chatItem->shouldShowDraft) {
        msg->id = qint64(chatItem->msgId);
        chatItem->shouldShowDraft = 0;
    }
    if (!chatItem->isStored) {
        chatItem->isStored = 1;
        CWQChatListDB::addChatItem(
            uPlatId, chatItem->dialogId, chatItem->dialogType, chatItem->name, chatItem->headerResId);
    }
    // The services receive a copy and return the id. It must be set on our own message before the
    // waiter and the bubble below are tied to it.
    msg->id = qint64(services->sendMessage(uPlatId, new CWQModelUserMessage(*msg), type));
    CWQModelUserMessage* shown = msg.release();
    // The page may stand in older history; it has to move to the newest messages before this one
    // is appended to the end.
    if (messageView->moreNewer)
        showNewest();
    msgs.append(shown);
    if (!uploads.isEmpty()) {
        // All uploads of the message share this one waiter, so its counter reaches zero only when
        // the last has ended. It is registered before postResource below, because a notice for an
        // unknown id is dropped.
        auto waiter = ResourceWaiterRef::create();
        waiter->messageId = quint64(shown->id);
        waiter->pending = uploads.size();
        for (const QString& key : uploadKeys)
            resourceIds.insert(key, waiter);
    }
    services->getChatItemByDialogId(uPlatId, chatItem->dialogId);
    applyTimeLabel(item, quint64(shown->sendTime), 0);
    item.message = shown;
    item.contentHtml = CWQUtil::textToHtml(text, false);
    if (chatItem->dialogType == 0 && groupSelf
        && MsgHtml::resolveHeadIcon(groupSelf->photoResId, item, groupSelf->name))
        watchResource(item.headIconResId);
    // The view's own resolution of the message's pictures wins; the placeholders stand in
    // only where it finds none, so a picture never shows twice.
    const QList<MsgShowResource> placeholders = item.resources;
    item.resources.clear();
    messageView->parseMsgResource(0, item, shown);
    if (item.resources.isEmpty())
        item.resources = placeholders;
    messageView->insertMsgBefore(0, item, chatItem, true);
    for (const CWQModelResourceInfo& info : uploads)
        services->postResource(uPlatId, info);
}

void CWQChatDetailView::on_selectDocSend(CKLModelDocument* myDoc)
{
    // The empty text is accepted because a document is given. Passing false for fromInput leaves a
    // pending draft alone.
    if (myDoc)
        sendMsg(QString(), false, {}, myDoc);
}

void CWQChatDetailView::sendFiles(const QStringList& paths)
{
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    // One batch at a time: a new one is refused until the timer has emptied the queue.
    if (!fileQueue.isEmpty()) {
        services->inform(tr("Sending previous files, please try later"));
        return;
    }
    if (paths.isEmpty())
        return;
    const QStringList files = CWQUtil::getLocalFilesFromUrls(paths);
    // Twenty files pass, twenty-one are refused as a whole.
    if (files.size() > 20) {
        services->inform(tr("Please choose less than ") + QStringLiteral("20") + tr(" files"));
        return;
    }
    if (files.isEmpty()) {
        services->inform(tr("Temporarily do not support folder to send"));
        return;
    }
    const QString count = QString::number(files.size());
    const QString unit = files.size() > 1 ? tr(" files?") : tr(" file?");
    // Fewer files than paths means some entries were dropped as folders, and the question says so.
    const QString question = paths.size() > files.size()
        ? tr("Temporarily do not support folder to send, do you want to send other ") + count + unit
        : tr("Do you want to send ") + count + unit;
    services->question(
        question, this,
        [this, files] {
            for (const QString& file : files)
                if (!file.endsWith(QLatin1Char('/')) && !file.endsWith(QLatin1Char('\\')))
                    fileQueue.append(file);
            // A nonzero fileTimer means a timer is already running and will pick up the new
            // entries.
            if (!fileQueue.isEmpty() && !fileTimer)
                fileTimer = startTimer(200, Qt::CoarseTimer);
        },
        tr("Send"));
}

// Sends one queued file per tick, so three files go out over three ticks about 200 ms apart.
void CWQChatDetailView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != fileTimer) {
        QWidget::timerEvent(event);
        return;
    }
    if (fileQueue.isEmpty()) {
        killTimer(fileTimer);
        fileTimer = 0;
        return;
    }
    const QString path = fileQueue.takeFirst();
    // The timer stops with the last file, not one tick later. fileTimer goes back to 0 so that the
    // next batch can start it again.
    if (fileQueue.isEmpty()) {
        killTimer(fileTimer);
        fileTimer = 0;
    }
    // The 0 marks the entry as a local path, which makes checkFileSize test it and sendMsg upload
    // it.
    sendMsg(QString(), false, { qMakePair(path, 0) }, nullptr);
}

// Returns true once sending has been restarted, and false if the message is missing, already sent,
// or barred by being offline or gagged.
bool CWQChatDetailView::resendMessage(CWQModelUserMessage* msg)
{
    if (!msg || !checkOnline(1) || checkGagged() || msg->sendingState == 0)
        return false;
    CWQChatPaneServices* services = CWQChatPaneServices::instance();
    const quint64 uPlatId = platId();
    // Whatever this message waited for before is dropped; the uploads restarted now count anew.
    forgetUploadsOf(quint64(msg->id));
    ResourceWaiterRef chosen;
    int count = 0;
    auto restart = [&](const QString& resId, bool notifyProgress) {
        std::unique_ptr<CWQModelResourceInfo> record(
            services->retryPostResource(uPlatId, resId, notifyProgress));
        // Nothing to upload again for this id, so it is neither counted nor waited for. The waiter
        // is created at the first upload that does restart.
        if (!record)
            return;
        ++count;
        if (!chosen) {
            chosen = ResourceWaiterRef::create();
            chosen->messageId = quint64(msg->id);
        }
        resourceIds.insert(record->resourceId, chosen);
    };
    if (CWQCommon::isImageMime(msg->mimeType) && !msg->extraContent.isEmpty()) {
        const QJsonArray list = QJsonDocument::fromJson(msg->extraContent.toUtf8()).array();
        for (const QJsonValue& value : list) {
            const QString id = value.toObject().value(QStringLiteral("resourceId")).toString();
            if (!id.isEmpty())
                restart(id, false);
        }
    }
    // Used for a single attachment, and also when none of the listed pictures had to be uploaded
    // again.
    if (!chosen && !msg->attachmentResId.isEmpty())
        restart(msg->attachmentResId, isFileAttachment(*msg));
    // Set after the last restart, as the number of uploads is known only then.
    if (chosen)
        chosen->pending = count;
    msg->sendingState = 1;
    msg->sendTime = QDateTime::currentMSecsSinceEpoch();
    if (messageView->moreNewer) {
        // Its new place is the conversation's end, which the page does not hold.
        msgs.removeOne(msg);
        messageView->removeMsg(quint64(msg->id));
        MsgShowItem item;
        applyTimeLabel(item, quint64(msg->sendTime), 0);
        prepareMsgItem(item, msg);
        // On the newest page the bubble keeps its place and only its time label changes; 0 is
        // passed where no label is due.
        appendShown(msg, item);
    } else if (!msgs.isEmpty() && msgs.last() != msg) {
        MsgShowItem item;
        applyTimeLabel(item, quint64(msg->sendTime), 0);
        messageView->updateMsgTime(quint64(msg->id), item.showSendTime ? msg->sendTime : 0);
    }
    messageView->updateSendState(1, quint64(msg->id), msg, QVariantMap());
    // With nothing to upload the message goes out now. Otherwise uploadEnded sends it after the
    // last upload, and sending here too would do it twice.
    if (!chosen)
        services->resendMessageById(uPlatId, quint64(msg->id));
    if (chatItem && chatItem->msgId == quint64(msg->id)) {
        chatItem->sendingState = 1;
        services->requestChatItem(chatItem->dialogId);
    }
    return true;
}
