#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 5: the server's system messages.
// Its requests, replies and pushes are still to come: for now it owns its table object and handles nothing.
class CWQModuleReqSysMessage : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_SYSMSG;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
};
