#pragma once

// Two platforms in one process, signed in to the local server as the two demo users, the
// way the account module will sign them in: the password road (7101, then 3106 with the
// token made from the stored password form), the session kept on the platform, online, and
// a full sign-in again whenever the connection comes back.
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilderSeams.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

class CWQModelRealServerInfo;
class CWQUniPlatManager;

class MessageSignInLink : public CWQBuilderLink, public CWQPacketHandler {
public:
    struct Account {
        QString mobile;
        QString password;
    };
    void addAccount(quint64 uPlatId, const Account& account);

    QList<CWQPacketHandler*> packetHandlers() const override;
    void loginWithPassword(quint64 uPlatId) override;
    void reconnectPlat(quint64 uPlatId) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int) override { return nullptr; }
    int signIns(quint64 uPlatId) const;

    // The demo organisation's account of a platform on the local server at that port.
    static CWQModelRealServerInfo account(quint64 uPlatId, quint16 port);
    // Started (or started again), signed in and through its first message synchronisation.
    bool signIn(quint64 uPlatId, quint16 port);

private:
    mutable QMutex m_mutex;
    QHash<quint64, Account> m_accounts;
    QHash<quint64, int> m_signIns;
    QHash<quint64, QString> m_secrets;
};

// Records every notification and resource report of the hub with its values, from any
// thread; readers get copies taken under the lock (a QSignalSpy's list is appended on the
// emitting thread while the test reads it).
class NotifyLog : public QObject {
    Q_OBJECT
public:
    struct Entry {
        quint64 uPlatId = 0;
        int type = 0;
        int code = 0;
        QString desc;
        QVariantMap map;
    };
    struct Resource {
        quint64 uPlatId = 0;
        QString resId;
        int status = 0;
        QVariantMap map;
    };
    NotifyLog();
    QList<Entry> of(quint64 uPlatId, int type) const;
    QList<Resource> resources() const;
    // The status of the last final report (or thumbnail report) of a resource; -99 before one.
    int finalStatus(quint64 uPlatId, const QString& resId) const;
    // The connection statuses a platform reported, in their order.
    QList<int> netStatuses(quint64 uPlatId) const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    QList<Resource> m_resources;
    QHash<quint64, QList<int>> m_netStatuses;
};
