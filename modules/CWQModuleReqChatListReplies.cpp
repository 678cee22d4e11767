// The conversation list's replies and its been-read push (frame-processing thread).
#include "modules/CWQModuleReqChatList.h"

#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQPublicAccounts.h"
#include "modules/CWQSettings.h"
#include "protocol/packets/ChatListPackets.h"
#include "store/CWQChatListDB.h"

#include <QElapsedTimer>
#include <QVariantHash>

#include <memory>

namespace {

// The reply's own state code and description travel with the map, so a failure reaches the views
// as well; whether a failed reply is announced at all is decided by each caller.
void notify(const CWQPtclBase* packet, WQNR::NOTIFY_TYPE type, const QVariantMap& map)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(packet->uPlatId, type, packet->stateCode, packet->stateDesc, map);
}

} // namespace

// True means the packet was claimed, not that it succeeded: a failed reply of a listed type still
// returns true. The static casts rely on ptclType matching the packet's class, so a new case must
// cast to the class that belongs to its type.
bool CWQModuleReqChatList::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    // Public accounts and their menus are answered by their own class.
    if (CWQPublicAccounts::handleResponse(packet))
        return true;
    switch (packet->header.ptclType) {
    case PTCL_SYNC_TOP_DIALOG:
        respSyncTopDialog(packet);
        return true;
    case PTCL_ADD_TOP_DIALOG: {
        auto* pin = static_cast<CWQPtclAddTopDialog*>(packet);
        // A failed reply carries an empty dialog, which matches no row.
        CWQChatListDB::updateDialogTopFlag(pin->uPlatId, pin->userDialog->dialogId, pin->userDialog->topFlag);
        notify(pin, WQNR::NOTIFY_REFRESH_ADD_TOP_DIALOG,
            QVariantMap { { QStringLiteral("dialogId"), pin->userDialog->dialogId } });
        return true;
    }
    case PTCL_DELETE_TOP_DIALOG: {
        auto* unpin = static_cast<CWQPtclDeleteTopDialog*>(packet);
        // Without this check a refused unpin would clear the local flag while the server still has
        // the dialog pinned.
        if (unpin->stateCode == 0)
            CWQChatListDB::updateDialogTopFlag(unpin->uPlatId, unpin->dialogId, 0);
        notify(unpin, WQNR::NOTIFY_REFRESH_DELETE_TOP_DIALOG, QVariantMap { { QStringLiteral("dialogId"), unpin->dialogId } });
        return true;
    }
    // Nothing is written to the store here; the reply only tells the views how the server took the
    // read mark.
    case PTCL_MARK_DIALOG_BEEN_READ: {
        auto* mark = static_cast<CWQPtclMarkDialogBeenRead*>(packet);
        notify(mark, WQNR::NOTIFY_REFRESH_MARK_DIALOG_BEEN_READ,
            QVariantMap { { QStringLiteral("dialogId"), mark->dialogId },
                { QStringLiteral("lastReadMessageId"), mark->lastReadMessageId } });
        return true;
    }
    case PTCL_QUERY_USER_DIALOG:
        respQueryUserDialog(packet);
        return true;
    case PTCL_NOTIFY_DIALOG_BEEN_READ: {
        auto* read = static_cast<CWQPtclNotifyDialogBeenRead*>(packet);
        // The store is written before the notification, so a view that reads the row again on
        // hearing of it finds the new read position.
        if (read->stateCode == 0)
            CWQChatListDB::markDialogLastReadId(read->uPlatId, read->dialogId, read->lastReadMessageId);
        notify(read, WQNR::NOTIFY_REFRESH_NOTIFY_DIALOG_BEEN_READ,
            QVariantMap { { QStringLiteral("dialogId"), read->dialogId },
                { QStringLiteral("lastReadMessageId"), read->lastReadMessageId } });
        return true;
    }
    default:
        return false;
    }
}

// Applies the server's pin commands in one transaction, then tells the views which dialogs
// changed. An empty command list ends it at once, so there is neither a notification nor a new
// sync time.
void CWQModuleReqChatList::respSyncTopDialog(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclSyncTopDialog*>(base);
    if (packet->synchTopDialogCmds.isEmpty() || !getDB())
        return;
    const quint64 uPlatId = packet->uPlatId;
    QElapsedTimer timer;
    timer.start();
    // Keyed by dialog id, so a dialog named by two commands appears once with the later flag:
    // topFlag 1 followed by 0 leaves a single entry of 0.
    QVariantHash written;
    CWQBaseDB::beginTransaction(uPlatId);
    for (const CWQModelSynchTopChatItemCmd* command : qAsConst(packet->synchTopDialogCmds)) {
        const QString& dialogId = command->userDialog.dialogId;
        // The table answers true for an update only; a row it inserted counts as written too.
        const bool updated = CWQChatListDB::updateUserDialogInfo(uPlatId, &command->userDialog);
        // The lookup runs only when the update answered false. It returns a row that this code
        // must free, hence the temporary unique_ptr.
        if (updated || std::unique_ptr<CWQModelChatItem>(CWQChatListDB::getChatItemByDialogId(uPlatId, dialogId)))
            written.insert(dialogId, command->userDialog.topFlag);
    }
    CWQBaseDB::commitTransaction(uPlatId);
    qCDebug(vkModules) << "Time respSyncTopDialog:" << timer.elapsed() << " size:"
                       << packet->synchTopDialogCmds.size();
    CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_NOTIFY_TOP_DIALOG, 0, QString(),
        QVariantMap { { QStringLiteral("updateChatList"), written } });
    if (CWQSettings* settings = CWQBuilder::instance()->getPlatSettings(uPlatId))
        settings->saveSyncTopDlgTime(packet->serverSynchTime);
}

// Stores the names the server knows for the queried dialogs. A failed reply ends here without a
// notification, unlike most cases of handleResponse.
void CWQModuleReqChatList::respQueryUserDialog(CWQPtclBase* base)
{
    auto* packet = static_cast<CWQPtclQueryUserDialog*>(base);
    if (packet->stateCode != 0)
        return;
    QVariantList named;
    CWQBaseDB::beginTransaction(packet->uPlatId);
    for (const CWQUserDialog& dialog : qAsConst(packet->userDialogList)) {
        // An entry without a name has nothing to add, so it stays out of both the store and the
        // notification.
        if (dialog.name.isEmpty())
            continue;
        // The whole dialog record is copied into the list, not just its id, although the map's key
        // is "dialogIdList". With three dialogs of which one has a name, the list holds one
        // record.
        named.append(QVariant::fromValue(dialog));
        CWQChatListDB::updateUserDialogInfo(packet->uPlatId, &dialog);
    }
    CWQBaseDB::commitTransaction(packet->uPlatId);
    if (!named.isEmpty())
        notify(packet, WQNR::NOTIFY_REFRESH_QUERY_USERDIALOG, QVariantMap { { QStringLiteral("dialogIdList"), named } });
}
