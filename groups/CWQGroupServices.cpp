/*
 * Gives the group dialogs one place to reach the session, the request modules, message boxes,
 * other windows and uploads. The session getters and module accessors go through CWQBuilder and
 * first check that it exists, answering zero, empty, false or null when it does not. Callers
 * therefore have to test a module before using it. The remaining methods build a widget and return
 * it, or pass the request on to the class that does the work.
 */
#include "groups/CWQGroupServices.h"

#include "groups/GroupsLog.h"

#include "chat/CWQChatlistTab.h"
#include "contacts/CWQContactMicroDetailInfoViewEx.h"
#include "documents/CWQPhotoSettingDialog.h"
#include "documents/CWQPictureShowDialog.h"

#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqActivity.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "records/CWQModelResourceInfo.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"

#include <memory>

Q_LOGGING_CATEGORY(lcGroups, "vokara.groups")

namespace {

// Asking exists() first keeps instance() from being called when there is no builder. The accessors
// below and both upload methods get their module here.
template <typename Module> Module* module()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->module<Module>() : nullptr;
}

} // namespace

template <>
CWQSeamSlot CWQSeam<CWQGroupServices>::s_slot { "CWQGroupServices", lcGroups,
    &cwqSeamFallback<CWQGroupServices> };
// Statics in one source file are built in the order they are defined, so the slot above is ready
// when this entry takes it. Keep the two in this order.
static const CWQSeamList listed(CWQGroupServices::s_slot);

quint64 CWQGroupServices::currentPlatId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUPlatId() : 0;
}

QString CWQGroupServices::currentUserUniId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentUserUniId() : QString();
}

QString CWQGroupServices::currentRecordDomain()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getCurrentRecordDomain() : QString();
}

quint64 CWQGroupServices::currentOrgId()
{
    return CWQBuilder::exists() ? CWQBuilder::instance()->getOrgId(currentPlatId()) : 0;
}

bool CWQGroupServices::isQuitting()
{
    // Without a builder the answer is false, so a missing session does not count as quitting.
    return CWQBuilder::exists() && CWQBuilder::instance()->isQuitStatus();
}

CWQModuleReqConvGroup* CWQGroupServices::convGroup()
{
    return module<CWQModuleReqConvGroup>();
}

CWQModuleReqAudio* CWQGroupServices::audio()
{
    return module<CWQModuleReqAudio>();
}

CWQModuleReqOrg* CWQGroupServices::org()
{
    return module<CWQModuleReqOrg>();
}

CWQModuleReqUserMessage* CWQGroupServices::userMessage()
{
    return module<CWQModuleReqUserMessage>();
}

CWQModuleReqActivity* CWQGroupServices::activity()
{
    return module<CWQModuleReqActivity>();
}

void CWQGroupServices::messageBox(const QString& title, const QString& text, bool withCancel,
    const QObject* context, std::function<void()> confirmed, std::function<void()> cancelled,
    const QString& okText)
{
    // An empty title or button text leaves the box's own in place.
    CWQMessageBoxDialog* box = CWQAsk::makeBox(nullptr, text);
    if (!title.isEmpty())
        box->setTitle(title);
    box->setCancelVisible(withCancel);
    if (!okText.isEmpty())
        box->setOkText(okText);
    // Without a Cancel button both outcomes run confirmed, so the caller hears back however the
    // box ends. It is copied there, not moved, because it is needed twice.
    if (withCancel)
        CWQAsk::open(box, context, std::move(confirmed), std::move(cancelled));
    else
        CWQAsk::open(box, context, confirmed, confirmed);
}

void CWQGroupServices::openActivityPage(quint64 uPlatId, const QString& recordDomain, int kind, qint64 id)
{
    CWQUtil::openActivityPage(uPlatId, recordDomain, kind, id);
}

QWidget* CWQGroupServices::createMicroCard(QWidget* parent, const CWQModelMicroCard& card)
{
    // The member grid's pop-up holds its own card, apart from the shared one of the messages.
    auto* view = new CWQContactMicroDetailInfoViewEx(parent);
    view->loadCard(card);
    return view;
}

QWidget* CWQGroupServices::createPhotoEditDialog()
{
    return new CWQPhotoSettingDialog;
}

QWidget* CWQGroupServices::createPictureViewer(const QStringList& resIds, const QString& current)
{
    auto* viewer = new CWQPictureShowDialog;
    // The viewer takes the current picture first and the list second, the reverse of this method's
    // own order.
    viewer->setResIDList(current, resIds);
    return viewer;
}

bool CWQGroupServices::postResource(quint64 uPlatId, const QString& path, QString* resId)
{
    CWQModuleReqResource* resources = module<CWQModuleReqResource>();
    CWQModelResourceInfo info;
    // The module is tested first, so without it no resource info is generated. On false, resId is
    // left as it was.
    if (!resources || !CWQModuleReqResource::generateResInfo(path, info))
        return false;
    // The result of this call is not looked at: true means that the upload was requested, not that
    // it finished. The caller must pass a valid resId pointer, which receives the id to match
    // later reports.
    resources->postAnsyncResource(uPlatId, false, info);
    *resId = info.resourceId;
    return true;
}

bool CWQGroupServices::retryPostResource(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* resources = module<CWQModuleReqResource>();
    if (!resources || resId.isEmpty())
        return false;
    // The returned record is owned here and freed on return; it is needed only for its size. No
    // record at all also answers false.
    const std::unique_ptr<CWQModelResourceInfo> record(resources->retryPostResource(uPlatId, resId, false));
    // A record outside the upload rule was not queued: nothing will be reported for it.
    return record && CWQModuleReqResource::isUploadableSize(record->size);
}

void CWQGroupServices::requestChatItem(const QString& dialogId)
{
    CWQChatlistTab::requestChatItem(dialogId, true);
}

QWidget* CWQGroupServices::topWindow()
{
    // Uses the controller only if there already is one, so the result can be null and callers must
    // allow for having no window.
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    return controller ? controller->currentWindow() : nullptr;
}
