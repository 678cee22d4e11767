/*
 * Passes the requests of the common widgets on to the two objects that serve them, the controller
 * and the resource module. The module is looked up again on each call that needs it, so a call
 * made while it is absent logs a warning and ends with nothing done, an empty id or false.
 */
#include "shell/CWQShellWidgetServices.h"

#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "shell/CWQDeamonWidget.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQUnopenedFileBox.h"

#include <memory>

namespace {

CWQModuleReqResource* resources()
{
    CWQBuilder* builder = CWQBuilder::existing();
    CWQModuleReqResource* module = builder ? builder->module<CWQModuleReqResource>() : nullptr;
    if (!module)
        qCWarning(lcShell) << "widget services: no resource module";
    return module;
}

} // namespace

void CWQShellWidgetServices::install()
{
    // Function-local statics keep their addresses until the process exits, so the installed
    // pointers stay valid while the event loop runs.
    static CWQShellWidgetServices services;
    CWQWidgetServices::install(&services);
    static CWQUnopenedFileBox unopenedFiles;
    CWQUnopenedFileNotice::install(&unopenedFiles);
}

void CWQShellWidgetServices::getOpenFilePath(
    QWidget* owner, int type, const QObject* context, std::function<void(const QString&)> chosen)
{
    CWQDeamonWidget::instance()->getOpenFilePath(owner, type, context, std::move(chosen));
}

void CWQShellWidgetServices::startScreenCapture()
{
    CWQDeamonWidget::instance()->onScreenshotShortcutActivated();
}

void CWQShellWidgetServices::getHttpResource(quint64 uPlatId, const QString& url)
{
    if (CWQModuleReqResource* module = resources())
        module->getHttpResource(uPlatId, url);
}

QString CWQShellWidgetServices::postResourceFile(quint64 uPlatId, const QString& filePath)
{
    CWQModuleReqResource* module = resources();
    CWQModelResourceInfo info;
    // A file that generateResInfo refuses gives the same empty id as an absent module.
    if (!module || !CWQModuleReqResource::generateResInfo(filePath, info))
        return QString();
    module->postAnsyncResource(uPlatId, false, info);
    // The post returns nothing, so a non-empty id does not say that the upload succeeded.
    return info.resourceId;
}

bool CWQShellWidgetServices::retryPostResource(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* module = resources();
    // A record outside the upload rule was not queued: nothing will be reported for it.
    const std::unique_ptr<CWQModelResourceInfo> record(
        module ? module->retryPostResource(uPlatId, resId, false) : nullptr);
    return record && CWQModuleReqResource::isUploadableSize(record->size);
}
