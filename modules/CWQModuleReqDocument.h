#pragma once

#include "core/WQ.h"
#include "modules/CWQModuleReqBase.h"

#include <QVariant>

// Module 6: the user's own cloud documents, mirrored into the platform's commonData table
// as rows of type 6 (msgId the document id, keyword its name). A file being uploaded shows
// at once as a provisional row (msgId 0, keyword its resource id) that the create reply
// replaces.
class CWQModuleReqDocument : public CWQModuleReqBase {
    Q_OBJECT
public:
    static constexpr int kModuleId = WQ::WQMODULE_ID_DOCUMENT;
    // The commonData type of document rows.
    static constexpr int kDocumentRowType = 6;
    // Key of a provisional row whose creation the server refused, with the reason: the row
    // waits for the user's retry instead of being created again at the next load.
    static const QString kCreationRefused;

    void createDB() override;
    void sync(quint64 uPlatId, int type) override;
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override;
    CWQPtclBase* createNotifyPacket(int ptclType) override;

    // Answered by NOTIFY_REFRESH_DOC_QUERY once the rows are replaced.
    Q_INVOKABLE void queryPreDocument(quint64 uPlatId);
    // Answered by NOTIFY_REFRESH_DOC_CREATE with "resId" (and "docId" after success).
    Q_INVOKABLE void createDocument(quint64 uPlatId, const QString& resID, const QString& documentName,
        const QString& mimeType, const QString& desc);
    // Answered by NOTIFY_REFRESH_DOC_DELETE with "documentId".
    Q_INVOKABLE void deleteMyDocument(quint64 uPlatId, quint64 docID);
    // Stores the provisional row of an uploaded file ("documentName", or a resource record's
    // "fileName", "resourceId", "size", ...) on the caller's thread and returns the map
    // completed with "showSize", both names, "createTime" and "modifyTime". Sends nothing.
    Q_INVOKABLE QVariant saveResInfoToDB(quint64 uPlatId, const QVariant& resInfo);
};
