#include "protocol/CWQTcpBaseThread.h"

#include "core/CWQMonotonicClock.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/AccountPackets.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkConfigurationManager>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/socket.h>

namespace {
// Every timing of the connection: a stepped wall clock must neither stop the heartbeats nor
// hide a dead server.
qint64 nowMs()
{
    return CWQMonotonicClock::nowMs();
}

// How soon a stop ends a wait for a connection.
constexpr int kStopCheckMs = 50;

int remainingMs(const QDeadlineTimer& deadline)
{
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

} // namespace

CWQTcpBaseThread::CWQTcpBaseThread()
{
    moveToThread(this);
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    qRegisterMetaType<WQ::WQNetStatus>("WQ::WQNetStatus");
    // Made here rather than in run, so a packet queued before the thread starts is not missed.
    connect(this, &CWQTcpBaseThread::ready_send, this, &CWQTcpBaseThread::on_ready_send);
    connect(this, &CWQTcpBaseThread::connectStatusChanged, this, &CWQTcpBaseThread::on_connectStatusChanged);
}

CWQTcpBaseThread::~CWQTcpBaseThread()
{
    delete _tcpSocket;
    QMutexLocker locker(&_sendMutex);
    qDeleteAll(_sendQueue);
    qDeleteAll(_resendQueue);
    qCDebug(lcProtocol) << "~CWQTcpBaseThread:" << uPlatId;
}

int CWQTcpBaseThread::queuePacket(CWQPtclBase* packet, int action, const char* error)
{
    if (!packet)
        return 0;
    if (packet->header.msgAction != action) {
        qCDebug(lcProtocol) << error;
        delete packet;
        return -1;
    }
    {
        QMutexLocker locker(&_sendMutex);
        _sendQueue.append(packet);
    }
    emit ready_send();
    return 0;
}

int CWQTcpBaseThread::sendReq(CWQPtclBase* packet)
{
    return queuePacket(packet, 1, "error sendReq action response");
}

int CWQTcpBaseThread::sendResp(CWQPtclBase* packet)
{
    return queuePacket(packet, 2, "error sendResp action response");
}

void CWQTcpBaseThread::sendHeartBeat()
{
    if (_netStatus != WQ::WQNetConnected)
        return;
    {
        QMutexLocker locker(&_sendMutex);
        _sendQueue.append(new CKLPtclHeartBeat);
    }
    emit ready_send();
}

void CWQTcpBaseThread::run()
{
    qCDebug(lcProtocol) << "sendrun() threadid:" << QThread::currentThreadId() << " plat:" << uPlatId
                        << " priority:" << priority();
    if (!_started) {
        _started = true;
        connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyNoUiRefresh, this,
            &CWQTcpBaseThread::onNoUiNotifyRefresh);
        _netManager = CWQProtocolLink::instance()->networkConfigurationManager();
        if (_netManager) {
            _activeConfigs = _netManager->allConfigurations(QNetworkConfiguration::Active);
            connect(_netManager, &QNetworkConfigurationManager::configurationChanged, this,
                &CWQTcpBaseThread::on_netManager_configurationChanged);
            connect(_netManager, &QNetworkConfigurationManager::onlineStateChanged, this,
                &CWQTcpBaseThread::on_netManager_onlineStateChanged);
        }
        connect(CWQProxyNotifier::instance(), &CWQProxyNotifier::applied, this,
            &CWQTcpBaseThread::onProxyApplied);
    }
    if (_innerStatus == InnerUnconnected) {
        _innerStatus = InnerConnecting;
        createSocket();
    }
    exec();
    qCDebug(lcProtocol) << "after CWQTcpBaseThread::exec";
    if (_stopRequested)
        closeGracefully();
    _networkActive = false;
    _netStatus = WQ::WQNetUnconnect;
    _innerStatus = InnerUnconnected;
    _stopRequested = false;
    _stopWithoutSession = false;
    releaseSocket();
    delete _checkTimer;
    _checkTimer = nullptr;
    delete _partialFrameTimer;
    _partialFrameTimer = nullptr;
    delete _retryTimer;
    _retryTimer = nullptr;
    qCDebug(lcProtocol) << "CWQTcpBaseThread end";
}

void CWQTcpBaseThread::closeGracefully()
{
    if (!_tcpSocket || _tcpSocket->state() != QAbstractSocket::ConnectedState)
        return;
    // The last frames written (a sign-out) must reach the server. A socket closed while answers
    // still arrive is reset by the kernel, which drops what it had not sent yet and lets the
    // server drop what it had not read. So the frames leave first, and the server's answers are
    // read and dropped until the sign-out is answered or the server hangs up, for a bounded
    // time. A direct connection also shuts its sending side, so a server that reads to the end
    // hangs up. Behind a proxy the descriptor is a number Qt made up, and a shutdown of it would
    // hit whatever socket of the process has that number: there only the answer is waited for.
    disconnect(_tcpSocket, nullptr, this, nullptr);
    const QDeadlineTimer deadline(_timings.gracefulCloseMs);
    while (_tcpSocket->bytesToWrite() > 0 && _tcpSocket->waitForBytesWritten(remainingMs(deadline))) { }
    const bool direct = _directSocket && _tcpSocket->socketDescriptor() >= 0;
    if (direct)
        ::shutdown(int(_tcpSocket->socketDescriptor()), SHUT_WR);
    for (;;) {
        noteAnswers(_tcpSocket->readAll());
        if ((!_awaitedAtClose && !direct) || _tcpSocket->state() != QAbstractSocket::ConnectedState
            || deadline.hasExpired())
            break;
        _tcpSocket->waitForReadyRead(remainingMs(deadline));
    }
    if (_awaitedAtClose)
        qCDebug(lcProtocol) << "closing without the sign-out's answer:" << uPlatId;
    _tcpSocket->disconnectFromHost();
    if (_tcpSocket->state() != QAbstractSocket::UnconnectedState)
        _tcpSocket->waitForDisconnected(remainingMs(deadline));
}

void CWQTcpBaseThread::noteAnswers(const QByteArray& bytes)
{
    if (bytes.isEmpty() || !_awaitedAtClose)
        return;
    _recvBuffer.append(bytes);
    QByteArray frame;
    while (_awaitedAtClose && _recvBuffer.next(&frame) == CWQFrameCodec::Splitter::Frame)
        noteAnswer(CWQFrameCodec::parseHeader(frame));
}

bool CWQTcpBaseThread::isLateSignIn(const PackageHeader& header) const
{
    if (header.msgAction != 2 || !repliesWithSession(header.ptclType) || isPending(header.seq))
        return false;
    // Taken from the pending requests to be written again: still waited for.
    return std::none_of(_resendQueue.cbegin(), _resendQueue.cend(),
        [&header](const CWQPtclBase* p) { return p->header.seq == header.seq; });
}

void CWQTcpBaseThread::noteAnswer(const PackageHeader& header)
{
    if (_awaitedAtClose && header.msgAction == 2 && header.seq == *_awaitedAtClose)
        _awaitedAtClose.reset();
}

void CWQTcpBaseThread::releaseSocket()
{
    if (_tcpSocket) {
        disconnect(_tcpSocket, nullptr, this, nullptr);
        _tcpSocket->abort();
        _tcpSocket->deleteLater();
        _tcpSocket = nullptr;
    }
    _recvBuffer.clear();
    _arrival.clear();
    _awaitedAtClose.reset();
    if (_partialFrameTimer)
        _partialFrameTimer->stop();
}

void CWQTcpBaseThread::orderResendQueue()
{
    std::stable_sort(_resendQueue.begin(), _resendQueue.end(),
        [](const CWQPtclBase* a, const CWQPtclBase* b) { return a->sendOrder < b->sendOrder; });
}

void CWQTcpBaseThread::dropRequests(QList<CWQPtclBase*>& queue)
{
    for (auto it = queue.begin(); it != queue.end();) {
        if ((*it)->hasFlag(CWQPtclBase::DropOnReconnect)) {
            delete *it;
            it = queue.erase(it);
        } else {
            ++it;
        }
    }
}

void CWQTcpBaseThread::createSocket()
{
    const CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    if (!directory->hasPlatform(uPlatId)) {
        qCDebug(lcProtocol) << "server info error:" << uPlatId;
        return;
    }
    refreshCipher();
    const QString address = directory->getServerAddress(uPlatId);
    const quint16 port = directory->getServerPort(uPlatId);
    qCDebug(lcProtocol) << "before createSocket ip:" << address << " port:" << port;
    onNetStatusChanged(WQ::WQNetConnecting, QString());
    releaseSocket();
    _tcpSocket = new QTcpSocket;
    qCDebug(lcProtocol) << "after createSocket ip:" << address << " port:" << port;

    dropRequests(_resendQueue);
    const qint64 now
        = directory->isPasswordLoginPlatform(uPlatId) ? CWQDataProcessThread::kAllOverdue : nowMs();
    checkPendingTimeout(now, true, &_resendQueue);
    orderResendQueue();
    clearReceived();
    {
        QMutexLocker locker(&_sendMutex);
        dropRequests(_sendQueue);
    }

    connect(_tcpSocket, &QTcpSocket::disconnected, this, &CWQTcpBaseThread::on_tcpSocket_disconnected);
    connect(_tcpSocket, &QAbstractSocket::errorOccurred, this, &CWQTcpBaseThread::on_tcpSocket_error);
    connect(_tcpSocket, &QTcpSocket::readyRead, this, &CWQTcpBaseThread::on_tcpSocket_readyRead);

    bool connected = false;
    bool refused = false;
    QTcpSocket* const socket = _tcpSocket;
    for (int wait : _timings.connectWaitsMs) {
        // An error handler may have rebuilt the socket meanwhile; that attempt has taken over.
        if (_tcpSocket != socket)
            return;
        CWQNetworkProxy::awaitStoredPassword();
        _tcpSocket->connectToHost(address, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        if (waitConnected(socket, wait)) {
            connected = true;
            break;
        }
        if (_tcpSocket != socket)
            return;
        refused = CWQNetworkProxy::credentialsRefused(*_tcpSocket, address, port);
        _tcpSocket->abort();
        if (refused || _stopRequested)
            break;
    }
    if (refused) {
        onCredentialsRefused();
        return;
    }
    if (!connected) {
        _innerStatus = InnerUnconnected;
        onNetStatusChanged(WQ::WQNetUnconnect, QString());
        scheduleRetry(_timings.unreachablePauseMostMs, _timings.unreachableQuickSeries);
        return;
    }
    qCDebug(lcProtocol) << "send connected:" << uPlatId;
    markConnected();
}

bool CWQTcpBaseThread::waitConnected(QTcpSocket* socket, int waitMs)
{
    // Waited for in the thread's loop rather than blocked in the socket: a proxy that never
    // answers the CONNECT held the thread for the whole wait, and a quit waited for it after
    // the window had gone. A stop (the program quitting, the platform removed) ends the wait.
    QPointer<QTcpSocket> watched(socket);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer stopCheck;
    connect(&stopCheck, &QTimer::timeout, &loop, [this, &loop] {
        if (_stopRequested)
            loop.quit();
    });
    connect(socket, &QAbstractSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::ConnectedState || state == QAbstractSocket::UnconnectedState)
            loop.quit();
    });
    connect(socket, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (socket->state() != QAbstractSocket::ConnectedState
        && socket->state() != QAbstractSocket::UnconnectedState && !_stopRequested) {
        limit.start(waitMs);
        stopCheck.start(kStopCheckMs);
        _waitingToConnect = true;
        loop.exec();
        _waitingToConnect = false;
    }
    return watched && watched == _tcpSocket && watched->state() == QAbstractSocket::ConnectedState;
}

void CWQTcpBaseThread::refreshCipher()
{
    _cipher.refresh(uPlatId);
}

void CWQTcpBaseThread::onCredentialsRefused()
{
    _refusedBy = QNetworkProxy::applicationProxy();
    _innerStatus = InnerUnconnected;
    qCDebug(lcProtocol) << "the proxy refused the credentials, trying them again in"
                        << _timings.refusedRetryMs << "ms:" << uPlatId;
    onNetStatusChanged(WQ::WQNetUnconnect, CWQNetworkProxy::refusalText());
    // Not given up for good: the proxy may take them again (the password set back at the proxy,
    // its account unlocked), and a user signed in is then back without doing anything. Once a
    // minute is far from the pace that locks an account.
    retryTimer()->start(_timings.refusedRetryMs);
}

bool CWQTcpBaseThread::credentialsStillRefused()
{
    if (!_refusedBy)
        return false;
    if (*_refusedBy == QNetworkProxy::applicationProxy())
        return true;
    _refusedBy.reset();
    _failedSeries = 0;
    return false;
}

void CWQTcpBaseThread::onProxyApplied()
{
    if (!_refusedBy || _innerStatus != InnerUnconnected)
        return;
    // Set again, even unchanged, is an answer to the question: the user confirmed them (the
    // proxy's account may have been unlocked meanwhile), or the secret store gave its password.
    // Each such answer is worth one try.
    _refusedBy.reset();
    _failedSeries = 0;
    reconnect(QString());
}

QTimer* CWQTcpBaseThread::retryTimer()
{
    if (!_retryTimer) {
        _retryTimer = new QTimer(this);
        _retryTimer->setSingleShot(true);
        connect(_retryTimer, &QTimer::timeout, this, [this] {
            if (_innerStatus != InnerUnconnected)
                return;
            // A refusal's pause is over: its credentials are worth one more try.
            _refusedBy.reset();
            reconnect(QString());
        });
    }
    return _retryTimer;
}

void CWQTcpBaseThread::scheduleRetry(int mostMs, int quickSeries)
{
    // A server that restarts is back within seconds: waiting for the silence limit (minutes
    // without requests) kept the user offline long after. The pause doubles while the server
    // stays away, up to mostMs.
    retryTimer()->start(_timings.retryPauseMs(_failedSeries, mostMs, quickSeries));
    ++_failedSeries;
}

void CWQTcpBaseThread::markConnected()
{
    if (_retryTimer)
        _retryTimer->stop();
    const QNetworkProxy used = _tcpSocket->proxy().type() == QNetworkProxy::DefaultProxy
        ? QNetworkProxy::applicationProxy()
        : _tcpSocket->proxy();
    _directSocket = used.type() == QNetworkProxy::NoProxy;
    refreshActiveConfigs();
    _innerStatus = InnerConnected;
    onConnected();
    _lastRecvTime = nowMs();
}

void CWQTcpBaseThread::refreshActiveConfigs()
{
    if (_netManager)
        _activeConfigs = _netManager->allConfigurations(QNetworkConfiguration::Active);
}

void CWQTcpBaseThread::on_tcpSocket_connected()
{
    markConnected();
}

void CWQTcpBaseThread::on_tcpSocket_disconnected()
{
    reconnect(QString());
}

void CWQTcpBaseThread::reconnect(const QString& reason)
{
    if (CWQPlatformDirectory::instance()->getUserStatus(uPlatId) == WQ::WQUserExit) {
        qCDebug(lcProtocol) << "reconnectToHost WQ::WQUserExit, needn't reconntect";
        return;
    }
    qCDebug(lcProtocol) << "before reconnect:" << uPlatId;
    if (_innerStatus == InnerConnecting) {
        qCDebug(lcProtocol) << "after locker reconnectToHost InnerConnecting";
        return;
    }
    if (credentialsStillRefused()) {
        // Nothing is tried with them before their pause is over, but whoever asked (a request,
        // a sign-in) hears why nothing goes: the status itself has not changed since it was told.
        emit CWQNotifyCenter::instance()->notifyNetStatus(
            uPlatId, WQ::WQNetUnconnect, CWQNetworkProxy::refusalText());
        return;
    }
    _innerStatus = InnerConnecting;
    qCDebug(lcProtocol) << "after reconnect:" << uPlatId;
    QThread::msleep(ulong(_timings.reconnectPauseMs));
    onNetStatusChanged(WQ::WQNetUnconnect, reason);
    createSocket();
}

void CWQTcpBaseThread::on_tcpSocket_error(QAbstractSocket::SocketError error)
{
    qCDebug(lcProtocol) << "on_tcpSocket_error:" << error << " threadid:" << QThread::currentThreadId();
    // Refused credentials lose no connection: the attempt that met them says what follows.
    if (error == QAbstractSocket::ProxyAuthenticationRequiredError)
        return;
    if (error == QAbstractSocket::HostNotFoundError) {
        _innerStatus = InnerUnconnected;
        if (_networkActive) {
            _networkActive = false;
            on_tcpSocket_disconnected();
        } else {
            onNetStatusChanged(WQ::WQNetUnconnect, QString());
        }
        return;
    }
    on_tcpSocket_disconnected();
}

void CWQTcpBaseThread::on_tcpSocket_stateChanged(QAbstractSocket::SocketState) { }

void CWQTcpBaseThread::on_ready_send()
{
    if (_innerStatus != InnerConnected) {
        qCDebug(lcProtocol) << "on_ready_send threadid:" << QThread::currentThreadId()
                            << " status:" << _innerStatus;
        // Nothing can be written without a connection: a stopping thread ends now instead of
        // reconnecting for ever.
        if (_stopRequested && !CWQPlatformDirectory::instance()->isQuitStatus()) {
            exit(0);
            return;
        }
        if (_innerStatus == InnerUnconnected)
            on_tcpSocket_disconnected();
        startSendCheckTimer();
        return;
    }
    // Only a usable connection (its set-up answered) ends the slower pace of retries.
    if (_netStatus == WQ::WQNetConnected)
        _failedSeries = 0;
    QByteArray frame;
    while (takeNextPacket(frame)) {
        startSendCheckTimer();
        if (sendDataInner(frame) != 0)
            break;
    }
    if (_stopRequested && !CWQPlatformDirectory::instance()->isQuitStatus())
        exit(0);
}

bool CWQTcpBaseThread::takeNextPacket(QByteArray& frame)
{
    // Until an enciphering connection has its key (the set-up reply), only packets sent
    // in clear may go; the rest would reach a server that cannot open them.
    // The registry is asked before the lock is taken: its own lock must never nest in ours.
    const CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    const bool hasPlatform = directory->hasPlatform(uPlatId);
    refreshCipher();
    const bool waitForKey = _netStatus != WQ::WQNetConnected && _cipher.enciphers;
    // A server that lost the session refuses its requests ("Not signed in") until the resume
    // (or a new sign-in) is answered: those wait, in their order. A platform signing out (its
    // logout) holds nothing back; one stopping without a session never writes them.
    const int userStatus = hasPlatform ? directory->getUserStatus(uPlatId) : WQ::WQUserOnline;
    const bool waitForSession = _stopRequested
        ? _stopWithoutSession.load()
        : userStatus == WQ::WQUserOffline || userStatus == WQ::WQUserLogining;
    auto takeFrom = [waitForKey, waitForSession](QList<CWQPtclBase*>& queue) -> CWQPtclBase* {
        for (int i = 0; i < queue.size(); ++i) {
            const CWQPtclBase* p = queue.at(i);
            if ((!waitForKey || !p->hasFlag(CWQPtclBase::MayEncrypt))
                && (!waitForSession || !p->waitsForSession()))
                return queue.takeAt(i);
        }
        return nullptr;
    };
    CWQPtclBase* packet = nullptr;
    {
        QMutexLocker locker(&_sendMutex);
        packet = takeFrom(_resendQueue);
        if (!packet)
            packet = takeFrom(_sendQueue);
    }
    if (!packet)
        return false;
    packet->useCipher(_cipher);
    frame = packet->encode();
    if (packet->header.ptclType == PTCL_LOGOUT && packet->header.msgAction == 1 && !frame.isEmpty())
        _awaitedAtClose = packet->header.seq;
    if (packet->header.msgAction == 2) {
        delete packet;
    } else if (frame.isEmpty()) {
        // The body could not be sealed: the sender hears of it instead of an empty body going out.
        CWQPtclBase::deliverFailure(packet, packet->stateCode, packet->stateDesc);
    } else {
        addPendingRequest(packet);
    }
    return true;
}

int CWQTcpBaseThread::sendDataInner(QByteArray& frame)
{
    if (frame.isEmpty())
        return 0;
    if (!_tcpSocket)
        return -1;
    qint64 written = 0;
    while (_innerStatus == InnerConnected && _tcpSocket->state() == QAbstractSocket::ConnectedState) {
        const qint64 n = _tcpSocket->write(frame.constData() + written, frame.size() - written);
        _tcpSocket->flush();
        if (n <= 0)
            return -1;
        written += n;
        if (written >= frame.size())
            return 0;
    }
    qCDebug(lcProtocol) << "error sendDataInner tcp state:"
                        << (_tcpSocket ? _tcpSocket->state() : QAbstractSocket::UnconnectedState)
                        << " _innerStatus:" << _innerStatus;
    frame.clear();
    return -1;
}

void CWQTcpBaseThread::startSendCheckTimer()
{
    if (!_checkTimer) {
        _checkTimer = new QTimer(this);
        _checkTimer->setInterval(_timings.checkIntervalMs);
        connect(_checkTimer, &QTimer::timeout, this, &CWQTcpBaseThread::onSendCheckTimer);
    }
    if (!_checkTimer->isActive())
        _checkTimer->start();
}

QByteArray CWQTcpBaseThread::recvData()
{
    QByteArray bytes;
    while (_tcpSocket && _tcpSocket->bytesAvailable() > 0) {
        if (_innerStatus != InnerConnected || _tcpSocket->state() != QAbstractSocket::ConnectedState) {
            qCDebug(lcProtocol) << "error recvData tcp state:" << _tcpSocket->state()
                                << " _innerStatus:" << _innerStatus;
            return QByteArray();
        }
        bytes.append(_tcpSocket->readAll());
    }
    if (!bytes.isEmpty())
        _lastRecvTime = nowMs();
    return bytes;
}

void CWQTcpBaseThread::on_tcpSocket_readyRead()
{
    const QByteArray bytes = recvData();
    if (bytes.isEmpty())
        return;
    // Judged once the frame's length has come: fewer bytes may be the start of a heartbeat.
    if (_recvBuffer.buffered() >= 4 && CWQFrameCodec::Splitter::beginsAnew(bytes)) {
        // The frame begun was cut short (a push or a reply comes where its rest should): taken
        // as more of it, they would be swallowed for as long as they keep coming.
        qCDebug(lcProtocol) << "frame cut short, reconnecting: buffered" << _recvBuffer.buffered()
                            << "plat:" << uPlatId;
        rebuildStream(CWQPtclBase::noAnswerText());
        return;
    }
    _recvBuffer.append(bytes);
    QByteArray frame;
    quint32 declared = 0;
    bool completed = false;
    for (;;) {
        switch (_recvBuffer.next(&frame, &declared)) {
        case CWQFrameCodec::Splitter::Frame: {
            completed = true;
            const PackageHeader header = CWQFrameCodec::parseHeader(frame);
            noteAnswer(header);
            if (isLateSignIn(header)) {
                // The server opened a session the client no longer waits for: its pushes would
                // reach a sign-in window that has no account to keep them in. The connection
                // goes with it, and what came behind the answer too.
                qCDebug(lcProtocol) << "sign-in answered after it was given up, reconnecting: type"
                                    << header.ptclType << "seq" << header.seq << "plat:" << uPlatId;
                rebuildStream(QString());
                return;
            }
            pushReceived(frame);
            continue;
        }
        case CWQFrameCodec::Splitter::NeedMore: {
            const bool lengthIn = _recvBuffer.buffered() >= 4;
            if (lengthIn)
                qCDebug(lcProtocol) << "need wait for data recv:" << _recvBuffer.buffered()
                                    << " pkglen:" << declared;
            _arrival.afterRead(
                nowMs(), completed, _recvBuffer.buffered(), lengthIn ? qint64(declared) + 4 : 0);
            if (_arrival.takeFinishedAtPace(_timings.frameArrivalLeastBytesPerSecond))
                onPaceKept();
            watchPartialFrame();
            return;
        }
        case CWQFrameCodec::Splitter::Oversized:
            // A length no peer of ours sends: the stream is out of step, start a new one.
            qCDebug(lcProtocol) << "frame too long, reconnecting:" << declared
                                << " limit:" << CWQFrameCodec::kMaxFrameLength;
            rebuildStream(QString());
            return;
        }
    }
}

void CWQTcpBaseThread::watchPartialFrame()
{
    if (_recvBuffer.buffered() == 0) {
        if (_partialFrameTimer)
            _partialFrameTimer->stop();
        return;
    }
    const qint64 now = nowMs();
    if (_arrival.pastTrickleBound(now)) {
        qCDebug(lcProtocol) << "frame let trickle past its bound, reconnecting: buffered"
                            << _recvBuffer.buffered() << "plat:" << uPlatId;
        cutSlowFrame();
        return;
    }
    if (!_arrival.trickling()
        && _arrival.tooSlow(now, _timings.frameArrivalWindowMs, _timings.frameArrivalLeastBytesPerSecond)) {
        if (_slowCuts < _timings.mostSlowCuts) {
            qCDebug(lcProtocol) << "frame arrives too slowly, reconnecting: buffered"
                                << _recvBuffer.buffered() << "plat:" << uPlatId;
            cutSlowFrame();
            return;
        }
        settleOnTrickle(now);
    }
    // A frame begun and then left without a byte is stalled: a slow link still brings bytes, and
    // each one moves the bound, as long as they keep at least a slow link's pace (above;
    // heartbeats answered where the rest of a cut frame should come are a trickle). What a
    // read brings that cannot continue the frame (a frame of its own) never comes here: the
    // stream is rebuilt at once.
    if (!_partialFrameTimer) {
        _partialFrameTimer = new QTimer(this);
        _partialFrameTimer->setSingleShot(true);
        connect(_partialFrameTimer, &QTimer::timeout, this, &CWQTcpBaseThread::onPartialFrameStalled);
    }
    _partialFrameTimer->start(_timings.partialFrameMs);
}

void CWQTcpBaseThread::settleOnTrickle(qint64 now)
{
    // The link has been too slow again and again, whatever was asked on it: a new connection
    // would only ask the same again and be as slow. This one is kept and the reply comes at the
    // link's pace, up to the time its size takes at the least rate (never less than the silence
    // a busy connection is given), and the user hears once why everything takes so long.
    qCDebug(lcProtocol) << "link too slow, letting the frame trickle: buffered" << _recvBuffer.buffered()
                        << "plat:" << uPlatId;
    _arrival.letTrickle(now, _timings.frameArrivalLeastBytesPerSecond, _timings.reconnectBusyMs);
    tellTooSlow(WQ::WQNetConnected);
}

void CWQTcpBaseThread::tellTooSlow(WQ::WQNetStatus status)
{
    if (_toldTooSlow)
        return;
    _toldTooSlow = true;
    emit CWQNotifyCenter::instance()->notifyNetStatus(
        uPlatId, status, CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW));
}

void CWQTcpBaseThread::onPaceKept()
{
    // A frame came whole at a slow link's pace: the link is usable again, its cuts are forgiven,
    // and a sentence that it was too slow is withdrawn.
    _slowCuts = 0;
    if (!_toldTooSlow)
        return;
    _toldTooSlow = false;
    emit CWQNotifyCenter::instance()->notifyNetStatus(uPlatId, netStatus(), QString());
}

void CWQTcpBaseThread::onPartialFrameStalled()
{
    if (_recvBuffer.buffered() == 0 || _innerStatus != InnerConnected)
        return;
    qCDebug(lcProtocol) << "frame incomplete too long, reconnecting: buffered" << _recvBuffer.buffered()
                        << "plat:" << uPlatId;
    cutSlowFrame();
}

quint32 CWQTcpBaseThread::heldCommand() const
{
    if (_recvBuffer.buffered() < CWQFrameCodec::kHeaderSize)
        return 0;
    const PackageHeader header = CWQFrameCodec::parseHeader(_recvBuffer.held());
    return header.msgAction == 2 ? header.ptclType : 0;
}

void CWQTcpBaseThread::cutSlowFrame()
{
    // The reply is asked again on the next connection (its request resent, or asked anew once
    // the session resumes) and would be cut again, for as long as the link stays as slow. The
    // cuts are counted for the connection, whatever reply they cut: once they reach the bound,
    // a trickle is let come (see settleOnTrickle), and the request of a reply cut still (one
    // that stalled, or trickled past its bound) fails and says why instead of being asked again.
    if (_slowCuts < _timings.mostSlowCuts)
        ++_slowCuts;
    QString reason = CWQPtclBase::noAnswerText();
    if (_slowCuts >= _timings.mostSlowCuts) {
        if (heldCommand() != 0)
            failRequest(CWQFrameCodec::parseHeader(_recvBuffer.held()).seq, PTCL_REPLY_TOO_SLOW);
        reason = CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW);
        _toldTooSlow = true;
    }
    rebuildStream(reason);
}

void CWQTcpBaseThread::rebuildStream(const QString& reason)
{
    _recvBuffer.clear();
    _lastRecvTime = nowMs();
    _innerStatus = InnerUnconnected;
    reconnect(reason);
}

void CWQTcpBaseThread::onSendCheckTimer()
{
    // A connection being made has nothing to sweep yet, and must not be rebuilt under its wait.
    if (_waitingToConnect)
        return;
    if (CWQPlatformDirectory::instance()->getUserStatus(uPlatId) == WQ::WQUserExit) {
        if (_checkTimer)
            _checkTimer->stop();
        return;
    }
    const qint64 now = nowMs();
    QList<CWQPtclBase*> kept;
    int count = checkPendingTimeout(now, false, &kept);

    QList<CWQPtclBase*> offline;
    QList<CWQPtclBase*> overLimit;
    // Only a packet that may neither be resent nor wait is bounded in the resend queue: one that
    // is resent until answered (a message, a sign-in) never fails for lack of an answer.
    auto pastResendLimit = [&](const CWQPtclBase* p) {
        return !p->hasFlag(CWQPtclBase::ResendOnTimeout) && !p->hasFlag(CWQPtclBase::NoQueueExpiry)
            && now - p->createTime > _timings.resendLimitMs;
    };
    {
        QMutexLocker locker(&_sendMutex);
        for (auto it = _sendQueue.begin(); it != _sendQueue.end();) {
            CWQPtclBase* p = *it;
            if (now - p->createTime <= _timings.requestTimeoutMs
                || p->hasFlag(CWQPtclBase::ResendOnTimeout)) {
                ++count;
                ++it;
            } else {
                offline.append(p);
                it = _sendQueue.erase(it);
            }
        }
    }
    for (auto it = _resendQueue.begin(); it != _resendQueue.end();) {
        if (pastResendLimit(*it)) {
            overLimit.append(*it);
            it = _resendQueue.erase(it);
        } else {
            ++count;
            ++it;
        }
    }
    _resendQueue.append(kept);
    orderResendQueue();
    // The sender hears what keeps the connection away where it is known.
    const QString offlineText = _refusedBy ? CWQNetworkProxy::refusalText() : CWQPtclBase::offlineText();
    for (CWQPtclBase* p : offline)
        CWQPtclBase::deliverOffline(p, offlineText);
    for (CWQPtclBase* p : overLimit)
        CWQPtclBase::deliverFailure(p, PTCL_RESEND_LIMIT, CWQFrameCodec::statusText(PTCL_RESEND_LIMIT));

    // Requests kept for resending go out again at every check.
    if (!_resendQueue.isEmpty() && _innerStatus == InnerConnected)
        emit ready_send();

    const qint64 silence = now - _lastRecvTime;
    const qint64 reconnectLimit = count >= 1 ? _timings.reconnectBusyMs : _timings.reconnectIdleMs;
    const qint64 heartbeatLimit = count >= 1 ? _timings.heartbeatBusyMs : _timings.heartbeatIdleMs;
    if (silence >= reconnectLimit) {
        // Heartbeats went unanswered as well: the server does not answer.
        _lastRecvTime = now;
        _innerStatus = InnerUnconnected;
        reconnect(CWQPtclBase::noAnswerText());
    } else if (silence >= heartbeatLimit) {
        sendHeartBeat();
    }
}

void CWQTcpBaseThread::on_connectStatusChanged(WQ::WQNetStatus status, const QString& reason)
{
    // The session set-up failed on a socket that is up (its reply never came: a server that hung
    // and took the new connection without reading it). Nothing can pass on it, and its silence
    // would count only from a late reply on: the socket goes, and a new one is tried at the pace
    // of a server that cannot be reached (so is one whose set-up the server refused).
    if (status == WQ::WQNetUnconnect && _innerStatus == InnerConnected) {
        qCDebug(lcProtocol) << "session set-up failed, connecting anew:" << uPlatId << reason;
        releaseSocket();
        _innerStatus = InnerUnconnected;
        onNetStatusChanged(status, reason);
        scheduleRetry(_timings.checkIntervalMs);
        return;
    }
    onNetStatusChanged(status, reason);
}

void CWQTcpBaseThread::onNoUiNotifyRefresh(
    qulonglong platId, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap&)
{
    if (platId != uPlatId || type != WQNR::NOTIFY_NETWORK_RECONN)
        return;
    qCDebug(lcProtocol) << "send notify threadid:" << QThread::currentThreadId()
                        << " status:" << _innerStatus;
    if (_innerStatus == InnerUnconnected) {
        // The platform started again (a sign-in clicked): an answer worth one try, as when the
        // proxy is set again.
        _refusedBy.reset();
        on_tcpSocket_disconnected();
    }
}

void CWQTcpBaseThread::on_netManager_configurationAdded(const QNetworkConfiguration&) { }

void CWQTcpBaseThread::on_netManager_configurationRemoved(const QNetworkConfiguration&) { }

void CWQTcpBaseThread::on_netManager_configurationChanged(const QNetworkConfiguration& config)
{
    if (!_netManager || _waitingToConnect)
        return;
    qCDebug(lcProtocol) << "on_netManager_configurationChanged:" << config.name()
                        << " online:" << _netManager->isOnline() << " valide:" << config.isValid()
                        << " isRoamingAvailable:" << config.isRoamingAvailable()
                        << " purpose:" << config.purpose() << " state:" << config.state()
                        << " type:" << config.type() << " bearerType:" << config.bearerType()
                        << " bearerTypeFamily:" << config.bearerTypeFamily()
                        << " time:" << QDateTime::currentDateTime()
                        << " threadid:" << QThread::currentThreadId();
    if (config.state().testFlag(QNetworkConfiguration::Active)) {
        if (_networkActive)
            return;
        _networkActive = true;
        refreshActiveConfigs();
        // A network coming up is news only to a connection that has none: the manager reports
        // its first scan just after start-up, and rebuilding a working connection then lost the
        // sign-in (or the logout) on its way.
        if (_innerStatus == InnerConnected && _tcpSocket
            && _tcpSocket->state() == QAbstractSocket::ConnectedState)
            return;
        _innerStatus = InnerUnconnected;
        on_tcpSocket_disconnected();
    } else if (!_activeConfigs.isEmpty()) {
        if (_activeConfigs.first().identifier() == config.identifier()) {
            _networkActive = false;
            _innerStatus = InnerUnconnected;
        }
        on_tcpSocket_disconnected();
        refreshActiveConfigs();
    }
}

void CWQTcpBaseThread::on_netManager_onlineStateChanged(bool isOnline)
{
    qCDebug(lcProtocol) << "on_netManager_onlineStateChanged:" << isOnline
                        << " time:" << QDateTime::currentDateTime()
                        << " threadid:" << QThread::currentThreadId();
    if (!_netManager || _waitingToConnect)
        return;
    if (isOnline) {
        on_netManager_configurationChanged(_netManager->defaultConfiguration());
    } else {
        onNetStatusChanged(WQ::WQNetUnconnect, QString());
        _networkActive = false;
        _innerStatus = InnerUnconnected;
    }
}
