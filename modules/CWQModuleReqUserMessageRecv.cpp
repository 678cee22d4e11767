// The receiving half of the message module: pushes, revocations and the synchronisation
// that replays the server's message commands since the watermark, 500 to a page.
#include "modules/CWQModuleReqUserMessage.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/MessagePackets.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// A missing record domain is stored and looked up as an empty text: a null one would be bound
// as SQL NULL, which no look-up by domain ever matches again (revokes and sync deletions).
QString domainOf(const QString& recordDomain)
{
    return recordDomain.isNull() ? QStringLiteral("") : recordDomain;
}

// A message the server sends must carry its id: without one it can never be matched again
// (a second push, a revocation, a synchronisation would each add a copy). Such a message is a
// fault of the server, dropped with a log line; it is no failure of the store.
bool lacksServerId(const CWQModelUserMessage& message)
{
    if (message.serverId != 0)
        return false;
    qCWarning(vkModules) << "message from the server without an id dropped:" << message.dialogId;
    return true;
}

QString notStoredText()
{
    return QCoreApplication::translate("CWQModuleReqUserMessage", "The message could not be stored");
}

} // namespace

void CWQModuleReqUserMessage::sync(quint64 uPlatId, int type)
{
    if (type != SyncAll && type != SyncMessages)
        return;
    auto* packet = new CKLPtclSyncMessages;
    packet->lastSynchTime = qint64(CWQBuilder::instance()->getSyncUserMsgTime(uPlatId));
    sendToPlatform(uPlatId, packet);
}

bool CWQModuleReqUserMessage::storeReceived(quint64 uPlatId, CWQModelUserMessage* message)
{
    message->recordDomain = domainOf(message->recordDomain);
    // Only the user's own messages (sent from another of the user's clients) are stored as the
    // user's or as drafts; a push cannot make a peer's message either.
    if (message->sender != CWQBuilder::instance()->getUserUniId(uPlatId)) {
        if (message->direction == WQ::MESSAGEDIRECTION_SEND)
            message->direction = WQ::MESSAGEDIRECTION_RECEIVE;
        if (message->sendingState == WQ::MESSAGE_SEND_STATE_DRAFT)
            message->sendingState = WQ::MESSAGE_SEND_STATE_OK;
    }
    message->id = CKLUserMessageDB::updateMessageAfterSend(uPlatId, message, false);
    if (message->id == 0)
        return false;
    CWQChatListDB::AddRecordUserMessage(uPlatId, message, false);
    return true;
}

void CWQModuleReqUserMessage::afterPushes(quint64 uPlatId, bool stored)
{
    {
        QMutexLocker lock(&m_missedMutex);
        if (!stored) {
            m_missed.insert(uPlatId);
            return;
        }
        if (!m_missed.remove(uPlatId))
            return;
    }
    qCDebug(vkModules) << "synchronising the messages a full store missed:" << uPlatId;
    sync(uPlatId, SyncMessages);
}

bool CWQModuleReqUserMessage::namesUnknownGroup(quint64 uPlatId, const CWQModelUserMessage& message)
{
    return message.messageType == WQ::MESSAGE_TYPE_GROUP && !message.dialogId.isEmpty()
        && CKLConvGroupDB::GetConvGroupCreateTime(uPlatId, message.dialogId) == 0;
}

void CWQModuleReqUserMessage::notifyReceived(
    quint64 uPlatId, const CWQModelUserMessage& message, int mute, int code, const QString& desc)
{
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), message.dialogId);
    map.insert(QStringLiteral("msgid"), message.id);
    map.insert(QStringLiteral("mute"), mute);
    map.insert(QStringLiteral("beenRead"), int(message.beenRead));
    map.insert(QStringLiteral("msg"), messageValue(message));
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_USERMESSAGE_RECV, code, desc, map);
}

void CWQModuleReqUserMessage::onNotifyInstantMessage(CKLPtclNotifyInstantMessage* packet)
{
    CWQModelUserMessage* message = packet->userMessage;
    // A push without its message parses into an empty record: nothing to store.
    if (!message || message->dialogId.isEmpty() || lacksServerId(*message))
        return;
    // The message and its conversation row in one commit.
    const quint64 uPlatId = packet->uPlatId;
    CWQBaseDB::beginTransaction(uPlatId);
    bool stored = storeReceived(uPlatId, message);
    if (stored)
        stored = CWQBaseDB::commitTransaction(uPlatId);
    else
        CWQBaseDB::rollbackTransaction(uPlatId);
    afterPushes(uPlatId, stored);
    packet->notTaken = !stored;
    if (stored && namesUnknownGroup(uPlatId, *message))
        CWQBuilder::instance()->syncModules(uPlatId, SyncGroups);
    if (stored)
        notifyReceived(uPlatId, *message, packet->mute, packet->stateCode, packet->stateDesc);
    else
        notifyReceived(uPlatId, *message, packet->mute, kNotStored, notStoredText());
}

void CWQModuleReqUserMessage::onNotifyInstantMessages(CKLPtclNotifyInstantMessages* packet)
{
    // What the server sent without a conversation or an id is left out of the batch.
    QList<CWQModelUserMessage*> messages;
    for (CWQModelUserMessage* message : packet->userMessages)
        if (!message->dialogId.isEmpty() && !lacksServerId(*message))
            messages << message;
    if (messages.isEmpty())
        return;
    const quint64 uPlatId = packet->uPlatId;
    CWQBaseDB::beginTransaction(uPlatId);
    bool stored = true;
    for (CWQModelUserMessage* message : qAsConst(messages)) {
        if (stored)
            stored = storeReceived(uPlatId, message);
    }
    if (stored)
        stored = CWQBaseDB::commitTransaction(uPlatId);
    else
        CWQBaseDB::rollbackTransaction(uPlatId);
    afterPushes(uPlatId, stored);
    packet->notTaken = !stored;
    const bool unknownGroup = stored
        && std::any_of(messages.cbegin(), messages.cend(),
            [uPlatId](const CWQModelUserMessage* message) { return namesUnknownGroup(uPlatId, *message); });
    if (unknownGroup)
        CWQBuilder::instance()->syncModules(uPlatId, SyncGroups);
    for (CWQModelUserMessage* message : qAsConst(messages))
        notifyReceived(uPlatId, *message, 0, stored ? packet->stateCode : kNotStored,
            stored ? packet->stateDesc : notStoredText());
}

void CWQModuleReqUserMessage::onNotifyRevokeMessage(CWQPtclNotifyRevokeMessage* packet)
{
    const std::unique_ptr<CWQModelUserMessage> message(
        CKLUserMessageDB::getMessageById(packet->uPlatId, packet->messageId, domainOf(packet->recordDomain)));
    if (!message)
        return;
    CKLUserMessageDB::removeMessageByMsgId(packet->uPlatId, message->id);
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), message->dialogId);
    map.insert(QStringLiteral("serverId"), message->serverId);
    map.insert(QStringLiteral("msgId"), message->id);
    map.insert(QStringLiteral("msg"), messageValue(*message));
    CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId,
        WQNR::NOTIFY_REFRESH_NOTIFY_USERMESSAGE_REVOKE, packet->stateCode, packet->stateDesc, map);
}

void CWQModuleReqUserMessage::respSyncUserMessage(CKLPtclSyncMessages* packet)
{
    if (packet->stateCode != 0)
        return;
    const quint64 uPlatId = packet->uPlatId;
    QElapsedTimer timer;
    timer.start();
    const qint64 watermark = qint64(CWQBuilder::instance()->getSyncUserMsgTime(uPlatId));

    QHash<QString, qint64> readMarks;
    if (watermark != 0) {
        for (const CWQModelChatBeenReadInfo* mark : packet->dialogBeenReadList) {
            qint64& held = readMarks[mark->dialogId];
            held = qMax(held, qint64(mark->lastReadMessageId));
        }
    }

    struct Newest {
        qint64 serverId = 0;
        qint32 messageType = 0;
    };
    QSet<QString> touched;
    QHash<QString, QVariantList> changed;
    QHash<QString, Newest> newest;
    // Messages loaded here for deletions without a message; the packet owns the others.
    std::vector<std::unique_ptr<CWQModelUserMessage>> loaded;
    quint64 maxServerRecId = 0;
    int addCount = 0, updateCount = 0, deleteCount = 0;
    bool stored = true;

    CWQBaseDB::beginTransaction(uPlatId);
    for (CKLModelSyncUserMessageCmd* command : packet->synchUserMessageCmds) {
        maxServerRecId = qMax(maxServerRecId, quint64(command->serverRecId));
        CWQModelUserMessage* message = command->userMessage;
        if (!message) {
            if (command->action != WQ::SYNC_CMD_ACTION_DEL)
                continue;
            ++deleteCount;
            loaded.emplace_back(CKLUserMessageDB::getMessageById(
                uPlatId, command->serverRecId, domainOf(command->recordDomain)));
            message = loaded.back().get();
            if (!message) {
                qCDebug(vkModules) << "sync delete message error:" << command->serverRecId << " :"
                                   << command->recordDomain;
                continue;
            }
        }
        message->recordDomain = domainOf(message->recordDomain);
        if (command->action != WQ::SYNC_CMD_ACTION_DEL
            && (lacksServerId(*message) || CKLUserMessageDB::isDeletedByUser(uPlatId, *message)))
            continue;
        touched.insert(message->dialogId);
        if (watermark == 0)
            message->beenRead = 1;
        else if (!packet->dialogBeenReadList.isEmpty()
            && message->serverId <= readMarks.value(message->dialogId))
            message->beenRead = 1;

        switch (command->action) {
        case WQ::SYNC_CMD_ACTION_ADD: {
            ++addCount;
            bool written = true;
            stored
                = CKLUserMessageDB::updateMessageAfterSend(uPlatId, message, false, &written) != 0 && stored;
            auto it = newest.find(message->dialogId);
            if (it == newest.end() || message->serverId > it->serverId)
                newest.insert(message->dialogId, Newest { message->serverId, message->messageType });
            // The watermark is the last completed synchronisation: every reconnection replays
            // what the session's pushes stored already, which is no news to anyone.
            if (!written)
                continue;
            break;
        }
        case WQ::SYNC_CMD_ACTION_DEL:
            // A deletion that brings the message names it by server id: find the local row.
            if (message->id == 0) {
                const std::unique_ptr<CWQModelUserMessage> stored(
                    CKLUserMessageDB::getMessageById(uPlatId, message->serverId, message->recordDomain));
                message->id = stored ? stored->id : 0;
            }
            CKLUserMessageDB::removeMessageByMsgId(uPlatId, message->id);
            break;
        case WQ::SYNC_CMD_ACTION_UPDATE:
            ++updateCount;
            stored = CKLUserMessageDB::updateMessageAfterSend(uPlatId, message, true) != 0 && stored;
            break;
        default:
            continue;
        }
        message->syncAction = qint8(command->action);
        changed[message->dialogId].append(messageValue(*message));
    }
    // One conversation row write per dialog, from its newest added message.
    for (auto it = newest.constBegin(); it != newest.constEnd(); ++it) {
        // Messages of a conversation the user removed here, brought again: it stays removed.
        if (it->serverId <= CWQChatListDB::removedUpTo(uPlatId, it.key()))
            continue;
        CWQModelUserMessage row;
        row.dialogId = it.key();
        row.serverId = it->serverId;
        row.messageType = it->messageType;
        CWQChatListDB::AddRecordUserMessage(uPlatId, &row, watermark == 0);
    }
    if (!stored || !CWQBaseDB::commitTransaction(uPlatId)) {
        // Nothing of the page stays and the watermark stays behind it: the next
        // synchronisation, once the store takes messages again, brings it all.
        if (!stored)
            CWQBaseDB::rollbackTransaction(uPlatId);
        qCDebug(vkModules) << "message synchronisation not stored:" << uPlatId;
        afterPushes(uPlatId, false);
        return;
    }
    qCDebug(vkModules) << "Time respSyncUserMessage msg:" << timer.elapsed();

    if (watermark != 0 && !packet->dialogBeenReadList.isEmpty()) {
        CWQBaseDB::beginTransaction(uPlatId);
        for (const CWQModelChatBeenReadInfo* mark : packet->dialogBeenReadList)
            CWQChatListDB::markDialogLastReadId(uPlatId, mark->dialogId, qint64(mark->lastReadMessageId));
        CWQBaseDB::commitTransaction(uPlatId);
    }
    qCDebug(vkModules) << "Time respSyncUserMessage:" << timer.elapsed()
                       << " size:" << packet->synchUserMessageCmds.size()
                       << " beenRead:" << packet->dialogBeenReadList.size() << " addCount:" << addCount
                       << " updateCount:" << updateCount << " deleteCount:" << deleteCount;

    CWQNotifyCenter* center = CWQNotifyCenter::instance();
    QVariantList dialogIds;
    for (const QString& dialogId : qAsConst(touched)) {
        const QVariantList messages = changed.value(dialogId);
        QVariantMap map;
        map.insert(QStringLiteral("dialogId"), dialogId);
        map.insert(QStringLiteral("count"), messages.size());
        map.insert(QStringLiteral("msgs"), messages);
        center->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_USERMESSAGE_SYNC_SINGLE, 0, QString(), map);
        dialogIds.append(dialogId);
    }
    center->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_USERMESSAGE_RESP_SYNC_ALL, 0, QString(),
        QVariantMap { { QStringLiteral("dialogIdList"), dialogIds } });

    if (packet->synchMode == 1) {
        CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId);
        if (!settings)
            return;
        if (!touched.isEmpty())
            settings->saveSyncMsgTime(packet->lastSynchTime);
        else
            settings->setFlag(CWQSettings::MessagesSynced);
        return;
    }
    auto* next = new CKLPtclSyncMessages;
    next->lastSynchTime = watermark;
    next->synchMode = 0;
    next->synchBeginTime = packet->synchBeginTime;
    next->maxServerRecId = maxServerRecId;
    sendToPlatform(uPlatId, next);
}
