/*
 * Builds the requests and reads the replies of the commands that upload, look up, fetch, join and
 * copy resources, and of the one that binds a connection to a session. A constructor puts the
 * command id into the header, buildRequest extends the map of the base class, and parseResponse
 * lets the base read the reply before it takes its own keys. Commands about a single resource
 * share buildResourceIdRequest, and those whose reply carries a record share readResourceInfo.
 * Fetching a part also overrides decode, because its bytes follow the body in the frame.
 */
#include "protocol/packets/ResourcePackets.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "protocol/ProtocolLog.h"
#include "protocol/packets/PacketFields.h"

namespace {

const QString kResourceId = QStringLiteral("resourceId");
const QString kResourceInfo = QStringLiteral("resourceInfo");
const QString kFileName = QStringLiteral("fileName");
const QString kMimeType = QStringLiteral("mimeType");
const QString kMd5 = QStringLiteral("md5");

// An empty value leaves the key out of the request altogether, instead of sending an empty text.
void insertIfSet(QVariantMap& map, const QString& key, const QString& value)
{
    if (!value.isEmpty())
        map.insert(key, value);
}

} // namespace

CKLPtclResource::~CKLPtclResource() = default;

void CKLPtclResource::readResourceInfo(const QVariantMap& reply)
{
    // Without such an object in the reply, fromMap is given an empty map.
    resourceInfo.fromMap(PacketFields::toMap(reply.value(kResourceInfo)));
}

QVariantMap CKLPtclResource::buildResourceIdRequest()
{
    // The qualified call is needed: a virtual one would reach the derived buildRequest, which
    // calls this method again and would recurse without end.
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(kResourceId, resourceId);
    return map;
}

CKLPtclResourcePost::CKLPtclResourcePost()
{
    header.ptclType = PTCL_RESOURCE_POST;
}
CKLPtclResourcePost::~CKLPtclResourcePost() = default;

QVariantMap CKLPtclResourcePost::buildRequest()
{
    QVariantMap map = buildResourceIdRequest();
    insertIfSet(map, kFileName, fileName);
    insertIfSet(map, kMimeType, mimeType);
    insertIfSet(map, QStringLiteral("appId"), appId);
    return map;
}

void CKLPtclResourcePost::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readResourceInfo(reply);
    // A reply that names no file falls back to the name that was sent. This has to follow
    // readResourceInfo, which fills the record being tested.
    if (resourceInfo.fileName.isEmpty())
        resourceInfo.fileName = fileName;
}

CKLPtclQueryResourceInfo::CKLPtclQueryResourceInfo()
{
    header.ptclType = PTCL_QUERY_RESOURCE_INFO;
}
CKLPtclQueryResourceInfo::~CKLPtclQueryResourceInfo() = default;

QVariantMap CKLPtclQueryResourceInfo::buildRequest()
{
    QVariantMap map = buildResourceIdRequest();
    // Goes out even when empty, unlike the MD5 of the complete-part request.
    map.insert(kMd5, md5);
    return map;
}

void CKLPtclQueryResourceInfo::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readResourceInfo(reply);
}

CWQPtclResourceGetPart::CWQPtclResourceGetPart()
{
    header.ptclType = PTCL_RESOURCE_GET_PART;
}
CWQPtclResourceGetPart::~CWQPtclResourceGetPart() = default;

QVariantMap CWQPtclResourceGetPart::buildRequest()
{
    QVariantMap map = buildResourceIdRequest();
    map.insert(QStringLiteral("position"), position);
    // A length of 0 or less is not sent, so the request then gives a start position and no size.
    if (length > 0)
        map.insert(QStringLiteral("length"), length);
    return map;
}

void CWQPtclResourceGetPart::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    md5 = PacketFields::toString(reply.value(kMd5));
}

void CWQPtclResourceGetPart::decode(const QByteArray& received, const PackageHeader* given)
{
    // Cleared first, so that every early return below leaves an empty part and not the bytes of an
    // earlier frame.
    partData.clear();
    // The base takes the frame before the part is looked for, since the offset and the cipher
    // choice below depend on bodyLength and header.
    CWQPtclBase::decode(received, given);
    // Header, body length field, body, part length field: a part needs at least one byte more.
    const qint64 partLengthAt = qint64(CWQFrameCodec::kHeaderSize) + 4 + bodyLength;
    if (qint64(received.size()) <= partLengthAt + 4)
        return;
    const QByteArray bytes = CWQCommon::popBytes(received, int(partLengthAt));
    if (bytes.isEmpty())
        return;
    const bool compressed = header.compress == CWQFrameCodec::kCompressed;
    // Both the reply's header and mayEncipher() must agree before the body cipher's key is used;
    // otherwise openBlock gets an empty key.
    const bool enciphered = header.encrypt > 1 && mayEncipher();
    if (!enciphered) {
        qCDebug(lcProtocol) << "resource not encrypted:" << resourceId;
        qCDebug(lcProtocol) << "resource size2:" << bytes.size();
    }
    // The block is opened into a local, so partData changes only once openBlock has reported
    // PTCL_CODEC_OK.
    QByteArray opened;
    const int status
        = CWQFrameCodec::openBlock(bytes, compressed, enciphered ? bodyCipher().key : QByteArray(), &opened);
    if (status != PTCL_CODEC_OK) {
        // A part that does not open is no data; the task reports the empty part.
        qCDebug(lcProtocol) << "resource part not readable:" << resourceId
                            << CWQFrameCodec::statusText(status);
        return;
    }
    partData = opened;
}

CWQPtclResourceCompletePart::CWQPtclResourceCompletePart()
{
    header.ptclType = PTCL_RESOURCE_COMPLETE_PART;
}
CWQPtclResourceCompletePart::~CWQPtclResourceCompletePart() = default;

// File name and MIME type are taken from resourceInfo, so the caller fills that record before
// sending; parseResponse later reads the server's record into the same member. Optional keys are
// left out when empty, the list of part ids included.
QVariantMap CWQPtclResourceCompletePart::buildRequest()
{
    QVariantMap map = buildResourceIdRequest();
    insertIfSet(map, kFileName, resourceInfo.fileName);
    insertIfSet(map, kMimeType, resourceInfo.mimeType);
    if (!partResourceIdList.isEmpty())
        map.insert(QStringLiteral("partResourceIdList"), partResourceIdList);
    insertIfSet(map, kMd5, md5);
    insertIfSet(map, QStringLiteral("storePath"), storePath);
    return map;
}

void CWQPtclResourceCompletePart::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readResourceInfo(reply);
}

CWQPtclResourceQueryPartsInfo::CWQPtclResourceQueryPartsInfo()
{
    header.ptclType = PTCL_RESOURCE_QUERY_PARTS_INFO;
}
CWQPtclResourceQueryPartsInfo::~CWQPtclResourceQueryPartsInfo() = default;

QVariantMap CWQPtclResourceQueryPartsInfo::buildRequest()
{
    return buildResourceIdRequest();
}

void CWQPtclResourceQueryPartsInfo::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Ids are appended in reply order and elements that are not objects are skipped. An object
    // without a text or number as its id still adds an empty string.
    for (const QVariantMap& item : PacketFields::objectsOf(reply.value(QStringLiteral("resourceInfoList"))))
        storedPartIds.append(PacketFields::toString(item.value(kResourceId)));
}

CKLPtclSaveAsResource::CKLPtclSaveAsResource()
{
    header.ptclType = PTCL_SAVE_AS_RESOURCE;
}
CKLPtclSaveAsResource::~CKLPtclSaveAsResource() = default;

QVariantMap CKLPtclSaveAsResource::buildRequest()
{
    // Starts from the plain base map because two resources are named here; the inherited
    // resourceId is not sent. All four keys go out even when their values are empty.
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("fromResourceId"), fromResourceId);
    map.insert(QStringLiteral("toResourceId"), toResourceId);
    map.insert(QStringLiteral("toFileName"), toFileName);
    map.insert(QStringLiteral("toAppId"), toAppId);
    return map;
}

void CKLPtclSaveAsResource::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    readResourceInfo(reply);
}

CWQPtclResourceQueryKey::CWQPtclResourceQueryKey()
{
    header.ptclType = PTCL_RESOURCE_QUERY_KEY;
}
CWQPtclResourceQueryKey::~CWQPtclResourceQueryKey() = default;

QVariantMap CWQPtclResourceQueryKey::buildRequest()
{
    return buildResourceIdRequest();
}

void CWQPtclResourceQueryKey::parseResponse(const QVariantMap& reply)
{
    CWQPtclBase::parseResponse(reply);
    // Kept as the text received; nothing is deciphered here, so whoever uses the key has to open
    // it first.
    cipherKey = PacketFields::toString(reply.value(QStringLiteral("cipherKey")));
}

CKLPtclBindSession::CKLPtclBindSession()
{
    header.ptclType = PTCL_BIND_SESSION;
}
CKLPtclBindSession::~CKLPtclBindSession() = default;

QVariantMap CKLPtclBindSession::buildRequest()
{
    QVariantMap map = CWQPtclBase::buildRequest();
    map.insert(QStringLiteral("clientInfo"), clientInfo.toMap());
    map.insert(QStringLiteral("random"), random);
    map.insert(QStringLiteral("timestamp"), timestamp);
    // Copied as it stands: the caller computes it beforehand with makeAuthToken, from the same
    // random and timestamp that are sent beside it, or the values would not match.
    map.insert(QStringLiteral("authToken"), authToken);
    return map;
}

QString CKLPtclBindSession::makeAuthToken(
    const QString& random, qint64 timestamp, const QByteArray& sessionKey)
{
    // For random "ab", timestamp 5 and the key bytes 01 02 03, whose Base64 is "AQID", the hashed
    // text is "ab;5;AQID".
    return CWQCommon::md5Base64(QStringLiteral("%1;%2;%3")
                                    .arg(random)
                                    .arg(timestamp)
                                    .arg(QString::fromLatin1(sessionKey.toBase64())));
}
