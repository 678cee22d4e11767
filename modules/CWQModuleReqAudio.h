#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 15: audio conferences and their pushes.
// Its requests, replies and pushes are still to come: for now it handles nothing.
class CWQModuleReqAudio : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_AUDIOCON;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
};
