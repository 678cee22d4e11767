#include "core/CWQFetchGate.h"

#include <QElapsedTimer>
#include <QRunnable>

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

bool CWQFetchGate::start(const QString& address, std::function<void()> job)
{
    {
        QMutexLocker locker(&m_lock);
        const auto refused = m_refusedUntil.constFind(address);
        if (refused != m_refusedUntil.constEnd() && refused.value() > monotonicNow())
            return false;
        if (m_inFlight.contains(address))
            return false;
        m_inFlight.insert(address);
    }
    m_pool.start(QRunnable::create([this, address, job = std::move(job)] {
        job();
        QMutexLocker locker(&m_lock);
        m_inFlight.remove(address);
    }));
    return true;
}

void CWQFetchGate::refuse(const QString& address)
{
    QMutexLocker locker(&m_lock);
    const qint64 now = monotonicNow();
    if (m_refusedUntil.size() >= kMaxRemembered)
        forgetExpired(now);
    // Still full of live refusals: some go early rather than the memory growing.
    while (m_refusedUntil.size() >= kMaxRemembered)
        m_refusedUntil.erase(m_refusedUntil.begin());
    m_refusedUntil.insert(address, now + kRefusalMemoryMs);
}

bool CWQFetchGate::isRefused(const QString& address) const
{
    QMutexLocker locker(&m_lock);
    const auto refused = m_refusedUntil.constFind(address);
    return refused != m_refusedUntil.constEnd() && refused.value() > monotonicNow();
}

void CWQFetchGate::forgetExpired(qint64 now)
{
    for (auto it = m_refusedUntil.begin(); it != m_refusedUntil.end();)
        it = it.value() <= now ? m_refusedUntil.erase(it) : std::next(it);
}

void CWQFetchGate::stop()
{
    m_pool.clear();
    m_pool.waitForDone();
    // Jobs dropped by clear() never ran: their addresses are free again.
    QMutexLocker locker(&m_lock);
    m_inFlight.clear();
}

bool CWQFetchGate::waitForDone(int msecs)
{
    return m_pool.waitForDone(msecs);
}
