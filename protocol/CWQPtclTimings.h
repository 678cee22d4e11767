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
    // The longest pause between two series of connection attempts to a server that cannot be
    // reached (the reconnection's own pause comes on top): the user sees the client back within
    // about a second of the server's return. A connection whose set-up the server refuses or
    // leaves unanswered waits up to the check interval instead.
    int unreachablePauseMostMs = 500;
    // A frame begun that gets no byte for this long is stalled (a server that wrote part of a
    // frame and then nothing) and the stream is rebuilt; a slow link that still brings bytes is not.
    int partialFrameMs = 5000;
    int connectWaitsMs[3] = { 30000, 20000, 1000 };

    // The pause before the next series after failedSeries failed ones: it doubles, up to mostMs.
    int retryPauseMs(int failedSeries, int mostMs) const
    {
        return int(qMin<qint64>(qint64(reconnectPauseMs) << qBound(0, failedSeries, 16), mostMs));
    }
};
