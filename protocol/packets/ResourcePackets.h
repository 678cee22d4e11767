#pragma once

#include "core/CWQClientInfo.h"
#include "protocol/CWQPtclBase.h"
#include "records/CWQModelResourceInfo.h"

#include <QStringList>

// Command ids spoken on a resource connection (8102 is unused).
enum ResourceCommand : quint32 {
    PTCL_RESOURCE_POST = 8101,
    PTCL_QUERY_RESOURCE_INFO = 8103,
    PTCL_RESOURCE_GET_PART = 8104,
    PTCL_RESOURCE_COMPLETE_PART = 8105,
    PTCL_RESOURCE_QUERY_PARTS_INFO = 8106,
    PTCL_SAVE_AS_RESOURCE = 8107,
    PTCL_RESOURCE_QUERY_KEY = 8108,
    PTCL_BIND_SESSION = 3105,
};

// Base of the resource commands: the resource they are about and its record.
class CKLPtclResource : public CWQPtclBase {
public:
    ~CKLPtclResource() override;

    QString resourceId;
    CWQModelResourceInfo resourceInfo;

protected:
    // The reply's "resourceInfo" object into resourceInfo.
    void readResourceInfo(const QVariantMap& reply);
    // The base keys and "resourceId".
    QVariantMap buildResourceIdRequest();
};

// Uploads a whole file, or one part of it, carried in the binary part.
class CKLPtclResourcePost : public CKLPtclResource {
public:
    CKLPtclResourcePost();
    ~CKLPtclResourcePost() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString fileName;
    QString mimeType;
    QString appId;
};

// Asks for a resource's record, or (with an MD5) whether that content is stored already.
class CKLPtclQueryResourceInfo : public CKLPtclResource {
public:
    CKLPtclQueryResourceInfo();
    ~CKLPtclQueryResourceInfo() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString md5;
};

// Fetches a byte range of a plain resource; the bytes come in the reply's binary part.
class CWQPtclResourceGetPart : public CKLPtclResource {
public:
    CWQPtclResourceGetPart();
    ~CWQPtclResourceGetPart() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;
    void decode(const QByteArray& frame, const PackageHeader* header) override;

    QByteArray partData;
    QString md5;
    qint64 position = 0;
    qint64 length = 0;
};

// Joins the uploaded parts into the resource.
class CWQPtclResourceCompletePart : public CKLPtclResource {
public:
    CWQPtclResourceCompletePart();
    ~CWQPtclResourceCompletePart() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString storePath;
    QString md5;
    QStringList partResourceIdList;
};

// Asks which parts of an upload the server already holds.
class CWQPtclResourceQueryPartsInfo : public CKLPtclResource {
public:
    CWQPtclResourceQueryPartsInfo();
    ~CWQPtclResourceQueryPartsInfo() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QStringList storedPartIds;
};

// Creates a new resource from the content of a stored one.
class CKLPtclSaveAsResource : public CKLPtclResource {
public:
    CKLPtclSaveAsResource();
    ~CKLPtclSaveAsResource() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString fromResourceId;
    QString toResourceId;
    QString toAppId;
    QString toFileName;
};

// Fetches the cipher key of an enciphered resource (sealed under the session key).
class CWQPtclResourceQueryKey : public CKLPtclResource {
public:
    CWQPtclResourceQueryKey();
    ~CWQPtclResourceQueryKey() override;
    void parseResponse(const QVariantMap& reply) override;
    QVariantMap buildRequest() override;

    QString cipherKey;
};

// Attaches a resource connection to the platform's signed-in session.
class CKLPtclBindSession : public CWQPtclBase {
public:
    CKLPtclBindSession();
    ~CKLPtclBindSession() override;
    QVariantMap buildRequest() override;

    // Base64 of MD5("random;timestamp;Base64(sessionKey)").
    static QString makeAuthToken(const QString& random, qint64 timestamp, const QByteArray& sessionKey);

    CWQClientInfo clientInfo;
    QString random;
    QString authToken;
    qint64 timestamp = 0;
};
