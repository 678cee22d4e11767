#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>

// Where every fetch a message causes runs (its rich content, the pictures whose address a sender
// wrote): on a few threads of its own, so no host that answers slowly, or never, can hold the
// global pool that voice clips, scaled copies of pictures, read marks and pre-login requests
// wait for. Fair between hosts: at most one fetch per host runs at a time, the others of that
// host wait in a bounded queue, so one silent host holds one thread and never the pictures of
// another. An address has one fetch running or waiting at a time. An address whose answer was
// refused, and a host that gave no answer, are not asked again for kRefusalMemoryMs. The bounds
// of a single fetch (bytes, deadline, rate) are CWQWebFetch's.
class CWQFetchGate {
public:
    static constexpr int kThreads = 3;
    static constexpr qint64 kRefusalMemoryMs = 10 * 60 * 1000;
    // Addresses and hosts remembered at most; a sender cannot grow the memory without end.
    static constexpr int kMaxRemembered = 4096;
    // Fetches waiting at most, in all and for one host.
    static constexpr int kMaxWaiting = 256;
    static constexpr int kMaxWaitingPerHost = 16;

    static CWQFetchGate* instance();

    // Queues job, which fetches address, on the gate's threads. False, and job dropped, when the
    // address or its host is refused for now, the address already has a fetch running or
    // waiting, or the queue (its host's share of it) is full. A job still waiting when its host
    // is refused is dropped then: dropped, when given, runs in its place (on the refusing thread).
    bool start(const QString& address, std::function<void()> job, std::function<void()> dropped = {});
    // The answer at address cannot be kept: the address is not asked again for a while.
    void refuse(const QString& address);
    // The host of address gave no answer (or one cut by the time bounds): none of its addresses
    // is asked for a while, and those waiting are dropped.
    void refuseHost(const QString& address);
    // The address, or its host, is refused for now.
    bool isRefused(const QString& address) const;
    // The address has a fetch running or waiting.
    bool isPending(const QString& address) const;
    // At shut-down: drops what waits and waits for what runs (a running fetch ends when the
    // registry's quit status is set).
    void stop();
    // Waits for the fetches queued so far; false after msecs.
    bool waitForDone(int msecs = -1);

private:
    struct Waiting {
        QString address;
        std::function<void()> job;
        std::function<void()> dropped;
    };

    CWQFetchGate();
    static QString hostOf(const QString& address);
    bool refusedLocked(const QString& key, qint64 now) const;
    void rememberLocked(const QString& key, qint64 now);
    void forgetExpired(qint64 now);
    // Starts the waiting fetches of hosts that have none running. Under m_lock.
    void dispatchLocked();
    void run(const QString& host, const Waiting& fetch);

    QThreadPool m_pool;
    mutable QMutex m_lock;
    // Addresses running or waiting.
    QSet<QString> m_pending;
    // Hosts with a fetch running.
    QSet<QString> m_busyHosts;
    // Host -> its waiting fetches, oldest first; m_hostOrder gives the hosts' turns.
    QHash<QString, QList<Waiting>> m_waiting;
    QList<QString> m_hostOrder;
    int m_waitingCount = 0;
    // Address or "host:" + host -> the monotonic time (ms) its refusal ends.
    QHash<QString, qint64> m_refusedUntil;
};
