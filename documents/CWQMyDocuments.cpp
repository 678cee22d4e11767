/*
 * Lists the user's stored documents and sends requests to create new ones, with at most one
 * unanswered request per platform id and resource id. createDocument() notes the pair in
 * m_creating and hands over to sendCreate(); the NOTIFY_REFRESH_DOC_CREATE notification, which the
 * constructor subscribes to, takes the pair out again. Rows, queries and requests go through the
 * document module, while resourceUploaded() reads the resource store directly.
 */
#include "documents/CWQMyDocuments.h"

#include "core/CWQNotifyCenter.h"
#include "documents/DocumentsLog.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqDocument.h"
#include "records/CWQModelResourceInfo.h"
#include "store/CWQCommonDB.h"
#include "store/CWQResourceDB.h"

#include <memory>

namespace {

CWQMyDocuments* g_installed = nullptr;

CWQModuleReqDocument* documentModule()
{
    // exists() is asked first, so instance() is not called while there is no registry; that case
    // then ends like a missing module.
    CWQModuleReqDocument* module
        = CWQBuilder::exists() ? CWQBuilder::instance()->module<CWQModuleReqDocument>() : nullptr;
    if (!module) {
        static bool told = false;
        if (!told)
            qCWarning(lcDocuments) << "no document module: no documents are listed or created";
        told = true;
    }
    return module;
}

// The static_cast checks nothing at run time: it relies on this module's getDB() giving a
// CWQCommonDB. Null means there are no rows to read.
CWQCommonDB* documentRows()
{
    CWQModuleReqDocument* module = documentModule();
    return module ? static_cast<CWQCommonDB*>(module->getDB()) : nullptr;
}

} // namespace

CWQMyDocuments::CWQMyDocuments()
{
    connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this, &CWQMyDocuments::onNotifyRefresh);
}

CWQMyDocuments* CWQMyDocuments::instance()
{
    // Allocated once and not deleted, so no QObject destructor runs during static destruction at
    // exit.
    static CWQMyDocuments* fallback = new CWQMyDocuments;
    return g_installed ? g_installed : fallback;
}

void CWQMyDocuments::install(CWQMyDocuments* documents)
{
    g_installed = documents;
}

QStringList CWQMyDocuments::pendingEntries(quint64 uPlatId)
{
    QStringList entries;
    if (CWQCommonDB* rows = documentRows())
        rows->getUnloadedMsg(uPlatId, CWQModuleReqDocument::kDocumentRowType, entries);
    return entries;
}

QStringList CWQMyDocuments::confirmedEntries(quint64 uPlatId)
{
    QStringList entries;
    if (CWQCommonDB* rows = documentRows())
        rows->getAllMsg(uPlatId, CWQModuleReqDocument::kDocumentRowType, entries);
    return entries;
}

void CWQMyDocuments::queryDocuments(quint64 uPlatId)
{
    if (CWQModuleReqDocument* module = documentModule())
        module->queryPreDocument(uPlatId);
}

bool CWQMyDocuments::resourceUploaded(quint64 uPlatId, const QString& resId)
{
    // The returned record belongs to this function, and the unique_ptr frees it on either outcome.
    const std::unique_ptr<CWQModelResourceInfo> record(CWQResourceDB::getResource(uPlatId, resId));
    return record && !record->filePath.isEmpty();
}

bool CWQMyDocuments::createDocument(
    quint64 uPlatId, const QString& resId, const QString& name, const QString& mimeType)
{
    if (resId.isEmpty() || isCreating(uPlatId, resId))
        return false;
    // The pair goes in before the send, because without a module sendCreate() raises the failure
    // notification itself and it may arrive inside that call. Inserted afterwards, the pair would
    // stay for good and block later requests for the resource.
    m_creating.insert(qMakePair(uPlatId, resId));
    sendCreate(uPlatId, resId, name, mimeType);
    return true;
}

bool CWQMyDocuments::isCreating(quint64 uPlatId, const QString& resId) const
{
    return m_creating.contains(qMakePair(uPlatId, resId));
}

void CWQMyDocuments::sendCreate(
    quint64 uPlatId, const QString& resId, const QString& name, const QString& mimeType)
{
    if (CWQModuleReqDocument* module = documentModule()) {
        module->createDocument(uPlatId, resId, name, mimeType, QString());
        return;
    }
    // Nobody will answer: the caller hears the failure as it would hear the server's.
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_REFRESH_DOC_CREATE, -1, QString(), { { QStringLiteral("resId"), resId } });
}

void CWQMyDocuments::onNotifyRefresh(
    qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& retData)
{
    // The status code is not looked at: a failed creation frees the pair too, so the user can try
    // again. An answer without "resId" gives an empty string, which matches no pair since
    // createDocument() refuses empty ids.
    if (type == WQNR::NOTIFY_REFRESH_DOC_CREATE)
        m_creating.remove(qMakePair(quint64(uPlatId), retData.value(QStringLiteral("resId")).toString()));
}
