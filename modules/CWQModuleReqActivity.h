#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 8: group activities (votes and the like).
// Its requests, replies and pushes are still to come: for now it handles nothing.
class CWQModuleReqActivity : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_ACTIVITY;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
};
