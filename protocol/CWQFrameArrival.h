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
    // Whether a frame that spent more than one read arriving was finished since the last call,
    // at leastBytesPerSecond or faster over its whole arrival: the link keeps a slow link's pace.
    bool takeFinishedAtPace(qint64 leastBytesPerSecond);
    // The frame begun is let come at its own pace instead of being judged by the window, at most
    // for as long as its size takes at leastBytesPerSecond, and never less than floorMs. The
    // requests behind it age from now: each is answered only after it, and its sender hears so
    // at its usual time-out instead of waiting without a word for as long as it trickles.
    void letTrickle(qint64 now, qint64 leastBytesPerSecond, qint64 floorMs);
    bool trickling() const { return m_begun && m_letSince > 0; }
    bool pastTrickleBound(qint64 now) const { return trickling() && now > m_letUntil; }
    // Where the age of a pending request starts for a time-out sweep at now: while a frame
    // arrives, now (the server answers in order, so the replies behind it wait with it), or when
    // it was let trickle; after a frame that a sweep waited for, its end (those replies come
    // right behind it); else 0.
    qint64 ageFrom(qint64 now);

private:
    void frameDone(qint64 now);

    bool m_begun = false;
    bool m_waitedFor = false;
    qint64 m_begunAt = 0;
    qint64 m_windowSince = 0;
    qint64 m_windowBytes = 0;
    qint64 m_buffered = 0;
    qint64 m_total = 0;
    qint64 m_lastWaitedEnd = 0;
    qint64 m_letSince = 0;
    qint64 m_letUntil = 0;
    // The last frame begun and finished since takeFinishedAtPace looked: its size and duration.
    qint64 m_finishedBytes = 0;
    qint64 m_finishedMs = -1;
};
