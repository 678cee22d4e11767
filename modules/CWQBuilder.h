#pragma once

#include "core/WQ.h"
#include "modules/CWQRememberedAccounts.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <functional>

class CWQBaseDB;
class CWQDBUIThread;
class CWQModelRealServerInfo;
class CWQModuleReqBase;
class CWQSettings;
class CWQUniPlatManager;
class QNetworkConfigurationManager;

// The process-wide registry of the service layer: the fifteen modules (one object each,
// shared by all accounts) and the directory of account platforms keyed by uPlatId, the
// current platform and two process flags. Every view, module, thread and table class reaches
// a platform or a module through it.
//
// Locks: platMutex (not recursive) serialises find-or-create and the walks that start or
// stop platforms; the directory map itself is read under a read lock and changed under a
// short write lock, so lookups from any thread are safe even during those walks. A getter
// reads the platform while it holds the read lock.
class CWQBuilder : public QObject {
    Q_OBJECT
public:
    // Created on first use (GUI thread, before any worker thread); see destroy().
    static CWQBuilder* instance();
    // The end of the service layer at exit: stops every platform, waits for its threads,
    // deletes them in order, uninstalls the seams and deletes the registry, so that nothing
    // runs against it afterwards. The next instance() starts a new registry (tests).
    static void destroy();
    // True while a registry exists (instance() would not create one).
    static bool exists();
    // The registry, or null when there is none; never creates one. One read, so a caller on
    // any thread cannot find it between an exists() and an instance() that makes a new one.
    static CWQBuilder* existing();

    QList<CWQModuleReqBase*> getModuleList() const;
    // The module with that id (1 to 15), or null.
    CWQModuleReqBase* getModule(int moduleId) const;
    template <typename Module> Module* module() const
    {
        return static_cast<Module*>(getModule(Module::kModuleId));
    }

    // Platform directory.
    CWQUniPlatManager* getUniPlatManager(quint64 uPlatId) const;
    Q_INVOKABLE quint64 getCurrentUPlatId() const { return currentUPlatId.load(); }
    CWQUniPlatManager* getCurrentUPlatMgr() const;
    // loginName: the login name the account was found for; empty takes the stored login name.
    // Safe on any thread; the platform returned is the caller's only on the application's thread
    // (elsewhere a removal may delete it at once).
    CWQUniPlatManager* createPlat(
        const CWQModelRealServerInfo& serverInfo, const QString& loginName = QString());
    void createPlats(const QList<CWQModelRealServerInfo>& serverInfos, const QString& loginName = QString());
    QList<CWQUniPlatManager*> getRealPlatManagers() const;
    Q_INVOKABLE void createQRCodePlat();
    Q_INVOKABLE void createPasswordPlat();
    static quint64 qrCodePlatId();
    static quint64 passwordPlatId();
    static bool isPreLoginOrg(quint64 orgId);
    static bool isPreLoginPlat(quint64 uPlatId);
    // Calls fn with the platform while the directory cannot drop it; false when it is absent.
    bool withPlatform(quint64 uPlatId, const std::function<void(CWQUniPlatManager*)>& fn) const;

    // Per-platform getters and setters; an absent platform gives the default, a setter does nothing.
    Q_INVOKABLE quint64 getOrgId(quint64 uPlatId) const;
    Q_INVOKABLE QString getRecordDomain(quint64 uPlatId) const;
    Q_INVOKABLE QString getCurrentRecordDomain() const;
    Q_INVOKABLE QString getCurrentOrgName() const;
    Q_INVOKABLE quint64 getInvitationLastReadedTime(quint64 uPlatId) const;
    Q_INVOKABLE void setInvitationLastReadedTime(quint64 uPlatId, qulonglong invitationTime);
    Q_INVOKABLE quint64 getSyncUserMsgTime(quint64 uPlatId) const;
    Q_INVOKABLE void setLibbaseSKey(quint64 uPlatId, const QString& skey);
    Q_INVOKABLE QString getLibbaseSKey(quint64 uPlatId) const;
    Q_INVOKABLE void setLibbaseAppId(quint64 uPlatId, const QString& appID);
    Q_INVOKABLE QString getLibbaseAppId(quint64 uPlatId) const;
    Q_INVOKABLE void setLibbaseEnabled(quint64 uPlatId, bool enabled);
    Q_INVOKABLE bool getLibbaseEnabled(quint64 uPlatId) const;
    Q_INVOKABLE void setEnableRemindCall(quint64 uPlatId, int enableRemindCall);
    Q_INVOKABLE int getEnableRemindCall(quint64 uPlatId) const;
    Q_INVOKABLE void setEnableINTRemindCall(quint64 uPlatId, int enableINTRemindCall);
    Q_INVOKABLE int getEnableINTRemindCall(quint64 uPlatId) const;
    Q_INVOKABLE void setUserStatus(
        quint64 uPlatId, WQ::WQUserStatus userStatus, const QString& desc = QString());
    Q_INVOKABLE WQ::WQUserStatus getUserStatus(quint64 uPlatId) const;
    Q_INVOKABLE void setNetStatus(
        quint64 uPlatId, WQ::WQNetStatus netStatus, const QString& reason = QString());
    Q_INVOKABLE WQ::WQNetStatus getNetStatus(quint64 uPlatId) const;
    Q_INVOKABLE void setIsRememberPassword(quint64 uPlatId, bool rememberPwd);
    Q_INVOKABLE bool isRememberPassword(quint64 uPlatId) const;
    // Whether this desktop has a secret store to remember passwords in; the answer comes later
    // to the context, on its thread (a locked store first waits for its unlock).
    void checkCanRememberPassword(QObject* context, CWQRememberedAccounts::KeptAnswer answer) const;
    // The remembered password is still being read from the secret store.
    bool isRememberedPasswordAwaited(quint64 uPlatId) const;
    // A password to remember found no secret store to keep it.
    bool isPasswordNotKept(quint64 uPlatId) const;
    // ... because the user dismissed the keyring's prompt to make one.
    bool isKeyringDeclined(quint64 uPlatId) const;
    // Keeps the server form of what the user typed (Base64 of the triple MD5; empty stays empty);
    // the kept form itself, handed back, stays as it is.
    Q_INVOKABLE void setPassword(quint64 uPlatId, const QString& password);
    // As setPassword, but the password is remembered only when keepTriedPassword follows, once
    // the server has accepted it.
    void tryPassword(quint64 uPlatId, const QString& password);
    void keepTriedPassword(quint64 uPlatId);
    Q_INVOKABLE QString getPassword(quint64 uPlatId) const;
    Q_INVOKABLE CWQDBUIThread* getDBUIThread(quint64 uPlatId) const;
    QString getSessionId(quint64 uPlatId) const;
    QByteArray getSessionKey(quint64 uPlatId) const;
    QString getInitSeq(quint64 uPlatId) const;
    QByteArray getCryptKey(quint64 uPlatId) const;
    Q_INVOKABLE QString getUserUniId(quint64 uPlatId) const;
    Q_INVOKABLE QString getCurrentUserUniId() const;
    void setUserUniId(quint64 uPlatId, const QString& userUniId);
    CWQSettings* getPlatSettings(quint64 uPlatId) const;
    Q_INVOKABLE bool isNewInstall(quint64 uPlatId) const;
    void syncCountInc(quint64 uPlatId);
    int getSyncCount(quint64 uPlatId) const;

    Q_INVOKABLE void setMainWinShowed(bool showed) { mainWinShowed.store(showed); }
    Q_INVOKABLE bool getMainWinshowed() const { return mainWinShowed.load(); }
    Q_INVOKABLE void setQuitStatus(bool quit) { quitStatus.store(quit); }
    Q_INVOKABLE bool isQuitStatus() const { return quitStatus.load(); }

    // Diagnostics only: the caller's own SQL text on the platform's database.
    Q_INVOKABLE QVariant executeSql(quint64 uPlatId, const QString& sql);
    Q_INVOKABLE QList<QVariantMap> querySql(quint64 uPlatId, const QString& sql);

    // Life cycle.
    void initDB(quint64 uPlatId);
    void syncAllModules(quint64 uPlatId);
    Q_INVOKABLE void autoLoginOthers();
    void reconnectPlat(quint64 uPlatId);
    Q_INVOKABLE void setSelectedServer(quint64 uPlatId, bool onlyTryConnect = false);
    Q_INVOKABLE void switchLoginedServer(quint64 uPlatId);
    // These stops and removals run on the thread the platforms live on (the application's), which
    // deletes a removed platform once its threads have ended: nowhere else can a stop still be
    // running then.
    void stopPlat(CWQUniPlatManager* platform, bool deleteWhenStopped, bool forceQuitByServer);
    Q_INVOKABLE void logoutServerPlat(quint64 uPlatId);
    Q_INVOKABLE void removeQRCodePlat();
    Q_INVOKABLE void removePasswordPlat();
    Q_INVOKABLE void removeAllRealPlat();
    Q_INVOKABLE void removeAllPlat(bool forceQuitByServer = false);
    // Every module's sync of that type, in ascending id (the batch-synchronisation push).
    void syncModules(quint64 uPlatId, int type);
    // The crash handler's log copies and dump, to the current account's upload service (blocks).
    void uploadLogFiles(const QStringList& files);

    QNetworkConfigurationManager* networkConfigurationManager() const { return netConfigManager; }

private:
    CWQBuilder();
    ~CWQBuilder() override;
    void createModules();
    void createPreLoginPlat(const QString& identity, quint64 orgId, const QString& orgName);
    void removePreLoginPlat(quint64 uPlatId);
    // Initialises the platform stored under uPlatId, if any, while the directory keeps it.
    CWQUniPlatManager* initExisting(
        quint64 uPlatId, const CWQModelRealServerInfo& serverInfo, const QString& login);
    // Looks the platform up and reads a value under the directory's read lock.
    template <typename T, typename F> T readPlat(quint64 uPlatId, T fallback, F read) const;
    // The map value, without any lock (the caller holds one).
    CWQUniPlatManager* findUnlocked(quint64 uPlatId) const;
    // Stops every platform, waits for its threads and deletes it (destroy()).
    void releasePlatforms();

    QNetworkConfigurationManager* netConfigManager = nullptr;
    std::atomic<quint64> currentUPlatId { 0 };
    QMap<int, CWQModuleReqBase*> modules;
    QMap<quint64, CWQUniPlatManager*> platforms;
    QMutex platMutex;
    mutable QReadWriteLock dirLock { QReadWriteLock::Recursive };
    std::atomic<bool> mainWinShowed { false };
    std::atomic<bool> quitStatus { false };
};
