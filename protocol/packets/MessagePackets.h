#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQOwnedRecordList.h"
#include "records/ConversationRecords.h"

#include <QList>

// Command ids of the chat messages.
enum MessageCommand : quint32 {
    PTCL_SYNC_MESSAGES = 4102,
    PTCL_SEND_INSTANT_MESSAGE = 5101,
    PTCL_QUERY_HISTORY_MESSAGES = 5104,
    PTCL_QUERY_NEW_USER_MESSAGE = 5105,
    PTCL_DELETE_QUN_MESSAGE = 5110,
    PTCL_DELETE_MESSAGE_SESSION = 5113,
    PTCL_REVOKE_MESSAGE = 5121,
    PTCL_NOTIFY_INSTANT_MESSAGE = 5201,
    PTCL_NOTIFY_INSTANT_MESSAGES = 5202,
    PTCL_NOTIFY_REVOKE_MESSAGE = 5207,
};

// Sends one message; the reply stamps the message with its server id, time and state.
class CKLPtclSendInstantMessage : public CWQPtclBase {
public:
    CKLPtclSendInstantMessage();
    CKLPtclSendInstantMessage(const CKLPtclSendInstantMessage&) = delete;
    CKLPtclSendInstantMessage& operator=(const CKLPtclSendInstantMessage&) = delete;
    ~CKLPtclSendInstantMessage() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQModelUserMessage* userMessage = nullptr; // owned from the moment the module sets it
    qint64 userMessageId = 0;
    qint64 serverTime = 0;
    qint64 sendSmsMode = -1; // 0: not sent
};

// One page of a conversation's history, all messages or attachments of one kind.
class CKLPtclQueryHistoryMessages : public CWQPtclBase {
public:
    CKLPtclQueryHistoryMessages();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString dialogId;
    quint64 userMessageId = 0; // the message the page starts from
    quint32 type = 0; // 0 all messages, 1 attachments of attachmentType
    quint32 count = 0;
    QString attachmentType;
    CWQOwnedRecordList<CWQModelUserMessage> userMessages;

protected:
    explicit CKLPtclQueryHistoryMessages(quint32 command);
};

// One page of messages newer than a given one; the history query under its own id.
class CKLPtclQueryNewUserMessage : public CKLPtclQueryHistoryMessages {
public:
    CKLPtclQueryNewUserMessage()
        : CKLPtclQueryHistoryMessages(PTCL_QUERY_NEW_USER_MESSAGE)
    {
    }
};

// One page of the message changes since the last sync, with the read marks.
class CKLPtclSyncMessages : public CWQPtclBase {
public:
    CKLPtclSyncMessages();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    qint64 lastSynchTime = 0;
    int synchMode = -1; // 0: a follow-up page; 1 once the sync is complete
    int batchSize = 500;
    qint64 synchBeginTime = 0;
    quint64 maxServerRecId = 0;
    qint64 lastSynchTimeServer = 0;
    CWQOwnedRecordList<CKLModelSyncUserMessageCmd> synchUserMessageCmds;
    CWQOwnedRecordList<CWQModelChatBeenReadInfo> dialogBeenReadList;
};

// Revokes a sent message by its server id.
class CWQPtclRevokeMessage : public CWQPtclBase {
public:
    CWQPtclRevokeMessage();
    QVariantMap buildRequest() override;

    QString dialogId; // for the reply handler only
    quint64 msgId = 0; // the local id, for the reply handler only
    quint64 serverId = 0;
};

// Deletes messages of a group conversation on the server.
class CWQPtclDeleteQunMessage : public CWQPtclBase {
public:
    CWQPtclDeleteQunMessage();
    QVariantMap buildRequest() override;

    QString dialogId;
    QList<quint64> serverIdList;
    QList<quint64> msgIdList; // the local ids matching serverIdList, for the reply handler
};

// Deletes a whole conversation on the server.
class CWQPtclDeleteMessageSession : public CWQPtclBase {
public:
    CWQPtclDeleteMessageSession();
    QVariantMap buildRequest() override;

    QString dialogId;
};

// Push of one message; acknowledged with its state and the message's server id.
class CKLPtclNotifyInstantMessage : public CWQPtclBase {
public:
    CKLPtclNotifyInstantMessage();
    CKLPtclNotifyInstantMessage(const CKLPtclNotifyInstantMessage&) = delete;
    CKLPtclNotifyInstantMessage& operator=(const CKLPtclNotifyInstantMessage&) = delete;
    ~CKLPtclNotifyInstantMessage() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQModelUserMessage* userMessage; // always set, owned
    int mute = 0;
};

// Push of several messages; acknowledged with its own state.
class CKLPtclNotifyInstantMessages : public CWQPtclBase {
public:
    CKLPtclNotifyInstantMessages();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override { return buildAckRequest(); }

    CWQOwnedRecordList<CWQModelUserMessage> userMessages;
};

// Push: a message was revoked.
class CWQPtclNotifyRevokeMessage : public CWQPtclBase {
public:
    CWQPtclNotifyRevokeMessage();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override { return buildCodeAckRequest(); }

    qint64 messageId = 0;
};
