#pragma once

#include "core/WQNR.h"
#include "modules/CWQBuilderSeams.h"
#include "support/LocalServerFixture.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

class CWQUniPlatManager;

// One notification as the views see it.
struct Notified {
    quint64 uPlatId = 0;
    int type = 0;
    int statCode = 0;
    QString statDesc;
    QVariantMap map;
};

// The local server (with its web services) and up to two demo accounts signed in through the
// real modules, each on a platform of its own, with the database open as after a sign-in.
// Until the account module signs in by itself, this plays its part: the session of a sign-in
// reply is kept on the platform. Records every notification.
class ServiceBench : public QObject {
    Q_OBJECT
public:
    static constexpr quint64 kFirst = 9101;
    static constexpr quint64 kSecond = 9102;
    static const QString kFirstMobile;
    static const QString kSecondMobile;
    static const QString kFirstUser;
    static const QString kSecondUser;

    ServiceBench();
    ~ServiceBench() override;

    // Starts the server and its web services; false with the reason in error().
    bool start();
    QString error() const { return m_error; }
    // Signs the account in on the platform (the first becomes current) and brings it online.
    CWQUniPlatManager* signIn(quint64 uPlatId, const QString& mobile, const QString& password);
    LocalServerFixture& server() { return *m_server; }
    // Runs fn on the server's thread, where its state lives.
    void onServerThread(const std::function<void()>& fn);

    // The notifications of that type (for that platform, unless 0) so far.
    QList<Notified> notified(WQNR::NOTIFY_TYPE type, quint64 uPlatId = 0) const;
    // Waits until at least count of them have come; the last of them, or an empty one.
    Notified waitFor(WQNR::NOTIFY_TYPE type, quint64 uPlatId, int count = 1, int timeoutMs = 5000) const;
    void clearNotified();

private:
    class SessionLink;
    std::unique_ptr<LocalServerFixture> m_server;
    std::unique_ptr<SessionLink> m_link;
    QString m_error;
    mutable QMutex m_mutex;
    QList<Notified> m_notified;
};
