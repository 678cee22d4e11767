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
// platforms signed in through the account module, a record of the state of every reply, and a
// record of every notification, waited on with a timeout.
namespace ModuleTestClient {

// The registry's link, with one handler in front of the modules that notes the state of every
// reply (failures included) and lets every packet go on to the modules.
class RecordingLink : public CWQBuilderLink, public CWQPacketHandler {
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
// Creates the platform with the password stored as the sign-in window stores it and connects.
bool connect(quint64 uPlatId, quint16 port, const QString& mobile, const QString& password);
// The account module's password sign-in of a connected platform (its login name is the login
// mobile of the settings, set by connect), waited until online with its database open, its
// tables checked and its first synchronisation sent.
bool login(quint64 uPlatId);
bool signIn(quint64 uPlatId, quint16 port, const QString& mobile, const QString& password);

} // namespace ModuleTestClient
