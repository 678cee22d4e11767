/*
 * Keeps the record of one partly received frame, using times the caller passes in. afterRead
 * opens, updates and closes the record, tooSlow and letTrickle deal with its pace, and ageFrom
 * tells a time-out sweep where to start counting. There is no lock inside, so use from several
 * threads needs one outside.
 */
#include "protocol/CWQFrameArrival.h"

void CWQFrameArrival::afterRead(qint64 now, bool completed, int buffered, qint64 total)
{
    // Closing comes first, so bytes left behind a completed frame open a fresh record in this same
    // call.
    if (completed || buffered == 0)
        frameDone(now);
    if (buffered == 0)
        return;
    if (!m_begun) {
        m_begun = true;
        m_begunAt = now;
        m_windowSince = now;
        // Bytes already here are the baseline and do not count as progress.
        m_windowBytes = buffered;
    }
    m_buffered = buffered;
    m_total = total;
}

void CWQFrameArrival::frameDone(qint64 now)
{
    // m_waitedFor is set by ageFrom, so an end is noted only if a sweep saw this frame arriving.
    if (m_begun && m_waitedFor)
        m_lastWaitedEnd = now;
    if (m_begun && m_total > 0) {
        m_finishedBytes = m_total;
        m_finishedMs = now - m_begunAt;
    }
    m_begun = false;
    m_waitedFor = false;
    m_letSince = 0;
    m_letUntil = 0;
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
    // Cross-multiplied to avoid rounding: at 1000 bytes per second over 5000 ms, 4000 new bytes
    // give 4000000 < 5000000, too slow. The window is then left as it is.
    if ((m_buffered - m_windowBytes) * 1000 < leastBytesPerSecond * elapsed)
        return true;
    m_windowSince = now;
    m_windowBytes = m_buffered;
    return false;
}

bool CWQFrameArrival::takeFinishedAtPace(qint64 leastBytesPerSecond)
{
    if (m_finishedMs < 0)
        return false;
    const bool atPace = m_finishedBytes * 1000 >= leastBytesPerSecond * m_finishedMs;
    // -1 marks the result as consumed, so each finished frame is judged once at most.
    m_finishedMs = -1;
    return atPace;
}

void CWQFrameArrival::letTrickle(qint64 now, qint64 leastBytesPerSecond, qint64 floorMs)
{
    if (!m_begun || m_total <= 0)
        return;
    m_letSince = now;
    // Counted from the frame's beginning, not from now: 200000 bytes at 1000 per second allow
    // 200000 ms, unless floorMs is larger. The inner qMax prevents a division by zero.
    m_letUntil = m_begunAt + qMax(floorMs, m_total * 1000 / qMax<qint64>(1, leastBytesPerSecond));
}

qint64 CWQFrameArrival::ageFrom(qint64 now)
{
    if (m_begun) {
        m_waitedFor = true;
        return m_letSince > 0 ? m_letSince : now;
    }
    return m_lastWaitedEnd;
}
