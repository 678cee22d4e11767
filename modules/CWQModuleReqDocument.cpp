/*
 * Keeps a local table of cloud documents in step with the server. The request methods only fill a
 * packet and send it; handleResponse later changes the table for a successful reply and sends a
 * refresh notification whatever the state code. An upload first goes through saveResInfoToDB,
 * which writes a row with id 0 under its resource id. The create reply then uses that resource id
 * to swap the row for the real document, or to mark it as refused. The table pointer may be null,
 * in which case storage is skipped but notifications still go out.
 */
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModulesLog.h"

#include "core/CWQCommonFile.h"
#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "core/CWQNotifyCenter.h"
#include "modules/CWQBuilder.h"
#include "protocol/packets/DocumentPackets.h"
#include "records/CKLModelDocument.h"
#include "store/CWQCommonDB.h"

#include <QDateTime>

const QString CWQModuleReqDocument::kCreationRefused = QStringLiteral("creationRefused");

namespace {

// Marks the provisional row of the resource as refused, keeping what it holds.
void markRefused(CWQCommonDB* rows, quint64 uPlatId, const QString& resId, const QString& reason)
{
    QStringList texts;
    // Every provisional document row of the platform is read and parsed, because the match is made
    // on the "resourceId" inside the stored JSON. The scan stops at the first match, and without a
    // match nothing is written.
    rows->getUnloadedMsg(uPlatId, CWQModuleReqDocument::kDocumentRowType, texts);
    for (const QString& text : qAsConst(texts)) {
        QVariantMap map;
        CWQJsonReader::parseObject(text.toUtf8(), &map);
        if (map.value(QStringLiteral("resourceId")).toString() != resId)
            continue;
        map.insert(CWQModuleReqDocument::kCreationRefused, reason);
        // The whole parsed map is written back with just the reason added, so the names, size and
        // times stored by saveResInfoToDB survive for a retry.
        rows->setUnloadedMsg(uPlatId, CWQModuleReqDocument::kDocumentRowType, resId,
            QString::fromUtf8(CWQJsonWriter::toJson(map)));
        return;
    }
}

} // namespace

void CWQModuleReqDocument::createDB()
{
    createTable<CWQCommonDB>();
}

// Nothing is fetched at synchronisation; the list is requested through queryPreDocument.
void CWQModuleReqDocument::sync(quint64, int) { }

CWQPtclBase* CWQModuleReqDocument::createNotifyPacket(int)
{
    return nullptr;
}

void CWQModuleReqDocument::queryPreDocument(quint64 uPlatId)
{
    // The reply to this request replaces the stored list rather than adding to it, so the request
    // must keep asking for the full list, not for one page.
    auto* packet = new CKLPtclDocumentQueryPre;
    packet->documentId = 0;
    packet->count = 0;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqDocument::createDocument(quint64 uPlatId, const QString& resID, const QString& documentName,
    const QString& mimeType, const QString& desc)
{
    auto* packet = new CKLPtclDocumentCreate;
    packet->resourceId = resID;
    packet->documentName = documentName;
    packet->mimeType = mimeType;
    packet->descr = desc;
    sendToPlatform(uPlatId, packet);
}

void CWQModuleReqDocument::deleteMyDocument(quint64 uPlatId, quint64 docID)
{
    auto* packet = new CKLPtclDocumentDelete;
    packet->documentId = docID;
    sendToPlatform(uPlatId, packet);
}

QVariant CWQModuleReqDocument::saveResInfoToDB(quint64 uPlatId, const QVariant& resInfo)
{
    QVariantMap map = resInfo.toMap();
    // A map without "size" is formatted as 0 bytes, since an invalid QVariant converts to 0.
    map.insert(QStringLiteral("showSize"),
        CWQCommon::formatFileSize(map.value(QStringLiteral("size")).toULongLong()));
    // An upload's resource record names its file "fileName"; the document lists read the row's
    // "documentName", and a reload creates the document again under that name.
    QString name = map.value(QStringLiteral("documentName")).toString();
    // "documentName" wins when both are given: with "documentName" a.txt and "fileName" b.txt,
    // both keys end up as a.txt.
    if (name.isEmpty())
        name = map.value(QStringLiteral("fileName")).toString();
    map.insert(QStringLiteral("documentName"), name);
    map.insert(QStringLiteral("fileName"), name);
    // The clock is read once so that both times of a new row are equal.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    map.insert(QStringLiteral("createTime"), now);
    map.insert(QStringLiteral("modifyTime"), now);
    if (auto* rows = static_cast<CWQCommonDB*>(table)) {
        // Id 0 makes the row provisional, and the keyword must be the resource id because the
        // create reply removes the row by that keyword.
        rows->addMsg(uPlatId, kDocumentRowType, 0, QString::fromUtf8(CWQJsonWriter::toJson(map)),
            map.value(QStringLiteral("resourceId")).toString(),
            CWQBuilder::instance()->getRecordDomain(uPlatId));
    }
    return map;
}

bool CWQModuleReqDocument::handleResponse(CWQPtclBase* packet, const QByteArray&)
{
    if (!packet)
        return false;
    const quint64 uPlatId = packet->uPlatId;
    auto* rows = static_cast<CWQCommonDB*>(table);
    // The lambda uses rows without a check, so each case tests rows before calling it. Real
    // documents are keyed by name, unlike provisional rows.
    auto addDocument = [&](const CKLModelDocument* document) {
        rows->addMsg(uPlatId, kDocumentRowType, quint64(document->id), document->variantToJson(),
            document->documentName, document->recordDomain);
    };
    CWQNotifyCenter* notify = CWQNotifyCenter::instance();
    switch (packet->header.ptclType) {
    case PTCL_DOCUMENT_CREATE: {
        auto* reply = static_cast<CKLPtclDocumentCreate*>(packet);
        QVariantMap map { { QStringLiteral("resId"), reply->resourceId } };
        if (reply->stateCode == 0 && reply->document && rows) {
            // The provisional row is found by its resource id, whatever name the server gave.
            CWQBaseDB::beginTransaction(uPlatId);
            // Removal and insertion share one transaction, so the file doesn't vanish from the
            // list or appear twice between the two steps.
            rows->removeMsgByKeyword(uPlatId, kDocumentRowType, reply->resourceId);
            addDocument(reply->document);
            CWQBaseDB::commitTransaction(uPlatId);
        } else if (reply->stateCode > 0 && rows) {
            // Refused by the server, not lost on the way (those codes are negative).
            markRefused(rows, uPlatId, reply->resourceId, reply->stateDesc);
        }
        // This depends on the document alone, not on the state code or on whether a table exists.
        if (reply->document)
            map.insert(QStringLiteral("docId"), quint64(reply->document->id));
        notify->wqNotifyRefresh(
            uPlatId, WQNR::NOTIFY_REFRESH_DOC_CREATE, reply->stateCode, reply->stateDesc, map);
        return true;
    }
    case PTCL_DOCUMENT_QUERY_PRE: {
        auto* reply = static_cast<CKLPtclDocumentQueryPre*>(packet);
        // A failed query leaves the previous rows in place, so the list stays usable while
        // offline.
        if (reply->stateCode == 0 && rows) {
            qCDebug(vkModules) << "doc query size:" << reply->documents.count();
            // Provisional rows (msgId 0) stay until their create reply.
            rows->removeMsg(uPlatId, kDocumentRowType);
            CWQBaseDB::beginTransaction(uPlatId);
            for (const CKLModelDocument* document : reply->documents)
                addDocument(document);
            CWQBaseDB::commitTransaction(uPlatId);
        }
        notify->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_DOC_QUERY, reply->stateCode, reply->stateDesc);
        return true;
    }
    case PTCL_DOCUMENT_DELETE: {
        auto* reply = static_cast<CKLPtclDocumentDelete*>(packet);
        // The row goes only after the server has confirmed the deletion; on failure it stays, and
        // the notification carries the error with the same document id.
        if (reply->stateCode == 0 && rows)
            rows->removeMsgByDocID(uPlatId, kDocumentRowType, reply->documentId);
        notify->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_REFRESH_DOC_DELETE, reply->stateCode, reply->stateDesc,
            QVariantMap { { QStringLiteral("documentId"), reply->documentId } });
        return true;
    }
    // False tells the caller that this module does not handle the packet type, and no notification
    // is sent.
    default:
        return false;
    }
}
