/*
 * Describes a server together with an organisation on it, derives a numeric id for that pair and
 * converts the whole to and from a QVariantMap. CWQServerAttr becomes a nested map under
 * "serverAttr" and also builds the web base address from its own fields. The id is hashed from
 * serverIdentity and orgId on the first getUPlatId call and then kept, so both must be final
 * before that call. toMap makes the call too, and so fixes the id.
 */
#include "records/CWQModelRealServerInfo.h"

QString CWQServerAttr::getUrlScheme() const
{
    return encryptType > 1 ? QStringLiteral("https://") : QStringLiteral("http://");
}

QString CWQServerAttr::getWebBaseUrl() const
{
    // A set vokaraWebServer is returned as it stands, so it has to bring its own scheme, while
    // webBaseUrl must come without one because the prefix is added here.
    if (!vokaraWebServer.isEmpty())
        return vokaraWebServer;
    return getUrlScheme() + webBaseUrl;
}

QVariantMap CWQServerAttr::serverAttrToMap() const
{
    // Every field is written so that a copy made through the map keeps the service addresses
    // (the resource download server among them) that the server list gave.
    QVariantMap map;
    map.insert(QStringLiteral("advanceSelect"), advanceSelect);
    map.insert(QStringLiteral("virtualOrganization"), virtualOrganization);
    map.insert(QStringLiteral("encryptType"), encryptType);
    map.insert(QStringLiteral("clientWorkbenchVersion"), clientWorkbenchVersion);
    map.insert(QStringLiteral("webBaseUrl"), webBaseUrl);
    map.insert(QStringLiteral("publicPlatformBaseUrl"), publicPlatformBaseUrl);
    map.insert(QStringLiteral("knowledgeBaseUrl"), knowledgeBaseUrl);
    // The resolved address is written, not the raw field. An object read back from this map has
    // vokaraWebServer set, so later changes to its encryptType or webBaseUrl no longer affect
    // getWebBaseUrl.
    map.insert(QStringLiteral("vokaraWebServer"), getWebBaseUrl());
    map.insert(QStringLiteral("pemtowareServer"), pemtowareServer);
    map.insert(QStringLiteral("EnableYunpanBase"), EnableYunpanBase);
    map.insert(QStringLiteral("EnableKnowledgeBase"), EnableKnowledgeBase);
    map.insert(QStringLiteral("yunpanBaseUrl"), yunpanBaseUrl);
    map.insert(QStringLiteral("yunpanServer"), yunpanServer);
    map.insert(QStringLiteral("knowledgeBaseServer"), knowledgeBaseServer);
    map.insert(QStringLiteral("openApiServer"), openApiServer);
    map.insert(QStringLiteral("publicPlatFormServer"), publicPlatFormServer);
    map.insert(QStringLiteral("downloadServer"), downloadServer);
    map.insert(QStringLiteral("resDownloadServer"), resDownloadServer);
    map.insert(QStringLiteral("statUrl"), statUrl);
    return map;
}

void CWQServerAttr::serverAttrFromMap(const QVariantMap& map)
{
    advanceSelect = map.value(QStringLiteral("advanceSelect")).toInt();
    virtualOrganization = map.value(QStringLiteral("virtualOrganization")).toInt();
    EnableYunpanBase = map.value(QStringLiteral("EnableYunpanBase")).toInt();
    EnableKnowledgeBase = map.value(QStringLiteral("EnableKnowledgeBase")).toInt();
    encryptType = map.value(QStringLiteral("encryptType")).toInt();
    clientWorkbenchVersion = map.value(QStringLiteral("clientWorkbenchVersion"), 0).toInt();
    webBaseUrl = map.value(QStringLiteral("webBaseUrl")).toString();
    yunpanBaseUrl = map.value(QStringLiteral("yunpanBaseUrl")).toString();
    publicPlatformBaseUrl = map.value(QStringLiteral("publicPlatformBaseUrl")).toString();
    knowledgeBaseUrl = map.value(QStringLiteral("knowledgeBaseUrl")).toString();
    yunpanServer = map.value(QStringLiteral("yunpanServer")).toString();
    knowledgeBaseServer = map.value(QStringLiteral("knowledgeBaseServer")).toString();
    vokaraWebServer = map.value(QStringLiteral("vokaraWebServer")).toString();
    openApiServer = map.value(QStringLiteral("openApiServer")).toString();
    publicPlatFormServer = map.value(QStringLiteral("publicPlatFormServer")).toString();
    downloadServer = map.value(QStringLiteral("downloadServer")).toString();
    resDownloadServer = map.value(QStringLiteral("resDownloadServer")).toString();
    pemtowareServer = map.value(QStringLiteral("pemtowareServer")).toString();
    statUrl = map.value(QStringLiteral("statUrl")).toString();
}

// With identity "a%2" and orgId 7 the hashed text is "a7@7", because the second arg call replaces
// both markers.
quint64 CWQModelRealServerInfo::computePlatId(const QString& serverIdentity, quint64 orgId)
{
    // Two replacement steps on purpose: a "%2" inside the identity is replaced as well,
    // and existing database file names depend on that.
    const QString text = QStringLiteral("%1@%2").arg(serverIdentity).arg(orgId);
    // Unsigned 32-bit arithmetic wraps on overflow, so the result fits in 32 bits although the
    // return type is wider; widening h would change the ids of longer texts. For "a@1" the steps
    // are 97, then 97 * 1313 + 64 = 127425, then 127425 * 1313 + 49 = 167309074.
    quint32 h = 0;
    for (const QChar c : text)
        h = h * 1313u + c.unicode();
    return h;
}

quint64 CWQModelRealServerInfo::getUPlatId() const
{
    // Zero means not computed yet. A hash that really is 0 is simply worked out again on the next
    // call.
    if (uPlatId == 0)
        uPlatId = computePlatId(serverIdentity, orgId);
    return uPlatId;
}

QVariantMap CWQModelRealServerInfo::toMap() const
{
    QVariantMap map = CWQModelBase::toMap();
    map.insert(QStringLiteral("uPlatId"), getUPlatId());
    map.insert(QStringLiteral("serverIdentity"), serverIdentity);
    map.insert(QStringLiteral("vokaraDomain"), vokaraDomain);
    map.insert(QStringLiteral("orgId"), orgId);
    map.insert(QStringLiteral("orgName"), orgName);
    map.insert(QStringLiteral("serverName"), serverName);
    map.insert(QStringLiteral("serverIp"), serverIp);
    map.insert(QStringLiteral("serverPort"), int(serverPort));
    map.insert(QStringLiteral("userRegistered"), userRegistered);
    map.insert(QStringLiteral("serverAttr"), serverAttr.serverAttrToMap());
    return map;
}

void CWQModelRealServerInfo::fromMap(const QVariantMap& map)
{
    CWQModelBase::fromMap(map);
    // The map's "uPlatId" is not read. The id is derived from the identity and orgId read here,
    // provided it has not already been computed on this object.
    serverIdentity = map.value(QStringLiteral("serverIdentity")).toString();
    orgId = quint64(map.value(QStringLiteral("orgId")).toLongLong());
    orgName = map.value(QStringLiteral("orgName")).toString();
    serverName = map.value(QStringLiteral("serverName")).toString();
    serverIp = map.value(QStringLiteral("serverIp")).toString();
    // The cast keeps the low 16 bits, so 65537 would become 1.
    serverPort = quint16(map.value(QStringLiteral("serverPort")).toInt());
    userRegistered = map.value(QStringLiteral("userRegistered")).toInt();
    vokaraDomain = map.value(QStringLiteral("vokaraDomain")).toString();
    serverAttr.serverAttrFromMap(map.value(QStringLiteral("serverAttr")).toMap());
}
