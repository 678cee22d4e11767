#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 14: notices, their members, answers and replies.
// Its requests, replies and pushes are still to come: for now it owns its table object and handles nothing.
class CWQModuleReqNotice : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_NOTICE;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
};
