#include "modules/CWQModuleReqUserMessage.h"

#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/ChatListPackets.h"
#include "protocol/packets/MessagePackets.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQBaseDB.h"

#include <QDateTime>

#include <memory>
#include <vector>

namespace {

const QString kOffline = QStringLiteral("Network error, please try again later.");

} // namespace

CWQModuleReqUserMessage::CWQModuleReqUserMessage()
{
    // Queued: the status changes on the platform's threads, the sends go from this one.
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyUserStatus, this,
        [this](qulonglong uPlatId, WQ::WQUserStatus status, const QString&) {
            if (status == WQ::WQUserOnline)
                resendLeftBehind(uPlatId);
        },
        Qt::QueuedConnection);
}

void CWQModuleReqUserMessage::createDB()
{
    createTable<CKLUserMessageDB>();
}

CWQPtclBase* CWQModuleReqUserMessage::createNotifyPacket(int ptclType)
{
    switch (ptclType) {
    case PTCL_NOTIFY_INSTANT_MESSAGE:
        return new CKLPtclNotifyInstantMessage;
    case PTCL_NOTIFY_INSTANT_MESSAGES:
        return new CKLPtclNotifyInstantMessages;
    case PTCL_NOTIFY_REVOKE_MESSAGE:
        return new CWQPtclNotifyRevokeMessage;
    default:
        return nullptr;
    }
}

bool CWQModuleReqUserMessage::storesInBatch(quint32 ptclType, int msgAction) const
{
    if (msgAction == 2)
        return ptclType == PTCL_SEND_INSTANT_MESSAGE;
    return ptclType == PTCL_NOTIFY_INSTANT_MESSAGE || ptclType == PTCL_NOTIFY_INSTANT_MESSAGES;
}

void CWQModuleReqUserMessage::batchNotStored(quint64 uPlatId)
{
    afterPushes(uPlatId, false);
}

bool CWQModuleReqUserMessage::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    // Every branch answers false: later modules see the same packet (the conversation list
    // among them), and the frame-processing thread acknowledges or frees it afterwards.
    switch (packet->header.ptclType) {
    case PTCL_SYNC_MESSAGES:
        respSyncUserMessage(static_cast<CKLPtclSyncMessages*>(packet));
        break;
    case PTCL_SEND_INSTANT_MESSAGE:
        respSendMessage(static_cast<CKLPtclSendInstantMessage*>(packet));
        break;
    case PTCL_QUERY_HISTORY_MESSAGES:
    case PTCL_QUERY_NEW_USER_MESSAGE: {
        auto* query = static_cast<CKLPtclQueryHistoryMessages*>(packet);
        const bool history = packet->header.ptclType == PTCL_QUERY_HISTORY_MESSAGES;
        if (query->type == QueryMedia)
            respQueryMedia(query, history);
        else
            respQueryMessages(query, history);
        break;
    }
    case PTCL_DELETE_QUN_MESSAGE:
        respDeleteQunMessage(static_cast<CWQPtclDeleteQunMessage*>(packet));
        break;
    case PTCL_REVOKE_MESSAGE:
        respRevokeMessage(static_cast<CWQPtclRevokeMessage*>(packet));
        break;
    case PTCL_NOTIFY_INSTANT_MESSAGE:
        onNotifyInstantMessage(static_cast<CKLPtclNotifyInstantMessage*>(packet));
        break;
    case PTCL_NOTIFY_INSTANT_MESSAGES:
        onNotifyInstantMessages(static_cast<CKLPtclNotifyInstantMessages*>(packet));
        break;
    case PTCL_NOTIFY_REVOKE_MESSAGE:
        onNotifyRevokeMessage(static_cast<CWQPtclNotifyRevokeMessage*>(packet));
        break;
    case PTCL_QUERY_HTML_MICRO_CARD:
        respQueryHtmlMicroCard(static_cast<CWQPtclQueryHtmlMicroCard*>(packet));
        break;
    default:
        break;
    }
    return false;
}

QVariant CWQModuleReqUserMessage::messageValue(const CWQModelUserMessage& message)
{
    return QVariant::fromValue(message);
}

CWQModelUserMessage CWQModuleReqUserMessage::messageFromValue(const QVariant& value)
{
    return value.value<CWQModelUserMessage>();
}

qulonglong CWQModuleReqUserMessage::sendMessage(
    qulonglong uPlatId, CWQModelUserMessage* messageModel, int type, qlonglong sendSmsMode)
{
    return sendMessages(uPlatId, { messageModel }, type, sendSmsMode).value(0);
}

QList<qulonglong> CWQModuleReqUserMessage::sendMessages(
    qulonglong uPlatId, const QList<CWQModelUserMessage*>& messages, int type, qlonglong sendSmsMode)
{
    std::vector<std::unique_ptr<CWQModelUserMessage>> owned;
    for (CWQModelUserMessage* message : messages) {
        if (message)
            owned.emplace_back(message);
    }
    for (const auto& message : owned) {
        if (message->clientRecordId.isEmpty()) {
            qCDebug(vkModules) << "error clientRecordId empty";
            message->clientRecordId = CWQCommon::createUuid();
        }
        QString domain;
        message->groupId = CWQCommon::parseGroupDialogId(message->dialogId, domain);
        if (message->groupId != 0)
            message->recordDomain = domain;
        // Stored as an empty text rather than SQL NULL, so a look-up by domain finds the row.
        if (message->recordDomain.isNull())
            message->recordDomain = QStringLiteral("");
        // A message on its way is stored as sending, whatever state the caller built it with: it
        // counts as sent only once the server's reply says so.
        if (type & SendNow)
            message->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
    }
    if (type & StoreMessage) {
        // A commit costs the pages each insert touches: the messages ready together share one.
        // Every one is stored before any goes out.
        const bool together = owned.size() > 1 && CWQBaseDB::beginTransaction(uPlatId);
        for (const auto& message : owned)
            message->id
                = CKLUserMessageDB::updateDraftOrAddMessage(uPlatId, message.get(), !(type & KeepDraft));
        if (together && !CWQBaseDB::commitTransaction(uPlatId)) {
            for (const auto& message : owned)
                message->id = 0;
        }
    }
    QList<qulonglong> ids;
    for (auto& message : owned) {
        ids.append(qulonglong(message->id));
        if (type & SendNow)
            sendInstantMessage(uPlatId, message.release(), sendSmsMode);
    }
    return ids;
}

void CWQModuleReqUserMessage::sendInstantMessage(
    qulonglong uPlatId, CWQModelUserMessage* message, qlonglong sendSmsMode)
{
    if (!message)
        return;
    auto packet = std::make_unique<CKLPtclSendInstantMessage>();
    packet->userMessage = message;
    packet->sendSmsMode = sendSmsMode;
    message->sendTime = QDateTime::currentMSecsSinceEpoch();
    const bool wasSending = message->sendingState == WQ::MESSAGE_SEND_STATE_SENDING;
    message->sendingState = WQ::MESSAGE_SEND_STATE_SENDING;
    bool connected = false;
    if (!CWQBuilder::instance()->withPlatform(
            uPlatId, [&](CWQUniPlatManager* platform) { connected = platform->sendRecvThread() != nullptr; }))
        return; // no platform: nothing sent, the packet and its record discarded
    if (!connected) {
        // Without a connection the packet would be dropped unseen and the row would show
        // sending for ever. It fails here, with its reason, and can be resent.
        markSendFailed(uPlatId, message, WQ::PTCLSTATECODE_OFFLINE, kOffline);
        return;
    }
    // A stored row that showed failed (a resend) shows sending again while it is on its way.
    if (!wasSending && message->id != 0)
        CKLUserMessageDB::updateMessageAfterSend(uPlatId, message, false);
    // The store is never touched under the directory lock (the list tasks take the two the
    // other way round).
    const qulonglong msgId = message->id;
    CWQBuilder::instance()->withPlatform(uPlatId, [&](CWQUniPlatManager* platform) {
        if (msgId != 0)
            m_unanswered.handed(uPlatId, msgId, platform->initSeq());
        platform->sendReq(packet.release());
    });
}

void CWQModuleReqUserMessage::resendLeftBehind(quint64 uPlatId)
{
    const QList<quint64> left
        = m_unanswered.takeLeftBehind(uPlatId, CWQBuilder::instance()->getInitSeq(uPlatId));
    for (const quint64 msgId : left) {
        std::unique_ptr<CWQModelUserMessage> message(
            CKLUserMessageDB::getMessageByMsgId(uPlatId, qint64(msgId)));
        // Gone, or settled meanwhile (the synchronisation brought the server's copy).
        if (!message || message->sendingState != WQ::MESSAGE_SEND_STATE_SENDING)
            continue;
        qCDebug(vkModules) << "sending again a message left unanswered by the earlier sign-in:" << msgId;
        sendInstantMessage(uPlatId, message.release());
    }
}

void CWQModuleReqUserMessage::resendMessageById(qulonglong uPlatId, qulonglong msgId, qlonglong sendSmsMode)
{
    CWQModelUserMessage* message = CKLUserMessageDB::getMessageByMsgId(uPlatId, qint64(msgId));
    if (message)
        sendInstantMessage(uPlatId, message, sendSmsMode);
}

bool CWQModuleReqUserMessage::requestUnanswered(CWQPtclBase* packet)
{
    if (packet->header.ptclType != PTCL_SEND_INSTANT_MESSAGE)
        return true;
    const CWQModelUserMessage* message = static_cast<CKLPtclSendInstantMessage*>(packet)->userMessage;
    if (!message)
        return true;
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), message->dialogId);
    map.insert(QStringLiteral("msgId"), message->id);
    map.insert(QStringLiteral("clientRecordId"), message->clientRecordId);
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        packet->uPlatId, WQNR::NOTIFY_USERMESSAGE_WAITING, PTCL_NO_ANSWER, CWQPtclBase::noAnswerText(), map);
    return true;
}

void CWQModuleReqUserMessage::respSendMessage(CKLPtclSendInstantMessage* packet)
{
    CWQModelUserMessage* message = packet->userMessage;
    if (!message)
        return;
    m_unanswered.answered(packet->uPlatId, message->id);
    if (packet->stateCode != 0) {
        markSendFailed(packet->uPlatId, message, packet->stateCode, packet->stateDesc);
        return;
    }
    message->sendingState = WQ::MESSAGE_SEND_STATE_OK;
    message->beenRead = 1;
    message->id = CKLUserMessageDB::updateMessageAfterSend(packet->uPlatId, message, false);
    notifySent(packet->uPlatId, *message, packet->stateCode, packet->stateDesc);
}

void CWQModuleReqUserMessage::markSendFailed(
    quint64 uPlatId, CWQModelUserMessage* message, int code, const QString& reason)
{
    message->sendingState = WQ::MESSAGE_SEND_STATE_FAILED;
    message->beenRead = 1;
    if (message->id != 0 || message->serverId != 0)
        message->id = CKLUserMessageDB::updateMessageAfterSend(uPlatId, message, false);
    qCDebug(vkModules) << "send message failed:" << code << reason << " msgId:" << message->id;
    notifySent(uPlatId, *message, code, reason);
}

void CWQModuleReqUserMessage::notifySent(
    quint64 uPlatId, const CWQModelUserMessage& message, int code, const QString& reason)
{
    QVariantMap map;
    map.insert(QStringLiteral("dialogId"), message.dialogId);
    map.insert(QStringLiteral("serverId"), message.serverId);
    map.insert(QStringLiteral("msgId"), message.id);
    map.insert(QStringLiteral("sendTime"), message.sendTime);
    // The state the row now holds, so a view need not read the code's meaning itself.
    map.insert(QStringLiteral("sendingState"), int(message.sendingState));
    map.insert(QStringLiteral("clientRecordId"), message.clientRecordId);
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_USERMESSAGE_SENT, code, reason, map);
}
