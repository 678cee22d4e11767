/*
 * Holds the values that describe this client and carries them to and from a QVariantMap. The
 * constructor fills in defaults, toMap writes the fields under fixed keys, fromMap reads them back
 * over the current values, and the comparison goes field by field. A new field therefore has to be
 * added in each of these places.
 */
#include "core/CWQClientInfo.h"

#include "core/CWQCommonText.h"
#include "platform/PlatformInfo.h"

// versionMajor is not in the list and starts as an empty string, so it goes out empty unless it is
// set before toMap.
CWQClientInfo::CWQClientInfo()
    : clientNativeId(CWQCommon::createClientNativeId())
    , clientType(3)
    // The server classifies desktop clients by these texts; only the version is the real system's.
    , osName(QStringLiteral("Windows PC"))
    , osVersion(PlatformInfo::osVersionCode())
    , platformVendor(QStringLiteral("Microsoft"))
    , platformModel(QStringLiteral("Windows PC"))
    , screenWidth(0)
    , screenHeight(0)
    , versionMin(0)
    , compressType(0)
    , cryptoType(0)
    , locale(QStringLiteral("zh_CN"))
{
}

// The key strings have to match those in fromMap exactly. The map sorts by key, so the order of
// the inserts has no effect.
QVariantMap CWQClientInfo::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("clientNativeId"), clientNativeId);
    map.insert(QStringLiteral("clientType"), clientType);
    map.insert(QStringLiteral("osName"), osName);
    map.insert(QStringLiteral("osVersion"), osVersion);
    map.insert(QStringLiteral("platformVendor"), platformVendor);
    map.insert(QStringLiteral("screenWidth"), screenWidth);
    map.insert(QStringLiteral("screenHeight"), screenHeight);
    map.insert(QStringLiteral("versionMajor"), versionMajor);
    map.insert(QStringLiteral("versionMin"), versionMin);
    map.insert(QStringLiteral("compressType"), compressType);
    map.insert(QStringLiteral("platformModel"), platformModel);
    map.insert(QStringLiteral("locale"), locale);
    map.insert(QStringLiteral("cryptoType"), cryptoType);
    return map;
}

// Text that is no number reads as 0 in the integer fields, just as a missing key does.
void CWQClientInfo::fromMap(const QVariantMap& map)
{
    clientNativeId = map.value(QStringLiteral("clientNativeId")).toString();
    clientType = map.value(QStringLiteral("clientType")).toInt();
    osName = map.value(QStringLiteral("osName")).toString();
    osVersion = map.value(QStringLiteral("osVersion")).toString();
    platformVendor = map.value(QStringLiteral("platformVendor")).toString();
    screenWidth = map.value(QStringLiteral("screenWidth")).toInt();
    screenHeight = map.value(QStringLiteral("screenHeight")).toInt();
    versionMajor = map.value(QStringLiteral("versionMajor")).toString();
    versionMin = map.value(QStringLiteral("versionMin")).toInt();
    compressType = map.value(QStringLiteral("compressType")).toInt();
    cryptoType = map.value(QStringLiteral("cryptoType")).toInt();
    locale = map.value(QStringLiteral("locale")).toString();
}

// platformModel counts here although fromMap leaves it alone: an object with model "A", passed
// through toMap and fromMap into a new one, compares unequal, as the new one keeps "Windows PC".
bool CWQClientInfo::operator==(const CWQClientInfo& other) const
{
    return clientNativeId == other.clientNativeId && clientType == other.clientType && osName == other.osName
        && osVersion == other.osVersion && platformVendor == other.platformVendor
        && platformModel == other.platformModel && screenWidth == other.screenWidth
        && screenHeight == other.screenHeight && versionMajor == other.versionMajor
        && versionMin == other.versionMin && compressType == other.compressType
        && cryptoType == other.cryptoType && locale == other.locale;
}
