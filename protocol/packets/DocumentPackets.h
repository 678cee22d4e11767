#pragma once

#include "protocol/CWQPtclBase.h"
#include "records/CKLModelDocument.h"
#include "records/CWQOwnedRecordList.h"

// Command ids of the user's cloud documents.
enum DocumentCommand : quint32 {
    PTCL_DOCUMENT_CREATE = 13101,
    PTCL_DOCUMENT_QUERY_PRE = 13102,
    PTCL_DOCUMENT_DELETE = 13103,
};

// Adds an uploaded resource to the user's documents.
class CKLPtclDocumentCreate : public CWQPtclBase {
public:
    CKLPtclDocumentCreate();
    CKLPtclDocumentCreate(const CKLPtclDocumentCreate&) = delete;
    CKLPtclDocumentCreate& operator=(const CKLPtclDocumentCreate&) = delete;
    ~CKLPtclDocumentCreate() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString resourceId;
    QString mimeType;
    QString documentName;
    QString descr;
    CKLModelDocument* document = nullptr; // owned; null unless the server created it
};

// Lists the user's documents.
class CKLPtclDocumentQueryPre : public CWQPtclBase {
public:
    CKLPtclDocumentQueryPre();
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    quint64 documentId = 0;
    quint32 count = 0;
    CWQOwnedRecordList<CKLModelDocument> documents;
};

// Deletes one of the user's documents.
class CKLPtclDocumentDelete : public CWQPtclBase {
public:
    CKLPtclDocumentDelete();
    QVariantMap buildRequest() override;

    quint64 documentId = 0;
};
