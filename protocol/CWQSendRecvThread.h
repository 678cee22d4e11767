#pragma once

#include "protocol/CWQTcpBaseThread.h"

class CWQDataProcessThread;

// The platform connection tied to the rest of the client: status reports, session
// start after connecting, and the platform's frame-processing thread.
class CWQSendRecvThread : public CWQTcpBaseThread {
    Q_OBJECT
public:
    CWQSendRecvThread() = default;

protected:
    void onNetStatusChanged(int status, const QString& reason) override;
    void onConnected() override;
    void addPendingRequest(CWQPtclBase* packet) override;
    int checkPendingTimeout(qint64 now, bool dropOnReconnect, QList<CWQPtclBase*>* resendQueue) override;
    void clearReceived() override;
    void pushReceived(const QByteArray& frame) override;
    void failRequest(quint16 seq, int stateCode) override;
    bool isPending(quint16 seq) const override;

private:
    CWQDataProcessThread* dataThread() const;
};
