#pragma once

#include "protocol/CWQProtocolLink.h"

#include <QObject>

class CWQBaseDB;
class CWQPtclBase;

// Base of the fifteen service modules. One object per module serves every platform: each
// operation names its platform by uPlatId. A module turns view requests into packets and
// the server's replies and pushes of its commands into store writes and notifications.
//
// Threads: request slots run on the caller's thread; handleResponse and createNotifyPacket
// on the frame-processing thread of the platform whose frame arrived, on a one-shot
// connection's pool thread, or on the thread that fails timed-out requests. Per-module state
// shared between those threads is the module's to guard.
class CWQModuleReqBase : public QObject, public CWQPacketHandler {
    Q_OBJECT
public:
    // The argument of sync: what to synchronise. 0 is the sign-in synchronisation of
    // everything a module keeps; the others come from the server's batch-synchronisation push.
    enum SyncType {
        SyncAll = 0,
        SyncContacts = 1,
        SyncMessages = 3,
        SyncOwnCard = 4,
        SyncGroups = 6,
        SyncTopDialogs = 7,
        SyncInvitations = 8,
        SyncNotices = 9,
    };

    CWQModuleReqBase() = default;
    // Deletes the table object.
    ~CWQModuleReqBase() override;

    // The module's table object (null for modules without one); serves every platform.
    virtual CWQBaseDB* getDB() const { return table; }
    // Creates the table object once; touches no database (tables are checked per platform).
    virtual void createDB() = 0;
    // Starts the module's synchronisation of that type for the platform; only sends requests.
    // A sync whose reply fails (offline -12, or -209 when a resent request outlived its
    // bound) must leave its watermark as it was: the next sync of the type asks again.
    virtual void sync(quint64 uPlatId, int type);
    // True when the module took care of the packet and no later module may see it. packet
    // may be null (a push an earlier module did not create): return false. The module must
    // not keep the packet.
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override = 0;
    // A new packet, action 2, for a push command the module handles; else null.
    CWQPtclBase* createNotifyPacket(int ptclType) override = 0;

    // Whether the module with that id reacts to the sync type (the table every module's
    // sync follows). Types other than those listed start nothing anywhere.
    static bool reactsToSync(int moduleId, int type);

    // Hands a request to the platform's sendReq (which owns it from then on); without that
    // platform the packet is deleted: nothing is sent and nothing reported. True when handed.
    static bool sendToPlatform(quint64 uPlatId, CWQPtclBase* packet);

protected:
    // createDB of a module with a table: makes the object unless it exists.
    template <typename Table> void createTable()
    {
        if (!table)
            table = new Table;
    }

    CWQBaseDB* table = nullptr;
};
