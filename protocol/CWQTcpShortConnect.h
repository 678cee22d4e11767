#pragma once

#include <QRunnable>
#include <QString>

#include <functional>
#include <memory>

class CWQPtclBase;
class QTcpSocket;

// One pre-login request on a connection of its own, run on the global thread pool:
// connects, sends the packet's frame, waits for the one reply frame and offers the
// packet to the module handlers. Reports exactly once: the reply, or one failure.
class CWQTcpShortConnect : public QRunnable {
public:
    // Limits of one request. A pass connects (up to connectAttempts tries of
    // connectWaitMs each), sends, and waits up to replyWaitMs of silence for the reply;
    // after `passes` passes without a reply the request fails.
    struct Timings {
        int connectWaitMs = 30000;
        int connectAttempts = 5;
        int retryPauseMs = 1000;
        int replyWaitMs = 60000;
        int passes = 5;
    };

    // Takes the packet and returns at once.
    static void start(CWQPtclBase* packet, const QString& server, quint16 port);
    // Process-wide; tests shorten them.
    static void setTimings(const Timings& timings);
    static Timings timings();
    // Cancels every request started so far and returns once none of them runs any more:
    // shut-down calls it before the handlers go, so a late reply finds nothing to call.
    // Requests started afterwards run as usual.
    static void stopAll();

    void run() override;
    ~CWQTcpShortConnect() override;

private:
    enum PassResult {
        PassAnswered,
        PassPackFailed,
        PassNoConnection,
        PassSendFailed,
        PassSilent,
        PassBadStream
    };

    CWQTcpShortConnect(CWQPtclBase* packet, const QString& server, quint16 port, quint64 generation);
    bool cancelled() const;
    // Runs one blocking socket wait in short slices, so a cancel ends it early.
    bool waitSliced(int totalMs, const std::function<bool(int)>& wait) const;
    // False once the attempts are spent, or at the first the proxy refuses the credentials of.
    bool connectSocket(const Timings& limits);
    // Waits up to totalMs for the attempt begun to connect or fail, ending early at a cancel.
    bool waitConnected(int totalMs);
    PassResult runPass(const Timings& limits);
    bool sendFrame(const QByteArray& frame);
    void deliver();
    void fail(int stateCode, const QString& stateDesc);

    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<CWQPtclBase> packet;
    QString server;
    quint16 port = 0;
    quint64 generation = 0;
    // The last attempt met the proxy's refusal of the credentials.
    bool refused = false;
};
