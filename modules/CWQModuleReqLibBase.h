#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

// Module 10: the document library and the work bench over HTTP.
// Its requests, replies and pushes are still to come: for now it handles nothing.
class CWQModuleReqLibBase : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_LIBBASE;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
};
