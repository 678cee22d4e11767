/*
 * Connects the message view to the rest of the application by passing each call on to a module,
 * the main controller or the shell hooks. Resource and message requests look their module up
 * through the builder on every call, so no pointer is kept here. When a module or the controller
 * is absent, the answer is false, an empty map or null, and a request is dropped.
 */
#include "chat/MsgViewModuleServices.h"

#include "chat/ChatLog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "records/ContactRecords.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAsk.h"

namespace {

// Checks exists() before instance(), and logs a warning when the module is not found; callers have
// to handle null.
template <class Module> Module* module()
{
    Module* found = CWQBuilder::exists() ? CWQBuilder::instance()->module<Module>() : nullptr;
    if (!found)
        qCWarning(lcChat) << "message view: module" << Module::staticMetaObject.className() << "is missing";
    return found;
}

} // namespace

QMediaPlayer* MsgViewModuleServices::mediaPlayer()
{
    // Uses the controller only if there already is one.
    CWQDeamonWidget* controller = CWQDeamonWidget::existingInstance();
    return controller ? controller->getMediaPlayer() : nullptr;
}

bool MsgViewModuleServices::resFileExists(quint64 uPlatId, const QString& resId, bool checkSize)
{
    auto* resources = module<CWQModuleReqResource>();
    // A missing module gives the same answer as a missing file.
    return resources && resources->resFileExists(uPlatId, resId, checkSize);
}

QVariantMap MsgViewModuleServices::decryptResFile(quint64 uPlatId, const QString& resId)
{
    auto* resources = module<CWQModuleReqResource>();
    return resources ? resources->convertToWav(uPlatId, resId) : QVariantMap();
}

QVariantMap MsgViewModuleServices::measureVoiceClip(quint64 uPlatId, const QString& resId)
{
    auto* resources = module<CWQModuleReqResource>();
    return resources ? resources->measureVoiceClip(uPlatId, resId) : QVariantMap();
}

void MsgViewModuleServices::queryHtmlMicroCard(
    quint64 uPlatId, const QString& url, quint64 msgId, const QString& dialogId, int type)
{
    // Without the module the query is dropped, with only the logged warning to show for it.
    if (auto* messages = module<CWQModuleReqUserMessage>())
        messages->queryHtmlMicroCard(uPlatId, url, msgId, dialogId, type);
}

void MsgViewModuleServices::showPictureViewer(const QString& resId, const QStringList& resIds)
{
    CWQShellHooks::instance().showPictures(resId, resIds);
}

void MsgViewModuleServices::showContactCard(const CWQModelMicroCard& card)
{
    CWQShellHooks::instance().showContactHoverCard(card);
}

void MsgViewModuleServices::showMessageBox(const QString& text)
{
    CWQAsk::inform(nullptr, text);
}
