// The message module's requests besides sending and synchronisation: pages of older and
// newer messages and media, revoke, group deletion, conversation deletion and micro cards.
#include "modules/CWQModuleReqUserMessage.h"

#include "core/CWQNotifyCenter.h"
#include "protocol/packets/ChatListPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQFavoriteDB.h"

// Turns the views' requests into packets and the server's answers into store changes and
// notifications. Each request method fills a packet and passes it to sendToPlatform, and the page
// queries share queryPage for this. The resp methods work from the packet alone, which carries the
// dialog and message ids along with the result, so no member state links a request to its answer.
// They write to the store only when stateCode is 0, and then tell the views through
// wqNotifyRefresh. A refused request is notified too, with its code and description, except for a
// micro card, which ends silently.
void CWQModuleReqUserMessage::queryPage(quint64 uPlatId, CKLPtclQueryHistoryMessages* packet,
    const QString& dialogId, qulonglong firstId, int kind, const QString& attachmentType, int count)
{
    packet->dialogId = dialogId;
    packet->userMessageId = firstId;
    packet->type = quint32(kind);
    // A negative count becomes 0; cast directly, -1 would ask for 4294967295 messages.
    packet->count = quint32(qMax(0, count));
    packet->attachmentType = attachmentType;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqUserMessage::queryMessagesHistory(
    qulonglong uPlatId, const QString& dialogID, qulonglong firstID, int count)
{
    queryPage(uPlatId, new CKLPtclQueryHistoryMessages, dialogID, firstID, QueryMessages, QString(), count);
}

void CWQModuleReqUserMessage::queryMessagesNew(
    qulonglong uPlatId, const QString& dialogID, qulonglong firstID, int count)
{
    // The direction lies in the packet class alone: this one converts to the history packet's
    // pointer, so queryPage fills both the same way.
    queryPage(uPlatId, new CKLPtclQueryNewUserMessage, dialogID, firstID, QueryMessages, QString(), count);
}

void CWQModuleReqUserMessage::queryMediaHistory(
    qulonglong uPlatId, const QString& dialogID, const QString& sType, qulonglong nFirstID, int count)
{
    // sType travels as attachmentType, the value respQueryMedia files the page's messages under.
    queryPage(uPlatId, new CKLPtclQueryHistoryMessages, dialogID, nFirstID, QueryMedia, sType, count);
}

void CWQModuleReqUserMessage::queryMediaNew(
    qulonglong uPlatId, const QString& dialogID, const QString& sType, qulonglong nFirstID, int count)
{
    queryPage(uPlatId, new CKLPtclQueryNewUserMessage, dialogID, nFirstID, QueryMedia, sType, count);
}

// Serves both directions. Only a history page marks its messages read and hands the records to the
// views; a page of newer messages is stored the same way but announced by dialog and count alone.
void CWQModuleReqUserMessage::respQueryMessages(CKLPtclQueryHistoryMessages* packet, bool history)
{
    const quint64 uPlatId = packet->uPlatId;
    const bool ok = packet->stateCode == 0;
    QVariantList messages;
    // The page's own oldest server id: a page whose messages the user deleted here still
    // moves the next page's start past them.
    qulonglong oldestServerId = 0;
    // A failed or empty page opens no transaction but still reaches the notification below, so
    // whoever asked hears the end of the request.
    if (ok && !packet->userMessages.isEmpty()) {
        CWQBaseDB::beginTransaction(uPlatId);
        for (CWQModelUserMessage* message : qAsConst(packet->userMessages)) {
            // Zero means no id found yet, so records without a positive server id are passed over.
            // Ids 120, 0 and 95 give 120, then no change, then 95. This has to run before the
            // deletion check, or a deleted 95 would leave the result at 120.
            if (message->serverId > 0
                && (oldestServerId == 0 || qulonglong(message->serverId) < oldestServerId))
                oldestServerId = qulonglong(message->serverId);
            // Writing the message would bring back what the user removed, so it is neither stored
            // nor listed.
            if (CKLUserMessageDB::isDeletedByUser(uPlatId, *message))
                continue;
            // Older pages were read elsewhere or long ago; newer ones keep what the server says.
            if (history)
                message->beenRead = 1;
            // The row id must be set before messageValue copies the record, or the views would get
            // a message they cannot match to its row.
            message->id = CKLUserMessageDB::updateMessageAfterSend(uPlatId, message, false);
            if (history)
                messages.append(messageValue(*message));
        }
        CWQBaseDB::commitTransaction(uPlatId);
    }
    QVariantMap map;
    map.insert(QStringLiteral("type"), QString());
    // Counts what the server sent, not what was kept: 20 messages of which the user had deleted 3
    // give a count of 20 and 17 entries in "msgs".
    map.insert(QStringLiteral("count"), ok ? packet->userMessages.size() : 0);
    map.insert(QStringLiteral("dialogId"), packet->dialogId);
    if (history) {
        map.insert(QStringLiteral("reqCount"), packet->count);
        map.insert(QStringLiteral("oldestServerId"), oldestServerId);
        map.insert(QStringLiteral("msgs"), messages);
    }
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId,
        history ? WQNR::NOTIFY_REFRESH_USERMESSAGE_HISTORY : WQNR::NOTIFY_REFRESH_USERMESSAGE_NEW,
        packet->stateCode, packet->stateDesc, map);
}

// Both directions store alike; the flag only picks the notification, which carries no records,
// just the attachment type, count and dialog.
void CWQModuleReqUserMessage::respQueryMedia(CKLPtclQueryHistoryMessages* packet, bool history)
{
    const quint64 uPlatId = packet->uPlatId;
    const bool ok = packet->stateCode == 0;
    if (ok && !packet->userMessages.isEmpty()) {
        CWQBaseDB::beginTransaction(uPlatId);
        for (CWQModelUserMessage* message : qAsConst(packet->userMessages))
            CKLUserMessageDB::AddMedia(uPlatId, message, packet->attachmentType);
        CWQBaseDB::commitTransaction(uPlatId);
    }
    QVariantMap map;
    map.insert(QStringLiteral("type"), packet->attachmentType);
    map.insert(QStringLiteral("count"), ok ? packet->userMessages.size() : 0);
    map.insert(QStringLiteral("dialogId"), packet->dialogId);
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId,
        history ? WQNR::NOTIFY_REFRESH_MEDIA_HISTORY : WQNR::NOTIFY_REFRESH_MEDIA_NEW, packet->stateCode,
        packet->stateDesc, map);
}

// Nothing is removed locally yet: the row goes only once respRevokeMessage sees success, so a
// refused revoke leaves the message in place. msgId is the local row id that removal needs.
void CWQModuleReqUserMessage::revokeMessage(qulonglong uPlatId, const QString& dialogID, qulonglong msgId,
    qulonglong serverId, const QString& recordDomain)
{
    auto* packet = new CWQPtclRevokeMessage;
    packet->dialogId = dialogID;
    packet->msgId = msgId;
    packet->serverId = serverId;
    packet->recordDomain = recordDomain;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqUserMessage::respRevokeMessage(CWQPtclRevokeMessage* packet)
{
    // The server tells the other clients by push, not the one that asked: without this the
    // revoked message would stay in this store, as the conversation's last message among others.
    if (packet->stateCode == 0)
        CKLUserMessageDB::removeMessageByMsgId(packet->uPlatId, qint64(packet->msgId));
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), packet->dialogId);
    map.insert(QStringLiteral("serverId"), packet->serverId);
    map.insert(QStringLiteral("msgId"), packet->msgId);
    CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId,
        WQNR::NOTIFY_REFRESH_RESP_USERMESSAGE_REVOKE, packet->stateCode, packet->stateDesc, map);
}

void CWQModuleReqUserMessage::deleteQunMessage(
    qulonglong uPlatId, const QString& dialogId, qulonglong msgId, qulonglong serverId)
{
    auto* packet = new CWQPtclDeleteQunMessage;
    packet->dialogId = dialogId;
    // One message per request: both lists get a single entry, and the answer reads entry 0 of each
    // as the same message.
    packet->serverIdList.append(serverId);
    packet->msgIdList.append(msgId);
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqUserMessage::respDeleteQunMessage(CWQPtclDeleteQunMessage* packet)
{
    // value(0) yields 0 on an empty list, where at(0) would be out of range.
    const qint64 serverId = packet->serverIdList.value(0);
    const qint64 msgId = packet->msgIdList.value(0);
    if (packet->stateCode == 0) {
        // The message row is found by its local id, its media entry by server id and dialog, so
        // both ids are needed to clear both places.
        CKLUserMessageDB::removeMessageByMsgId(packet->uPlatId, msgId);
        CKLUserMessageDB::removeMedia(packet->uPlatId, serverId, packet->dialogId);
    }
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), packet->dialogId);
    map.insert(QStringLiteral("serverId"), serverId);
    map.insert(QStringLiteral("msgId"), msgId);
    CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId, WQNR::NOTIFY_REFRESH_RESP_DELETEQUNMESSAGE,
        packet->stateCode, packet->stateDesc, map);
}

// Only asks the server; the local conversation and its messages are not touched here.
void CWQModuleReqUserMessage::deleteUserMessageSession(qulonglong uPlatId, const QString& dialogID)
{
    auto* packet = new CWQPtclDeleteMessageSession;
    packet->dialogId = dialogID;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqUserMessage::queryHtmlMicroCard(
    qulonglong uPlatId, const QString& srcUrl, qulonglong msgId, const QString& dialogId, int type)
{
    auto* packet = new CWQPtclQueryHtmlMicroCard;
    packet->sourceUrl = srcUrl;
    packet->msgId = msgId;
    packet->dialogId = dialogId;
    // Kept in the packet because respQueryHtmlMicroCard chooses the store to write by it.
    packet->type = type;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqUserMessage::respQueryHtmlMicroCard(CWQPtclQueryHtmlMicroCard* packet)
{
    // On failure the cached card stays as it was and the views hear nothing.
    if (packet->stateCode != 0)
        return;
    // Type 0 puts the card in the message's cache, any other type in the favourites store, with
    // msgId as the key in either case.
    if (packet->type == 0)
        CKLUserMessageDB::updateMsgCache(packet->uPlatId, qint64(packet->msgId), packet->microCard);
    else
        CWQFavoriteDB::updateCache(packet->uPlatId, packet->msgId, packet->microCard);
    QVariantMap map;
    map.insert(QStringLiteral("msgId"), packet->msgId);
    map.insert(QStringLiteral("dialogId"), packet->dialogId);
    map.insert(QStringLiteral("microCard"), packet->microCard);
    map.insert(QStringLiteral("type"), packet->type);
    // The code is a plain 0 since only successful answers get this far.
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        packet->uPlatId, WQNR::NOTIFY_REFRESH_HTML_MICROCARD, 0, packet->stateDesc, map);
}
