#include "platform/SecretStore.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDebug>
#include <QList>
#include <QLoggingCategory>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "vokara.platform.secrets")

const QString kProbeKey = QStringLiteral("availability probe");

enum class Kind { Read, Write, Remove, Probe };

// Carries one call's answer from the store's thread to the caller's context: connected with
// the context as receiver, so a context that goes takes the answer with it.
class Relay : public QObject {
    Q_OBJECT
signals:
    void answered(int status, const QString& secret);
};

struct Request {
    Kind kind;
    QString service;
    QString key;
    QString secret;
    Relay* relay;
    bool waiting = false;
};
using RequestPtr = std::shared_ptr<Request>;

SecretStore::Status statusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return SecretStore::Status::Ok;
    case QKeychain::EntryNotFound:
        return SecretStore::Status::NotFound;
    default:
        return SecretStore::Status::Unavailable;
    }
}

// A store that is there but refuses because it is locked: the user has not unlocked it yet,
// or dismissed the prompt; either way it is waited for.
bool isLockedRefusal(QKeychain::Error error)
{
    return error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
}

} // namespace

// Counts the calls that wait for an unlock and tells the watch when that number leaves or
// reaches zero.
class SecretStoreWaits {
public:
    static void change(int delta)
    {
        static std::atomic<int> waiting { 0 };
        const int before = waiting.fetch_add(delta);
        const int after = before + delta;
        if ((before == 0) == (after == 0))
            return;
        SecretStoreWatch* watch = SecretStore::watch();
        const bool now = after > 0;
        QMetaObject::invokeMethod(
            watch,
            [watch, now] {
                if (watch->m_waiting == now)
                    return;
                watch->m_waiting = now;
                emit watch->waitingChanged(now);
            },
            Qt::QueuedConnection);
    }
};

namespace {

// The store's thread: runs the jobs with its own event loop for their D-Bus replies, parks
// the calls a locked store refused and runs them again whenever the store says a collection
// changed (an unlock among them). It ends with the process.
class SecretWorker : public QObject {
    Q_OBJECT
public:
    SecretWorker()
    {
        m_thread.setObjectName(QStringLiteral("secret-store"));
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                QDBusConnection::sessionBus().connect(QString(), QStringLiteral("/org/freedesktop/secrets"),
                    QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("CollectionChanged"),
                    this, SLOT(onCollectionChanged()));
            },
            Qt::QueuedConnection);
    }
    ~SecretWorker() override
    {
        m_thread.quit();
        m_thread.wait();
    }

    void submit(const RequestPtr& request)
    {
        request->relay->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            this,
            [this, request] {
                // A prompt may be up for a while: tell meanwhile that the keyring is waited for.
                if (defaultCollectionLocked())
                    setWaiting(request, true);
                start(request);
            },
            Qt::QueuedConnection);
    }

private slots:
    void onCollectionChanged()
    {
        const QList<RequestPtr> parked = std::move(m_parked);
        m_parked.clear();
        for (const RequestPtr& request : parked)
            start(request);
    }

private:
    static bool defaultCollectionLocked()
    {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets/aliases/default"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        ask.setAutoStartService(false);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    static void setWaiting(const RequestPtr& request, bool waiting)
    {
        if (request->waiting == waiting)
            return;
        request->waiting = waiting;
        SecretStoreWaits::change(waiting ? 1 : -1);
    }

    void start(const RequestPtr& request)
    {
        // A locked store answers a removal as done and keeps the secret: the removal waits
        // for the unlock like a refused write.
        if (request->kind == Kind::Remove && defaultCollectionLocked()) {
            park(request);
            return;
        }
        const bool probing = request->kind == Kind::Probe;
        QKeychain::Job* job = nullptr;
        if (request->kind == Kind::Read)
            job = new QKeychain::ReadPasswordJob(request->service);
        else if (request->kind == Kind::Remove)
            job = new QKeychain::DeletePasswordJob(request->service);
        else
            job = new QKeychain::WritePasswordJob(request->service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(probing ? kProbeKey : request->key);
        if (auto* write = qobject_cast<QKeychain::WritePasswordJob*>(job))
            write->setTextData(probing ? kProbeKey : request->secret);
        connect(job, &QKeychain::Job::finished, this, [this, request](QKeychain::Job* finished) {
            const QKeychain::Error error = finished->error();
            // A locked store refuses a write, and finds nothing to read or remove: any answer
            // but success from a store that is locked waits for the unlock.
            if (error != QKeychain::NoError && (isLockedRefusal(error) || defaultCollectionLocked())) {
                park(request);
                return;
            }
            setWaiting(request, false);
            SecretStore::Status status = statusOf(error);
            if (status == SecretStore::Status::Unavailable)
                qCWarning(lcSecrets) << "the secret store refused:" << finished->errorString();
            if (request->kind == Kind::Remove && status == SecretStore::Status::NotFound)
                status = SecretStore::Status::Ok;
            QString secret;
            if (request->kind == Kind::Read && status == SecretStore::Status::Ok)
                secret = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
            if (request->kind == Kind::Probe && status == SecretStore::Status::Ok) {
                auto* cleanUp = new QKeychain::DeletePasswordJob(request->service);
                cleanUp->setAutoDelete(true);
                cleanUp->setKey(kProbeKey);
                cleanUp->start();
            }
            emit request->relay->answered(int(status), secret);
            request->relay->deleteLater();
        });
        job->start();
    }

    void park(const RequestPtr& request)
    {
        qCDebug(lcSecrets) << "the secret store is locked; waiting for it to be unlocked";
        setWaiting(request, true);
        m_parked.append(request);
    }

    QThread m_thread;
    QList<RequestPtr> m_parked;
};

SecretWorker& worker()
{
    static SecretWorker instance;
    return instance;
}

void run(Kind kind, const QString& service, const QString& key, const QString& secret, QObject* context,
    SecretStore::Answer answer)
{
    auto request = std::make_shared<Request>(Request { kind, service, key, secret, new Relay });
    QObject::connect(
        request->relay, &Relay::answered, context, [answer](int status, const QString& secretRead) {
            if (answer)
                answer(SecretStore::Status(status), secretRead);
        });
    worker().submit(request);
}

} // namespace

SecretStore::SecretStore(const QString& service)
    : m_service(service)
{
}

void SecretStore::read(const QString& key, QObject* context, Answer answer) const
{
    run(Kind::Read, m_service, key, QString(), context, std::move(answer));
}

void SecretStore::write(const QString& key, const QString& secret, QObject* context, Answer answer) const
{
    run(Kind::Write, m_service, key, secret, context, std::move(answer));
}

void SecretStore::remove(const QString& key, QObject* context, Answer answer) const
{
    run(Kind::Remove, m_service, key, QString(), context, std::move(answer));
}

void SecretStore::probe(QObject* context, Answer answer) const
{
    run(Kind::Probe, m_service, QString(), QString(), context, std::move(answer));
}

SecretStoreWatch* SecretStore::watch()
{
    // Made on first use, and handed to the application's thread so that its signals reach the GUI.
    static SecretStoreWatch* instance = [] {
        auto* made = new SecretStoreWatch;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return instance;
}

#include "SecretStore.moc"
