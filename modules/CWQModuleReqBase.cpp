/*
 * Gives the service modules their shared parts: ownership of the table object, the table of which
 * module reacts to which synchronisation, and the one way to hand a packet to a platform.
 */
#include "modules/CWQModuleReqBase.h"

#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQPtclBase.h"
#include "store/CWQBaseDB.h"

CWQModuleReqBase::~CWQModuleReqBase()
{
    delete table;
    table = nullptr;
}

void CWQModuleReqBase::sync(quint64, int)
{
    qCDebug(vkModules) << "CWQModuleReqBase::sync";
}

bool CWQModuleReqBase::reactsToSync(int moduleId, int type)
{
    // SyncAll starts each module listed here, while a narrower type starts one: type 8,
    // SyncInvitations, starts only the contact module. A module's own sync must accept the same
    // types.
    switch (moduleId) {
    case WQ::WQMODULE_ID_CONVGROUP:
        return type == SyncAll || type == SyncGroups;
    case WQ::WQMODULE_ID_ORG:
        return type == SyncAll || type == SyncOwnCard;
    case WQ::WQMODULE_ID_USERMSG:
        return type == SyncAll || type == SyncMessages;
    case WQ::WQMODULE_ID_LIBBASE:
        return type == SyncAll;
    case WQ::WQMODULE_ID_CHATLIST:
        return type == SyncAll || type == SyncTopDialogs;
    case WQ::WQMODULE_ID_CONTACT:
        return type == SyncAll || type == SyncContacts || type == SyncInvitations;
    case WQ::WQMODULE_ID_NOTICE:
        return type == SyncAll || type == SyncNotices;
    default:
        return false;
    }
}

bool CWQModuleReqBase::sendToPlatform(quint64 uPlatId, CWQPtclBase* packet)
{
    if (!packet)
        return false;
    // Handed over while the directory holds the platform: pooled tasks send too, and a removal
    // on the application's thread (which then deletes the platform) waits for them.
    if (CWQBuilder::instance()->withPlatform(uPlatId, [packet](CWQUniPlatManager* p) { p->sendReq(packet); }))
        return true;
    // The callback did not run, so the packet was never handed over and is still this function's
    // to free.
    delete packet;
    return false;
}
