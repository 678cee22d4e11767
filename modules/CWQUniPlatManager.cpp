/*
 * Runs one platform: its connection, frame-processing and database query threads, its resource
 * queue, and its session fields. init() sets the identity, startUp() creates what is not running,
 * and shutDown() asks the threads to stop without waiting for them. The last thread to finish
 * triggers the clean-up and, if asked for, the deletion, while release() does the same while the
 * caller waits. _threadMutex guards the thread pointers and _fieldMutex the session and server
 * fields; where both are needed, _threadMutex is taken first.
 */
#include "modules/CWQUniPlatManager.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQSettings.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/CWQSendRecvThread.h"
#include "protocol/resource/CWQResourceQueue.h"
#include "protocol/resource/CWQResourceTaskBase.h"
#include "store/CWQDBUIThread.h"

#include <QSet>

namespace {

// Every platform object alive, so that the end at exit also finds removed platforms whose
// threads are still ending.
QMutex g_livingMutex;
QSet<CWQUniPlatManager*> g_living;

QMutex g_timingsMutex;
// Shared by all platforms and copied into a connection when startUp creates it, so a change does
// not reach connections already made.
CWQPtclTimings g_timings;

// A thread told to stop that does not end within this bound is left running, not deleted.
const unsigned long kThreadEndWaitMs = 10000;

} // namespace

// The key is computed from _initSeq, so that member must be declared before _cryptKey: members are
// initialised in declaration order, whatever the order written here.
CWQUniPlatManager::CWQUniPlatManager()
    : _initSeq(CWQCommon::createUuid())
    , _cryptKey(CWQCommon::md5(_initSeq))
{
    QMutexLocker lock(&g_livingMutex);
    g_living.insert(this);
}

CWQUniPlatManager::~CWQUniPlatManager()
{
    {
        QMutexLocker lock(&g_livingMutex);
        g_living.remove(this);
    }
    // Normally the threads are gone already (onThreadFinished); never leave one running
    // against a deleted platform.
    if (!deleteThreads(kThreadEndWaitMs))
        qCWarning(vkModules) << "platform thread still running at deletion:" << uPlatId();
    _resQueue.reset();
    // Only a platform that holds a context removes the one registered under its id.
    if (_dbContext) {
        _dbContext.reset();
        CWQDbContext::remove(uPlatId());
    }
    delete _settings.exchange(nullptr);
    qCDebug(vkModules) << "~CWQUniPlatManager:" << uPlatId();
}

// A snapshot: the lock ends with the call, so it does not keep the listed platforms from being
// deleted afterwards.
QList<CWQUniPlatManager*> CWQUniPlatManager::livingPlatforms()
{
    QMutexLocker lock(&g_livingMutex);
    return g_living.values();
}

CWQPtclTimings CWQUniPlatManager::connectionTimings()
{
    QMutexLocker lock(&g_timingsMutex);
    return g_timings;
}

void CWQUniPlatManager::setConnectionTimings(const CWQPtclTimings& timings)
{
    QMutexLocker lock(&g_timingsMutex);
    g_timings = timings;
}

void CWQUniPlatManager::init(const CWQModelRealServerInfo& serverInfo, const QString& loginName)
{
    {
        QMutexLocker lock(&_fieldMutex);
        _serverInfo = serverInfo;
        _loginName = loginName;
    }
    // Set before the queue is made, since the queue is given the id.
    _uPlatId.store(serverInfo.getUPlatId());
    // A repeated init keeps the existing queue and the id that queue was made with.
    if (!_resQueue)
        _resQueue = std::make_unique<CWQResourceQueue>(uPlatId());
    readRememberedPassword();
}

// The count is raised and finished() connected before the start, so even a thread that ends at
// once is counted and noticed.
template <typename Thread> void CWQUniPlatManager::startThread(std::atomic<Thread*>& slot, Thread* thread)
{
    ++_threadCount;
    connect(thread, &QThread::finished, this, &CWQUniPlatManager::onThreadFinished);
    {
        QMutexLocker lock(&_threadMutex);
        slot.store(thread);
    }
    thread->start();
}

// Can be called again on a platform that is already running: threads whose slot is filled are
// kept, and a connection is replaced only when it no longer runs.
void CWQUniPlatManager::startUp()
{
    const quint64 id = uPlatId();
    if (!_dataProcessThread.load())
        startThread(_dataProcessThread, new CWQDataProcessThread(id));
    if (!_dbUIThread.load())
        startThread(_dbUIThread, new CWQDBUIThread(id));
    // Stored directly, without the announcement setUserStatus makes. It also ensures that a
    // following change to online counts as a change and runs its steps.
    _userStatus.store(WQ::WQUserOffline);

    CWQSendRecvThread* connection = _sendRecvThread.load();
    if (connection && connection->isRunning()) {
        // A live connection is not rebuilt, only told through the notification to reconnect.
        CWQNotifyCenter::instance()->wqNotifyNoUiRefresh(id, WQNR::NOTIFY_NETWORK_RECONN, 0, QString());
    } else {
        if (connection) {
            qCDebug(vkModules) << "startUp error not running:" << id;
            // The slot is emptied under the lock that sendReq and sendResp hold, so neither can
            // pick up the connection being deleted here.
            QMutexLocker lock(&_threadMutex);
            _sendRecvThread.store(nullptr);
            connection->wait();
            delete connection;
        }
        auto* fresh = new CWQSendRecvThread;
        fresh->uPlatId = id;
        fresh->setTimings(connectionTimings());
        qCDebug(vkModules) << "new CWQSendRecvThread:" << id;
        startThread(_sendRecvThread, fresh);
    }
    const CWQModelRealServerInfo info = serverInfo();
    qCDebug(vkModules) << "startUp:" << id << " ip:" << info.serverIp << " port:" << info.serverPort;
}

// Returns while the threads may still be ending. The platform is deleted later by
// onThreadFinished, or at the end of this method when no thread is counted.
void CWQUniPlatManager::shutDown(bool deleteWhenStopped)
{
    const quint64 id = uPlatId();
    qCDebug(vkModules) << "shutDown:" << id;
    // Set before any thread is told to stop, so that the last one to finish finds the right
    // choice.
    _deleteWhenStopped.store(deleteWhenStopped);
    {
        QMutexLocker lock(&_threadMutex);
        if (CWQDBUIThread* queries = _dbUIThread.load())
            queries->stop();
        if (CWQSendRecvThread* connection = _sendRecvThread.load()) {
            // Decided while the status still tells whether the session is live: the last flush
            // holds the same whichever status it reads when it runs.
            connection->setStopWithoutSession(userStatus() != WQ::WQUserOnline);
            connection->setStopRequested(true);
            emit connection->ready_send();
        }
        if (CWQDataProcessThread* frames = _dataProcessThread.load())
            frames->stop();
    }
    {
        QMutexLocker lock(&_fieldMutex);
        _sessionId.clear();
        _sessionKey.clear();
    }
    _syncCount.store(0);
    // Has to follow the block above, which reads the old status to tell whether a session was
    // live. It also runs outside _threadMutex, which setUserStatus takes itself when going online.
    setUserStatus(WQ::WQUserExit, QString());
    if (CWQSettings* watermarks = _settings.load())
        watermarks->clearFlags();
    if (_resQueue)
        _resQueue->shutDown();
    // Never deleted synchronously: callers (the registry's removals) still hold the pointer.
    if (_threadCount.load() < 1 && deleteWhenStopped)
        deleteLater();
}

void CWQUniPlatManager::onThreadFinished()
{
    // With three threads the count goes 3, 2, 1, 0, and only the last arrival goes on to the
    // clean-up.
    if (--_threadCount > 0)
        return;
    deleteThreads(kThreadEndWaitMs);
    qCDebug(vkModules) << "onThreadFinished:" << uPlatId();
    if (_deleteWhenStopped.load())
        deleteLater();
}

// Empties the slots under the lock but waits outside it, so senders are not blocked meanwhile and
// simply find no connection. The bound applies to each thread in turn: at 10000 ms, three threads
// that do not end take 30 seconds. False means at least one is still running, and no slot refers
// to it any more.
bool CWQUniPlatManager::deleteThreads(unsigned long waitMs)
{
    QThread* threads[3];
    {
        QMutexLocker lock(&_threadMutex);
        threads[0] = _dbUIThread.exchange(nullptr);
        threads[1] = _sendRecvThread.exchange(nullptr);
        threads[2] = _dataProcessThread.exchange(nullptr);
    }
    bool allEnded = true;
    for (QThread* thread : threads) {
        if (!thread)
            continue;
        // finished() is emitted from the ending thread itself: wait until it has really ended.
        disconnect(thread, nullptr, this, nullptr);
        if (thread->wait(waitMs))
            delete thread;
        else
            allEnded = false;
    }
    return allEnded;
}

// The blocking way to end a platform: it stops the threads, waits for them here and deletes the
// object itself instead of using deleteLater, so the caller's pointer is invalid afterwards unless
// a thread failed to end.
void CWQUniPlatManager::release(CWQUniPlatManager* platform)
{
    if (!platform)
        return;
    {
        QMutexLocker lock(&platform->_threadMutex);
        if (CWQDBUIThread* queries = platform->_dbUIThread.load())
            queries->stop();
        if (CWQDataProcessThread* frames = platform->_dataProcessThread.load())
            frames->stop();
        if (CWQSendRecvThread* connection = platform->_sendRecvThread.load()) {
            // Queued behind the flush that a shutDown asked for, so a logout still goes out.
            connection->setStopRequested(true);
            QMetaObject::invokeMethod(
                connection, [connection] { connection->exit(0); }, Qt::QueuedConnection);
        }
    }
    if (platform->_resQueue)
        platform->_resQueue->shutDown();
    // A thread that is still running may use the platform, so the object is given up rather than
    // deleted.
    if (!platform->deleteThreads(kThreadEndWaitMs)) {
        qCWarning(vkModules) << "platform thread does not end; platform kept:" << platform->uPlatId();
        return;
    }
    delete platform;
}

// Takes over the packet: it goes to the connection, or is deleted when there is none, so callers
// must not touch it afterwards.
void CWQUniPlatManager::sendReq(CWQPtclBase* packet)
{
    if (!packet)
        return;
    // Held until the packet is handed over. The slot is emptied under the same lock before a
    // connection is deleted, so the pointer stays valid for the whole call.
    QMutexLocker lock(&_threadMutex);
    CWQSendRecvThread* connection = _sendRecvThread.load();
    if (!connection) {
        qCDebug(vkModules) << "ERROR sendReq _sendRecvThread is NULL ";
        delete packet;
        return;
    }
    packet->uPlatId = uPlatId();
    {
        // One lock for all the fields, so the packet gets an organisation and a session id read at
        // the same moment.
        QMutexLocker fields(&_fieldMutex);
        packet->orgId = _serverInfo.orgId;
        packet->sessionId = _sessionId;
        // A domain the caller has set is kept; the server's own is only the default.
        if (packet->recordDomain.isEmpty())
            packet->recordDomain = _serverInfo.getVokaraDomain();
    }
    connection->sendReq(packet);
}

// Owns the packet as sendReq does, but leaves its platform id and record domain as the caller set
// them.
void CWQUniPlatManager::sendResp(CWQPtclBase* packet)
{
    if (!packet)
        return;
    QMutexLocker lock(&_threadMutex);
    CWQSendRecvThread* connection = _sendRecvThread.load();
    if (!connection) {
        qCDebug(vkModules) << "ERROR sendResp _sendRecvThread is NULL :" << orgId();
        delete packet;
        return;
    }
    {
        QMutexLocker fields(&_fieldMutex);
        packet->orgId = _serverInfo.orgId;
        packet->sessionId = _sessionId;
    }
    packet->header.msgAction = 2;
    connection->sendResp(packet);
}

void CWQUniPlatManager::setUserStatus(WQ::WQUserStatus status, const QString& statDesc)
{
    // The exchange makes a repeated status do nothing, and when two threads report the same change
    // only one of them carries it out.
    if (_userStatus.exchange(status) == status)
        return;
    qCDebug(vkModules) << "UserStatus:" << status << " _uPlatId:" << uPlatId();
    if (status == WQ::WQUserOnline) {
        // Comes before the signal, so whoever reacts to the online status finds initDB already
        // called.
        CWQBuilder::instance()->initDB(uPlatId());
        _loginWhenConnected.store(false);
    }
    emit CWQNotifyCenter::instance()->notifyUserStatus(uPlatId(), status, statDesc);
    // The requests the connection held back for the session go now, in order.
    if (status == WQ::WQUserOnline) {
        QMutexLocker lock(&_threadMutex);
        if (CWQSendRecvThread* connection = _sendRecvThread.load())
            connection->sendQueued();
    }
}

// False before init, when there is no queue yet.
bool CWQUniPlatManager::isResDownloading(const QString& resId) const
{
    return _resQueue && _resQueue->isQueued(resId);
}

// The task is handed over in either case; without a queue nobody else would delete it.
void CWQUniPlatManager::addResDownload(CWQResourceTaskBase* task, bool toFront)
{
    if (_resQueue)
        _resQueue->addResDownload(task, toFront);
    else
        delete task;
}

void CWQUniPlatManager::onResDownloadFinished(CWQResourceTaskBase* task)
{
    // The finished task is given up here too, so the caller must not use it after this call.
    if (_resQueue)
        _resQueue->onResDownloadFinished(task);
    else
        delete task;
}

CWQResourceTaskBase* CWQUniPlatManager::resDownloadTask(quint64 taskId) const
{
    // Null when the platform has no queue yet.
    return _resQueue ? _resQueue->task(taskId) : nullptr;
}

void CWQUniPlatManager::cancelResDownload(const QString& resId)
{
    if (_resQueue)
        _resQueue->cancelResDownload(resId);
}

// Returns a copy, which the caller can read without the lock but which does not follow later
// changes.
CWQModelRealServerInfo CWQUniPlatManager::serverInfo() const
{
    QMutexLocker lock(&_fieldMutex);
    return _serverInfo;
}

quint64 CWQUniPlatManager::orgId() const
{
    QMutexLocker lock(&_fieldMutex);
    return _serverInfo.orgId;
}

bool CWQUniPlatManager::isPreLogin() const
{
    // Worked out from the present organisation id on each call, so it changes when init sets
    // another server.
    return CWQBuilder::isPreLoginOrg(orgId());
}

QString CWQUniPlatManager::loginName() const
{
    QMutexLocker lock(&_fieldMutex);
    return _loginName;
}

// Defines a getter that copies the field and a setter that assigns it, each under _fieldMutex, so
// neither may be called with that lock held. Each call locks on its own: a session id and key
// fetched one after the other may belong to different sessions. Code that needs several fields to
// match takes the lock once and reads them directly, as sendReq does.
#define VK_LOCKED_FIELD(Type, getter, setter, field)                                                         \
    Type CWQUniPlatManager::getter() const                                                                   \
    {                                                                                                        \
        QMutexLocker lock(&_fieldMutex);                                                                     \
        return field;                                                                                        \
    }                                                                                                        \
    void CWQUniPlatManager::setter(const Type& value)                                                        \
    {                                                                                                        \
        QMutexLocker lock(&_fieldMutex);                                                                     \
        field = value;                                                                                       \
    }

VK_LOCKED_FIELD(QString, sessionId, setSessionId, _sessionId)
VK_LOCKED_FIELD(QByteArray, sessionKey, setSessionKey, _sessionKey)
VK_LOCKED_FIELD(QString, userUniId, setUserUniId, _userUniId)
VK_LOCKED_FIELD(QString, libbaseSKey, setLibbaseSKey, _libbaseSKey)
VK_LOCKED_FIELD(QString, libbaseAppId, setLibbaseAppId, _libbaseAppId)

#undef VK_LOCKED_FIELD

QString CWQUniPlatManager::password() const
{
    // The copy is made under the lock, so a change from another thread cannot disturb the text
    // being returned.
    QMutexLocker lock(&_fieldMutex);
    return _password;
}
