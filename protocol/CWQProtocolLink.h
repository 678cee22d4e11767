#pragma once

#include "core/CWQSeam.h"

#include <QList>
#include <QString>

class CWQPtclBase;
class CWQDataProcessThread;
class QByteArray;
class QNetworkConfigurationManager;

// What a service module offers the protocol threads: it handles replies and pushes
// of its commands and creates the packets of the pushes it knows.
class CWQPacketHandler {
public:
    virtual ~CWQPacketHandler() = default;
    // True stops the offering to further handlers. packet may be null (a push no
    // handler could create) and frame empty (a request that failed without a reply).
    virtual bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) = 0;
    // A new packet for a push command this handler knows, else null.
    virtual CWQPtclBase* createNotifyPacket(int ptclType)
    {
        Q_UNUSED(ptclType)
        return nullptr;
    }
    // True for a reply or push whose handling only writes the local store and notifies: such
    // frames that arrive together are handled in one store transaction.
    virtual bool storesInBatch(quint32 ptclType, int msgAction) const
    {
        Q_UNUSED(ptclType)
        Q_UNUSED(msgAction)
        return false;
    }
    // Such a batch could not be committed: what it held is lost to the store.
    virtual void batchNotStored(quint64 uPlatId) { Q_UNUSED(uPlatId) }
    // A request that is sent again until answered has gone past its time-out once more
    // (packet->unanswered counts how often); offered on the connection thread to every
    // handler, so the one that made it can tell its user it still waits. False from a
    // handler ends the request: it is deleted without a report, that handler having told
    // its caller the outcome.
    virtual bool requestUnanswered(CWQPtclBase* packet)
    {
        Q_UNUSED(packet)
        return true;
    }
};

// What the protocol threads ask of the platform registry and its managers, which
// live in a higher layer and install themselves at start-up. The defaults describe
// "no platform": nothing handles, nothing is sent.
class CWQProtocolLink : public CWQSeam<CWQProtocolLink> {
public:
    virtual ~CWQProtocolLink() = default;

    // The module handlers in module-id order.
    virtual QList<CWQPacketHandler*> packetHandlers() const { return {}; }
    virtual CWQDataProcessThread* dataProcessThread(quint64 uPlatId) const
    {
        Q_UNUSED(uPlatId)
        return nullptr;
    }
    // Stamps and queues an acknowledgement; false when the platform is gone (the
    // caller then still owns and deletes the packet).
    virtual bool sendResp(CWQPtclBase* packet)
    {
        Q_UNUSED(packet)
        return false;
    }
    virtual void setUserStatus(quint64 uPlatId, int status, const QString& desc)
    {
        Q_UNUSED(uPlatId)
        Q_UNUSED(status)
        Q_UNUSED(desc)
    }
    // Sends the connection set-up request of an enciphering platform; its reply handler
    // reports WQNetConnected through the connection thread's connectStatusChanged.
    virtual void initConnection(quint64 uPlatId) { Q_UNUSED(uPlatId) }
    virtual void loginWithPassword(quint64 uPlatId) { Q_UNUSED(uPlatId) }
    virtual void reconnectPlat(quint64 uPlatId) { Q_UNUSED(uPlatId) }
    virtual QNetworkConfigurationManager* networkConfigurationManager() const { return nullptr; }
    // One store transaction around frames handled together; false when the platform has no store
    // (the frames are then handled one by one). end reports whether the batch was kept.
    virtual bool beginStoreBatch(quint64 uPlatId)
    {
        Q_UNUSED(uPlatId)
        return false;
    }
    virtual bool endStoreBatch(quint64 uPlatId)
    {
        Q_UNUSED(uPlatId)
        return false;
    }
};

template <> CWQSeamSlot CWQSeam<CWQProtocolLink>::s_slot;
