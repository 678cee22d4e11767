#pragma once

#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclTimings.h"
#include "support/VkTest.h"

#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class CWQDataProcessThread;
class CWQSendRecvThread;

// What a handler saw of a packet, copied while the packet lived.
struct HandledPacket {
    quint32 ptclType = 0;
    quint16 seq = 0;
    quint8 action = 0;
    int stateCode = 0;
    QString stateDesc;
    bool withoutFrame = false; // a failure delivered without a reply
    QVariantMap values; // the packet's own fields the tests look at
};

// One platform as the modules layer would run it: registry answers, the connection
// and frame-processing threads, stamping, the connection set-up and a handler
// that records every packet it is offered.
class ProtocolTestPlatform : public CWQPlatformDirectory, public CWQProtocolLink, public CWQPacketHandler {
public:
    ProtocolTestPlatform(quint16 port, int encryptType);
    ~ProtocolTestPlatform() override;

    // Installs the platform and starts its threads.
    void start(const CWQPtclTimings& timings);
    void stop();
    // Stamps and queues a request, as the platform manager's sendReq does.
    void sendReq(CWQPtclBase* packet);
    // The password login of the account module: random value, then the token.
    bool login(const QString& mobile, const QString& password, int timeoutMs = 5000);

    QList<HandledPacket> handled() const;
    QList<HandledPacket> handledOf(quint32 ptclType) const;
    int netStatus() const;
    CWQSendRecvThread* connection() const { return m_connection.get(); }
    CWQDataProcessThread* dataThread() const { return m_data.get(); }
    void setUserStatusValue(int status) { m_userStatus = status; }
    // The connection thread stops at its next look at the user status (before it sends a
    // packet, say) until released, so data can reach its socket that it has not read.
    void holdConnectionThread() { m_hold = true; }
    bool waitUntilHeld() { return m_held.tryAcquire(1, VkTest::kWaitLimitMs); }
    void releaseConnectionThread() { m_release.release(); }

    // CWQPlatformDirectory
    bool hasPlatform(quint64 uPlatId) const override { return uPlatId == kPlatId && m_registered; }
    // The registry lets the platform go (as a sign-out or a new sign-in does) while its
    // connection still runs.
    void leaveRegistry() { m_registered = false; }
    // ... right after telling the connection thread how it enciphers, between two of its questions.
    void leaveRegistryWhileAsked() { m_leaveWhenAsked = true; }
    QString getServerAddress(quint64) const override { return m_address; }
    // Set before start: the name the server is reached by (a name goes through the proxy).
    void setServerAddress(const QString& address) { m_address = address; }
    quint16 getServerPort(quint64) const override { return m_port; }
    // A platform gone from the registry is answered with its fallbacks, as the registry does.
    int getEncryptType(quint64) const override;
    int getUserStatus(quint64) const override;
    QString getRecordDomain(quint64) const override { return QStringLiteral("local.vokara"); }
    QString getSessionId(quint64) const override;
    QByteArray getCryptKey(quint64) const override;
    QString getInitSeq(quint64) const override { return m_initSeq; }

    // CWQProtocolLink
    QList<CWQPacketHandler*> packetHandlers() const override
    {
        return { const_cast<ProtocolTestPlatform*>(this) };
    }
    CWQDataProcessThread* dataProcessThread(quint64) const override { return m_data.get(); }
    bool sendResp(CWQPtclBase* packet) override;
    void setUserStatus(quint64, int status, const QString&) override { m_userStatus = status; }
    void initConnection(quint64 uPlatId) override;

    // CWQPacketHandler
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    static constexpr quint64 kPlatId = 4242;

private:
    quint16 m_port;
    QString m_address = QStringLiteral("127.0.0.1");
    int m_encryptType;
    std::atomic<int> m_userStatus { 0 };
    mutable std::atomic<bool> m_registered { true };
    mutable std::atomic<bool> m_leaveWhenAsked { false };
    mutable std::atomic<bool> m_hold { false };
    mutable QSemaphore m_held;
    mutable QSemaphore m_release;
    QString m_initSeq;
    std::unique_ptr<CWQDataProcessThread> m_data;
    std::unique_ptr<CWQSendRecvThread> m_connection;
    mutable QMutex m_mutex;
    QList<HandledPacket> m_handled;
    QString m_sessionId;
};
