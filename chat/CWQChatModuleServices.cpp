/*
 * Carries the chat pane's requests to the modules registered with the builder and fills in the
 * arguments the pane does not choose. Most methods are a single forward that hands back the
 * module's result. The looked-up module is used directly, so the builder and its modules have to
 * exist before the pane makes its first call. A few requests take another way: reconnecting goes
 * out as a notification, rows and forward targets go to the conversation list's tab, and the
 * window comes from the controller.
 */
#include "chat/CWQChatModuleServices.h"

#include "chat/CWQChatlistTab.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "records/CWQModelUserMessage.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQShellHooks.h"

namespace {
// Finds a module by its type. Nothing is kept between calls, so no pointer held here can outlive
// the registry's own.
template <class Module> Module* module()
{
    return CWQBuilder::instance()->module<Module>();
}
} // namespace

quint64 CWQChatModuleServices::sendMessage(quint64 uPlatId, CWQModelUserMessage* message, int type)
{
    // The pane's interface has no counterpart for the last argument; the three sending calls here
    // agree on -1.
    return module<CWQModuleReqUserMessage>()->sendMessage(uPlatId, message, type, -1);
}

void CWQChatModuleServices::sendInstantMessage(quint64 uPlatId, CWQModelUserMessage* message)
{
    module<CWQModuleReqUserMessage>()->sendInstantMessage(uPlatId, message, -1);
}

void CWQChatModuleServices::resendMessageById(quint64 uPlatId, quint64 msgId)
{
    module<CWQModuleReqUserMessage>()->resendMessageById(uPlatId, msgId, -1);
}

void CWQChatModuleServices::revokeMessage(
    quint64 uPlatId, const QString& dialogId, quint64 msgId, quint64 serverId, const QString& recordDomain)
{
    module<CWQModuleReqUserMessage>()->revokeMessage(uPlatId, dialogId, msgId, serverId, recordDomain);
}

void CWQChatModuleServices::deleteQunMessage(
    quint64 uPlatId, const QString& dialogId, quint64 msgId, quint64 serverId)
{
    module<CWQModuleReqUserMessage>()->deleteQunMessage(uPlatId, dialogId, msgId, serverId);
}

void CWQChatModuleServices::queryMessagesHistory(
    quint64 uPlatId, const QString& dialogId, quint64 firstId, int count)
{
    module<CWQModuleReqUserMessage>()->queryMessagesHistory(uPlatId, dialogId, firstId, count);
}

void CWQChatModuleServices::reconnect(quint64 uPlatId)
{
    // Only the platform id and the notification code say anything here; the 0, the empty text and
    // the empty map just fill the signature. The work is left to whoever listens for the code.
    CWQNotifyCenter::instance()->wqNotifyNoUiRefresh(
        uPlatId, WQNR::NOTIFY_NETWORK_RECONN, 0, QString(), QVariantMap());
}

bool CWQChatModuleServices::generateResInfo(const QString& path, CWQModelResourceInfo& info)
{
    // Called on the class itself, so unlike the other resource calls it needs no registered
    // module.
    return CWQModuleReqResource::generateResInfo(path, info);
}

void CWQChatModuleServices::postResource(quint64 uPlatId, const CWQModelResourceInfo& info)
{
    module<CWQModuleReqResource>()->postAnsyncResource(uPlatId, true, info);
}

CWQModelResourceInfo* CWQChatModuleServices::retryPostResource(
    quint64 uPlatId, const QString& resId, bool notifyProgress)
{
    return module<CWQModuleReqResource>()->retryPostResource(uPlatId, resId, notifyProgress);
}

void CWQChatModuleServices::cancelTransfer(quint64 uPlatId, const QString& resId)
{
    module<CWQModuleReqResource>()->cancelTransfer(uPlatId, resId);
}

QString CWQChatModuleServices::getRealResPath(quint64 uPlatId, const QString& resId)
{
    return module<CWQModuleReqResource>()->getRealResPath(uPlatId, resId);
}

void CWQChatModuleServices::findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
    std::function<void(const QString& path)> found)
{
    // The callback is moved on, which spares a copy of whatever it captured; the parameter must
    // not be called here afterwards. openResFile and savePlainAs do the same.
    module<CWQModuleReqResource>()->findUserCopy(uPlatId, resId, context, std::move(found));
}

int CWQChatModuleServices::openResFile(
    quint64 uPlatId, const QString& resId, const QObject* context, std::function<void(bool opened)> done)
{
    return module<CWQModuleReqResource>()->openResFile(uPlatId, resId, context, std::move(done));
}

void CWQChatModuleServices::savePlainAs(quint64 uPlatId, const QString& resId, const QString& target,
    const QObject* context, std::function<void(bool saved)> done)
{
    module<CWQModuleReqResource>()->savePlainAs(uPlatId, resId, target, context, std::move(done));
}

void CWQChatModuleServices::getResource(quint64 uPlatId, const QString& resId, const QString& folder,
    const QVariantMap& options, const QVariantMap& retMap)
{
    // Both flags are fixed to true for every download the pane asks for; only the folder and the
    // two maps vary.
    module<CWQModuleReqResource>()->getResource(uPlatId, resId, folder, true, options, retMap, true);
}

void CWQChatModuleServices::setDataToClipboard(
    quint64 uPlatId, const QString& message, const QString& extraContent, const QString& attachmentResId)
{
    module<CWQModuleReqResource>()->setDataToClipboard(uPlatId, message, extraContent, attachmentResId);
}

void CWQChatModuleServices::markDialogBeenRead(
    quint64 uPlatId, const QString& dialogId, qint64 lastReadId, bool sync)
{
    module<CWQModuleReqChatList>()->markDialogBeenRead(uPlatId, dialogId, lastReadId, sync);
}

void CWQChatModuleServices::getChatItemByDialogId(quint64 uPlatId, const QString& dialogId)
{
    // CWQChatListServices lets its caller choose a third value for the request of the same name;
    // the pane cannot, and passes 0.
    module<CWQModuleReqChatList>()->getChatItemByDialogId(uPlatId, dialogId, 0);
}

void CWQChatModuleServices::getSortedChatItems(quint64 uPlatId, const QString& key, bool forwardUsage)
{
    module<CWQModuleReqChatList>()->getSortedChatItems(uPlatId, key, forwardUsage);
}

void CWQChatModuleServices::requestChatItem(const QString& dialogId)
{
    // A static call that needs no tab object, which is why ensureForwardTarget can fall back on
    // it.
    CWQChatlistTab::requestChatItem(dialogId, false);
}

QVariantList CWQChatModuleServices::searchMembers(
    quint64 uPlatId, const QString& dialogId, const QString& key)
{
    // An empty key is answered straight from the store by the base class, a key such as "li" by
    // the group module. The class name in front of the call is essential: without it the virtual
    // call would land in this override again and never end.
    if (key.isEmpty())
        return CWQChatPaneServices::searchMembers(uPlatId, dialogId, key);
    return module<CWQModuleReqConvGroup>()->searchMemberByGroupID(uPlatId, dialogId, key);
}

void CWQChatModuleServices::createFavorite(quint64 uPlatId, quint64 serverId, const QString& dialogId)
{
    module<CWQModuleReqFavorite>()->createFavorite(uPlatId, serverId, 0, dialogId);
}

void CWQChatModuleServices::inviteContact(
    quint64 uPlatId, const QString& name, const QString& photoResId, const QString& userUniId)
{
    module<CWQModuleReqContact>()->inviteContactByUserUniId(uPlatId, name, photoResId, userUniId, QString());
}

void CWQChatModuleServices::ensureForwardTarget(
    const QString& dialogId, int dialogType, const QVariantMap& payload)
{
    // Only an existing tab can take the type and the payload; without one the row is requested by
    // its id alone.
    if (CWQChatlistTab* tab = CWQChatlistTab::ofMainWindow())
        tab->ensureForwardTarget(dialogId, dialogType, payload);
    else
        CWQChatlistTab::requestChatItem(dialogId, false);
}

void CWQChatModuleServices::openForwardToNewChat(const QVariantMap& payload)
{
    CWQShellHooks::instance().forwardToNewChat(payload);
}

QString CWQChatModuleServices::ownDisplayName()
{
    // Controller and window are tested one after the other, as either may be null; the name is
    // then empty.
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    CWQMainTabWindow* window = controller ? controller->mainWindow() : nullptr;
    return window ? window->ownCard().name : QString();
}

QWidget* CWQChatModuleServices::mainWindow()
{
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    // Takes the controller's currentWindow(), not the mainWindow() that ownDisplayName() reads for
    // the user's card.
    return controller ? controller->currentWindow() : nullptr;
}
