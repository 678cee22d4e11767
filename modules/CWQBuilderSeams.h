#pragma once

#include "core/CWQPlatformDirectory.h"
#include "core/CWQWebFetch.h"
#include "protocol/CWQProtocolLink.h"

// The registry as the lower libraries see it: their interfaces answered from CWQBuilder and
// its platforms. Installed once at start-up (CWQServiceStartup) and removed before the
// registry goes, so a late call from a worker thread meets the built-in "no platform" answers.
namespace CWQBuilderSeams {

void install();
void uninstall();

} // namespace CWQBuilderSeams

// core's view of the platform directory.
class CWQBuilderDirectory : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override;
    QString getRecordDomain(quint64 uPlatId) const override;
    QString getUserUniId(quint64 uPlatId) const override;
    quint64 getOrgId(quint64 uPlatId) const override;
    QString getSessionId(quint64 uPlatId) const override;
    QByteArray getSessionKey(quint64 uPlatId) const override;
    QByteArray getCryptKey(quint64 uPlatId) const override;
    QString getInitSeq(quint64 uPlatId) const override;
    bool isQuitStatus() const override;
    bool getMainWinshowed() const override;
    bool queueLocalQuery(quint64 uPlatId, const CWQRunFunctionTask& task) const override;
    void setPlatUnreadCount(quint64 uPlatId, int count) override;
    QString encryptPassword(const QString& text) const override;
    QString decryptPassword(const QString& stored) const override;
    bool hasPlatform(quint64 uPlatId) const override;
    QString getServerAddress(quint64 uPlatId) const override;
    quint16 getServerPort(quint64 uPlatId) const override;
    int getEncryptType(quint64 uPlatId) const override;
    int getUserStatus(quint64 uPlatId) const override;
    bool getLoginWhenConnected(quint64 uPlatId) const override;
    bool isPasswordLoginPlatform(quint64 uPlatId) const override;
    QString getWebBaseUrl(quint64 uPlatId) const override;
    QString getResDownloadServer(quint64 uPlatId) const override;
    QString getDecFilePath(const QString& resId, const QString& fileName) const override;
    void getResource(quint64 uPlatId, const QString& resId, const QString& localPath, bool notifyProgress,
        const QVariantMap& options, const QVariantMap& retMap, bool insertFirst) const override;
};

// The protocol threads' view: the modules as packet handlers, the platforms' threads and
// acknowledgements, and the account module's connection steps.
class CWQBuilderLink : public CWQProtocolLink {
public:
    QList<CWQPacketHandler*> packetHandlers() const override;
    CWQDataProcessThread* dataProcessThread(quint64 uPlatId) const override;
    // True whenever a platform took the packet (it owns it then, also when it has no
    // connection thread and deletes it); false only without the platform.
    bool sendResp(CWQPtclBase* packet) override;
    void setUserStatus(quint64 uPlatId, int status, const QString& desc) override;
    void initConnection(quint64 uPlatId) override;
    void loginWithPassword(quint64 uPlatId) override;
    void reconnectPlat(quint64 uPlatId) override;
    QNetworkConfigurationManager* networkConfigurationManager() const override;
    bool beginStoreBatch(quint64 uPlatId) override;
    bool endStoreBatch(quint64 uPlatId) override;
};

// The blocking text GET of the HTTP helpers, for core code on pool threads.
class CWQHttpWebFetch : public CWQWebFetch {
public:
    QString getText(const QString& url) override;
    QByteArray getBytes(const QString& url, qint64 maxBytes) override;
};
