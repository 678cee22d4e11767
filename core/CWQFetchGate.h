#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>

// Where every fetch a message causes runs (its rich content, the pictures whose address a sender
// wrote): on a few threads of its own, so no host that answers slowly, or never, can hold the
// global pool that voice clips, scaled copies of pictures, read marks and pre-login requests
// wait for. At most one fetch per address runs or waits at a time, and an address whose fetch
// failed or whose answer was refused is not asked again for kRefusalMemoryMs. The bounds of a
// single fetch (bytes, deadline, rate) are CWQWebFetch's.
class CWQFetchGate {
public:
    static constexpr int kThreads = 3;
    static constexpr qint64 kRefusalMemoryMs = 10 * 60 * 1000;
    // Addresses remembered at most; a sender cannot grow the memory without end.
    static constexpr int kMaxRemembered = 4096;

    static CWQFetchGate* instance();

    // Queues job, which fetches address, on the gate's threads. False, and job dropped, when the
    // address is refused for now or already has a fetch running or waiting.
    bool start(const QString& address, std::function<void()> job);
    // The fetch of address failed or its answer cannot be kept: not asked again for a while.
    void refuse(const QString& address);
    bool isRefused(const QString& address) const;
    // At shut-down: drops what waits and waits for what runs (a running fetch ends when the
    // registry's quit status is set).
    void stop();
    // Waits for the fetches queued so far; false after msecs.
    bool waitForDone(int msecs = -1);

private:
    CWQFetchGate();
    void forgetExpired(qint64 now);

    QThreadPool m_pool;
    mutable QMutex m_lock;
    QSet<QString> m_inFlight;
    // Address -> the monotonic time (ms) its refusal ends.
    QHash<QString, qint64> m_refusedUntil;
};
