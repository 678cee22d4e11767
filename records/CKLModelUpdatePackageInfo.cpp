/*
 * Copies the update package's fields into a QVariantMap and back, each under a key equal to its
 * field name. Both directions run the base class first, so the record domain travels with them.
 * Reading overwrites each field declared in this class, and a missing key gives 0 or empty text.
 */
#include "records/CKLModelUpdatePackageInfo.h"

QVariantMap CKLModelUpdatePackageInfo::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("updateType"), updateType);
    map.insert(QStringLiteral("osName"), osName);
    map.insert(QStringLiteral("osVersion"), osVersion);
    map.insert(QStringLiteral("platformVendor"), platformVendor);
    map.insert(QStringLiteral("platformModel"), platformModel);
    map.insert(QStringLiteral("versionMin"), versionMin);
    map.insert(QStringLiteral("versionMajor"), versionMajor);
    map.insert(QStringLiteral("packageUrl"), packageUrl);
    map.insert(QStringLiteral("packageDesc"), packageDesc);
    return map;
}

void CKLModelUpdatePackageInfo::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    // The value is read as 64 bits and then cut to its low 32, so 4294967297 would become 1 and -1
    // would become 4294967295.
    updateType = quint32(map.value(QStringLiteral("updateType")).toLongLong());
    osName = map.value(QStringLiteral("osName")).toString();
    osVersion = map.value(QStringLiteral("osVersion")).toString();
    platformVendor = map.value(QStringLiteral("platformVendor")).toString();
    platformModel = map.value(QStringLiteral("platformModel")).toString();
    versionMin = map.value(QStringLiteral("versionMin")).toString();
    versionMajor = map.value(QStringLiteral("versionMajor")).toString();
    packageUrl = map.value(QStringLiteral("packageUrl")).toString();
    packageDesc = map.value(QStringLiteral("packageDesc")).toString();
}
