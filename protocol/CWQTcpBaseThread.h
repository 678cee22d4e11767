#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "protocol/CWQFrameArrival.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQPtclTimings.h"

#include <QAbstractSocket>
#include <QList>
#include <QMutex>
#include <QNetworkConfiguration>
#include <QNetworkProxy>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <optional>

// The bearer classes are what the registry hands out; Qt 5.15 marks them deprecated.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

class QNetworkConfigurationManager;
class QTcpSocket;
class QTimer;

// A platform's long-lived connection on a thread of its own: the send queues, the
// frame cutter, heartbeats, time-outs and reconnection. The object lives on the
// thread it runs, so its slots, socket and timer all work there.
class CWQTcpBaseThread : public QThread {
    Q_OBJECT
public:
    enum InnerStatus { InnerUnconnected = 0, InnerConnecting = 1, InnerConnected = 2 };

    CWQTcpBaseThread();
    ~CWQTcpBaseThread() override;

    // Any thread. Takes the packet; 0 when queued, -1 (packet deleted) for a wrong action.
    int sendReq(CWQPtclBase* packet);
    int sendResp(CWQPtclBase* packet);
    void sendHeartBeat();
    // Any thread: writes what the queues hold that may go now (the session is back).
    void sendQueued() { emit ready_send(); }

    // Set before start (tests shorten the intervals).
    void setTimings(const CWQPtclTimings& timings) { _timings = timings; }
    const CWQPtclTimings& timings() const { return _timings; }
    // Set by the platform's shutdown; the thread leaves its loop after its next flush.
    void setStopRequested(bool stop) { _stopRequested = stop; }
    // Set by the shutdown of a platform without a live session (its resume refused, its
    // sign-in pending): the last flush leaves the session's requests unwritten, the server would
    // refuse them. Whatever the platform's status becomes meanwhile, the flush holds the same.
    void setStopWithoutSession(bool withoutSession) { _stopWithoutSession = withoutSession; }
    // Any thread: written on the connection's thread, read by senders and the platform.
    WQ::WQNetStatus netStatus() const { return _netStatus.load(std::memory_order_acquire); }

    quint64 uPlatId = 0;

signals:
    void ready_send();
    // reason: why the status changed, for the user (empty when there is nothing to add).
    void connectStatusChanged(WQ::WQNetStatus status, const QString& reason);

public slots:
    void onNoUiNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
        const QString& statDesc, const QVariantMap& retData);
    void on_netManager_configurationAdded(const QNetworkConfiguration& config);
    void on_netManager_configurationRemoved(const QNetworkConfiguration& config);
    void on_netManager_configurationChanged(const QNetworkConfiguration& config);
    void on_netManager_onlineStateChanged(bool isOnline);
    void on_tcpSocket_connected();
    void on_tcpSocket_disconnected();
    void on_tcpSocket_error(QAbstractSocket::SocketError error);
    void on_tcpSocket_stateChanged(QAbstractSocket::SocketState socketState);
    void on_tcpSocket_readyRead();
    void on_ready_send();
    void on_connectStatusChanged(WQ::WQNetStatus status, const QString& reason);
    void onSendCheckTimer();

protected:
    void run() override;

    virtual void onNetStatusChanged(int status, const QString& reason) = 0;
    virtual void onConnected() = 0;
    virtual void addPendingRequest(CWQPtclBase* packet) = 0;
    virtual int checkPendingTimeout(qint64 now, bool dropOnReconnect, QList<CWQPtclBase*>* resendQueue) = 0;
    virtual void clearReceived() = 0;
    virtual void pushReceived(const QByteArray& frame) = 0;
    // The request of that sequence number, still waiting for its reply, fails with that status.
    virtual void failRequest(quint16 seq, int stateCode) = 0;
    // Whether a request of that sequence number was written and waits for its reply.
    virtual bool isPending(quint16 seq) const = 0;

    // Where a time-out sweep at now starts the age of a pending request (see CWQFrameArrival).
    qint64 ageFrom(qint64 now) { return _arrival.ageFrom(now); }
    // A frame is let trickle: what times out behind it is told the link is too slow.
    bool trickling() const { return _arrival.trickling(); }

    std::atomic<WQ::WQNetStatus> _netStatus { WQ::WQNetUnconnect };
    CWQPtclTimings _timings;

private:
    int queuePacket(CWQPtclBase* packet, int action, const char* error);
    void createSocket();
    // Waits up to waitMs for the socket's attempt to connect; false on a failure, a stop, or
    // when the socket was replaced meanwhile.
    bool waitConnected(QTcpSocket* socket, int waitMs);
    // On a requested stop: the socket is closed after its pending frames, never reset.
    void closeGracefully();
    // A sign-in's answer that comes for no request still waiting: the client gave it up.
    bool isLateSignIn(const PackageHeader& header) const;
    // Cuts what a closing socket still brings, looking for the sign-out's answer.
    void noteAnswers(const QByteArray& bytes);
    void noteAnswer(const PackageHeader& header);
    void releaseSocket();
    // Takes the platform's cipher from the registry while it still holds the platform.
    void refreshCipher();
    // Tries again after a series of attempts that all failed, sooner at first, at most mostMs later.
    void scheduleRetry(int mostMs, int quickSeries = 0);
    QTimer* retryTimer();
    // The proxy refused the credentials it was given (a wrong or missing password): trying again
    // with them soon would only be refused again, and a proxy that locks an account after a few
    // failures would lock the user's. So they are tried again only at the slow pace of a refusal,
    // or at once when the proxy is set again (or changed behind the notifier's back) or the
    // platform is started again.
    void onCredentialsRefused();
    bool credentialsStillRefused();
    void onProxyApplied();
    void markConnected();
    void refreshActiveConfigs();
    bool takeNextPacket(QByteArray& frame);
    int sendDataInner(QByteArray& frame);
    void startSendCheckTimer();
    // The bytes the socket holds; empty when it holds none or the connection is not usable.
    QByteArray recvData();
    void dropRequests(QList<CWQPtclBase*>& queue);
    // Requests sent again go out in the order they were first written.
    void orderResendQueue();
    // Moves the stall bound of the frame the receive buffer has begun, if any.
    void watchPartialFrame();
    void onPartialFrameStalled();
    // Gives up the frame begun that stalled or came too slowly (see CWQPtclTimings::mostSlowCuts).
    void cutSlowFrame();
    // The cuts reached their bound: the frame begun is let come on this connection.
    void settleOnTrickle(qint64 now);
    // Says once, with that status, that the link is too slow for the server's answers.
    void tellTooSlow(WQ::WQNetStatus status);
    void onPaceKept();
    // The command of the reply the receive buffer has begun; 0 for a push or before its header.
    quint32 heldCommand() const;
    // Gives up a stream that is out of step or stalled and connects again.
    void rebuildStream(const QString& reason);
    // Connects anew unless the user has signed out; reason goes with the unconnected status.
    void reconnect(const QString& reason);

    QTimer* _checkTimer = nullptr;
    QTimer* _partialFrameTimer = nullptr;
    QTimer* _retryTimer = nullptr;
    int _failedSeries = 0; // connections that failed since the last usable one
    QTcpSocket* _tcpSocket = nullptr;
    QNetworkConfigurationManager* _netManager = nullptr;
    QList<QNetworkConfiguration> _activeConfigs;
    QMutex _sendMutex;
    QList<CWQPtclBase*> _sendQueue;
    QList<CWQPtclBase*> _resendQueue;
    CWQFrameCodec::Splitter _recvBuffer;
    CWQFrameArrival _arrival;
    // Replies cut for their slowness since a frame last came at a slow link's pace, whatever
    // their commands (see cutSlowFrame), and whether the user was told the link is too slow.
    int _slowCuts = 0;
    bool _toldTooSlow = false;
    // The proxy, as it was set, that refused this connection's credentials.
    std::optional<QNetworkProxy> _refusedBy;
    // The sign-out written on this connection, until its answer comes: the close waits for it.
    std::optional<quint16> _awaitedAtClose;
    // The socket reaches the server without a proxy: its descriptor is its own.
    bool _directSocket = false;
    // The platform's cipher as last seen in the registry.
    CWQBodyCipher _cipher;
    qint64 _lastRecvTime = 0;
    int _innerStatus = InnerUnconnected;
    std::atomic<bool> _stopRequested { false };
    std::atomic<bool> _stopWithoutSession { false };
    bool _networkActive = false;
    // Inside waitConnected: the thread's loop runs, but nothing may rebuild the socket.
    bool _waitingToConnect = false;
    bool _started = false;
};

QT_WARNING_POP
