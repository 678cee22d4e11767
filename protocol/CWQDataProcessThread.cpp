/*
 * Works through a platform's received frames one at a time on its own thread, while other code can
 * add, take and sweep the requests that await replies. run() draws frames from _frames;
 * processFrame finds the packet for a frame, offers it to the link's handlers and then
 * acknowledges or deletes it, and processBatch does the same for several frames inside one store
 * transaction. The pending table is guarded by _pendingMutex, and whoever removes a packet from it
 * owns that packet. Handlers and failure deliveries are called with the mutex released.
 */
#include "protocol/CWQDataProcessThread.h"

#include "core/WQ.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/ProtocolLog.h"

#include <QElapsedTimer>

CWQDataProcessThread::CWQDataProcessThread(quint64 platId)
    : uPlatId(platId)
{
}

// Requests still pending are deleted without a failure being delivered, so their senders hear
// nothing from here.
CWQDataProcessThread::~CWQDataProcessThread()
{
    qCDebug(lcProtocol) << "~CWQDataProcessThread";
    QMutexLocker locker(&_pendingMutex);
    qDeleteAll(_pending);
    _pending.clear();
}

void CWQDataProcessThread::pushFrame(quint64 platId, const QByteArray& frame)
{
    _frames.push(ReceivedFrame { platId, frame });
}

bool CWQDataProcessThread::takeFrame(ReceivedFrame& out)
{
    return _frames.tryTake(out);
}

void CWQDataProcessThread::clearFrames()
{
    _frames.clear();
}

// Takes ownership of the packet; null is ignored. The swap happens under the lock, the failure of
// a superseded request after it.
void CWQDataProcessThread::addPendingRequest(CWQPtclBase* packet)
{
    if (!packet)
        return;
    CWQPtclBase* superseded = nullptr;
    {
        QMutexLocker locker(&_pendingMutex);
        // 0 means not numbered yet, so the first request gets 1. A packet that comes back after a
        // resend keeps its number and with it its place in the sending order.
        if (packet->sendOrder == 0)
            packet->sendOrder = ++_lastSendOrder;
        // operator[] inserts a null entry for a new seq, which leaves superseded null. The
        // reference points into the map and holds only under the lock.
        CWQPtclBase*& slot = _pending[packet->header.seq];
        // Adding the same packet again must not count as superseding it, or it would be failed
        // while still in the table.
        if (slot != packet)
            superseded = slot;
        slot = packet;
    }
    if (superseded) {
        qCDebug(lcProtocol) << "pending seq reused:" << packet->header.seq
                            << "type:" << superseded->header.ptclType;
        // Delivered outside the lock: QMutex is not recursive, so a receiver that sends a new
        // request from here would otherwise deadlock.
        CWQPtclBase::deliverFailure(superseded, PTCL_SEQ_REUSED, CWQFrameCodec::statusText(PTCL_SEQ_REUSED));
    }
}

// Finding and removing are one step under the lock, so a reply and a time-out sweep cannot both
// get the same packet. Returns null when nothing waits under seq; otherwise the caller owns the
// packet.
CWQPtclBase* CWQDataProcessThread::takeRequest(quint16 seq)
{
    QMutexLocker locker(&_pendingMutex);
    return _pending.take(seq);
}

// A snapshot: another thread may take the request as soon as the lock is released.
bool CWQDataProcessThread::isPending(quint16 seq) const
{
    QMutexLocker locker(&_pendingMutex);
    return _pending.contains(seq);
}

int CWQDataProcessThread::pendingCount() const
{
    QMutexLocker locker(&_pendingMutex);
    return _pending.size();
}

// Works in two phases: under the lock, packets leave the table for one of three lists; after it,
// failures are delivered and handlers asked, since both run code that may use the table again.
// Packets of other platforms stay untouched.
int CWQDataProcessThread::failTimedOut(quint64 platId, qint64 now, bool dropOnReconnect,
    QList<CWQPtclBase*>* resendQueue, const CWQPtclTimings& timings, qint64 ageFrom, const QString& failText)
{
    QList<CWQPtclBase*> failed;
    QList<CWQPtclBase*> resent;
    QList<CWQPtclBase*> unanswered;
    int count = 0;
    {
        QMutexLocker locker(&_pendingMutex);
        for (auto it = _pending.begin(); it != _pending.end();) {
            CWQPtclBase* packet = it.value();
            if (packet->uPlatId != platId) {
                ++it;
                continue;
            }
            // Counted before its fate is decided, so the result includes requests that are young
            // enough to stay.
            ++count;
            if (dropOnReconnect && packet->hasFlag(CWQPtclBase::DropOnReconnect)) {
                // It belongs to the connection being rebuilt, however young: left pending it
                // would be resent on the next connection once overdue.
                it = _pending.erase(it);
                delete packet;
                continue;
            }
            if (dropOnReconnect && packet->hasFlag(CWQPtclBase::ResendOnTimeout)) {
                // Its connection is gone, so is its answer: it goes out again first on the next
                // connection, in its place, not after its time-out behind what was sent meanwhile.
                it = _pending.erase(it);
                resent.append(packet);
                continue;
            }
            // The later start counts: packed at 1000 with ageFrom 5000, a request is 4000 ms old
            // at 9000, not 8000. An age equal to the time-out is not overdue yet.
            if (now - qMax(packet->packedAt, ageFrom) <= timings.requestTimeoutMs) {
                ++it;
                continue;
            }
            it = _pending.erase(it);
            if (packet->hasFlag(CWQPtclBase::ResendOnTimeout))
                unanswered.append(packet); // sent again until answered, however long that takes
            else
                failed.append(packet);
        }
    }
    for (CWQPtclBase* packet : failed)
        CWQPtclBase::deliverOffline(packet, failText.isEmpty() ? CWQPtclBase::offlineText() : failText);
    for (CWQPtclBase* packet : unanswered) {
        ++packet->unanswered;
        bool keep = true;
        // The loop does not stop at the first refusal, so the remaining handlers hear of the
        // unanswered request too; one refusal is enough to end it.
        for (CWQPacketHandler* handler : CWQProtocolLink::instance()->packetHandlers()) {
            if (handler && !handler->requestUnanswered(packet))
                keep = false;
        }
        if (keep)
            resent.append(packet);
        else
            delete packet;
    }
    // With a queue the caller takes over the packets, those moved by a reconnect ahead of the
    // unanswered ones. Without one they are deleted, as they have already left the table.
    if (resendQueue)
        resendQueue->append(resent);
    else
        qDeleteAll(resent);
    return count;
}

// Does not wait for the thread; a caller that needs run() to have ended must call wait() itself.
void CWQDataProcessThread::stop()
{
    qCDebug(lcProtocol) << "stop DataProcess";
    _frames.stop();
}

void CWQDataProcessThread::run()
{
    qCDebug(lcProtocol) << "datarun():" << QThread::currentThreadId() << " plat:" << uPlatId
                        << " priority:" << priority();
    // A stop leaves the frames still queued unprocessed.
    ReceivedFrame received;
    while (_frames.take(received)) {
        // A transaction pays off only when more frames are waiting, so a lone frame is processed
        // and acknowledged directly.
        if (_frames.size() > 0 && storesInBatch(received))
            processBatch(received);
        else
            processFrame(received);
    }
    qCDebug(lcProtocol) << "stop CWQDataProcessThread";
    qCDebug(lcProtocol) << "end CWQDataProcessThread::run";
}

// Decides from the header alone, without unpacking the body. One handler that agrees is enough.
bool CWQDataProcessThread::storesInBatch(const ReceivedFrame& received) const
{
    const PackageHeader header = CWQFrameCodec::parseHeader(received.frame);
    for (const CWQPacketHandler* handler : CWQProtocolLink::instance()->packetHandlers()) {
        if (handler && handler->storesInBatch(header.ptclType, header.msgAction))
            return true;
    }
    return false;
}

void CWQDataProcessThread::processBatch(const ReceivedFrame& first)
{
    CWQProtocolLink* link = CWQProtocolLink::instance();
    // Without a transaction the frame still gets handled, and its acknowledgement goes out at
    // once.
    if (!link->beginStoreBatch(first.uPlatId)) {
        processFrame(first);
        return;
    }
    QList<CWQPtclBase*> acks;
    // Handled before the clock starts, so the time bound covers only the frames that follow. It is
    // checked between frames, and the last one may overrun it.
    processFrame(first, &acks);
    // Bounded, so the store's lock is not kept from the views for long.
    QElapsedTimer held;
    held.start();
    ReceivedFrame next;
    bool after = false;
    int count = 1;
    // tryTake comes last because it removes the frame: tested earlier, a frame would be lost
    // whenever a bound or a stop ends the loop. count starts at 1 for the first frame, so a batch
    // holds at most 64.
    while (count < kMostFramesInBatch && held.elapsed() < kMostBatchMs && !_frames.isStopped()
        && _frames.tryTake(next)) {
        // This frame is already off the queue, so it is kept in next and handled once the batch is
        // closed.
        if (next.uPlatId != first.uPlatId || !storesInBatch(next)) {
            after = true;
            break;
        }
        processFrame(next, &acks);
        ++count;
    }
    if (!link->endStoreBatch(first.uPlatId)) {
        qCDebug(lcProtocol) << "a batch of" << count << "frames was not stored, plat:" << first.uPlatId;
        for (CWQPacketHandler* handler : link->packetHandlers()) {
            if (handler)
                handler->batchNotStored(first.uPlatId);
        }
    }
    // sendResp takes the packet over unless it returns false; then it is still ours to delete.
    for (CWQPtclBase* ack : qAsConst(acks)) {
        if (!link->sendResp(ack))
            delete ack;
    }
    // Handled before run() draws another frame, which keeps the order of arrival.
    if (after)
        processFrame(next);
}

// A reply (msgAction 2) brings its packet from the pending table; for other frames the handlers
// are asked to create one. Handlers are tried in list order until one returns true.
void CWQDataProcessThread::processFrame(const ReceivedFrame& received, QList<CWQPtclBase*>* acks)
{
    const PackageHeader header = CWQPtclBase::parseHeader(received.frame);
    CWQPtclBase* packet = nullptr;
    if (header.msgAction == 2) {
        packet = takeRequest(header.seq);
        // The request may have timed out or been taken already; such a late reply is dropped
        // before a handler sees it.
        if (!packet) {
            qCDebug(lcProtocol) << "error getReqPtcl is null type:" << header.ptclType;
            return;
        }
        packet->uPlatId = received.uPlatId;
        packet->decode(received.frame, &header);
    }
    CWQProtocolLink* link = CWQProtocolLink::instance();
    for (CWQPacketHandler* handler : link->packetHandlers()) {
        if (!handler)
            continue;
        // Once one handler has created the packet, the later ones get the same one. Until then
        // handleResponse receives null along with the raw frame.
        if (!packet) {
            packet = handler->createNotifyPacket(int(header.ptclType));
            if (packet) {
                packet->uPlatId = received.uPlatId;
                packet->decode(received.frame, &header);
            }
        }
        if (handler->handleResponse(packet, received.frame))
            break;
    }
    if (!packet) {
        qCDebug(lcProtocol) << "error not response ptclModelType:" << header.ptclType
                            << "packageHeaderRes.msgAction:" << header.msgAction << " seq:" << header.seq
                            << " time:" << header.time;
        return;
    }
    if (header.msgAction == 1) {
        // A push that was not kept must not be confirmed, and one already acknowledged must not be
        // confirmed twice; both end here.
        if (packet->notTaken || packet->acknowledged) {
            if (packet->notTaken)
                qCDebug(lcProtocol) << "push not kept, not acknowledged:" << header.ptclType << "seq"
                                    << header.seq;
            delete packet;
        } else if (acks) {
            acks->append(packet);
        } else if (!link->sendResp(packet)) {
            delete packet;
        }
    } else {
        // The packet dies here, so handlers must not keep a pointer to it after handleResponse.
        delete packet;
    }
}
