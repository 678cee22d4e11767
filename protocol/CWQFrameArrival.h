#pragma once

#include <QtGlobal>

// Watches the frame a connection has begun to receive: since when it arrives, how fast its
// bytes come, and whether the requests waiting behind it are to wait with it. Times in ms.
class CWQFrameArrival {
public:
    // After a read was cut into frames: completed tells whether a frame was cut from it,
    // buffered is what is left of the stream (the start of the next frame, if any) and total
    // that frame's whole size with its length field (0 while its length is not in yet).
    void afterRead(qint64 now, bool completed, int buffered, qint64 total);
    // The stream is gone (a new connection); nothing arrives.
    void clear();
    bool arriving() const { return m_begun; }
    // Whether the frame begun makes too little progress: fewer than leastBytesPerSecond came in
    // the window of windowMs (or more) that ends now. A slow link's frame finishes however large;
    // a trickle does not keep the stream. Each window that passes starts the next one.
    bool tooSlow(qint64 now, qint64 windowMs, qint64 leastBytesPerSecond);
    // Where the age of a pending request starts for a time-out sweep at now: while a frame
    // arrives, now (the server answers in order, so the replies behind it wait with it); after
    // a frame that a sweep waited for, its end (those replies come right behind it); else 0.
    qint64 ageFrom(qint64 now);

private:
    void frameDone(qint64 now);

    bool m_begun = false;
    bool m_waitedFor = false;
    qint64 m_windowSince = 0;
    qint64 m_windowBytes = 0;
    qint64 m_buffered = 0;
    qint64 m_total = 0;
    qint64 m_lastWaitedEnd = 0;
};
