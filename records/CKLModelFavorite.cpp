/*
 * Converts a kept favourite to and from a QVariantMap. Its numbers are written as unsigned 64-bit
 * values and read back as signed ones, under the same keys in both directions. The display cache
 * takes part in neither.
 */
#include "records/CKLModelFavorite.h"

QVariantMap CKLModelFavorite::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("id"), quint64(id));
    map.insert(QStringLiteral("qunId"), quint64(qunId));
    map.insert(QStringLiteral("sourceCategory"), quint64(sourceCategory));
    map.insert(QStringLiteral("sourceId"), quint64(sourceId));
    map.insert(QStringLiteral("contentType"), quint64(contentType));
    map.insert(QStringLiteral("createTime"), quint64(createTime));
    map.insert(QStringLiteral("sourceCreateTime"), quint64(sourceCreateTime));
    map.insert(QStringLiteral("title"), title);
    map.insert(QStringLiteral("authorName"), authorName);
    map.insert(QStringLiteral("authorResId"), authorResId);
    map.insert(QStringLiteral("content"), content);
    map.insert(QStringLiteral("resId"), resId);
    map.insert(QStringLiteral("mimeType"), mimeType);
    map.insert(QStringLiteral("attachmentName"), attachmentName);
    // Only this key depends on its value; the other fields are written even when they are 0 or
    // empty. Whoever reads the map must cope with its absence, as fromMap does.
    if (!extraContent.isEmpty())
        map.insert(QStringLiteral("extraContent"), extraContent);
    return map;
}

// Mapped fields are all overwritten, with 0 or an empty string where the key is missing. cache is
// not touched, so an object that is used again keeps its earlier cache text.
void CKLModelFavorite::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    id = map.value(QStringLiteral("id")).toLongLong();
    qunId = map.value(QStringLiteral("qunId")).toLongLong();
    sourceCategory = map.value(QStringLiteral("sourceCategory")).toLongLong();
    sourceId = map.value(QStringLiteral("sourceId")).toLongLong();
    contentType = map.value(QStringLiteral("contentType")).toLongLong();
    createTime = map.value(QStringLiteral("createTime")).toLongLong();
    sourceCreateTime = map.value(QStringLiteral("sourceCreateTime")).toLongLong();
    title = map.value(QStringLiteral("title")).toString();
    authorName = map.value(QStringLiteral("authorName")).toString();
    authorResId = map.value(QStringLiteral("authorResId")).toString();
    content = map.value(QStringLiteral("content")).toString();
    resId = map.value(QStringLiteral("resId")).toString();
    mimeType = map.value(QStringLiteral("mimeType")).toString();
    attachmentName = map.value(QStringLiteral("attachmentName")).toString();
    extraContent = map.value(QStringLiteral("extraContent")).toString();
}
