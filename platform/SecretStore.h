#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Reports whether some call of the secret store waits for the desktop to unlock it. Lives
// on the application's thread (the thread that first asked, when there is no application).
class SecretStoreWatch : public QObject {
    Q_OBJECT
public:
    bool isWaiting() const { return m_waiting; }

signals:
    void waitingChanged(bool waiting);

private:
    friend class SecretStoreWaits;
    bool m_waiting = false;
};

// The desktop's secret store (the Secret Service of GNOME Keyring, or KWallet) through
// QtKeychain: one secret per key under the program's service name, never a copy on disk.
// A call returns at once: the store is asked on a thread of its own and the answer comes
// queued to the context object's thread, never when the context is gone. A store that is
// there but locked is waited for until the user unlocks it, however long that takes (the
// watch tells meanwhile); only a store that is absent answers Unavailable. A store that is
// there and fails (a time-out) is asked again a few times, then answers Failed; a call it
// keeps without an answer (a prompt nobody sees) sets the watch within seconds and is
// answered Failed after a while. A prompt to make a collection that the user dismissed is
// put up once: it is never asked again a few times.
class SecretStore {
public:
    // Declined: the store has no collection to write into and the user dismissed its prompt
    // to make one; later writes and probes answer so at once, without a prompt, until
    // askAgainForACollection(), or while a collection is there.
    enum class Status { Ok, NotFound, Unavailable, Failed, Declined };
    struct Timings {
        int tellAfterMs = 3000;
        int giveUpAfterMs = 60000;
        int retryPauseMs = 2000;
        int tries = 3;
    };
    using Answer = std::function<void(Status status, const QString& secret)>;

    explicit SecretStore(const QString& service);

    void read(const QString& key, QObject* context, Answer answer) const;
    void write(const QString& key, const QString& secret, QObject* context, Answer answer) const;
    // Ok also when there was nothing under the key.
    void remove(const QString& key, QObject* context, Answer answer) const;
    // Whether a store keeps secrets on this desktop: a service can answer reads and still have
    // no collection to write into, so a probe is written and removed.
    void probe(QObject* context, Answer answer) const;

    // A new sign-in: the next write may put the prompt to make a collection up again.
    static void askAgainForACollection();

    static SecretStoreWatch* watch();
    // For tests: shorter waits. Set before the first call.
    static void setTimings(const Timings& timings);

private:
    QString m_service;
};
