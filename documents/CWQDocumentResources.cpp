/*
 * Answers questions about a document and carries out commands on it by passing them to the
 * resource module, or to CWQUtil for opening a local file and showing its folder. Callers come in
 * through instance(), which prefers an installed replacement over the built-in object. The module
 * is looked up again on each call that needs it, so no pointer to it is kept here. Without a
 * module the queries return false, zero or an empty value, and the commands do nothing.
 */
#include "documents/CWQDocumentResources.h"

#include "core/CWQUtil.h"
#include "documents/DocumentsLog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"

namespace {

// Not owned: whoever installs an object calls install(nullptr) before deleting it, or instance()
// would hand out a dangling pointer.
CWQDocumentResources* g_installed = nullptr;

CWQModuleReqResource* resourceModule()
{
    CWQModuleReqResource* module = CWQBuilder::instance()->module<CWQModuleReqResource>();
    if (!module) {
        // Only the warning is remembered, not the missing module: a module registered later is
        // used from the next call on.
        static bool told = false;
        if (!told)
            qCWarning(lcDocuments) << "no resource module: documents are taken as not downloaded";
        told = true;
    }
    return module;
}

} // namespace

CWQDocumentResources* CWQDocumentResources::instance()
{
    static CWQDocumentResources fallback;
    return g_installed ? g_installed : &fallback;
}

void CWQDocumentResources::install(CWQDocumentResources* resources)
{
    g_installed = resources;
}

quint64 CWQDocumentResources::currentPlatId()
{
    return CWQBuilder::instance()->getCurrentUPlatId();
}

bool CWQDocumentResources::resFileExists(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* module = resourceModule();
    return module && module->resFileExists(uPlatId, resId, true);
}

QVariantMap CWQDocumentResources::encryptionStatus(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* module = resourceModule();
    // An empty map has no "status" key, and reading the key with toInt() would give 0, the value
    // for a plain document; a caller that must tell the two apart checks for the key.
    return module ? module->getEncryptionStatus(uPlatId, resId).toMap() : QVariantMap();
}

QString CWQDocumentResources::realResPath(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* module = resourceModule();
    return module ? module->getRealResPath(uPlatId, resId) : QString();
}

void CWQDocumentResources::findUserCopy(quint64 uPlatId, const QString& resId, const QObject* context,
    std::function<void(const QString& path)> found)
{
    // Without a module found runs at once, before this call returns, so the caller's state must be
    // ready for the answer beforehand.
    if (CWQModuleReqResource* module = resourceModule())
        module->findUserCopy(uPlatId, resId, context, std::move(found));
    else
        found(QString());
}

void CWQDocumentResources::discardLocalCopy(quint64 uPlatId, const QString& resId)
{
    if (CWQModuleReqResource* module = resourceModule())
        module->discardLocalCopy(uPlatId, resId);
}

void CWQDocumentResources::cryptResource(quint64 uPlatId, const QString& resId)
{
    if (CWQModuleReqResource* module = resourceModule())
        module->cryptResource(uPlatId, resId);
}

void CWQDocumentResources::getResource(quint64 uPlatId, const QString& resId, const QString& folder)
{
    if (CWQModuleReqResource* module = resourceModule())
        module->getResource(uPlatId, resId, folder, true, QVariantMap(), QVariantMap(), true);
}

int CWQDocumentResources::openResFile(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* module = resourceModule();
    return module ? module->openResFile(uPlatId, resId) : 0;
}

bool CWQDocumentResources::saveResource(quint64 uPlatId, const QString& resId, const QString& target)
{
    CWQModuleReqResource* module = resourceModule();
    return module && module->saveResource(uPlatId, resId, target);
}

bool CWQDocumentResources::isTransfering(quint64 uPlatId, const QString& resId)
{
    CWQModuleReqResource* module = resourceModule();
    return module && module->isTransfering(uPlatId, resId);
}

bool CWQDocumentResources::openLocalFile(const QString& path)
{
    return CWQUtil::openLocalFile(path);
}

void CWQDocumentResources::showInFolder(const QString& path)
{
    CWQUtil::showInFolder(path);
}
