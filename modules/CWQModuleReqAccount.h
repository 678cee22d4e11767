#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

class CWQUniPlatManager;

// Module 1: sign-in, sign-out, session and the pre-login requests of the directory server.
// Its requests, replies and pushes are still to come: for now it handles nothing.
class CWQModuleReqAccount : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_ACCOUNT;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;
    // Called by the connection thread and the registry; they send nothing yet.
    void initConnection(quint64 uPlatId);
    void loginWithPassword(quint64 uPlatId);
    void reconnect(quint64 uPlatId);
    void logout(CWQUniPlatManager* platform);
};
