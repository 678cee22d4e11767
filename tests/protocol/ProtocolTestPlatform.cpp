/*
 * Runs one platform for the protocol tests: it installs itself as directory and link, starts the
 * data and connection threads and answers their questions with values a test can change. A request
 * is stamped, queued on the connection thread and, once answered, offered to handleResponse, which
 * copies what it saw into a list. Tests poll that list from their own thread, so a mutex guards it
 * and the session id, while the status and the switches are atomic. start must come before any
 * request, because it creates the connection that sendReq uses.
 */
#include "ProtocolTestPlatform.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQNotifyCenter.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQSendRecvThread.h"
#include "protocol/packets/AccountPackets.h"
#include "protocol/packets/SysMessagePackets.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalCredential.h"

#include <QDateTime>
#include <QThread>

// The sequence is made once per platform. initConnection sends it and getCryptKey derives the key
// from it, so it must not change while a connection runs.
ProtocolTestPlatform::ProtocolTestPlatform(quint16 port, int encryptType)
    : m_port(port)
    , m_encryptType(encryptType)
    , m_initSeq(CWQCommon::createUuid())
{
}

ProtocolTestPlatform::~ProtocolTestPlatform()
{
    stop();
}

void ProtocolTestPlatform::start(const CWQPtclTimings& timings)
{
    // Installed before the threads start, so that their first questions already find a directory
    // and a link.
    CWQPlatformDirectory::install(this);
    CWQProtocolLink::install(this);
    m_data = std::make_unique<CWQDataProcessThread>(kPlatId);
    m_data->start();
    m_connection = std::make_unique<CWQSendRecvThread>();
    // Id and timings are set before start, while no other thread can be reading them.
    m_connection->uPlatId = kPlatId;
    m_connection->setTimings(timings);
    m_connection->start();
}

void ProtocolTestPlatform::stop()
{
    // The connection stops first, so the data thread outlives the one that feeds it. Each thread
    // is waited for before its object goes, as destroying a running QThread ends the program. The
    // pointers above make a second call harmless.
    if (m_connection) {
        m_connection->exit(0);
        m_connection->wait();
        m_connection.reset();
    }
    if (m_data) {
        m_data->stop();
        m_data->wait();
        m_data.reset();
    }
    // Cleared last, since both threads may ask the platform until they have ended.
    CWQProtocolLink::install(nullptr);
    CWQPlatformDirectory::install(nullptr);
}

int ProtocolTestPlatform::getUserStatus(quint64) const
{
    // Only the connection thread stops here, and the exchange makes one request hold it once. It
    // signals m_held and then blocks until releaseConnectionThread, which must be called before
    // stop, or the wait there would not end.
    if (m_hold && QThread::currentThread() == m_connection.get() && m_hold.exchange(false)) {
        m_held.release();
        m_release.acquire();
    }
    return m_userStatus;
}

QString ProtocolTestPlatform::getSessionId(quint64) const
{
    QMutexLocker locker(&m_mutex);
    return m_sessionId;
}

int ProtocolTestPlatform::getEncryptType(quint64) const
{
    if (!m_registered)
        return 0;
    // The flag takes effect after the check above: this call still returns the real type, and the
    // next question, such as getCryptKey, finds the platform gone.
    if (QThread::currentThread() == m_connection.get() && m_leaveWhenAsked.exchange(false))
        m_registered = false;
    return m_encryptType;
}

QByteArray ProtocolTestPlatform::getCryptKey(quint64) const
{
    return m_registered ? CWQCommon::md5(m_initSeq) : QByteArray();
}

void ProtocolTestPlatform::sendReq(CWQPtclBase* packet)
{
    packet->uPlatId = kPlatId;
    packet->orgId = 1001;
    packet->sessionId = getSessionId(kPlatId);
    m_connection->sendReq(packet);
}

bool ProtocolTestPlatform::sendResp(CWQPtclBase* packet)
{
    if (!m_connection)
        return false;
    packet->orgId = 1001;
    packet->sessionId = getSessionId(kPlatId);
    packet->header.msgAction = 2;
    m_connection->sendResp(packet);
    return true;
}

void ProtocolTestPlatform::initConnection(quint64)
{
    auto* packet = new CWQPtclInitConnection;
    packet->initSeq = m_initSeq;
    sendReq(packet);
}

int ProtocolTestPlatform::netStatus() const
{
    return m_connection ? m_connection->netStatus() : 0;
}

bool ProtocolTestPlatform::handleResponse(CWQPtclBase* packet, const QByteArray& frame)
{
    if (!packet)
        return false;
    HandledPacket seen;
    seen.ptclType = packet->header.ptclType;
    seen.seq = packet->header.seq;
    seen.action = packet->header.msgAction;
    seen.stateCode = packet->stateCode;
    seen.stateDesc = packet->stateDesc;
    seen.withoutFrame = frame.isEmpty();
    if (auto* p = dynamic_cast<CWQPtclGetRandom*>(packet)) {
        seen.values.insert(QStringLiteral("svalue"), p->svalue);
    } else if (auto* p = dynamic_cast<CWQPtclLoginWithToken*>(packet)) {
        seen.values.insert(QStringLiteral("userUniId"), p->userUniId);
        if (p->stateCode == 0) {
            // The lock ends with this block. The same mutex is taken again further down and is not
            // recursive, so holding it until then would deadlock.
            QMutexLocker locker(&m_mutex);
            m_sessionId = p->sessionId;
            // Signed in, as the account module marks it.
            m_userStatus = WQ::WQUserOnline;
        }
    } else if (auto* p = dynamic_cast<CKLPtclQueryPreSystemMessage*>(packet)) {
        QStringList texts;
        for (const CKLModelSysMessage* m : p->sysMessageList)
            texts << m->message;
        seen.values.insert(QStringLiteral("messages"), texts);
    } else if (auto* p = dynamic_cast<CKLPtclSystemMessage*>(packet)) {
        QStringList texts;
        for (const CKLModelSysMessage* m : p->sysMessages)
            texts << m->message;
        seen.values.insert(QStringLiteral("messages"), texts);
    } else if (dynamic_cast<CWQPtclInitConnection*>(packet) && packet->stateCode == 0 && !seen.withoutFrame) {
        // Emitted before the mutex is taken, so a directly connected slot may call handled().
        emit m_connection->connectStatusChanged(WQ::WQNetConnected, QString());
    }
    QMutexLocker locker(&m_mutex);
    // Appended last: whoever finds a login in the list also finds its session id and status set.
    m_handled.append(seen);
    return true;
}

CWQPtclBase* ProtocolTestPlatform::createNotifyPacket(int ptclType)
{
    if (ptclType == PTCL_NOTIFY_SYSTEM_MESSAGE)
        return new CKLPtclSystemMessage;
    if (ptclType == PTCL_NOTIFY_FORCE_LOGOUT)
        return new CWQPtclNotifyForceLogout;
    return nullptr;
}

QList<HandledPacket> ProtocolTestPlatform::handled() const
{
    QMutexLocker locker(&m_mutex);
    return m_handled;
}

QList<HandledPacket> ProtocolTestPlatform::handledOf(quint32 ptclType) const
{
    QList<HandledPacket> out;
    // handled() returns a copy, so the lock is not held during the search.
    for (const HandledPacket& p : handled()) {
        if (p.ptclType == ptclType)
            out << p;
    }
    return out;
}

bool ProtocolTestPlatform::login(const QString& mobile, const QString& password, int timeoutMs)
{
    const bool enciphered = m_encryptType > 1;
    QString svalue;
    if (enciphered) {
        // Counted before sending, so an earlier reply is not taken for this one: with one already
        // recorded, the wait ends at two.
        const int before = handledOf(PTCL_GET_RANDOM).size();
        auto* random = new CWQPtclGetRandom;
        random->loginName = mobile;
        sendReq(random);
        if (!VkTest::waitUntil([&] { return handledOf(PTCL_GET_RANDOM).size() > before; }, timeoutMs))
            return false;
        svalue = handledOf(PTCL_GET_RANDOM).last().values.value(QStringLiteral("svalue")).toString();
    }
    // What the account module sends: the stored form of the typed password, salted with svalue.
    const QString secret
        = CWQLocalCredential::loginSecret(CWQLocalCredential::storedPassword(password), svalue, enciphered);
    const QString uuid = CWQCommon::createUuid();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto* packet = new CWQPtclLoginWithToken;
    packet->loginName = mobile;
    packet->random = uuid;
    packet->timestamp = now;
    // Built from the same uuid and time that the packet carries as random and timestamp, so the
    // three must be changed together.
    packet->authToken = CWQLocalCredential::authToken(uuid, now, secret);
    packet->isSecLogin = enciphered ? 1 : 0;
    const int before = handledOf(PTCL_LOGIN_WITH_TOKEN).size();
    sendReq(packet);
    if (!VkTest::waitUntil([&] { return handledOf(PTCL_LOGIN_WITH_TOKEN).size() > before; }, timeoutMs))
        return false;
    return handledOf(PTCL_LOGIN_WITH_TOKEN).last().stateCode == 0;
}
