/*
 * Builds the requests for sending, querying, syncing, revoking and deleting messages, and reads
 * replies and pushes into message records. A sent message lives in its packet: buildRequest
 * serialises it, and parseResponse writes the server's id, time and outcome back into it. The sync
 * packet carries its own progress, so the same object can ask for batch after batch, each reply
 * setting the fields the next request is built from. The base class reads every reply first, since
 * the state checks depend on it.
 */
#include "protocol/packets/MessagePackets.h"

#include "core/WQ.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {

const QString kDialogId = QStringLiteral("dialogId");
const QString kUserMessage = QStringLiteral("userMessage");
const QString kUserMessageId = QStringLiteral("userMessageId");
const QString kUserMessages = QStringLiteral("userMessages");

// Empties the list, then reads the reply's messages into it.
void readMessages(CWQOwnedRecordList<CWQModelUserMessage>& list, const QVariant& value)
{
    list.clearRecords();
    appendRecords(list, value, Elements::Each);
}

} // namespace

CKLPtclSendInstantMessage::CKLPtclSendInstantMessage()
{
    header.ptclType = PTCL_SEND_INSTANT_MESSAGE;
    ptclFlags |= ResendOnTimeout;
}

CKLPtclSendInstantMessage::~CKLPtclSendInstantMessage()
{
    // The packet owns the message it was given, so whoever sets userMessage must not delete it as
    // well.
    delete userMessage;
}

QVariantMap CKLPtclSendInstantMessage::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // Without its message the request would send an empty one; the sender hears of it instead.
    if (!userMessage) {
        qCWarning(lcProtocol) << "send message without a message seq:" << header.seq;
        failBuild(PTCL_REQUEST_INCOMPLETE);
        return map;
    }
    QVariantMap message = userMessage->toMap();
    // The server's id that a refusal gave the stored row is not part of the message: sent
    // again, it goes as it went the first time.
    message.remove(QStringLiteral("id"));
    map.insert(kUserMessage, message);
    if (sendSmsMode != 0)
        map.insert(QStringLiteral("sendSmsMode"), sendSmsMode);
    // Taken from the message and not made anew here, so a resend of the same message carries the
    // same id as the first attempt.
    map.insert(QStringLiteral("transactionId"), userMessage->clientRecordId);
    return map;
}

void CKLPtclSendInstantMessage::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    serverTime = toLongLong(reply.value(QStringLiteral("serverTime")));
    userMessageId = toLongLong(reply.value(kUserMessageId));
    if (!userMessage)
        return;
    // Stored for refused messages too, which is why buildRequest strips "id" before sending.
    userMessage->serverId = userMessageId;
    // A reply without a server time leaves the message the time it already had.
    if (serverTime != 0)
        userMessage->sendTime = serverTime;
    userMessage->sendingState = stateCode == 0 ? WQ::MESSAGE_SEND_STATE_OK : WQ::MESSAGE_SEND_STATE_FAILED;
}

CKLPtclQueryHistoryMessages::CKLPtclQueryHistoryMessages()
    : CKLPtclQueryHistoryMessages(PTCL_QUERY_HISTORY_MESSAGES)
{
}

// Lets the same request and reply handling run under another command id; the default constructor
// delegates here.
CKLPtclQueryHistoryMessages::CKLPtclQueryHistoryMessages(quint32 command)
{
    header.ptclType = command;
}

QVariantMap CKLPtclQueryHistoryMessages::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("count"), count);
    map.insert(QStringLiteral("type"), type);
    // Unset filters are left out instead of being sent empty or as 0, while count and type above
    // always go.
    if (!dialogId.isEmpty())
        map.insert(kDialogId, dialogId);
    if (!attachmentType.isEmpty())
        map.insert(QStringLiteral("attachmentType"), attachmentType);
    if (userMessageId != 0)
        map.insert(kUserMessageId, userMessageId);
    return map;
}

void CKLPtclQueryHistoryMessages::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode == 0)
        readMessages(userMessages, reply.value(kUserMessages));
}

CKLPtclSyncMessages::CKLPtclSyncMessages()
{
    header.ptclType = PTCL_SYNC_MESSAGES;
    ptclFlags |= ResendOnTimeout | NoQueueExpiry | DropOnReconnect;
}

QVariantMap CKLPtclSyncMessages::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("lastSynchTime"), lastSynchTime);
    map.insert(QStringLiteral("batchSize"), batchSize);
    // These two keys go out only in mode 0. parseResponse switches to mode 1 after the last batch,
    // and later requests leave them out.
    if (synchMode == 0) {
        map.insert(QStringLiteral("synchBeginTime"), synchBeginTime);
        map.insert(QStringLiteral("maxServerRecId"), maxServerRecId);
    }
    return map;
}

void CKLPtclSyncMessages::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // A reply without its sync time must not move the watermark back to 0 (a full resync).
    const auto serverTime = reply.constFind(QStringLiteral("serverSynchTime"));
    const bool hasServerTime = serverTime != reply.constEnd();
    if (hasServerTime)
        synchBeginTime = toLongLong(*serverTime);
    const auto lastServer = reply.constFind(QStringLiteral("lastSynchTimeServer"));
    if (lastServer != reply.constEnd())
        lastSynchTimeServer = toLongLong(*lastServer);

    const QVariant commands = reply.value(QStringLiteral("synchUserMessageCmds"));
    // Commands of the previous batch are lost here, so they must be handled before the next reply
    // is parsed. dialogBeenReadList is not cleared and gathers entries across batches.
    synchUserMessageCmds.clearRecords();
    appendRecords(synchUserMessageCmds, commands, Elements::Each);
    appendRecords(dialogBeenReadList, reply.value(QStringLiteral("dialogBeenReadList")), Elements::Each);

    // A full batch means more may follow. With batchSize 50, a reply of 50 commands leaves mode
    // and lastSynchTime alone, while one of 20 ends the run and moves lastSynchTime to the
    // server's time. A run that breaks off earlier thus still holds the old lastSynchTime. The raw
    // list is counted, not the records made from it.
    if (batchSize == 0 || toList(commands).size() != batchSize) {
        synchMode = 1;
        if (hasServerTime)
            lastSynchTime = synchBeginTime;
    }
}

CWQPtclRevokeMessage::CWQPtclRevokeMessage()
{
    header.ptclType = PTCL_REVOKE_MESSAGE;
}

QVariantMap CWQPtclRevokeMessage::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("messageId"), serverId);
    return map;
}

CWQPtclDeleteQunMessage::CWQPtclDeleteQunMessage()
{
    header.ptclType = PTCL_DELETE_QUN_MESSAGE;
}

QVariantMap CWQPtclDeleteQunMessage::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kDialogId, dialogId);
    map.insert(QStringLiteral("userMessageIdList"), fromIds(serverIdList));
    return map;
}

CWQPtclDeleteMessageSession::CWQPtclDeleteMessageSession()
{
    header.ptclType = PTCL_DELETE_MESSAGE_SESSION;
}

QVariantMap CWQPtclDeleteMessageSession::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    // The dialog alone is named, with no message ids, unlike the group message deletion above.
    map.insert(kDialogId, dialogId);
    return map;
}

// The message exists from construction on, and both buildRequest and parseResponse use it without
// a null check, so userMessage must never be set to null.
CKLPtclNotifyInstantMessage::CKLPtclNotifyInstantMessage()
    : userMessage(new CWQModelUserMessage)
{
    header.ptclType = PTCL_NOTIFY_INSTANT_MESSAGE;
    header.msgAction = 2;
}

CKLPtclNotifyInstantMessage::~CKLPtclNotifyInstantMessage()
{
    delete userMessage;
}

QVariantMap CKLPtclNotifyInstantMessage::buildRequest()
{
    QVariantMap map = buildAckRequest();
    // The acknowledgement names the message received, so parseResponse has to run first to fill in
    // serverId.
    map.insert(kUserMessageId, userMessage->serverId);
    return map;
}

void CKLPtclNotifyInstantMessage::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    userMessage->fromMap(toMap(reply.value(kUserMessage)));
    mute = toInt(reply.value(QStringLiteral("mute")));
}

CKLPtclNotifyInstantMessages::CKLPtclNotifyInstantMessages()
{
    header.ptclType = PTCL_NOTIFY_INSTANT_MESSAGES;
    header.msgAction = 2;
}

void CKLPtclNotifyInstantMessages::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // The list is emptied first, so it holds the messages of the latest push only, and stateCode
    // plays no part.
    readMessages(userMessages, reply.value(kUserMessages));
}

CWQPtclNotifyRevokeMessage::CWQPtclNotifyRevokeMessage()
{
    header.ptclType = PTCL_NOTIFY_REVOKE_MESSAGE;
    header.msgAction = 2;
}

void CWQPtclNotifyRevokeMessage::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Only the id is kept; finding the message it names is left to the handler.
    messageId = toLongLong(reply.value(QStringLiteral("messageId")));
}
