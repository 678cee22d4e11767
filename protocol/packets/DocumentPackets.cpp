/*
 * Builds the request maps for creating, listing and deleting documents, and reads the replies to
 * the first two. The constructors stamp the command id into the header, and buildRequest adds the
 * packet's own keys to the map the base class starts. In parseResponse the base class goes first,
 * because the payload is taken only when stateCode is 0.
 */
#include "protocol/packets/DocumentPackets.h"

#include "protocol/packets/PacketFields.h"

using namespace PacketFields;

namespace {
const QString kDocumentId = QStringLiteral("documentId");
}

CKLPtclDocumentCreate::CKLPtclDocumentCreate()
{
    header.ptclType = PTCL_DOCUMENT_CREATE;
}

CKLPtclDocumentCreate::~CKLPtclDocumentCreate()
{
    delete document;
}

QVariantMap CKLPtclDocumentCreate::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("documentName"), documentName);
    map.insert(QStringLiteral("mimeType"), mimeType);
    map.insert(QStringLiteral("descr"), descr);
    map.insert(QStringLiteral("resourceId"), resourceId);
    return map;
}

void CKLPtclDocumentCreate::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    const QVariant value = reply.value(QStringLiteral("document"));
    // Only an object is a document: anything else leaves none, as a failed reply does.
    if (stateCode != 0 || value.type() != QVariant::Map)
        return;
    // A later successful reply replaces the document of the earlier one; on the first reply the
    // pointer is null and the delete does nothing.
    delete document;
    document = new CKLModelDocument;
    document->fromMap(value.toMap());
}

CKLPtclDocumentQueryPre::CKLPtclDocumentQueryPre()
{
    header.ptclType = PTCL_DOCUMENT_QUERY_PRE;
}

QVariantMap CKLPtclDocumentQueryPre::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kDocumentId, documentId);
    map.insert(QStringLiteral("count"), count);
    return map;
}

void CKLPtclDocumentQueryPre::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    if (stateCode != 0)
        return;
    // Cleared only after the state check, so a failed query keeps the earlier list.
    documents.clearRecords();
    appendRecords(documents, reply.value(QStringLiteral("documents")));
}

CKLPtclDocumentDelete::CKLPtclDocumentDelete()
{
    header.ptclType = PTCL_DOCUMENT_DELETE;
}

QVariantMap CKLPtclDocumentDelete::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kDocumentId, documentId);
    return map;
}
