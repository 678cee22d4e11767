#include "core/CWQFetchGate.h"

#include <QElapsedTimer>
#include <QRunnable>
#include <QUrl>

namespace {

qint64 monotonicNow()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

const QString kHostKey = QStringLiteral("host:");

// How often waitForDone looks again while fetches wait for their host.
constexpr int kLookAgainMs = 100;

} // namespace

CWQFetchGate::CWQFetchGate()
{
    m_pool.setMaxThreadCount(kThreads);
}

CWQFetchGate* CWQFetchGate::instance()
{
    // Never destroyed: a pool destroyed among the statics would wait for fetches whose
    // network objects Qt has already torn down; shut-down stops it first.
    static CWQFetchGate* gate = new CWQFetchGate();
    return gate;
}

QString CWQFetchGate::hostOf(const QString& address)
{
    // Every port of a host is the host: a sender cannot make one silent machine many.
    const QString host = QUrl(address, QUrl::TolerantMode).host().toLower();
    return kHostKey + (host.isEmpty() ? address : host);
}

bool CWQFetchGate::refusedLocked(const QString& key, qint64 now) const
{
    const auto refused = m_refusedUntil.constFind(key);
    return refused != m_refusedUntil.constEnd() && refused.value() > now;
}

bool CWQFetchGate::start(const QString& address, std::function<void()> job, std::function<void()> dropped)
{
    QMutexLocker locker(&m_lock);
    const QString host = hostOf(address);
    const qint64 now = monotonicNow();
    if (refusedLocked(address, now) || refusedLocked(host, now) || m_pending.contains(address))
        return false;
    QList<Waiting>& queue = m_waiting[host];
    if (m_waitingCount >= kMaxWaiting || queue.size() >= kMaxWaitingPerHost) {
        if (queue.isEmpty())
            m_waiting.remove(host);
        return false;
    }
    if (queue.isEmpty())
        m_hostOrder.append(host);
    queue.append(Waiting { address, std::move(job), std::move(dropped) });
    ++m_waitingCount;
    m_pending.insert(address);
    dispatchLocked();
    return true;
}

void CWQFetchGate::dispatchLocked()
{
    for (int i = 0; i < m_hostOrder.size() && m_busyHosts.size() < kThreads;) {
        const QString host = m_hostOrder.at(i);
        if (m_busyHosts.contains(host)) {
            ++i;
            continue;
        }
        QList<Waiting>& queue = m_waiting[host];
        Waiting next = queue.takeFirst();
        --m_waitingCount;
        // The host goes to the end of the turns: its next fetch comes after the other hosts'.
        m_hostOrder.removeAt(i);
        if (queue.isEmpty())
            m_waiting.remove(host);
        else
            m_hostOrder.append(host);
        m_busyHosts.insert(host);
        m_pool.start(QRunnable::create([this, host, next = std::move(next)] { run(host, next); }));
    }
}

void CWQFetchGate::run(const QString& host, const Waiting& fetch)
{
    fetch.job();
    QMutexLocker locker(&m_lock);
    m_pending.remove(fetch.address);
    m_busyHosts.remove(host);
    dispatchLocked();
}

void CWQFetchGate::rememberLocked(const QString& key, qint64 now)
{
    if (m_refusedUntil.size() >= kMaxRemembered)
        forgetExpired(now);
    // Still full of live refusals: some go early rather than the memory growing.
    while (m_refusedUntil.size() >= kMaxRemembered)
        m_refusedUntil.erase(m_refusedUntil.begin());
    m_refusedUntil.insert(key, now + kRefusalMemoryMs);
}

void CWQFetchGate::refuse(const QString& address)
{
    QMutexLocker locker(&m_lock);
    rememberLocked(address, monotonicNow());
}

void CWQFetchGate::refuseHost(const QString& address)
{
    const QString host = hostOf(address);
    QList<Waiting> dropped;
    {
        QMutexLocker locker(&m_lock);
        rememberLocked(host, monotonicNow());
        dropped = m_waiting.take(host);
        m_hostOrder.removeAll(host);
        m_waitingCount -= dropped.size();
        for (const Waiting& fetch : qAsConst(dropped))
            m_pending.remove(fetch.address);
    }
    for (const Waiting& fetch : qAsConst(dropped))
        if (fetch.dropped)
            fetch.dropped();
}

bool CWQFetchGate::isRefused(const QString& address) const
{
    QMutexLocker locker(&m_lock);
    const qint64 now = monotonicNow();
    return refusedLocked(address, now) || refusedLocked(hostOf(address), now);
}

bool CWQFetchGate::isPending(const QString& address) const
{
    QMutexLocker locker(&m_lock);
    return m_pending.contains(address);
}

void CWQFetchGate::forgetExpired(qint64 now)
{
    for (auto it = m_refusedUntil.begin(); it != m_refusedUntil.end();)
        it = it.value() <= now ? m_refusedUntil.erase(it) : std::next(it);
}

void CWQFetchGate::stop()
{
    {
        // What waits never runs: its addresses are free again.
        QMutexLocker locker(&m_lock);
        for (const QList<Waiting>& queue : qAsConst(m_waiting))
            for (const Waiting& fetch : queue)
                m_pending.remove(fetch.address);
        m_waiting.clear();
        m_hostOrder.clear();
        m_waitingCount = 0;
    }
    m_pool.waitForDone();
}

bool CWQFetchGate::waitForDone(int msecs)
{
    QElapsedTimer clock;
    clock.start();
    // A fetch that ends starts the next of its host: the pool alone may be idle between them.
    for (;;) {
        const int left = msecs < 0 ? -1 : int(qMax<qint64>(0, msecs - clock.elapsed()));
        bool waiting = false;
        {
            QMutexLocker locker(&m_lock);
            waiting = !m_pending.isEmpty();
        }
        if (!waiting)
            return m_pool.waitForDone(left);
        if (left == 0)
            return false;
        m_pool.waitForDone(left < 0 ? kLookAgainMs : qMin(left, kLookAgainMs));
    }
}
