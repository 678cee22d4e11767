#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 5: the server's system messages, stored in the platform's systemMessage table and
// shown in the conversation "DIALOGID_TARVIK". It returns false after handling a packet so
// that the later modules see it too.
class CWQModuleReqSysMessage : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_SYSMSG;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // Up to 50 messages counted from id 0; answered by NOTIFY_SYSMESSAGE_QUERY_PRE.
    Q_INVOKABLE void queryPreSystemMessage(qulonglong uPlatId);
};
