/*
 * Passes the conversation list's requests on to the modules, databases, settings and main window
 * controller. Module requests go through module<>(), which gives null before the builder exists;
 * they then do nothing or return an empty, zero or false value. Calls to the controller are
 * likewise skipped while it does not exist. Most database calls go straight to static functions
 * and have no such check.
 */
#include "chat/CWQChatListServices.h"

#include "chat/ChatLog.h"

#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/WQ.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQPublicAccounts.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CKLModelConvGroup.h"
#include "records/CKLModelOrg.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQFeedBackWidget.h"
#include "shell/widgets/CWQAsk.h"
#include "store/CKLConvGroupDB.h"
#include "store/CKLOrganizaionDB.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQChatListDB.h"
#include "store/CWQContactDB.h"
#include "store/CWQFavoriteDB.h"
#include "store/CWQNoticeDB.h"

#include <QCoreApplication>

template <>
CWQSeamSlot CWQSeam<CWQChatListServices>::s_slot { "CWQChatListServices", lcChat,
    &cwqSeamFallback<CWQChatListServices> };
// Must stay below the slot: objects in one source file are initialised in the order of their
// definitions, so the slot is constructed before it is handed over here.
static const CWQSeamList listed(CWQChatListServices::s_slot);

namespace {

// The registered module of that class, or null before the registry exists.
template <typename Module> Module* module()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->module<Module>() : nullptr;
}

} // namespace

QHash<QString, int>& CWQChatListServices::workAppDialogs()
{
    // One map for the whole process, created on the first call. Callers get a reference, so a
    // change by one is seen by the others.
    static QHash<QString, int> dialogs;
    return dialogs;
}

quint64 CWQChatListServices::currentUPlatId()
{
    // The value 0 stands for no current platform; callers also get it when they ask before the
    // builder exists.
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUPlatId() : 0;
}

QString CWQChatListServices::currentUserUniId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUserUniId() : QString();
}

QString CWQChatListServices::currentOrgName()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentOrgName() : QString();
}

void CWQChatListServices::getSortedChatItems(
    quint64 uPlatId, const QString& key, bool forwardUsage, const QVariantMap& ret)
{
    if (auto* chatList = module<CWQModuleReqChatList>())
        chatList->getSortedChatItems(uPlatId, key, forwardUsage, ret);
}

void CWQChatListServices::getChatItemByDialogId(quint64 uPlatId, const QString& dialogId, int ret)
{
    if (auto* chatList = module<CWQModuleReqChatList>())
        chatList->getChatItemByDialogId(uPlatId, dialogId, ret);
}

void CWQChatListServices::markDialogBeenRead(quint64 uPlatId, const QString& dialogId, qint64 lastReadId)
{
    // The module hands the work to the global thread pool itself (its last argument false).
    if (auto* chatList = module<CWQModuleReqChatList>())
        chatList->markDialogBeenRead(uPlatId, dialogId, lastReadId, false);
}

void CWQChatListServices::addTopDialog(quint64 uPlatId, const QString& dialogId)
{
    if (auto* chatList = module<CWQModuleReqChatList>())
        chatList->addTopDialog(uPlatId, dialogId);
}

void CWQChatListServices::deleteTopDialog(quint64 uPlatId, const QString& dialogId)
{
    if (auto* chatList = module<CWQModuleReqChatList>())
        chatList->deleteTopDialog(uPlatId, dialogId);
}

void CWQChatListServices::queryUserDialog(quint64 uPlatId, const QStringList& dialogIds)
{
    if (auto* chatList = module<CWQModuleReqChatList>())
        chatList->queryUserDialog(uPlatId, dialogIds);
}

void CWQChatListServices::queryGongHaoAccountUI(quint64 uPlatId, const QString& accountId)
{
    CWQPublicAccounts::queryGongHaoAccountUI(uPlatId, accountId);
}

void CWQChatListServices::sendGongHaoAccountClickEvent(
    quint64 uPlatId, const QString& accountId, const QString& mobile, const QString& key)
{
    CWQPublicAccounts::sendGongHaoAccountClickEvent(uPlatId, accountId, mobile, key);
}

void CWQChatListServices::querySpokespersonByUserUniIds(
    quint64 uPlatId, const QStringList& dialogIds, bool isDisabled)
{
    CWQPublicAccounts::querySpokespersonByUserUniIds(uPlatId, dialogIds, isDisabled);
}

void CWQChatListServices::syncAllModules(quint64 uPlatId)
{
    if (CWQBuilder::exists())
        CWQBuilder::instance()->syncAllModules(uPlatId);
}

void CWQChatListServices::recountPlatUnread(quint64 uPlatId)
{
    if (!CWQBuilder::exists())
        return;
    // Fetched by id as the base class, because only its database is needed. The cast is unchecked
    // and relies on the module under this id holding a CWQChatListDB.
    if (CWQModuleReqBase* module = CWQBuilder::instance()->getModule(WQ::WQMODULE_ID_CHATLIST))
        CWQChatListDB::getPlatUnreadAsync(static_cast<CWQChatListDB*>(module->getDB()), uPlatId);
}

void CWQChatListServices::markInvitationsRead(quint64 uPlatId)
{
    const quint64 newest = CWQContactDB::getInvitationMaxModifyTime(uPlatId);
    // Marks only when something newer than the recorded time exists. With 100 recorded and 120
    // newest, invitations are marked up to 120; once 120 is recorded, another call sends nothing.
    // A newest time of 0 never passes, as the values are unsigned.
    if (CWQBuilder::exists() && CWQBuilder::instance()->getInvitationLastReadedTime(uPlatId) < newest)
        if (auto* contacts = module<CWQModuleReqContact>())
            contacts->markInvitationsBeenRead(uPlatId, newest);
}

bool CWQChatListServices::mayOpenPersonalChat(quint64 uPlatId, const QString& userId, QString* refusal)
{
    // Cleared first, so text left from an earlier call is not shown. The checks run from general
    // to specific: contacts and the user's own id pass at once, then a cloud organisation refuses,
    // then a foreign domain, and last the member's own right decides.
    refusal->clear();
    if (!CWQContactDB::isNotContact(uPlatId, userId) || userId == currentUserUniId())
        return true;
    if (CWQUtil::isCloudOrg()) {
        *refusal = QCoreApplication::translate("CWQChatlistTab", "Please add to contact");
        return false;
    }
    const QString domain
        = CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentRecordDomain() : QString();
    // Takes the part after the first "@": "user@org" gives "org". An id without "@" gives an empty
    // string, which matches only an empty domain.
    if (userId.section(QLatin1Char('@'), 1) != domain) {
        *refusal = QCoreApplication::translate("CWQChatlistTab", "Please add to contact,No Authorization");
        return false;
    }
    // The unique_ptr frees the member on each of the returns below.
    std::unique_ptr<CKLModelOrgMember> member(CKLOrganizaionDB::getOrgMemberByUserUniId(uPlatId, userId));
    // Requested even when no member is stored. The member was read before this, so whatever the
    // request brings can only count for a later call.
    if (auto* org = module<CWQModuleReqOrg>())
        org->getTarnCardDetail(uPlatId, userId);
    // Refuses without a text, so the caller must be ready for false with an empty refusal.
    if (!member)
        return false;
    if (!member->canSendMessage()) {
        *refusal = QCoreApplication::translate("CWQChatlistTab", "No Authorization");
        return false;
    }
    return true;
}

bool CWQChatListServices::isKnownDialog(quint64 uPlatId, const QString& dialogId)
{
    return CWQUtil::isKnownDialog(uPlatId, dialogId);
}

quint64 CWQChatListServices::sendMessage(quint64 uPlatId, CWQModelUserMessage* message, int type)
{
    auto* messages = module<CWQModuleReqUserMessage>();
    if (!messages) {
        // The message is handed over by this call: without a module it is deleted here, so the
        // caller must neither use nor free it afterwards. The 0 tells that nothing was sent.
        delete message;
        return 0;
    }
    return messages->sendMessage(uPlatId, message, type, -1);
}

void CWQChatListServices::addChatItem(
    quint64 uPlatId, const QString& dialogId, int dialogType, const QString& name, const QString& headerResId)
{
    CWQChatListDB::addChatItem(uPlatId, dialogId, dialogType, name, headerResId);
}

QVariantMap CWQChatListServices::favoriteInfo(quint64 favId)
{
    return CWQFavoriteDB::getInfo(favId);
}

CWQModelNoticDetail* CWQChatListServices::notice(quint64 uPlatId, const QString& noticeUniId)
{
    return CWQNoticeDB::getNoticeByUniId(uPlatId, noticeUniId);
}

void CWQChatListServices::removeConversation(quint64 uPlatId, const QString& dialogId)
{
    // The order matters: CWQChatListDB is told of the removal before the messages and then the
    // list row are deleted, so the deletions never run ahead of the note.
    CWQChatListDB::noteRemovedConversation(uPlatId, dialogId);
    CKLUserMessageDB::RemoveMessageByGroupID(uPlatId, dialogId);
    CWQChatListDB::deleteChatItem(uPlatId, dialogId);
}

void CWQChatListServices::updateDialogTopFlag(quint64 uPlatId, const QString& dialogId, int topFlag)
{
    CWQChatListDB::updateDialogTopFlag(uPlatId, dialogId, topFlag);
}

bool CWQChatListServices::groupExists(quint64 uPlatId, const QString& dialogId)
{
    // The record is fetched only to see whether there is one; the temporary unique_ptr frees it at
    // the end of the statement.
    return std::unique_ptr<CKLModelConvGroup>(CKLConvGroupDB::getGroupInfoOnly(uPlatId, dialogId)) != nullptr;
}

QString CWQChatListServices::spokespersonLoginName(quint64 uPlatId, const QString& dialogId, bool* found)
{
    // found tells a missing spokesperson from one whose login name is empty, since both return an
    // empty string. It is written without a check, so it must point to a bool.
    std::unique_ptr<CWQModelSpokesperson> person(CWQChatListDB::getSpokespersonByDialogId(uPlatId, dialogId));
    *found = person != nullptr;
    return person ? person->loginName : QString();
}

QWidget* CWQChatListServices::mainWindow()
{
    // Null until the controller exists, and the result goes unchanged to openFeedback, so users of
    // this value must allow for having no window.
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    return controller ? controller->currentWindow() : nullptr;
}

QString CWQChatListServices::startupDialogId()
{
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    return controller ? controller->getChatDialogId() : QString();
}

void CWQChatListServices::startUnreadBlink(
    const QString& name, const QString& photoResId, const QString& icon, bool shown)
{
    if (CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance())
        controller->startUnreadBlink(name, photoResId, icon, shown);
}

void CWQChatListServices::stopUnreadBlink()
{
    if (CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance())
        controller->stopUnreadBlink();
}

void CWQChatListServices::soundNotify()
{
    CWQSettingsGlobal::instance()->soundNotify();
}

void CWQChatListServices::flashMainWindow()
{
    if (CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance())
        controller->flashMainWindow(QString());
}

void CWQChatListServices::setPlatUnreadCount(quint64 uPlatId, int count)
{
    if (!CWQBuilder::exists())
        return;
    // count is captured by value, so the function does not depend on this call's parameter. The
    // store is the counterpart of the load in otherPlatUnread.
    CWQBuilder::instance()->withPlatform(
        uPlatId, [count](CWQUniPlatManager* platform) { platform->_platUnreadCount.store(count); });
}

int CWQChatListServices::otherPlatUnread()
{
    if (!CWQBuilder::exists())
        return 0;
    const quint64 current = currentUPlatId();
    int total = 0;
    // Leaves out the current platform: with 4 unread there and 2 and 5 on two others, the total is
    // 7. The counts are the last stored ones; nothing is counted again here.
    for (CWQUniPlatManager* platform : CWQBuilder::instance()->getRealPlatManagers())
        if (platform->uPlatId() != current)
            total += platform->_platUnreadCount.load();
    return total;
}

int CWQChatListServices::realPlatformCount()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getRealPlatManagers().size() : 0;
}

void CWQChatListServices::openWebPage(quint64 uPlatId, int flag, const QString& url)
{
    CWQUtil::openWebPage(uPlatId, flag, url);
}

void CWQChatListServices::openFeedback()
{
    CWQFeedBackWidget::openFor(mainWindow());
}

void CWQChatListServices::showMessageBox(const QString& text)
{
    // No parent widget is passed, so the message is not tied to the main window.
    CWQAsk::inform(nullptr, text);
}

void CWQChatListServices::question(
    const QString& text, const QObject* context, std::function<void()> confirmed)
{
    // confirmed is moved on and not run here. What must happen after a yes belongs inside it, not
    // after this call.
    CWQAsk::question(nullptr, text, context, std::move(confirmed));
}
