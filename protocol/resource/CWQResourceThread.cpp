/*
 * Runs a transfer task's traffic over one TCP socket inside the thread's own event loop. A connect
 * leads through startSession and bindSession to session status 2; from then on on_ready_send pulls
 * requests from the task and handleFrame passes the replies back to it. _innerStatus follows the
 * socket (0 none, 1 connecting, 2 connected) and sessionStep the handshake (0 none, 1 init, 2
 * bind, 3 ready); task data needs 2 and 3. A lost socket, a network change or a long silence leads
 * to reconnectToHost, which goes through the whole sequence again.
 */
#include "protocol/resource/CWQResourceThread.h"

#include "core/CWQCommonText.h"
#include "core/CWQMonotonicClock.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQ.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceTaskBase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkConfigurationManager>
#include <QTcpSocket>
#include <QTimer>

namespace {

qint64 nowMs()
{
    return CWQMonotonicClock::nowMs();
}

CWQPlatformDirectory* directory()
{
    return CWQPlatformDirectory::instance();
}

bool userExited(quint64 uPlatId)
{
    return directory()->getUserStatus(uPlatId) == WQ::WQUserExit;
}

} // namespace

CWQResourceThread::CWQResourceThread(quint64 platId)
    : uPlatId(platId)
{
    // The object moves into the thread it manages, so its queued slots run in its own event loop,
    // where the socket and the timer live.
    moveToThread(this);
}

CWQResourceThread::~CWQResourceThread()
{
    delete tcpSocket;
    qCDebug(lcProtocol) << "~CWQResourceThread:" << uPlatId;
    dropPendingSession();
    clearSendList();
}

void CWQResourceThread::clearSendList()
{
    // Only heartbeats belong to the list; requests stay with their owner.
    for (CWQPtclBase* packet : qAsConst(sendList)) {
        if (packet->header.msgAction == 2)
            delete packet;
    }
    sendList.clear();
}

void CWQResourceThread::dropPendingSession()
{
    if (!pendingSessionPacket)
        return;
    // A handshake made while idle may still wait unsent in sendList; left there, takeNextFrame
    // would later encode a deleted packet.
    sendList.removeAll(pendingSessionPacket);
    delete pendingSessionPacket;
    pendingSessionPacket = nullptr;
}

void CWQResourceThread::requestStop()
{
    // The flag comes before the signal, as on_ready_send reads it to leave the event loop. A stop
    // that arrives before run has made its connections loses the signal, but run tests the flag
    // again before exec.
    stopRequested.store(true);
    emit ready_send(nullptr);
}

void CWQResourceThread::run()
{
    qCDebug(lcProtocol) << "resrun():" << currentThreadId() << " plat:" << uPlatId
                        << " priority:" << priority();
    if (!netManager) {
        netManager = CWQProtocolLink::instance()->networkConfigurationManager();
        if (netManager) {
            refreshConfigurations();
            connect(netManager, &QNetworkConfigurationManager::configurationChanged, this,
                &CWQResourceThread::on_netManager_configurationChanged);
            connect(netManager, &QNetworkConfigurationManager::onlineStateChanged, this,
                &CWQResourceThread::on_netManager_onlineStateChanged);
        }
    }
    // Queued, so that an emit from another thread runs the slot here, and what is posted while
    // createSocket blocks waits for exec.
    connect(
        this, &CWQResourceThread::ready_send, this, &CWQResourceThread::on_ready_send, Qt::QueuedConnection);
    connect(
        this, &CWQResourceThread::startTask, this, &CWQResourceThread::on_startTask, Qt::QueuedConnection);
    connect(this, &CWQResourceThread::restartRequested, this, &CWQResourceThread::on_restartRequested,
        Qt::QueuedConnection);
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    if (!stopRequested.load() && _innerStatus == 0) {
        _innerStatus = 1;
        createSocket();
    }
    if (!stopRequested.load())
        exec();
    netChangeReconnect = false;
    sessionStatus = 0;
    _innerStatus = 0;
    // Socket and timer are taken down while the object still belongs to this running thread; after
    // the move below they would be touched from another one.
    closeSocket();
    delete tcpSocket;
    tcpSocket = nullptr;
    delete checkTimer;
    checkTimer = nullptr;
    // Left connected, the next network change would run the reconnect slots on the application's
    // thread.
    if (netManager)
        disconnect(netManager, nullptr, this, nullptr);
    qCDebug(lcProtocol) << "CWQResourceThread end:" << uPlatId;
    // Back to the application's thread, so that the platform can delete it later.
    moveToThread(QCoreApplication::instance()->thread());
}

void CWQResourceThread::refreshConfigurations()
{
    if (netManager)
        configurations = netManager->allConfigurations(QNetworkConfiguration::Active);
}

// Ends the task's run but neither closes the socket nor detaches the task. An idle connection has
// no run to end, even if task is still set. finish uses the reason to recognise repeated failures.
void CWQResourceThread::failTask(const char* log, const QString& reason)
{
    CWQResourceTaskBase* current = task.load();
    if (!current || idle.load())
        return;
    qCDebug(lcProtocol) << log << current->resourceId();
    current->finish(-1, reason);
}

// Replaces the socket and connects in up to three tries, whose waits block this thread for at most
// 51 s (30 + 20 + 1). Callers set _innerStatus to 1 first, so that error signals during a wait
// make reconnectToHost return instead of nesting.
void CWQResourceThread::createSocket()
{
    if (!directory()->hasPlatform(uPlatId)) {
        qCDebug(lcProtocol) << "res server info error:" << uPlatId;
        _innerStatus = 0;
        return;
    }
    const QString address = directory()->getServerAddress(uPlatId);
    const quint16 port = directory()->getServerPort(uPlatId);
    qCDebug(lcProtocol) << "res before ip:" << address << " port:" << port;
    setSessionStatus(1);
    closeSocket();
    tcpSocket = new QTcpSocket;
    qCDebug(lcProtocol) << "res after ip:" << address << " port:" << port;
    // Nothing queued for the old socket may go out on the new one, where a new handshake has to
    // come first.
    clearSendList();
    dropPendingSession();
    connect(tcpSocket, &QTcpSocket::disconnected, this, &CWQResourceThread::on_tcpSocket_disconnected);
    connect(tcpSocket, QOverload<QAbstractSocket::SocketError>::of(&QAbstractSocket::error), this,
        &CWQResourceThread::on_tcpSocket_error);
    connect(tcpSocket, &QTcpSocket::readyRead, this, &CWQResourceThread::on_tcpSocket_readyRead);

    static const int waits[] = { 30000, 20000, 1000 };
    bool connected = false;
    for (int wait : waits) {
        CWQNetworkProxy::awaitStoredPassword();
        tcpSocket->connectToHost(address, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        if (tcpSocket->waitForConnected(wait)) {
            connected = true;
            break;
        }
        if (stopRequested.load())
            break;
    }
    if (connected) {
        qCDebug(lcProtocol) << "res connected:" << uPlatId;
        on_tcpSocket_connected();
        return;
    }
    _innerStatus = 0;
    setSessionStatus(0);
    failTask("res connect error:", QStringLiteral("connect"));
}

void CWQResourceThread::on_tcpSocket_connected()
{
    refreshConfigurations();
    // Must precede startSession: with any other status on_ready_send would queue the handshake
    // request without sending it.
    _innerStatus = 2;
    startSession();
    lastActiveTime = nowMs();
}

void CWQResourceThread::closeSocket()
{
    recvBuffer.clear();
    if (!tcpSocket)
        return;
    // abort emits disconnected, which would start a reconnect from inside the close, so the
    // signals are cut first. deleteLater is used because this can run in a slot called by the same
    // socket.
    disconnect(tcpSocket, nullptr, this, nullptr);
    tcpSocket->abort();
    tcpSocket->deleteLater();
    tcpSocket = nullptr;
}

// With an encrypt type above 1 an init request goes first, and handleFrame calls bindSession on
// its good reply; otherwise the bind is the first request.
void CWQResourceThread::startSession()
{
    if (directory()->hasPlatform(uPlatId) && directory()->getEncryptType(uPlatId) > 1) {
        auto* init = new CWQPtclInitConnection;
        init->ptclFlags
            = quint16((init->ptclFlags & ~CWQPtclBase::MayEncrypt) | CWQPtclBase::DropOnReconnect);
        init->initSeq = directory()->getInitSeq(uPlatId);
        init->orgId = directory()->getOrgId(uPlatId);
        init->uPlatId = uPlatId;
        dropPendingSession();
        pendingSessionPacket = init;
        sessionStep = 1;
        sendReq(init);
        return;
    }
    bindSession();
}

void CWQResourceThread::bindSession()
{
    auto* bind = new CKLPtclBindSession;
    bind->random = CWQCommon::createUuid();
    bind->timestamp = QDateTime::currentMSecsSinceEpoch();
    bind->authToken = CKLPtclBindSession::makeAuthToken(
        bind->random, bind->timestamp, directory()->getSessionKey(uPlatId));
    bind->sessionId = directory()->getSessionId(uPlatId);
    bind->uPlatId = uPlatId;
    bind->orgId = directory()->hasPlatform(uPlatId) ? directory()->getOrgId(uPlatId) : 0;
    dropPendingSession();
    pendingSessionPacket = bind;
    sessionStep = 2;
    sendReq(bind);
}

// A repeated status changes nothing; a real change discards the pending handshake. For status 2,
// step 3 is set before on_ready_send, because takeNextFrame asks the task for a request at that
// step only.
void CWQResourceThread::setSessionStatus(int status)
{
    if (sessionStatus == status)
        return;
    sessionStatus = status;
    dropPendingSession();
    if (status == 2) {
        sessionStep = 3;
        on_ready_send(nullptr);
    } else {
        sessionStep = 0;
    }
}

// Passes on null and requests (msgAction 1). Any other packet is deleted here, so a caller must
// not touch it after -1.
int CWQResourceThread::sendReq(CWQPtclBase* packet)
{
    if (!packet || packet->header.msgAction == 1) {
        on_ready_send(packet);
        return 0;
    }
    qCDebug(lcProtocol) << "res error sendReq action response";
    delete packet;
    return -1;
}

// Sends at most one frame per call; null means "look for something to send". Without a connected
// socket the packet is just queued, and from status 0 a reconnect begins, whose createSocket
// empties that queue again.
void CWQResourceThread::on_ready_send(CWQPtclBase* ptcl)
{
    if (stopRequested.load()) {
        // A session request stays with pendingSessionPacket; only a heartbeat is ours.
        if (ptcl != pendingSessionPacket)
            delete ptcl;
        exit(0);
        return;
    }
    if (ptcl)
        sendList.append(ptcl);
    if (_innerStatus != 2) {
        qCDebug(lcProtocol) << "res on_ready_send threadid:" << currentThreadId()
                            << " status:" << _innerStatus;
        if (_innerStatus == 0)
            reconnectToHost();
        startSendCheckTimer();
        return;
    }
    QByteArray frame;
    if (takeNextFrame(&frame) && !frame.isEmpty()) {
        startSendCheckTimer();
        sendDataInner(frame);
    }
}

bool CWQResourceThread::takeNextFrame(QByteArray* frame)
{
    // Nothing leaves an idle connection: a handshake made meanwhile stays in sendList until a send
    // after idle has been cleared.
    if (idle.load())
        return false;
    CWQPtclBase* packet = nullptr;
    if (!sendList.isEmpty()) {
        packet = sendList.takeFirst();
    } else if (sessionStep == 3) {
        // Task traffic waits for the bind: the server would refuse it before.
        CWQResourceTaskBase* current = task.load();
        packet = current ? current->nextRequest() : nullptr;
    }
    if (!packet)
        return false;
    // Sealed with this connection's cipher, which stays when the platform leaves the registry
    // while a part is still to go.
    cipher.refresh(uPlatId);
    packet->useCipher(cipher);
    *frame = packet->encode();
    // A heartbeat has no other owner. A request stays alive with pendingSessionPacket or the task,
    // which match the reply against it.
    if (packet->header.msgAction == 2)
        delete packet;
    return true;
}

// Offers the frame until all of it is accepted: if 600 of 1000 bytes are taken, those are cut from
// the local copy and the other 400 offered next. Returns 0 when everything is handed over and -1
// when a write takes nothing or the connection is not up.
int CWQResourceThread::sendDataInner(QByteArray data)
{
    if (data.isEmpty())
        return 0;
    if (!tcpSocket)
        return -1;
    while (_innerStatus == 2 && tcpSocket->state() == QAbstractSocket::ConnectedState) {
        const qint64 written = tcpSocket->write(data);
        tcpSocket->flush();
        if (written <= 0)
            return -1;
        if (written == data.size())
            return 0;
        data.remove(0, int(written));
    }
    qCDebug(lcProtocol) << "res error sendDataInner tcp state:" << tcpSocket->state()
                        << " _innerStatus:" << _innerStatus;
    return -1;
}

void CWQResourceThread::sendHeartBeat()
{
    if (sessionStatus == 2)
        on_ready_send(new CKLPtclHeartBeat);
}

void CWQResourceThread::on_tcpSocket_readyRead()
{
    if (!tcpSocket)
        return;
    if (_innerStatus != 2 || tcpSocket->state() != QAbstractSocket::ConnectedState) {
        qCDebug(lcProtocol) << "res error recvData tcp state:" << tcpSocket->state()
                            << " _innerStatus:" << _innerStatus;
        tcpSocket->readAll();
        return;
    }
    const QByteArray bytes = tcpSocket->readAll();
    if (!bytes.isEmpty()) {
        // Any byte counts as a sign of life, even part of a frame, so a slow large reply does not
        // set off the silence reconnect.
        lastActiveTime = nowMs();
        recvBuffer.append(bytes);
    }
    processFrames();
}

void CWQResourceThread::processFrames()
{
    QByteArray frame;
    quint32 declared = 0;
    for (;;) {
        const auto result = recvBuffer.next(&frame, &declared);
        if (recvBuffer.takeHeartbeats() > 0) {
            CWQResourceTaskBase* current = task.load();
            // A heartbeat from the server also nudges a task that has no request outstanding to
            // supply its next one, though not during the handshake.
            if (!pendingSessionPacket && !idle.load() && current && !current->currentRequest()) {
                on_ready_send(nullptr);
                return;
            }
        }
        if (result == CWQFrameCodec::Splitter::NeedMore) {
            if (recvBuffer.buffered() > 0)
                qCDebug(lcProtocol) << "res need wait for data recv:" << recvBuffer.buffered()
                                    << " pkglen:" << declared;
            return;
        }
        if (result == CWQFrameCodec::Splitter::Oversized) {
            // No frame can be found again in this stream: start a new connection.
            qCDebug(lcProtocol) << "res frame too long:" << declared;
            _innerStatus = 0;
            reconnectToHost();
            return;
        }
        handleFrame(frame);
        if (!tcpSocket)
            return;
    }
}

void CWQResourceThread::handleFrame(const QByteArray& frame)
{
    if (idle.load())
        return;
    if (sessionStep == 1 || sessionStep == 2) {
        if (!pendingSessionPacket)
            return;
        const PackageHeader header = CWQPtclBase::parseHeader(frame);
        // A reply with another seq belongs to some other request; the pending one keeps waiting,
        // bounded by kSessionTimeoutMs.
        if (header.seq != pendingSessionPacket->header.seq)
            return;
        pendingSessionPacket->decode(frame, &header);
        // Code and step are copied out because dropPendingSession deletes the packet and
        // bindSession changes the step.
        const int code = pendingSessionPacket->stateCode;
        const quint8 stepNow = sessionStep;
        dropPendingSession();
        if (code != 0) {
            // The server will not take this connection: it is never handed a task again.
            sessionRefused.store(true);
            failTask(stepNow == 1 ? "res init error:" : "res bind error:",
                stepNow == 1 ? QStringLiteral("init") : QStringLiteral("bind"));
            stopRequested.store(true);
            exit(0);
            return;
        }
        if (stepNow == 1)
            bindSession();
        else
            setSessionStatus(2);
        return;
    }
    if (sessionStep == 3) {
        if (CWQResourceTaskBase* current = task.load())
            current->onResponse(frame);
    }
}

// Attaches a task, or detaches it with null. A live connection sends at once, either a waiting
// handshake or the task's first request; otherwise a reconnect starts, and the task is asked once
// the bind succeeds.
void CWQResourceThread::on_startTask(CWQResourceTaskBase* resTask)
{
    task.store(resTask);
    if (!resTask)
        return;
    if (resTask->takeFreshConnection())
        return restartRun();
    if (_innerStatus == 2 && tcpSocket && tcpSocket->state() == QAbstractSocket::ConnectedState)
        on_ready_send(nullptr);
    else
        reconnectToHost();
}

// Creates the timer on first use, on the connection's thread, where a QTimer has to be started. An
// active timer is not restarted, so frequent sends do not push the check back.
void CWQResourceThread::startSendCheckTimer()
{
    if (!checkTimer) {
        checkTimer = new QTimer(this);
        checkTimer->setInterval(kCheckIntervalMs);
        connect(checkTimer, &QTimer::timeout, this, &CWQResourceThread::onSendCheckTimer);
    }
    if (!checkTimer->isActive())
        checkTimer->start();
    forcedReconnect = false;
}

// With a request outstanding, silence brings heartbeats from 10 s and a reconnect from 45 s: after
// a last byte at 0 s, checks at 10, 20, 30 and 40 s send heartbeats and the one at 50 s
// reconnects. Otherwise the limits are 60 s and 180 s. Once stopped for an idle connection, the
// timer starts again with the next on_ready_send.
void CWQResourceThread::onSendCheckTimer()
{
    if (idle.load() || userExited(uPlatId)) {
        checkTimer->stop();
        return;
    }
    const qint64 now = nowMs();
    const bool busy = checkTimeout(now) == 1;
    const qint64 heartbeatAfter = busy ? 10000 : 60000;
    const qint64 reconnectAfter = busy ? 45000 : 180000;
    const qint64 silent = now - lastActiveTime;
    if (silent >= reconnectAfter) {
        // Restarts the count, so that the next check does not reconnect again at once.
        lastActiveTime = now;
        forcedReconnect = true;
        _innerStatus = 0;
        reconnectToHost();
    } else if (silent >= heartbeatAfter) {
        sendHeartBeat();
    }
}

void CWQResourceThread::on_restartRequested()
{
    // takeFreshConnection consumes the wish, so it has to stay last in the test below.
    CWQResourceTaskBase* current = task.load();
    // Between two runs the wish waits for on_startTask.
    if (!current || idle.load() || !current->takeFreshConnection())
        return;
    restartRun();
}

void CWQResourceThread::restartRun()
{
    if (stopRequested.load())
        return;
    if (CWQResourceTaskBase* current = task.load())
        current->announceKeptProgress();
    // As the silence of a busy connection does, only now.
    lastActiveTime = nowMs();
    forcedReconnect = true;
    // Status 0 gets past the guard in reconnectToHost. finish is not called, so this counts as no
    // failure, and the task's unanswered request goes out again after the new bind.
    _innerStatus = 0;
    reconnectToHost();
}

// Returns 1 while a task request is outstanding or when a handshake has just expired, which
// selects the shorter silence limits in onSendCheckTimer. A request 60000 ms old still passes and
// one of 60001 ms fails; completing a part is allowed ten minutes.
int CWQResourceThread::checkTimeout(qint64 now)
{
    CWQResourceTaskBase* current = task.load();
    if (!current)
        return 0;
    if (pendingSessionPacket && now - pendingSessionPacket->packedAt > kSessionTimeoutMs) {
        // Moved on so that one expiry fails the run once and not again at the next check.
        pendingSessionPacket->packedAt = now;
        failTask("res time error:", QStringLiteral("session time"));
        return 1;
    }
    CWQPtclBase* request = current->currentRequest();
    if (!request)
        return 0;
    const qint64 limit
        = request->header.ptclType == PTCL_RESOURCE_COMPLETE_PART ? kCompleteTimeoutMs : kRequestTimeoutMs;
    if (now - request->packedAt > limit) {
        request->packedAt = now;
        failTask("res time error:", QStringLiteral("request time"));
    }
    return 1;
}

// Pauses 500 ms, then builds the new socket within this call, so the thread handles no events
// meanwhile. Status 1 marks a connect under way and turns nested calls from socket signals away; a
// caller that must reconnect regardless sets _innerStatus to 0 first.
void CWQResourceThread::reconnectToHost()
{
    if (userExited(uPlatId)) {
        qCDebug(lcProtocol) << "res reconnectToHost WQ::WQUserExit, needn't reconntect";
        return;
    }
    qCDebug(lcProtocol) << "res before reconnectToHost:" << uPlatId;
    if (_innerStatus == 1) {
        qCDebug(lcProtocol) << "res after reconnectToHost InnerConnecting:" << uPlatId;
        return;
    }
    _innerStatus = 1;
    qCDebug(lcProtocol) << "res after locker reconnectToHost:" << uPlatId;
    msleep(500);
    if (stopRequested.load()) {
        _innerStatus = 0;
        return;
    }
    // Takes sessionStep away from 3, so that no task request goes out ahead of the new bind.
    setSessionStatus(0);
    createSocket();
}

void CWQResourceThread::on_tcpSocket_disconnected()
{
    reconnectToHost();
}

void CWQResourceThread::on_tcpSocket_error(QAbstractSocket::SocketError error)
{
    qCDebug(lcProtocol) << "res on_tcpSocket_error:" << error << " threadid:" << currentThreadId();
    // During a connect this call ends at the status 1 guard and createSocket goes on with its own
    // tries. An unknown host starts a reconnect only after a network change, and clearing the flag
    // first limits that to one.
    if (error != QAbstractSocket::HostNotFoundError) {
        reconnectToHost();
        return;
    }
    _innerStatus = 0;
    if (netChangeReconnect) {
        netChangeReconnect = false;
        reconnectToHost();
    } else {
        setSessionStatus(0);
    }
}

void CWQResourceThread::on_netManager_configurationChanged(const QNetworkConfiguration& config)
{
    if (!netManager)
        return;
    qCDebug(lcProtocol) << "res on_netManager_configurationChanged:" << config.name()
                        << " online:" << netManager->isOnline() << " valide:" << config.isValid()
                        << " isRoamingAvailable:" << config.isRoamingAvailable()
                        << " purpose:" << config.purpose() << " state:" << config.state()
                        << " type:" << config.type() << " bearerType:" << config.bearerType()
                        << " bearerTypeFamily:" << config.bearerTypeFamily()
                        << " time:" << QDateTime::currentDateTime() << " threadid:" << currentThreadId();
    if (config.state().testFlag(QNetworkConfiguration::Active)) {
        // Several changes in a row can report Active; the flag lets the first one reconnect and
        // holds off the rest until it is cleared.
        if (!netChangeReconnect) {
            netChangeReconnect = true;
            _innerStatus = 0;
            refreshConfigurations();
            reconnectToHost();
        }
        return;
    }
    if (!configurations.isEmpty()) {
        // The first cached configuration is treated as the one in use: when it goes, status 0
        // forces the reconnect. The cache is refreshed afterwards, as the comparison needs the
        // list from before the change.
        if (configurations.first().identifier() == config.identifier()) {
            netChangeReconnect = false;
            _innerStatus = 0;
        }
        reconnectToHost();
        refreshConfigurations();
    }
}

void CWQResourceThread::on_netManager_onlineStateChanged(bool isOnline)
{
    qCDebug(lcProtocol) << "res on_netManager_onlineStateChanged:" << isOnline
                        << " time:" << QDateTime::currentDateTime() << " threadid:" << currentThreadId();
    if (!netManager)
        return;
    if (isOnline) {
        on_netManager_configurationChanged(netManager->defaultConfiguration());
        return;
    }
    // Going offline starts no reconnect and does not close the socket; status 0 makes the next
    // send or task start do so.
    setSessionStatus(0);
    netChangeReconnect = false;
    _innerStatus = 0;
}
