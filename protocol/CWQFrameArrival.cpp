#include "protocol/CWQFrameArrival.h"

void CWQFrameArrival::afterRead(qint64 now, bool completed, int buffered, qint64 total)
{
    if (completed || buffered == 0)
        frameDone(now);
    if (buffered == 0)
        return;
    if (!m_begun) {
        m_begun = true;
        m_since = now;
        m_bytesAtStart = buffered;
    }
    m_buffered = buffered;
    m_total = total;
}

void CWQFrameArrival::frameDone(qint64 now)
{
    if (m_begun && m_waitedFor)
        m_lastWaitedEnd = now;
    m_begun = false;
    m_waitedFor = false;
}

void CWQFrameArrival::clear()
{
    *this = CWQFrameArrival();
}

bool CWQFrameArrival::hopeless(qint64 now, qint64 graceMs, qint64 mostMs) const
{
    const qint64 elapsed = now - m_since;
    if (!m_begun || m_total <= 0 || elapsed < graceMs)
        return false;
    const qint64 came = m_buffered - m_bytesAtStart;
    if (came <= 0)
        return true;
    return elapsed + (m_total - m_buffered) * elapsed / came > mostMs;
}

qint64 CWQFrameArrival::ageFrom(qint64 now)
{
    if (m_begun) {
        m_waitedFor = true;
        return now;
    }
    return m_lastWaitedEnd;
}
