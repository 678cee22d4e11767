#include "platform/SecretStore.h"

#include <qt5keychain/keychain.h>

#include <QDebug>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "vokara.platform.secrets")

enum class Kind { Read, Write, Remove };

// The thread every job runs on, with its own event loop for the store's replies; it ends
// with the process.
class SecretThread {
public:
    SecretThread()
    {
        m_thread.setObjectName(QStringLiteral("secret-store"));
        m_context.moveToThread(&m_thread);
        m_thread.start();
    }
    ~SecretThread()
    {
        m_thread.quit();
        m_thread.wait();
    }
    QObject* context() { return &m_context; }

private:
    QThread m_thread;
    QObject m_context;
};

SecretThread& secretThread()
{
    static SecretThread thread;
    return thread;
}

struct Answer {
    QSemaphore done;
    SecretStore::Status status = SecretStore::Status::Unavailable;
    QString secret;
};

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

// Runs one job on the store's thread and waits for its answer; a store that does not
// answer in time counts as unavailable, and its late answer goes nowhere.
std::shared_ptr<Answer> runJob(Kind kind, const QString& service, const QString& key, const QString& secret)
{
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(secretThread().context(), [=] {
        QKeychain::Job* job = nullptr;
        if (kind == Kind::Read)
            job = new QKeychain::ReadPasswordJob(service);
        else if (kind == Kind::Write)
            job = new QKeychain::WritePasswordJob(service);
        else
            job = new QKeychain::DeletePasswordJob(service);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        if (kind == Kind::Write)
            static_cast<QKeychain::WritePasswordJob*>(job)->setTextData(secret);
        QObject::connect(job, &QKeychain::Job::finished, [answer, kind](QKeychain::Job* finished) {
            answer->status = statusOf(finished->error());
            if (answer->status == SecretStore::Status::Unavailable)
                qCWarning(lcSecrets) << "the secret store refused:" << finished->errorString();
            if (kind == Kind::Read && answer->status == SecretStore::Status::Ok)
                answer->secret = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
            answer->done.release();
        });
        job->start();
    }, Qt::QueuedConnection);
    if (!answer->done.tryAcquire(1, SecretStore::kWaitMs)) {
        qCWarning(lcSecrets) << "the secret store did not answer";
        return std::make_shared<Answer>();
    }
    return answer;
}

} // namespace

SecretStore::SecretStore(const QString& service)
    : m_service(service)
{
}

SecretStore::Status SecretStore::read(const QString& key, QString* secret) const
{
    const auto answer = runJob(Kind::Read, m_service, key, QString());
    if (secret)
        *secret = answer->secret;
    return answer->status;
}

SecretStore::Status SecretStore::write(const QString& key, const QString& secret) const
{
    return runJob(Kind::Write, m_service, key, secret)->status;
}

SecretStore::Status SecretStore::remove(const QString& key) const
{
    const Status status = runJob(Kind::Remove, m_service, key, QString())->status;
    return status == Status::NotFound ? Status::Ok : status;
}

bool SecretStore::isAvailable() const
{
    // A service can answer reads and still have no collection to write into: only a
    // written secret shows that it keeps one.
    const QString probe = QStringLiteral("availability probe");
    if (write(probe, probe) != Status::Ok)
        return false;
    remove(probe);
    return true;
}
