#include "platform/SecretStore.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDebug>
#include <QHash>
#include <QLibrary>
#include <QList>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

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
    bool answered = false;
    int attempt = 0; // of the job that runs, 0 while none does
    int tries = 0;
    bool sessionRenewed = false;
    bool lockedAtStart = false; // of the job that runs
};
using RequestPtr = std::shared_ptr<Request>;

SecretStore::Timings g_timings;

// The user dismissed the prompt to make a collection: not put up again until asked to.
std::atomic<bool> g_collectionDeclined { false };

// A write into a store without a collection makes one through a prompt; when the user
// dismisses it, libsecret goes on to the collection that was never made (and the default
// alias still names none).
bool isDeclinedCollection(const QString& error)
{
    return error.contains(QLatin1String("Object does not exist at path"), Qt::CaseInsensitive)
        && error.contains(QLatin1String("/org/freedesktop/secrets/collection/"));
}

// A store that is there but refuses because it is locked: the user has not unlocked it yet,
// or dismissed the prompt; either way it is waited for.
bool isLockedRefusal(QKeychain::Error error)
{
    return error == QKeychain::AccessDenied || error == QKeychain::AccessDeniedByUser;
}

// The keyring refuses a secret carried in a session it does not know: the daemon that opened
// the session has ended (a crash, an update) and another one answers now.
bool isStaleSession(const QString& error)
{
    return error.contains(QLatin1String("session wrapping the secret does not exist"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("The session does not exist"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("Secret.Error.NoSession"));
}

// QtKeychain reaches the Secret Service through libsecret, which opens one session per process
// with the daemon it first met and keeps it for good. Dropping libsecret's shared service makes
// the next call connect and open a session anew. False where libsecret is not what answers.
bool renewSecretServiceSession()
{
    using Disconnect = void (*)();
    static const Disconnect disconnect = [] {
        QLibrary library(QStringLiteral("secret-1"), 0); // stays loaded: QtKeychain loads it too
        return reinterpret_cast<Disconnect>(library.resolve("secret_service_disconnect"));
    }();
    if (!disconnect)
        return false;
    disconnect();
    return true;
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
        // What never got its answer is released with the process: no callback can come now
        // that the thread has ended.
        for (auto running = m_running.cbegin(); running != m_running.cend(); ++running) {
            delete running.value()->relay;
            delete running.key();
        }
        for (const RequestPtr& request : qAsConst(m_parked))
            delete request->relay;
    }

    void submit(const RequestPtr& request)
    {
        request->relay->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            this, [this, request] { start(request); }, Qt::QueuedConnection);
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
    // The default collection's Locked property; no reply when the store or the collection
    // is not there (or the store does not answer within two seconds).
    static QDBusMessage askDefaultCollectionLocked()
    {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets/aliases/default"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        ask << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        ask.setAutoStartService(false);
        return QDBusConnection::sessionBus().call(ask, QDBus::Block, 2000);
    }

    static bool defaultCollectionLocked(const QDBusMessage& reply)
    {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            && reply.arguments().first().value<QDBusVariant>().variant().toBool();
    }

    // After a failed call, by that answer: whether the desktop has a store at all, that is
    // whether the bus found no one to ask. One that is there and failed (a time-out) is asked
    // again. A store that answers itself, even that its default collection is not there (the
    // user deleted the login keyring: GNOME Keyring says "unknown method" then), runs: it is
    // one that failed, not a desktop without a key service, which the sign-in page would tell
    // at every start.
    static bool storeIsAbsent(const QDBusMessage& reply)
    {
        if (reply.type() == QDBusMessage::ReplyMessage)
            return false;
        const QString error = reply.errorName();
        return !QDBusConnection::sessionBus().isConnected()
            || error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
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
        const QDBusMessage collection = askDefaultCollectionLocked();
        // Declined stands while there is still no collection: one made since (the keyring's
        // manager, a new daemon) is written into.
        if (g_collectionDeclined && collection.type() == QDBusMessage::ReplyMessage)
            g_collectionDeclined = false;
        if (g_collectionDeclined && (request->kind == Kind::Write || request->kind == Kind::Probe)) {
            answer(request, SecretStore::Status::Declined, QString());
            return;
        }
        request->lockedAtStart = defaultCollectionLocked(collection);
        // A prompt may be up for a while: tell meanwhile that the keyring is waited for.
        if (request->lockedAtStart)
            setWaiting(request, true);
        // A locked store answers a removal as done and keeps the secret: the removal waits
        // for the unlock like a refused write.
        if (request->kind == Kind::Remove && request->lockedAtStart) {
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
        const int attempt = ++m_attempts;
        request->attempt = attempt;
        ++request->tries;
        m_running.insert(job, request);
        connect(job, &QKeychain::Job::finished, this, [this, request](QKeychain::Job* finished) {
            m_running.remove(finished);
            request->attempt = 0;
            if (request->answered) {
                takeBackLateWrite(request, finished->error());
                return;
            }
            finish(request, finished);
        });
        job->start();
        // A store that keeps a call without an answer has a prompt up, or hangs: the watch
        // says so within seconds, and the call is answered as failed after a while.
        QTimer::singleShot(g_timings.tellAfterMs, this, [request, attempt] {
            if (request->attempt == attempt)
                setWaiting(request, true);
        });
        QTimer::singleShot(g_timings.giveUpAfterMs, this, [request, attempt] {
            if (request->attempt != attempt)
                return;
            qCWarning(lcSecrets) << "the secret store has not answered for" << g_timings.giveUpAfterMs
                                 << "ms; given up";
            answer(request, SecretStore::Status::Failed, QString());
        });
    }

    void finish(const RequestPtr& request, QKeychain::Job* finished)
    {
        const QKeychain::Error error = finished->error();
        // A locked store refuses a write, and finds nothing to read or remove: any answer
        // but success from a store that is locked waits for the unlock. One unlocked while
        // the call ran sent its signal before the call was parked: the call is made again now.
        // Asked once for the answers below: the call blocks for up to two seconds.
        const QDBusMessage collection
            = error != QKeychain::NoError ? askDefaultCollectionLocked() : QDBusMessage();
        const bool lockedNow = error != QKeychain::NoError && defaultCollectionLocked(collection);
        if (error != QKeychain::NoError && request->lockedAtStart && !lockedNow) {
            start(request);
            return;
        }
        if (error != QKeychain::NoError && (isLockedRefusal(error) || lockedNow)) {
            park(request);
            return;
        }
        if (error != QKeychain::NoError && !request->sessionRenewed && isStaleSession(finished->errorString())
            && renewSecretServiceSession()) {
            qCWarning(lcSecrets) << "the keyring no longer knows the session of this run (its daemon"
                                    " restarted): opening a new one";
            request->sessionRenewed = true;
            start(request);
            return;
        }
        SecretStore::Status status = SecretStore::Status::Ok;
        if (error != QKeychain::NoError && collection.type() != QDBusMessage::ReplyMessage
            && isDeclinedCollection(finished->errorString())) {
            qCWarning(lcSecrets) << "the prompt to make a keyring was dismissed:" << finished->errorString();
            g_collectionDeclined = true;
            status = SecretStore::Status::Declined;
        } else if (error == QKeychain::EntryNotFound) {
            status = request->kind == Kind::Remove ? SecretStore::Status::Ok : SecretStore::Status::NotFound;
        } else if (error != QKeychain::NoError && storeIsAbsent(collection)) {
            qCWarning(lcSecrets) << "no secret store keeps secrets here:" << finished->errorString();
            status = SecretStore::Status::Unavailable;
        } else if (error != QKeychain::NoError) {
            if (request->tries < g_timings.tries) {
                qCWarning(lcSecrets) << "the secret store failed:" << finished->errorString()
                                     << "- trying again";
                request->attempt = -1; // a pause, not an answer
                QTimer::singleShot(g_timings.retryPauseMs, this, [this, request] { start(request); });
                return;
            }
            qCWarning(lcSecrets) << "the secret store failed:" << finished->errorString();
            status = SecretStore::Status::Failed;
        }
        QString secret;
        if (request->kind == Kind::Read && status == SecretStore::Status::Ok)
            secret = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
        if (request->kind == Kind::Probe && status == SecretStore::Status::Ok)
            removeQuietly(request->service, kProbeKey);
        answer(request, status, secret);
    }

    static void answer(const RequestPtr& request, SecretStore::Status status, const QString& secret)
    {
        setWaiting(request, false);
        request->answered = true;
        emit request->relay->answered(int(status), secret);
        request->relay->deleteLater();
        request->relay = nullptr;
    }

    // A write (or probe) that lands after its call was given up is removed again: the caller
    // was told that it failed, so nothing marks it.
    static void takeBackLateWrite(const RequestPtr& request, QKeychain::Error error)
    {
        if (error != QKeychain::NoError || (request->kind != Kind::Write && request->kind != Kind::Probe))
            return;
        removeQuietly(request->service, request->kind == Kind::Probe ? kProbeKey : request->key);
    }

    static void removeQuietly(const QString& service, const QString& key)
    {
        auto* cleanUp = new QKeychain::DeletePasswordJob(service);
        cleanUp->setAutoDelete(true);
        cleanUp->setKey(key);
        cleanUp->start();
    }

    void park(const RequestPtr& request)
    {
        qCDebug(lcSecrets) << "the secret store is locked; waiting for it to be unlocked";
        request->tries = 0;
        request->sessionRenewed = false;
        setWaiting(request, true);
        m_parked.append(request);
    }

    QThread m_thread;
    QList<RequestPtr> m_parked;
    QHash<QKeychain::Job*, RequestPtr> m_running;
    int m_attempts = 0;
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

void SecretStore::askAgainForACollection()
{
    g_collectionDeclined = false;
}

void SecretStore::setTimings(const Timings& timings)
{
    g_timings = timings;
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
