#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 6: the user's cloud documents.
// Its requests, replies and pushes are still to come: for now it owns its table object and handles nothing.
class CWQModuleReqDocument : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_DOCUMENT;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
};
