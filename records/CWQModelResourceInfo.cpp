/*
 * Moves the description of a file between an object and a QVariantMap. Fields such as cipherKey
 * and localPath are left alone in both directions, so a map can say that a file is encrypted but
 * does not carry its key. Reading ends by filling an empty resourceId from filePath, which
 * therefore has to be read before that step; if both are empty, the id stays empty.
 */
#include "records/CWQModelResourceInfo.h"

QVariantMap CWQModelResourceInfo::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("mimeType"), mimeType);
    map.insert(QStringLiteral("uri"), uri);
    map.insert(QStringLiteral("fileName"), fileName);
    map.insert(QStringLiteral("size"), size);
    map.insert(QStringLiteral("createTime"), quint64(createTime));
    map.insert(QStringLiteral("modifyTime"), quint64(modifyTime));
    // Written as it stands, so a path that took the id's place in fromMap goes out under this key
    // too.
    map.insert(QStringLiteral("resourceId"), resourceId);
    map.insert(QStringLiteral("filePath"), filePath);
    map.insert(QStringLiteral("systemFileName"), systemFileName);
    map.insert(QStringLiteral("md5"), md5);
    map.insert(QStringLiteral("isEncrypted"), isEncrypted);
    map.insert(QStringLiteral("cipherAlgorithm"), cipherAlgorithm);
    map.insert(QStringLiteral("resUrl"), resUrl);
    map.insert(QStringLiteral("fileSize"), fileSize);
    map.insert(QStringLiteral("fileMd5"), fileMd5);
    return map;
}

void CWQModelResourceInfo::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    mimeType = map.value(QStringLiteral("mimeType")).toString();
    uri = map.value(QStringLiteral("uri")).toString();
    fileName = map.value(QStringLiteral("fileName")).toString();
    // size and fileSize have separate keys, and neither is filled from the other when one is
    // missing.
    size = map.value(QStringLiteral("size")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toLongLong();
    resourceId = map.value(QStringLiteral("resourceId")).toString();
    filePath = map.value(QStringLiteral("filePath")).toString();
    systemFileName = map.value(QStringLiteral("systemFileName")).toString();
    md5 = map.value(QStringLiteral("md5")).toString();
    isEncrypted = map.value(QStringLiteral("isEncrypted"), 0).toInt();
    cipherAlgorithm = map.value(QStringLiteral("cipherAlgorithm"), 0).toInt();
    resUrl = map.value(QStringLiteral("resUrl")).toString();
    fileSize = map.value(QStringLiteral("fileSize"), 0).toLongLong();
    fileMd5 = map.value(QStringLiteral("fileMd5")).toString();
    // A file the server does not know yet is named by its path.
    if (resourceId.isEmpty())
        resourceId = filePath;
}
