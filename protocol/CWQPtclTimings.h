#pragma once

#include <QtGlobal>

// The intervals and limits of a platform connection, in ms. The defaults are the
// service's; tests shorten them.
struct CWQPtclTimings {
    int checkIntervalMs = 10000;
    // Age after which a request without its reply, or a packet still queued, fails or is resent.
    qint64 requestTimeoutMs = 10000;
    // A packet in the resend queue that may neither be resent nor wait fails once older than this.
    qint64 resendLimitMs = 180000;
    qint64 heartbeatBusyMs = 10000;
    qint64 heartbeatIdleMs = 60000;
    qint64 reconnectBusyMs = 45000;
    qint64 reconnectIdleMs = 180000;
    int reconnectPauseMs = 500;
    // A server that cannot be reached is tried again at the reconnection's pause this many
    // series of attempts (about ten seconds: a server that restarts is back sooner, and the user
    // sees the client back within about a second), then at a pause that doubles up to
    // unreachablePauseMostMs, so a server that stays away is not knocked at several times a
    // second for ever. A connection whose set-up the server refuses or leaves unanswered waits
    // up to the check interval, without the quick series.
    int unreachableQuickSeries = 10;
    int unreachablePauseMostMs = 10000;
    // A frame begun that gets no byte for this long is stalled (a server that wrote part of a
    // frame and then nothing) and the stream is rebuilt; a slow link that still brings bytes is not.
    int partialFrameMs = 5000;
    // A frame begun whose bytes come slower than this, over a window of frameArrivalWindowMs,
    // does not come in any useful time (a reply trickling in at a few bytes a second): the
    // server counts as not answering. One that keeps coming faster finishes however large: the
    // largest reply of the service, 5 MB on the wire, takes about ten minutes at 8 KB/s.
    qint64 frameArrivalLeastBytesPerSecond = 512;
    qint64 frameArrivalWindowMs = 10000;
    // A reply cut for its slowness this many times in a row is not asked for again: its request
    // fails with a word for the user, so a link too slow for it does not fetch its start for ever.
    int mostSlowCuts = 3;
    // Credentials the proxy refused are tried again after this pause, unless set again sooner.
    int refusedRetryMs = 60000;
    int connectWaitsMs[3] = { 30000, 20000, 1000 };
    // On a requested stop, how long the last frames may take to leave, and the sign-out's answer
    // (or the server's hang-up) to come, before the socket closes.
    int gracefulCloseMs = 3000;

    // The pause before the next series after failedSeries failed ones: the reconnection's pause
    // for the first quickSeries ones, then doubling, up to mostMs.
    int retryPauseMs(int failedSeries, int mostMs, int quickSeries = 0) const
    {
        const int doublings = failedSeries < quickSeries ? 0 : failedSeries - quickSeries + (quickSeries > 0);
        return int(qMin<qint64>(qint64(reconnectPauseMs) << qBound(0, doublings, 16), mostMs));
    }
};
