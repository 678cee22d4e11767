/*
 * Sends one request over a TCP connection of its own on a pool thread and hands the packet,
 * answered or failed, to the first handler that takes it. start() queues the object; run() makes
 * passes, each of which connects if needed, writes the frame and reads until the matching reply
 * comes. Only a failed send or a silent server leads to another pass. A generation number and a
 * count of running requests, both under one mutex, let stopAll() cancel older requests and wait
 * until they have ended.
 */
#include "protocol/CWQTcpShortConnect.h"

#include "core/CWQCommonText.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "protocol/CWQFrameCodec.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/ProtocolLog.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWaitCondition>

namespace {

QMutex g_timingsMutex;
CWQTcpShortConnect::Timings g_timings;

// Requests that run now, and the generation stopAll() last ended: a request of an older
// generation neither starts nor reports.
QMutex g_runMutex;
QWaitCondition g_runEnded;
int g_running = 0;
quint64 g_generation = 0;

// How long a blocking wait runs before it looks for a cancel.
const int kWaitSliceMs = 50;

QString networkErrorText()
{
    return CWQCommon::getMapString(
        *CWQCommon::supplementMap(), QStringLiteral("Network error, please try again later."));
}

} // namespace

CWQTcpShortConnect::CWQTcpShortConnect(
    CWQPtclBase* packet, const QString& server, quint16 port, quint64 generation)
    : packet(packet)
    , server(server)
    , port(port)
    , generation(generation)
{
    // The pool deletes the object once run() returns, so nobody may touch it after start() has
    // queued it.
    setAutoDelete(true);
}

CWQTcpShortConnect::~CWQTcpShortConnect() = default;

void CWQTcpShortConnect::start(CWQPtclBase* packet, const QString& server, quint16 port)
{
    quint64 generation = 0;
    {
        // The generation is taken when the request is queued, not when it runs, so a stopAll() in
        // between also ends requests still waiting for a pool thread.
        QMutexLocker lock(&g_runMutex);
        generation = g_generation;
    }
    QThreadPool::globalInstance()->start(new CWQTcpShortConnect(packet, server, port, generation), 0);
}

// Blocks until no request runs; waiting releases the mutex, which cancelled() and the end of run()
// need. A request started meanwhile carries the new generation, so it is not cancelled but is
// waited for too. Must not be called from a packet handler that deliver() runs: it would wait for
// its own request.
void CWQTcpShortConnect::stopAll()
{
    QMutexLocker lock(&g_runMutex);
    ++g_generation;
    while (g_running > 0)
        g_runEnded.wait(&g_runMutex);
}

bool CWQTcpShortConnect::cancelled() const
{
    QMutexLocker lock(&g_runMutex);
    return generation != g_generation;
}

// Repeats wait in slices until it returns true, the time is up or the request is cancelled. A
// total of 120 ms gives slices of about 50, 50 and 20. With a total of 0 wait still runs once,
// with 0 ms, unless already cancelled.
bool CWQTcpShortConnect::waitSliced(int totalMs, const std::function<bool(int)>& wait) const
{
    // A negative total is raised to 0, because QDeadlineTimer takes a negative time as one that
    // never expires.
    QDeadlineTimer deadline(qMax(totalMs, 0));
    while (!cancelled()) {
        const int slice = int(qMin<qint64>(kWaitSliceMs, deadline.remainingTime()));
        if (wait(qMax(slice, 0)))
            return true;
        if (deadline.hasExpired())
            return false;
    }
    return false;
}

void CWQTcpShortConnect::setTimings(const Timings& timings)
{
    QMutexLocker lock(&g_timingsMutex);
    g_timings = timings;
}

CWQTcpShortConnect::Timings CWQTcpShortConnect::timings()
{
    QMutexLocker lock(&g_timingsMutex);
    return g_timings;
}

void CWQTcpShortConnect::run()
{
    {
        QMutexLocker lock(&g_runMutex);
        // Checked and counted under one lock, so stopAll() either finds this request in g_running
        // or has already moved the generation on. A request queued at generation 4 that starts
        // after the step to 5 returns here uncounted.
        if (!packet || generation != g_generation)
            return;
        ++g_running;
    }
    // Counts the request out on every return below, after deliver() has finished, so no handler
    // call is still under way when stopAll() returns.
    struct RunEnd {
        ~RunEnd()
        {
            QMutexLocker lock(&g_runMutex);
            --g_running;
            g_runEnded.wakeAll();
        }
    } runEnd;
    // Copied once, so a setTimings() during the request changes neither its number of passes nor
    // its reply wait.
    const Timings limits = timings();
    for (int pass = 0; pass < limits.passes; ++pass) {
        // Ends without a report: on quit or cancel no handler is called.
        if (CWQPlatformDirectory::instance()->isQuitStatus() || cancelled())
            return;
        switch (runPass(limits)) {
        case PassAnswered:
        case PassPackFailed:
            // A packet that could not be packed carries its own status already.
            deliver();
            return;
        case PassBadStream:
            fail(WQ::PTCLSTATECODE_OFFLINE, networkErrorText());
            return;
        case PassNoConnection:
            // Every attempt of this pass failed, or the proxy refused the credentials: further
            // passes would only repeat them.
            qCDebug(lcProtocol) << "CWQTcpShortConnect connected is failed!";
            fail(WQ::PTCLSTATECODE_OFFLINE, refused ? CWQNetworkProxy::refusalText() : networkErrorText());
            return;
        case PassSendFailed:
        case PassSilent:
            break;
        }
    }
    // No reply after every pass: one report, so the caller is never left waiting.
    qCDebug(lcProtocol) << "CWQTcpShortConnect no reply after" << limits.passes
                        << "passes, type:" << packet->header.ptclType;
    fail(WQ::PTCLSTATECODE_OFFLINE, networkErrorText());
}

bool CWQTcpShortConnect::connectSocket(const Timings& limits)
{
    qCDebug(lcProtocol) << "CWQTcpShortConnect server:" << server << " port:" << port;
    for (int attempt = 0; attempt < limits.connectAttempts; ++attempt) {
        if (attempt > 0) {
            // The callback returns false so that the pause lasts its full time; only a cancel
            // shortens it, which the check below picks up.
            waitSliced(limits.retryPauseMs, [](int ms) {
                QThread::msleep(ulong(ms));
                return false;
            });
        }
        if (cancelled())
            return false;
        socket->abort();
        CWQNetworkProxy::awaitStoredPassword();
        socket->connectToHost(server, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        if (waitConnected(limits.connectWaitMs)) {
            qCDebug(lcProtocol) << "CWQTcpShortConnect connected ok";
            return true;
        }
        qCDebug(lcProtocol) << "CWQTcpShortConnect connect attempt" << attempt + 1
                            << "failed:" << socket->errorString();
        // A refusal ends the attempts early and makes run() report the proxy's text instead of the
        // general one. An attempt cut short by a cancel does not count as refused.
        refused = !cancelled() && CWQNetworkProxy::credentialsRefused(*socket, server, port);
        if (refused)
            return false;
    }
    return false;
}

bool CWQTcpShortConnect::waitConnected(int totalMs)
{
    // Not waitForConnected() in slices: one that times out gives the attempt up, so a handshake
    // with a proxy that takes longer than a slice (on a busy machine) was cut and begun anew,
    // and met the proxy's refusal as a time-out. The attempt runs in an event loop instead,
    // which looks for a cancel as often.
    const QDeadlineTimer deadline(qMax(totalMs, 0));
    QEventLoop loop;
    auto settled = [this] {
        const QAbstractSocket::SocketState state = socket->state();
        return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState;
    };
    QObject::connect(socket.get(), &QAbstractSocket::stateChanged, &loop, [&] {
        if (settled())
            loop.quit();
    });
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (cancelled() || deadline.hasExpired())
            loop.quit();
    });
    look.start(kWaitSliceMs);
    // The socket may have settled before the loop starts; no further state change would then end
    // it, and it would run until the deadline.
    if (!settled())
        loop.exec();
    return socket->state() == QAbstractSocket::ConnectedState;
}

bool CWQTcpShortConnect::sendFrame(const QByteArray& frame)
{
    // write() may only fill the socket's buffer; the loop below pushes the bytes out. The time
    // limit starts anew whenever some were written.
    const qint64 written = socket->write(frame);
    if (written != frame.size()) {
        qCDebug(lcProtocol) << "send failed:" << written << " bylen:" << frame.size();
        return false;
    }
    while (socket->bytesToWrite() > 0) {
        const bool written = waitSliced(timings().connectWaitMs, [this](int ms) {
            return socket->waitForBytesWritten(ms) || socket->state() != QAbstractSocket::ConnectedState;
        });
        // The callback also returns true when the connection is lost, hence the second look at the
        // state.
        if (!written || socket->state() != QAbstractSocket::ConnectedState) {
            qCDebug(lcProtocol) << "send failed:" << socket->errorString()
                                << " bylen:" << socket->bytesToWrite();
            return false;
        }
    }
    return true;
}

CWQTcpShortConnect::PassResult CWQTcpShortConnect::runPass(const Timings& limits)
{
    // Created here, not in the constructor, so that the socket belongs to the pool thread that
    // uses it. It outlives the pass: after a silent one the next pass writes on the same
    // connection if it still stands.
    if (!socket)
        socket = std::make_unique<QTcpSocket>();
    if (socket->state() != QAbstractSocket::ConnectedState && !connectSocket(limits))
        return PassNoConnection;

    // A pre-login body is never enciphered.
    packet->ptclFlags &= quint16(~CWQPtclBase::MayEncrypt);
    const QByteArray frame = packet->encode();
    if (frame.isEmpty())
        return PassPackFailed;
    if (!sendFrame(frame)) {
        socket->abort();
        return PassSendFailed;
    }

    CWQFrameCodec::Splitter splitter;
    for (;;) {
        // The reply wait starts anew after each arrival, so it bounds the silence between bytes,
        // not the whole pass.
        const bool ready = waitSliced(limits.replyWaitMs, [this](int ms) {
            return socket->waitForReadyRead(ms) || socket->state() != QAbstractSocket::ConnectedState;
        });
        // Bytes that came before the peer closed are still read, since the lost connection matters
        // only when nothing is available.
        if (!ready || socket->bytesAvailable() == 0) {
            // The result hardly matters after a cancel: run() stops before its next pass, and
            // deliver() reports nothing.
            if (cancelled())
                return PassSilent;
            if (socket->state() != QAbstractSocket::ConnectedState) {
                qCDebug(lcProtocol) << "CWQTcpShortConnect connection lost:" << socket->errorString();
                socket->abort();
                return PassSendFailed;
            }
            qCDebug(lcProtocol) << "CWQTcpShortConnect no reply within" << limits.replyWaitMs << "ms";
            return PassSilent;
        }
        // A frame may come in pieces; the splitter keeps the beginning until a later read
        // completes it.
        splitter.append(socket->readAll());
        QByteArray received;
        for (;;) {
            const auto result = splitter.next(&received);
            for (int n = splitter.takeHeartbeats(); n > 0; --n)
                qCDebug(lcProtocol) << "CWQTcpShortConnect ERROR!!!!";
            if (result == CWQFrameCodec::Splitter::NeedMore)
                break;
            if (result == CWQFrameCodec::Splitter::Oversized) {
                qCDebug(lcProtocol) << "CWQTcpShortConnect frame too long";
                socket->abort();
                return PassBadStream;
            }
            const PackageHeader header = CWQFrameCodec::parseHeader(received);
            if (header.msgAction != 2 || header.seq != packet->header.seq) {
                qCDebug(lcProtocol) << "CWQTcpShortConnect frame of another request skipped, seq:"
                                    << header.seq;
                continue;
            }
            packet->decode(received, nullptr);
            return PassAnswered;
        }
    }
}

void CWQTcpShortConnect::fail(int stateCode, const QString& stateDesc)
{
    packet->stateCode = stateCode;
    packet->stateDesc = stateDesc;
    deliver();
}

void CWQTcpShortConnect::deliver()
{
    // Cancelled by shut-down: the handlers may be gone.
    if (cancelled())
        return;
    const QByteArray noBody;
    // Handlers run on the pool thread and are asked in order until one returns true. They only
    // borrow the packet, which this object still holds.
    for (CWQPacketHandler* handler : CWQProtocolLink::instance()->packetHandlers()) {
        if (handler && handler->handleResponse(packet.get(), noBody))
            break;
    }
}
