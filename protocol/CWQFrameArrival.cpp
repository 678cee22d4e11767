#include "protocol/CWQFrameArrival.h"

void CWQFrameArrival::afterRead(qint64 now, bool completed, int buffered, qint64 total)
{
    if (completed || buffered == 0)
        frameDone(now);
    if (buffered == 0)
        return;
    if (!m_begun) {
        m_begun = true;
        m_windowSince = now;
        m_windowBytes = buffered;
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

bool CWQFrameArrival::tooSlow(qint64 now, qint64 windowMs, qint64 leastBytesPerSecond)
{
    const qint64 elapsed = now - m_windowSince;
    if (!m_begun || m_total <= 0 || elapsed < windowMs)
        return false;
    if ((m_buffered - m_windowBytes) * 1000 < leastBytesPerSecond * elapsed)
        return true;
    m_windowSince = now;
    m_windowBytes = m_buffered;
    return false;
}

qint64 CWQFrameArrival::ageFrom(qint64 now)
{
    if (m_begun) {
        m_waitedFor = true;
        return now;
    }
    return m_lastWaitedEnd;
}
