#pragma once

#include "records/CWQModelBase.h"

// The server's feature flags and service addresses, embedded in its server information.
struct CWQServerAttr {
    qint32 virtualOrganization = 0;
    qint32 advanceSelect = 0;
    qint32 EnableYunpanBase = 0;
    qint32 EnableKnowledgeBase = 0;
    qint32 encryptType = 0;
    qint32 clientWorkbenchVersion = 0;
    QString webBaseUrl;
    QString yunpanBaseUrl;
    QString knowledgeBaseUrl;
    QString publicPlatformBaseUrl;
    QString yunpanServer;
    QString knowledgeBaseServer;
    QString vokaraWebServer;
    QString openApiServer;
    QString publicPlatFormServer;
    QString downloadServer;
    QString resDownloadServer;
    QString statUrl;
    QString pemtowareServer;

    // "https://" above encryption level 1, else "http://".
    QString getUrlScheme() const;
    // vokaraWebServer when set, else scheme + webBaseUrl.
    QString getWebBaseUrl() const;
    QVariantMap serverAttrToMap() const;
    void serverAttrFromMap(const QVariantMap& map);
};

// One platform: a server and an organisation on it, named everywhere by its uPlatId.
class CWQModelRealServerInfo : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // Hash of "identity@orgId", computed once and then kept; it names the platform's database files.
    quint64 getUPlatId() const;
    const QString& getVokaraDomain() const { return vokaraDomain; }

    // The identifier rule on its own, for the fixed identities of the pre-login platforms.
    static quint64 computePlatId(const QString& serverIdentity, quint64 orgId);

    QString serverIdentity;
    QString vokaraDomain;
    quint64 orgId = 0;
    mutable quint64 uPlatId = 0;
    QString orgName;
    qint32 userRegistered = 0;
    QString serverName;
    QString serverIp;
    quint16 serverPort = 0;
    CWQServerAttr serverAttr;
};
