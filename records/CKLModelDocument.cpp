/*
 * Converts a cloud document record to and from a QVariantMap and turns that map into JSON text.
 * Both directions use the same keys, so a new field needs a line in each of them.
 */
#include "records/CKLModelDocument.h"

#include "core/CWQJsonWriter.h"

QVariantMap CKLModelDocument::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), quint64(id));
    map.insert(QStringLiteral("creatorLoginName"), creatorLoginName);
    map.insert(QStringLiteral("documentName"), documentName);
    map.insert(QStringLiteral("mimeType"), mimeType);
    map.insert(QStringLiteral("showSize"), showSize);
    map.insert(QStringLiteral("resourceId"), resourceId);
    map.insert(QStringLiteral("createTime"), quint64(createTime));
    map.insert(QStringLiteral("modifyTime"), quint64(modifyTime));
    return map;
}

void CKLModelDocument::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    // A key missing from the map reads as 0 or an empty string and replaces the old value, so a
    // partial map cannot be used to update single fields.
    id = map.value(QStringLiteral("id")).toLongLong();
    creatorLoginName = map.value(QStringLiteral("creatorLoginName")).toString();
    documentName = map.value(QStringLiteral("documentName")).toString();
    mimeType = map.value(QStringLiteral("mimeType")).toString();
    showSize = map.value(QStringLiteral("showSize")).toString();
    resourceId = map.value(QStringLiteral("resourceId")).toString();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    modifyTime = map.value(QStringLiteral("modifyTime")).toLongLong();
}

QString CKLModelDocument::variantToJson() const
{
    return QString::fromUtf8(CWQJsonWriter::toJson(toMap()));
}
