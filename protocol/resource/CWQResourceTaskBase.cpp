/*
 * Carries what uploads and downloads share: one run on a connection, the single request in flight
 * and the verdict at the end. startOnThread resets the run to step 0, issue or setCurRequest
 * stores the request the task then owns, and acceptReply fills that same object from the matching
 * frame. finish closes the run, decides whether the task is kept for another try and sends the
 * notice. Counters for tries and repeated failures outlive a run.
 */
#include "protocol/resource/CWQResourceTaskBase.h"

#include "core/CWQMonotonicClock.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/ResourcePackets.h"
#include "protocol/resource/CWQResourceThread.h"

#include <atomic>

namespace {
// Atomic, so tasks created on different threads get different ids; the first is 1.
quint64 nextTaskId()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}
} // namespace

CWQResourceTaskBase::CWQResourceTaskBase()
    : QObject(nullptr)
    , m_taskId(nextTaskId())
{
}

CWQResourceTaskBase::~CWQResourceTaskBase()
{
    qCDebug(lcProtocol) << "~task:" << this << " :" << resourceId();
    delete resPacket;
    delete curRequest;
    if (file.isOpen())
        file.close();
}

QString CWQResourceTaskBase::resourceId() const
{
    return resPacket ? resPacket->resourceId : QString();
}

void CWQResourceTaskBase::startOnThread(CWQResourceThread* connection)
{
    step = 0;
    dropCurRequest();
    m_progressInRun = false;
    ++tries;
    thread = connection;
    connection->idle.store(false);
    // The queue calls this before it starts a new thread, so that connection finds its task in the
    // member; one already running gets it by signal.
    if (!connection->isRunning())
        connection->task.store(this);
    else
        emit connection->startTask(this);
}

void CWQResourceTaskBase::finish(int statCode, const QString& reason)
{
    endRun();
    QVariantMap map = retMap;
    bool keep = false;
    if (statCode != 0 && !isCancelled()) {
        // Failing in step 1 is final once tries has reached 3. In other steps the count starts
        // over instead, and the limit on repeated failures below decides.
        keep = tries < 3 || step != 1;
        if (tries >= 3 && step != 1)
            tries = 0;
        // A run that moved bytes is progress; only failures that repeat without it count.
        if (m_progressInRun || reason != m_lastFailure)
            m_repeatedFailures = 0;
        // Without progress, the reasons part, part, read give counts of 1, 2 and 1.
        m_lastFailure = reason;
        if (++m_repeatedFailures >= kMaxRepeatedFailures) {
            qCDebug(lcProtocol) << "res task gives up after repeated failures:" << reason
                                << " resId:" << resourceId();
            keep = false;
        }
    }
    m_progressInRun = false;
    m_lastRunFailed.store(statCode != 0);
    map.insert(QStringLiteral("reqKeep"), keep);
    // An id, not a pointer: the queue's lookup gives null for a task already deleted.
    map.insert(QStringLiteral("reqTask"), m_taskId);
    // The connection is released before the notice, so the queue can give it to a waiting task in
    // response.
    if (thread) {
        thread->task.store(nullptr);
        thread->idle.store(true);
    }
    // Closed before abandon, which for a download removes the partial file.
    if (file.isOpen())
        file.close();
    if (statCode != 0 && !keep)
        abandon();
    const QString resId = resourceId();
    // The task may be deleted as soon as the notification is out: nothing may follow it.
    emit CWQNotifyCenter::instance()->notifyResource(uPlatId, resId, statCode, map);
}

// Progress has state 0 like a completed run; only finish adds reqKeep and reqTask, which tell the
// two apart.
void CWQResourceTaskBase::notifyProgressOf(qint64 total, qint64 current)
{
    if (!notifyProgress)
        return;
    QVariantMap map = retMap;
    map.insert(QStringLiteral("totalSize"), total);
    map.insert(QStringLiteral("currSize"), current);
    emit CWQNotifyCenter::instance()->notifyResource(uPlatId, resourceId(), 0, map);
}

CWQPtclBase* CWQResourceTaskBase::setCurRequest(CWQPtclBase* request)
{
    if (curRequest != request)
        delete curRequest;
    curRequest = request;
    return request;
}

void CWQResourceTaskBase::dropCurRequest()
{
    delete curRequest;
    curRequest = nullptr;
}

// The answered request must be dropped first, or resumeOrEnd would hand out the same one again.
void CWQResourceTaskBase::requestNext()
{
    if (thread)
        thread->on_ready_send(nullptr);
}

void CWQResourceTaskBase::stamp(CWQPtclBase* request) const
{
    request->sessionId = CWQPlatformDirectory::instance()->getSessionId(uPlatId);
    request->uPlatId = uPlatId;
}

CWQPtclBase* CWQResourceTaskBase::newQueryResourceInfo(
    const QString& resId, const QString& md5, quint16 newStep)
{
    auto* query = new CKLPtclQueryResourceInfo;
    query->md5 = md5;
    return issue(query, resId, newStep);
}

CWQPtclBase* CWQResourceTaskBase::issue(CKLPtclResource* request, const QString& resId, quint16 newStep)
{
    request->resourceId = resId;
    stamp(request);
    step = newStep;
    return setCurRequest(request);
}

// True means the caller returns *request as it is: the unanswered request with a new packing time,
// or null after a cancel.
bool CWQResourceTaskBase::resumeOrEnd(CWQPtclBase** request)
{
    *request = nullptr;
    if (isCancelled()) {
        finish(-1);
        return true;
    }
    if (!curRequest)
        return false;
    curRequest->packedAt = CWQMonotonicClock::nowMs();
    *request = curRequest;
    return true;
}

// A frame whose sequence number differs, such as a late reply to a dropped request, is ignored. On
// false the caller must return at once, as a cancelled task may already be deleted by finish.
bool CWQResourceTaskBase::acceptReply(const QByteArray& frame)
{
    if (isCancelled()) {
        finish(-1);
        return false;
    }
    if (!curRequest || CWQPtclBase::parseHeader(frame).seq != curRequest->header.seq)
        return false;
    curRequest->decode(frame, nullptr);
    return true;
}
