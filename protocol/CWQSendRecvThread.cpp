/*
 * Connects the socket loop of the base class to the rest of the client. The base calls these
 * overrides as the connection changes state, and each looks up the platform's processing thread or
 * the protocol link afresh, by platform id. Requests written out are parked in that processing
 * thread, received frames are pushed to it, and timeouts are swept from it. When the platform or
 * its thread is gone, these calls fall back to doing nothing, except that a request handed over is
 * still disposed of.
 */
#include "protocol/CWQSendRecvThread.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/ProtocolLog.h"

CWQDataProcessThread* CWQSendRecvThread::dataThread() const
{
    if (!CWQPlatformDirectory::instance()->hasPlatform(uPlatId))
        return nullptr;
    return CWQProtocolLink::instance()->dataProcessThread(uPlatId);
}

void CWQSendRecvThread::onNetStatusChanged(int status, const QString& reason)
{
    // A repeated status is dropped along with its reason, so the base notifies directly when only
    // the reason is new.
    if (status == _netStatus)
        return;
    qCDebug(lcProtocol) << "NetStatus:" << status << " plat:" << uPlatId << reason;
    _netStatus = WQ::WQNetStatus(status);
    CWQProtocolLink* link = CWQProtocolLink::instance();
    const CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();
    if (status == WQ::WQNetConnected && directory->hasPlatform(uPlatId)) {
        if (directory->getLoginWhenConnected(uPlatId))
            link->loginWithPassword(uPlatId);
        else if (directory->getMainWinshowed())
            link->reconnectPlat(uPlatId);
    }
    emit CWQNotifyCenter::instance()->notifyNetStatus(uPlatId, WQ::WQNetStatus(status), reason);
    // While the user is offline, takeNextPacket holds back packets that wait for a session.
    if (status == WQ::WQNetUnconnect)
        link->setUserStatus(uPlatId, WQ::WQUserOffline, QString());
    if (status == WQ::WQNetConnected)
        emit ready_send();
}

void CWQSendRecvThread::onConnected()
{
    // Above 1, the status stays short of connected here, so takeNextPacket keeps enciphered
    // packets queued until the set-up is answered.
    if (CWQPlatformDirectory::instance()->getEncryptType(uPlatId) > 1)
        CWQProtocolLink::instance()->initConnection(uPlatId);
    else
        onNetStatusChanged(WQ::WQNetConnected, QString());
}

void CWQSendRecvThread::addPendingRequest(CWQPtclBase* packet)
{
    if (CWQDataProcessThread* thread = dataThread())
        thread->addPendingRequest(packet);
    else if (packet->hasFlag(CWQPtclBase::ResendOnTimeout))
        delete packet; // never failed for want of an answer: it goes with its platform, unreported
    else
        CWQPtclBase::deliverOffline(packet, CWQPtclBase::offlineText());
}

int CWQSendRecvThread::checkPendingTimeout(qint64 now, bool dropOnReconnect, QList<CWQPtclBase*>* resendQueue)
{
    CWQDataProcessThread* thread = dataThread();
    // Zero pending lets the caller use its idle limits, unless its own queues hold packets.
    if (!thread)
        return 0;
    // Behind a reply let trickle, what times out is told the link is too slow, not offline.
    const QString failText = trickling() ? CWQFrameCodec::statusText(PTCL_REPLY_TOO_SLOW) : QString();
    return thread->failTimedOut(uPlatId, now, dropOnReconnect, resendQueue, _timings, ageFrom(now), failText);
}

void CWQSendRecvThread::clearReceived()
{
    if (CWQDataProcessThread* thread = dataThread())
        thread->clearFrames();
}

void CWQSendRecvThread::pushReceived(const QByteArray& frame)
{
    if (CWQDataProcessThread* thread = dataThread())
        thread->pushFrame(uPlatId, frame);
}

bool CWQSendRecvThread::isPending(quint16 seq) const
{
    CWQDataProcessThread* thread = dataThread();
    return thread && thread->isPending(seq);
}

void CWQSendRecvThread::failRequest(quint16 seq, int stateCode)
{
    // Taken out before the stream is rebuilt, the request cannot be swept up and resent.
    CWQDataProcessThread* thread = dataThread();
    if (CWQPtclBase* packet = thread ? thread->takeRequest(seq) : nullptr)
        CWQPtclBase::deliverFailure(packet, stateCode, CWQFrameCodec::statusText(stateCode));
}
