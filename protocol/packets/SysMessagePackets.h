#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CKLModelSysMessage.h"
#include "records/CWQOwnedRecordList.h"

enum SysMessageCommand : quint32 {
    PTCL_QUERY_PRE_SYSTEM_MESSAGE = 6103,
    PTCL_NOTIFY_SYSTEM_MESSAGE = 6201,
};

// Asks for the system messages the client does not have yet.
class CKLPtclQueryPreSystemMessage : public CWQPtclBase {
public:
    CKLPtclQueryPreSystemMessage();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    CWQOwnedRecordList<CKLModelSysMessage> sysMessageList;
    quint64 sysMessageId = 0;
    quint32 count = 0;
};

// Push of new system messages; sent back as its own acknowledgement.
class CKLPtclSystemMessage : public CWQPtclBase {
public:
    CKLPtclSystemMessage();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override { return buildAckRequest(); }

    CWQOwnedRecordList<CKLModelSysMessage> sysMessages;
};
