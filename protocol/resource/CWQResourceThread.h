#pragma once

#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"

#include <QAbstractSocket>
#include <QList>
#include <QNetworkConfiguration>
#include <QThread>

#include <atomic>

class CWQResourceTaskBase;
class QNetworkConfigurationManager;
class QTcpSocket;
class QTimer;

// One resource connection of a platform: its own socket and event loop, bound to the
// platform's session, serving one transfer task at a time.
class CWQResourceThread : public QThread {
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 10000;
    static constexpr qint64 kSessionTimeoutMs = 10000;
    static constexpr qint64 kRequestTimeoutMs = 60000;
    static constexpr qint64 kCompleteTimeoutMs = 600000;

    explicit CWQResourceThread(quint64 uPlatId);
    ~CWQResourceThread() override;

    // Free for a new task: idle, not stopping, and its session was never refused.
    bool isReusable() const { return idle.load() && !stopRequested.load() && !sessionRefused.load(); }
    // The server refused to initialise or bind this connection.
    bool wasRefused() const { return sessionRefused.load(); }
    // Asks the thread to end; safe from any thread.
    void requestStop();
    // The attached task, when it wants a fresh connection (CWQResourceTaskBase), goes on now
    // over a new socket, its unanswered request sent again, rather than after the silence of a
    // held link times out; safe from any thread.
    void restartNow() { emit restartRequested(); }

    std::atomic<CWQResourceTaskBase*> task { nullptr };
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> idle { true };
    const quint64 uPlatId;

signals:
    void ready_send(CWQPtclBase* ptcl);
    void startTask(CWQResourceTaskBase* resTask);
    void restartRequested();

public slots:
    void on_netManager_configurationChanged(const QNetworkConfiguration& config);
    void on_netManager_onlineStateChanged(bool isOnline);
    // The steps after a successful connect; createSocket waits for the connection itself.
    void on_tcpSocket_connected();
    void on_tcpSocket_disconnected();
    void on_tcpSocket_error(QAbstractSocket::SocketError error);
    void on_tcpSocket_readyRead();
    void on_ready_send(CWQPtclBase* ptcl);
    void on_startTask(CWQResourceTaskBase* resTask);
    void onSendCheckTimer();
    void on_restartRequested();

protected:
    void run() override;

private:
    void createSocket();
    void closeSocket();
    void reconnectToHost();
    // The attached task's run goes on over a new socket and session.
    void restartRun();
    void startSession();
    void bindSession();
    int sendReq(CWQPtclBase* packet);
    void sendHeartBeat();
    bool takeNextFrame(QByteArray* frame);
    int sendDataInner(QByteArray data);
    void processFrames();
    void handleFrame(const QByteArray& frame);
    void setSessionStatus(int status);
    int checkTimeout(qint64 now);
    void startSendCheckTimer();
    void refreshConfigurations();
    void clearSendList();
    // Deletes the pending session request, also out of sendList.
    void dropPendingSession();
    // Fails the attached task's run (connection thread).
    void failTask(const char* log, const QString& reason);

    CWQBodyCipher cipher;
    CWQPtclBase* pendingSessionPacket = nullptr;
    QTimer* checkTimer = nullptr;
    QTcpSocket* tcpSocket = nullptr;
    QNetworkConfigurationManager* netManager = nullptr;
    QList<QNetworkConfiguration> configurations;
    QList<CWQPtclBase*> sendList;
    CWQFrameCodec::Splitter recvBuffer;
    qint64 lastActiveTime = 0;
    int sessionStatus = 0;
    int _innerStatus = 0;
    quint8 sessionStep = 0;
    bool netChangeReconnect = false;
    bool forcedReconnect = false;
    std::atomic<bool> sessionRefused { false };
};
