#pragma once

#include "core/WQNR.h"
#include "modules/CWQBuilderSeams.h"
#include "protocol/CWQProtocolLink.h"
#include "records/CWQModelRealServerInfo.h"

#include <QMutex>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <optional>

// Clients of the local server inside one process, for end-to-end module tests and benchmarks:
// platforms signed in with the credential the account module derives, and a record of every
// notification, waited on with a timeout.
namespace ModuleTestClient {

// The registry's link, with one handler in front of the modules that keeps the session of a
// sign-in reply (the account module's part), notes the state of every reply and lets every
// packet go on to the modules.
class SessionLink : public CWQBuilderLink, public CWQPacketHandler {
public:
    QList<CWQPacketHandler*> packetHandlers() const override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int) override { return nullptr; }
    // The state codes of the replies (or failures) of that command so far, in order.
    QList<int> states(quint32 ptclType) const;

private:
    mutable QMutex m_mutex;
    QList<QPair<quint32, int>> m_states;
};

struct Notice {
    quint64 uPlatId = 0;
    int type = 0;
    int statCode = 0;
    QString statDesc;
    QVariantMap map;
};

// Every notifyRefresh, recorded on the emitting thread.
class NoticeRecorder : public QObject {
    Q_OBJECT
public:
    NoticeRecorder();
    // The first notice of that platform and type (after skip earlier ones) that matches.
    std::optional<Notice> wait(quint64 uPlatId, WQNR::NOTIFY_TYPE type, int timeoutMs = 10000,
        const std::function<bool(const Notice&)>& match = nullptr);
    int count(quint64 uPlatId, WQNR::NOTIFY_TYPE type) const;
    void clear();

private:
    std::optional<Notice> find(
        quint64 uPlatId, int type, const std::function<bool(const Notice&)>& match) const;

    mutable QMutex m_mutex;
    QList<Notice> m_notices;
};

constexpr quint64 kOrgId = 1001;

CWQModelRealServerInfo account(quint64 uPlatId, quint16 port);
// Creates the platform, connects, signs in with the token and, when online is set, brings it
// online as the account module does (database opened, tables checked, first sync started).
bool signIn(
    quint64 uPlatId, quint16 port, const QString& mobile, const QString& password, bool online = true);

} // namespace ModuleTestClient
