#pragma once

#include "core/CWQTaskQueue.h"
#include "protocol/CWQPtclTimings.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QThread>

#include <limits>

class CWQPtclBase;

// A frame received by a platform's connection, as handed to its frame-processing thread.
struct ReceivedFrame {
    quint64 uPlatId = 0;
    QByteArray frame;
};

// Per platform: matches replies to their pending requests, has the handlers create
// packets for pushes, offers every packet to the handlers and acknowledges pushes.
// Also keeps the table of requests that wait for their reply. Frames that queued up while
// it worked, and whose handlers only store and notify, share one store transaction; their
// pushes are acknowledged once it is committed.
class CWQDataProcessThread : public QThread {
    Q_OBJECT
public:
    // As now for failTimedOut: every pending request counts as overdue.
    static constexpr qint64 kAllOverdue = std::numeric_limits<qint64>::max();

    explicit CWQDataProcessThread(quint64 uPlatId);
    ~CWQDataProcessThread() override;

    void pushFrame(quint64 uPlatId, const QByteArray& frame);
    bool takeFrame(ReceivedFrame& out);
    void clearFrames();

    // Stores a sent request under its seq. An older request still waiting under the
    // same seq (the counter wrapped) is failed, not silently replaced.
    void addPendingRequest(CWQPtclBase* packet);
    CWQPtclBase* takeRequest(quint16 seq);
    bool isPending(quint16 seq) const;
    int pendingCount() const;

    // Sweeps the pending requests of the platform. On a reconnect (dropOnReconnect) the
    // flagged ones are dropped and the resendable ones moved to resendQueue, whatever their
    // age: they were written on the connection that is gone. Otherwise overdue ones are
    // failed, or, when resendable, offered to the handlers as unanswered and moved to
    // resendQueue unless a handler ends them. A request's age counts from its packing, or from
    // ageFrom when that is later: while a large reply arrives over a slow link, the requests
    // whose replies come behind it wait with it. A failed one hears failText (empty: that it is
    // offline). Returns how many were pending when the sweep began.
    int failTimedOut(quint64 uPlatId, qint64 now, bool dropOnReconnect, QList<CWQPtclBase*>* resendQueue,
        const CWQPtclTimings& timings = CWQPtclTimings(), qint64 ageFrom = 0,
        const QString& failText = QString());

    void stop();

protected:
    void run() override;

private:
    static constexpr int kMostFramesInBatch = 64;
    static constexpr qint64 kMostBatchMs = 20;

    // Acknowledgements of pushes go into acks when given (a batch sends them once it is stored).
    void processFrame(const ReceivedFrame& received, QList<CWQPtclBase*>* acks = nullptr);
    bool storesInBatch(const ReceivedFrame& received) const;
    // Handles first and the frames queued behind it in one store transaction.
    void processBatch(const ReceivedFrame& first);

    CWQTaskQueue<ReceivedFrame> _frames;
    mutable QMutex _pendingMutex;
    QMap<quint16, CWQPtclBase*> _pending;
    quint64 _lastSendOrder = 0;
    quint64 uPlatId;
};
