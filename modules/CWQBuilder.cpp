/*
 * Keeps the service layer's two maps, modules by id and platforms by uPlatId, and steers platforms
 * through creation, database opening, synchronisation, switching and removal. The modules are made
 * once and read without a lock; platforms come and go, so a call for one looks it up by id under
 * dirLock and either works on it there or takes the bare pointer out. createPlat stores a
 * platform, startUp sets it going, initDB opens its database and checks the modules' tables, and
 * initDB or syncAllModules then starts the module syncs. Where both locks are held, platMutex is
 * taken before dirLock; the reverse order could deadlock.
 */
#include "modules/CWQBuilder.h"

#include "modules/CWQLogUpload.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilderSeams.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQModuleReqActivity.h"
#include "modules/CWQModuleReqAudio.h"
#include "modules/CWQModuleReqChatList.h"
#include "modules/CWQModuleReqContact.h"
#include "modules/CWQModuleReqConvGroup.h"
#include "modules/CWQModuleReqDocument.h"
#include "modules/CWQModuleReqFavorite.h"
#include "modules/CWQModuleReqLibBase.h"
#include "modules/CWQModuleReqNotice.h"
#include "modules/CWQModuleReqOrg.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqSysMessage.h"
#include "modules/CWQModuleReqSysSettings.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQModulesLog.h"
#include "modules/CWQRememberedAccounts.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQSendRecvThread.h"
#include "protocol/CWQTcpShortConnect.h"
#include "records/CWQModelRealServerInfo.h"
#include "store/CWQBaseDB.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkConfigurationManager>
#include <QThread>
#include <QThreadPool>

// QNetworkConfigurationManager, which the registry owns, is marked deprecated by Qt; this keeps
// those warnings out of the rest of the file.
QT_WARNING_DISABLE_DEPRECATED

namespace {

// Atomic so that existing() can be called on any thread while destroy() clears the pointer.
std::atomic<CWQBuilder*> g_builder { nullptr };

// This text goes both into the server info that createQRCodePlat stores and into qrCodePlatId,
// which removeQRCodePlat looks under. The two must use the same text and org id, or the platform
// would not be found again; the same holds for the password identity below.
const char kQRCodeIdentity[] = "VOKARA-QRCODE";
const char kPasswordIdentity[] = "PVWLVI-QUKYBCMF";

// The sync flags of a platform are read and set as one step by initDB and syncAllModules,
// which may run on different threads.
QMutex g_syncFlagMutex;

// The server form of what the user typed (Base64 of the triple MD5; empty stays empty). The
// sign-in page shows the remembered password as it is kept; handed back unchanged it must not
// be hashed a second time, or the server would never accept it again.
QString serverForm(const CWQUniPlatManager* p, const QString& password)
{
    // The comparison comes before the hash, so text equal to the kept form is taken as that form.
    // When nothing is kept, an empty input falls through to the last line and stays empty instead
    // of becoming the hash of an empty text.
    const QString kept = p->password();
    if (!kept.isEmpty() && password == kept)
        return kept;
    return password.isEmpty() ? QString() : QString::fromLatin1(CWQCommon::md5Triple(password).toBase64());
}

} // namespace

// Creates the registry on the first call and returns the same one until destroy() has run.
CWQBuilder* CWQBuilder::instance()
{
    CWQBuilder* builder = g_builder.load();
    if (builder)
        return builder;
    builder = new CWQBuilder;
    // Published before createModules, so that a module which calls instance() while it is being
    // set up gets this object; otherwise each such call would start another registry.
    g_builder.store(builder);
    builder->createModules();
    // Without an application object there is no exit routine to hook into, and destroy() must then
    // be called by hand.
    if (QCoreApplication::instance())
        qAddPostRoutine(&CWQBuilder::destroy);
    return builder;
}

bool CWQBuilder::exists()
{
    return g_builder.load() != nullptr;
}

CWQBuilder* CWQBuilder::existing()
{
    return g_builder.load();
}

// The order here is the point: platform threads end, then the fetch gate stops and the thread pool
// drains, then the seams go, and only then are the pointer cleared and the modules deleted. A
// second call finds no registry and returns.
void CWQBuilder::destroy()
{
    CWQBuilder* builder = g_builder.load();
    if (!builder)
        return;
    // When destroy() is called directly, this keeps it from being run again at exit for a registry
    // that is already gone.
    qRemovePostRoutine(&CWQBuilder::destroy);
    // Set before anything stops, so that a removeAllPlat from here on leaves the platforms in the
    // map and does not ask for their deletion; releasePlatforms does that below.
    builder->setQuitStatus(true);
    // A pre-login request still running would offer its reply to the modules deleted below.
    CWQTcpShortConnect::stopAll();
    // The platforms' threads end first: one still running may queue a pooled task after the
    // pool was awaited.
    builder->releasePlatforms();
    // Nor may any pooled task (a read mark, a file's preparation, a web fetch) outlive the
    // registry it reaches: Qt waits for the global pool only after the post routines, and this
    // is one of them.
    CWQFetchGate::instance()->stop();
    // Waits without a time limit, so a pooled task that blocks on this thread would keep the
    // program from ending.
    QThreadPool::globalInstance()->waitForDone();
    CWQBuilderSeams::uninstall();
    // Cleared before the delete, so existing() gives null while the modules are being destroyed. A
    // module destructor must not call instance(), which would build a second registry at this
    // point.
    g_builder.store(nullptr);
    delete builder;
}

CWQBuilder::CWQBuilder()
    : netConfigManager(new QNetworkConfigurationManager)
{
}

CWQBuilder::~CWQBuilder()
{
    qCDebug(vkModules) << "start ~CWQBuilder";
    qDeleteAll(modules);
    modules.clear();
    delete netConfigManager;
    qCDebug(vkModules) << "end ~CWQBuilder";
}

// Fills the module map once. Nothing but the destructor changes it afterwards, which is why
// getModule and the loops over the modules take no lock.
void CWQBuilder::createModules()
{
    // The order of creation is fixed; the map then yields them in ascending id.
    const QList<QPair<int, CWQModuleReqBase*>> created {
        { CWQModuleReqAccount::kModuleId, new CWQModuleReqAccount },
        { CWQModuleReqConvGroup::kModuleId, new CWQModuleReqConvGroup },
        { CWQModuleReqOrg::kModuleId, new CWQModuleReqOrg },
        { CWQModuleReqUserMessage::kModuleId, new CWQModuleReqUserMessage },
        { CWQModuleReqChatList::kModuleId, new CWQModuleReqChatList },
        { CWQModuleReqSysMessage::kModuleId, new CWQModuleReqSysMessage },
        { CWQModuleReqFavorite::kModuleId, new CWQModuleReqFavorite },
        { CWQModuleReqDocument::kModuleId, new CWQModuleReqDocument },
        { CWQModuleReqSysSettings::kModuleId, new CWQModuleReqSysSettings },
        { CWQModuleReqActivity::kModuleId, new CWQModuleReqActivity },
        { CWQModuleReqLibBase::kModuleId, new CWQModuleReqLibBase },
        { CWQModuleReqResource::kModuleId, new CWQModuleReqResource },
        { CWQModuleReqContact::kModuleId, new CWQModuleReqContact },
        { CWQModuleReqNotice::kModuleId, new CWQModuleReqNotice },
        { CWQModuleReqAudio::kModuleId, new CWQModuleReqAudio },
    };
    // The ids must differ: insert replaces an entry with the same id, and the module stored first
    // would then be neither reachable nor deleted.
    for (const auto& entry : created)
        modules.insert(entry.first, entry.second);
    // A second pass, so that each createDB runs with the complete map and can look up any other
    // module.
    for (CWQModuleReqBase* module : qAsConst(modules))
        module->createDB();
}

QList<CWQModuleReqBase*> CWQBuilder::getModuleList() const
{
    return modules.values();
}

CWQModuleReqBase* CWQBuilder::getModule(int moduleId) const
{
    return modules.value(moduleId);
}

// Gives null both for an unknown id and for an entry that removePreLoginPlat has emptied, so
// callers treat the two alike.
CWQUniPlatManager* CWQBuilder::findUnlocked(quint64 uPlatId) const
{
    return platforms.value(uPlatId);
}

// The value is read and returned while the lock is held. If T is itself a pointer, as for settings
// or the DB thread, the lock protects only the lookup and not the later use of what it points to.
template <typename T, typename F> T CWQBuilder::readPlat(quint64 uPlatId, T fallback, F read) const
{
    QReadLocker lock(&dirLock);
    CWQUniPlatManager* platform = findUnlocked(uPlatId);
    return platform ? read(platform) : fallback;
}

// fn runs under the read lock. It may call the getters here, since dirLock is recursive for
// reading, but it must not add or remove a platform: the write lock would wait for the read lock
// its own thread holds.
bool CWQBuilder::withPlatform(quint64 uPlatId, const std::function<void(CWQUniPlatManager*)>& fn) const
{
    QReadLocker lock(&dirLock);
    CWQUniPlatManager* platform = findUnlocked(uPlatId);
    if (!platform)
        return false;
    fn(platform);
    return true;
}

// The lock is released on return, so the pointer is not protected against a removal. Off the
// application's thread, withPlatform or one of the getters should be used instead.
CWQUniPlatManager* CWQBuilder::getUniPlatManager(quint64 uPlatId) const
{
    QReadLocker lock(&dirLock);
    return findUnlocked(uPlatId);
}

CWQUniPlatManager* CWQBuilder::getCurrentUPlatMgr() const
{
    return getUniPlatManager(currentUPlatId.load());
}

// Finds or creates in three steps: initialise a stored platform, else build a new one outside the
// locks, then store it if the place is still free. If two threads both find nothing for id 7, the
// first to take the locks stores its platform; the other deletes its own and calls again, where
// initExisting returns the first one.
CWQUniPlatManager* CWQBuilder::createPlat(const CWQModelRealServerInfo& serverInfo, const QString& loginName)
{
    const quint64 uPlatId = serverInfo.getUPlatId();
    const QString login = loginName.isEmpty() ? CWQSettingsGlobal::instance()->getLoginMobile() : loginName;
    if (CWQUniPlatManager* found = initExisting(uPlatId, serverInfo, login))
        return found;
    auto* fresh = new CWQUniPlatManager;
    // Reply handlers create platforms on worker threads; the GUI thread's event loop
    // delivers the finished() signals of the platform's threads.
    if (QCoreApplication::instance() && fresh->thread() != QCoreApplication::instance()->thread())
        fresh->moveToThread(QCoreApplication::instance()->thread());
    // Initialised before it is stored, so no other thread can find a platform that is only half
    // set up.
    fresh->init(serverInfo, login);
    {
        QMutexLocker lock(&platMutex);
        QWriteLocker write(&dirLock);
        // The second look is needed because the locks were free while the new platform was built.
        // An entry holding null counts as free, and insert then replaces it.
        if (!findUnlocked(uPlatId)) {
            platforms.insert(uPlatId, fresh);
            return fresh;
        }
    }
    delete fresh;
    // Another thread stored one meanwhile: that one is initialised instead (or, removed since
    // too, the account is looked up again).
    return createPlat(serverInfo, loginName);
}

CWQUniPlatManager* CWQBuilder::initExisting(
    quint64 uPlatId, const CWQModelRealServerInfo& serverInfo, const QString& login)
{
    QMutexLocker lock(&platMutex);
    // Held until init has run: a removal (on the application's thread, which then deletes the
    // platform) waits for it, so a reply handler's thread never initialises a deleted platform.
    QReadLocker read(&dirLock);
    CWQUniPlatManager* platform = findUnlocked(uPlatId);
    // platMutex is not recursive and is let go before init, so that other threads can look for or
    // create platforms meanwhile; the read lock alone keeps this one in the directory.
    lock.unlock();
    if (platform)
        platform->init(serverInfo, login);
    return platform;
}

void CWQBuilder::createPlats(const QList<CWQModelRealServerInfo>& serverInfos, const QString& loginName)
{
    for (const CWQModelRealServerInfo& info : serverInfos)
        createPlat(info, loginName);
}

// A snapshot of the signed-in kind of platform: the two pre-login ones and emptied entries are
// left out. The pointers are no longer protected once the list is returned.
QList<CWQUniPlatManager*> CWQBuilder::getRealPlatManagers() const
{
    QReadLocker lock(&dirLock);
    QList<CWQUniPlatManager*> list;
    for (CWQUniPlatManager* platform : platforms) {
        if (platform && !isPreLoginOrg(platform->orgId()))
            list.append(platform);
    }
    return list;
}

quint64 CWQBuilder::qrCodePlatId()
{
    return CWQModelRealServerInfo::computePlatId(QLatin1String(kQRCodeIdentity), WQ::WQORGID_QRCODE);
}

quint64 CWQBuilder::passwordPlatId()
{
    return CWQModelRealServerInfo::computePlatId(QLatin1String(kPasswordIdentity), WQ::WQORGID_PASSWORD);
}

bool CWQBuilder::isPreLoginOrg(quint64 orgId)
{
    return orgId == quint64(WQ::WQORGID_QRCODE) || orgId == quint64(WQ::WQORGID_PASSWORD);
}

bool CWQBuilder::isPreLoginPlat(quint64 uPlatId)
{
    return uPlatId == qrCodePlatId() || uPlatId == passwordPlatId();
}

// Builds a platform with no account, aimed at the server address from the global settings, for use
// before sign-in. createPlat reuses one that is still stored, so calling this twice initialises
// and starts the same platform again.
void CWQBuilder::createPreLoginPlat(const QString& identity, quint64 orgId, const QString& orgName)
{
    CWQModelRealServerInfo info;
    info.serverIdentity = identity;
    info.orgId = orgId;
    info.orgName = orgName;
    info.serverIp = CWQSettingsGlobal::instance()->getServerIp();
    info.serverPort = CWQSettingsGlobal::instance()->getServerPort();
    CWQUniPlatManager* platform = createPlat(info);
    // Stored directly and not through switchLoginedServer, so no leave time is written for the
    // previous platform and the remembered last platform is not replaced by a pre-login one.
    currentUPlatId.store(platform->uPlatId());
    platform->startUp();
}

void CWQBuilder::createQRCodePlat()
{
    createPreLoginPlat(QLatin1String(kQRCodeIdentity), WQ::WQORGID_QRCODE, QStringLiteral("QRCode"));
}

void CWQBuilder::createPasswordPlat()
{
    createPreLoginPlat(QLatin1String(kPasswordIdentity), WQ::WQORGID_PASSWORD, QStringLiteral("PASSWORD"));
}

quint64 CWQBuilder::getOrgId(quint64 uPlatId) const
{
    return readPlat<quint64>(uPlatId, 0, [](CWQUniPlatManager* p) { return p->orgId(); });
}

QString CWQBuilder::getRecordDomain(quint64 uPlatId) const
{
    return readPlat<QString>(
        uPlatId, QString(), [](CWQUniPlatManager* p) { return p->serverInfo().getVokaraDomain(); });
}

QString CWQBuilder::getCurrentRecordDomain() const
{
    return getRecordDomain(currentUPlatId.load());
}

QString CWQBuilder::getCurrentOrgName() const
{
    return readPlat<QString>(
        currentUPlatId.load(), QString(), [](CWQUniPlatManager* p) { return p->serverInfo().orgName; });
}

// 0 stands for an absent platform, for one whose settings are not there, and for a stored time of
// 0; a caller cannot tell these apart.
quint64 CWQBuilder::getInvitationLastReadedTime(quint64 uPlatId) const
{
    return readPlat<quint64>(uPlatId, 0, [](CWQUniPlatManager* p) {
        CWQSettings* settings = p->settings();
        return settings ? quint64(settings->invitationLastReadedTime()) : 0;
    });
}

void CWQBuilder::setInvitationLastReadedTime(quint64 uPlatId, qulonglong invitationTime)
{
    withPlatform(uPlatId, [invitationTime](CWQUniPlatManager* p) {
        if (CWQSettings* settings = p->settings())
            settings->saveInvitationLastReadedTime(qint64(invitationTime));
    });
}

quint64 CWQBuilder::getSyncUserMsgTime(quint64 uPlatId) const
{
    return readPlat<quint64>(uPlatId, 0, [](CWQUniPlatManager* p) {
        CWQSettings* settings = p->settings();
        return settings ? quint64(settings->syncUserMsgTime()) : 0;
    });
}

void CWQBuilder::setLibbaseSKey(quint64 uPlatId, const QString& skey)
{
    withPlatform(uPlatId, [&skey](CWQUniPlatManager* p) { p->setLibbaseSKey(skey); });
}

QString CWQBuilder::getLibbaseSKey(quint64 uPlatId) const
{
    return readPlat<QString>(uPlatId, QString(), [](CWQUniPlatManager* p) { return p->libbaseSKey(); });
}

void CWQBuilder::setLibbaseAppId(quint64 uPlatId, const QString& appID)
{
    withPlatform(uPlatId, [&appID](CWQUniPlatManager* p) { p->setLibbaseAppId(appID); });
}

QString CWQBuilder::getLibbaseAppId(quint64 uPlatId) const
{
    return readPlat<QString>(uPlatId, QString(), [](CWQUniPlatManager* p) { return p->libbaseAppId(); });
}

void CWQBuilder::setLibbaseEnabled(quint64 uPlatId, bool enabled)
{
    withPlatform(uPlatId, [enabled](CWQUniPlatManager* p) { p->_libbaseEnabled.store(enabled); });
}

bool CWQBuilder::getLibbaseEnabled(quint64 uPlatId) const
{
    return readPlat<bool>(uPlatId, false, [](CWQUniPlatManager* p) { return p->_libbaseEnabled.load(); });
}

void CWQBuilder::setEnableRemindCall(quint64 uPlatId, int enableRemindCall)
{
    withPlatform(
        uPlatId, [enableRemindCall](CWQUniPlatManager* p) { p->_enableRemindCall.store(enableRemindCall); });
}

int CWQBuilder::getEnableRemindCall(quint64 uPlatId) const
{
    return readPlat<int>(uPlatId, 0, [](CWQUniPlatManager* p) { return p->_enableRemindCall.load(); });
}

void CWQBuilder::setEnableINTRemindCall(quint64 uPlatId, int enableINTRemindCall)
{
    withPlatform(uPlatId,
        [enableINTRemindCall](CWQUniPlatManager* p) { p->_enableINTRemindCall.store(enableINTRemindCall); });
}

int CWQBuilder::getEnableINTRemindCall(quint64 uPlatId) const
{
    return readPlat<int>(uPlatId, 0, [](CWQUniPlatManager* p) { return p->_enableINTRemindCall.load(); });
}

void CWQBuilder::setUserStatus(quint64 uPlatId, WQ::WQUserStatus userStatus, const QString& desc)
{
    // Not under the read lock: going online opens the database and synchronises.
    if (CWQUniPlatManager* platform = getUniPlatManager(uPlatId))
        platform->setUserStatus(userStatus, desc);
}

WQ::WQUserStatus CWQBuilder::getUserStatus(quint64 uPlatId) const
{
    return readPlat<WQ::WQUserStatus>(
        uPlatId, WQ::WQUserOffline, [](CWQUniPlatManager* p) { return p->userStatus(); });
}

// Only emits the signal on behalf of the platform's thread object; getNetStatus reads what that
// object holds itself. Directly connected slots run inside this call under the read lock, so they
// must not add or remove platforms.
void CWQBuilder::setNetStatus(quint64 uPlatId, WQ::WQNetStatus netStatus, const QString& reason)
{
    withPlatform(uPlatId, [netStatus, &reason](CWQUniPlatManager* p) {
        if (CWQSendRecvThread* thread = p->sendRecvThread())
            emit thread->connectStatusChanged(netStatus, reason);
    });
}

WQ::WQNetStatus CWQBuilder::getNetStatus(quint64 uPlatId) const
{
    return readPlat<WQ::WQNetStatus>(uPlatId, WQ::WQNetUnconnect, [](CWQUniPlatManager* p) {
        CWQSendRecvThread* thread = p->sendRecvThread();
        return thread ? thread->netStatus() : WQ::WQNetUnconnect;
    });
}

void CWQBuilder::setIsRememberPassword(quint64 uPlatId, bool rememberPwd)
{
    withPlatform(uPlatId, [rememberPwd](CWQUniPlatManager* p) { p->saveRememberPassword(rememberPwd); });
}

bool CWQBuilder::isRememberPassword(quint64 uPlatId) const
{
    return readPlat<bool>(uPlatId, false, [](CWQUniPlatManager* p) { return p->_rememberPassword.load(); });
}

void CWQBuilder::checkCanRememberPassword(QObject* context, CWQRememberedAccounts::KeptAnswer answer) const
{
    CWQRememberedAccounts::checkCanKeepPasswords(context, std::move(answer));
}

bool CWQBuilder::isRememberedPasswordAwaited(quint64 uPlatId) const
{
    return readPlat<bool>(uPlatId, false, [](CWQUniPlatManager* p) { return p->_passwordAwaited.load(); });
}

bool CWQBuilder::isPasswordNotKept(quint64 uPlatId) const
{
    return readPlat<bool>(uPlatId, false, [](CWQUniPlatManager* p) { return p->_passwordNotKept.load(); });
}

bool CWQBuilder::isKeyringDeclined(quint64 uPlatId) const
{
    return readPlat<bool>(uPlatId, false, [](CWQUniPlatManager* p) { return p->_passwordDeclined.load(); });
}

// serverForm reads the kept password and savePassword replaces it within one withPlatform call, so
// the platform cannot leave the directory between the two.
void CWQBuilder::setPassword(quint64 uPlatId, const QString& password)
{
    withPlatform(uPlatId, [&password](CWQUniPlatManager* p) { p->savePassword(serverForm(p, password)); });
}

void CWQBuilder::tryPassword(quint64 uPlatId, const QString& password)
{
    withPlatform(uPlatId, [&password](CWQUniPlatManager* p) { p->tryPassword(serverForm(p, password)); });
}

void CWQBuilder::keepTriedPassword(quint64 uPlatId)
{
    withPlatform(uPlatId, [](CWQUniPlatManager* p) { p->keepTriedPassword(); });
}

QString CWQBuilder::getPassword(quint64 uPlatId) const
{
    return readPlat<QString>(uPlatId, QString(), [](CWQUniPlatManager* p) { return p->password(); });
}

CWQDBUIThread* CWQBuilder::getDBUIThread(quint64 uPlatId) const
{
    return readPlat<CWQDBUIThread*>(uPlatId, nullptr, [](CWQUniPlatManager* p) { return p->dbUIThread(); });
}

QString CWQBuilder::getSessionId(quint64 uPlatId) const
{
    return readPlat<QString>(uPlatId, QString(), [](CWQUniPlatManager* p) { return p->sessionId(); });
}

QByteArray CWQBuilder::getSessionKey(quint64 uPlatId) const
{
    return readPlat<QByteArray>(uPlatId, QByteArray(), [](CWQUniPlatManager* p) { return p->sessionKey(); });
}

QString CWQBuilder::getInitSeq(quint64 uPlatId) const
{
    return readPlat<QString>(uPlatId, QString(), [](CWQUniPlatManager* p) { return p->initSeq(); });
}

QByteArray CWQBuilder::getCryptKey(quint64 uPlatId) const
{
    return readPlat<QByteArray>(uPlatId, QByteArray(), [](CWQUniPlatManager* p) { return p->cryptKey(); });
}

QString CWQBuilder::getUserUniId(quint64 uPlatId) const
{
    QReadLocker lock(&dirLock);
    CWQUniPlatManager* platform = findUnlocked(uPlatId);
    if (!platform) {
        qCDebug(vkModules) << "getUserUniId org not exist:" << uPlatId;
        return QString();
    }
    return platform->userUniId();
}

QString CWQBuilder::getCurrentUserUniId() const
{
    return getUserUniId(currentUPlatId.load());
}

void CWQBuilder::setUserUniId(quint64 uPlatId, const QString& userUniId)
{
    withPlatform(uPlatId, [&userUniId](CWQUniPlatManager* p) { p->setUserUniId(userUniId); });
}

CWQSettings* CWQBuilder::getPlatSettings(quint64 uPlatId) const
{
    return readPlat<CWQSettings*>(uPlatId, nullptr, [](CWQUniPlatManager* p) { return p->settings(); });
}

// True while the settings carry the NewDatabase flag. setSelectedServer clears it when the user
// opens the online platform, and switchLoginedServer clears it on the platform being left.
bool CWQBuilder::isNewInstall(quint64 uPlatId) const
{
    return readPlat<bool>(uPlatId, false, [](CWQUniPlatManager* p) {
        CWQSettings* settings = p->settings();
        return settings && settings->hasFlag(CWQSettings::NewDatabase);
    });
}

// The read lock is enough although a value changes: it guards the directory, and the counter
// itself is atomic.
void CWQBuilder::syncCountInc(quint64 uPlatId)
{
    if (!withPlatform(uPlatId, [](CWQUniPlatManager* p) { ++p->_syncCount; }))
        qCDebug(vkModules) << "syncCountInc org not exist:" << uPlatId;
}

int CWQBuilder::getSyncCount(quint64 uPlatId) const
{
    QReadLocker lock(&dirLock);
    CWQUniPlatManager* platform = findUnlocked(uPlatId);
    if (!platform) {
        qCDebug(vkModules) << "getSyncCount org not exist:" << uPlatId;
        return 0;
    }
    return platform->_syncCount.load();
}

// The group module serves only as a check that it has its table object; the statement itself goes
// to the platform's database by uPlatId. An invalid QVariant is returned when that check fails.
QVariant CWQBuilder::executeSql(quint64 uPlatId, const QString& sql)
{
    CWQModuleReqBase* groups = getModule(WQ::WQMODULE_ID_CONVGROUP);
    if (!groups || !groups->getDB())
        return QVariant();
    return CWQBaseDB::executeSql(uPlatId, sql);
}

QList<QVariantMap> CWQBuilder::querySql(quint64 uPlatId, const QString& sql)
{
    QList<QVariantMap> rows;
    CWQModuleReqBase* groups = getModule(WQ::WQMODULE_ID_CONVGROUP);
    if (!groups || !groups->getDB())
        return rows;
    const QVariantList found = CWQBaseDB::querySql(uPlatId, sql);
    for (const QVariant& row : found)
        rows.append(row.toMap());
    return rows;
}

// Opens the platform's database, lets each module that has a table object check its table,
// announces the result and then synchronises if that is due. The tables must be checked before the
// notification and the sync, since both may lead to reads and writes in them.
void CWQBuilder::initDB(quint64 uPlatId)
{
    CWQUniPlatManager* platform = getUniPlatManager(uPlatId);
    if (!platform)
        return;
    QElapsedTimer timer;
    timer.start();
    // Taken before the open, so that a status that has not changed can be recognised below.
    const CWQDatabaseStatus before = platform->databaseStatus();
    platform->initDB();
    qCDebug(vkModules) << "Time resp initDB:" << timer.restart();
    for (CWQModuleReqBase* module : qAsConst(modules)) {
        if (CWQBaseDB* table = module->getDB())
            table->checkTable(uPlatId);
    }
    qCDebug(vkModules) << "Time resp inittable:" << timer.elapsed();
    // The map tells the sign-in how the database was opened (a file kept aside, a failure).
    // Only the platform the user is looking at hears it now; another one (signed in
    // automatically) keeps it until the user first opens it (setSelectedServer). Each status is
    // told once: going online again (a reconnect) on the same file, or after the same failure,
    // has nothing new to tell.
    const CWQDatabaseStatus status = platform->databaseStatus();
    const bool changed = status != before;
    // With platform 7 current and the main window hidden, the flag becomes false and the
    // notification below does the telling. With 9 current, or the window already shown, it becomes
    // true and setSelectedServer repeats the status once.
    if (changed)
        platform->_dbStatusUntold.store(uPlatId != currentUPlatId.load() || mainWinShowed.load());
    CWQNotifyCenter::instance()->wqNotifyRefresh(
        uPlatId, WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString(), changed ? status.toMap() : QVariantMap());

    CWQSettings* settings = platform->settings();
    bool due = false;
    {
        // Divides the first sync between this method and syncAllModules. A new database or an
        // automatic login syncs here, and syncAllModules then returns at once. Otherwise the first
        // open does nothing, syncAllModules syncs once and sets _syncStarted, and each later open,
        // such as after a reconnect, syncs here.
        QMutexLocker lock(&g_syncFlagMutex);
        due = (settings && settings->hasFlag(CWQSettings::NewDatabase))
            || platform->_loginWhenConnected.load() || platform->_syncStarted.load();
        if (due)
            platform->_syncStarted.store(true);
    }
    // Outside the mutex, which is not recursive: a module's sync that led back to initDB or
    // syncAllModules would otherwise block on it.
    if (due)
        syncModules(uPlatId, CWQModuleReqBase::SyncAll);
}

void CWQBuilder::syncAllModules(quint64 uPlatId)
{
    CWQUniPlatManager* platform = getUniPlatManager(uPlatId);
    if (!platform)
        return;
    {
        QMutexLocker lock(&g_syncFlagMutex);
        if (platform->_loginWhenConnected.load() || platform->_syncStarted.load())
            return;
        // Set before the sync starts, so a second call returns early. It stays set even if
        // syncModules declines for want of a database, which makes the next initDB synchronise.
        platform->_syncStarted.store(true);
    }
    syncModules(uPlatId, CWQModuleReqBase::SyncAll);
}

void CWQBuilder::syncModules(quint64 uPlatId, int type)
{
    // Without a database there is nowhere to keep what a synchronisation brings; a later open
    // (the next sign-in) synchronises.
    CWQUniPlatManager* platform = getUniPlatManager(uPlatId);
    if (platform && platform->databaseStatus().code == CWQDatabaseStatus::Failed) {
        qCDebug(vkModules) << "no database to synchronise into:" << uPlatId;
        return;
    }
    for (CWQModuleReqBase* module : qAsConst(modules))
        module->sync(uPlatId, type);
}

// Starts the real platforms that are not online, have remembering switched on and already hold a
// password. One whose password is still empty, for instance because it is still being read, is
// passed over.
void CWQBuilder::autoLoginOthers()
{
    qCDebug(vkModules) << "autoLoginOthers";
    // Both locks are held through the startUp calls, so startUp must not create or remove a
    // platform on this thread.
    QMutexLocker lock(&platMutex);
    QReadLocker read(&dirLock);
    for (CWQUniPlatManager* platform : qAsConst(platforms)) {
        if (!platform || isPreLoginOrg(platform->orgId()))
            continue;
        if (platform->userStatus() != WQ::WQUserOnline && platform->_rememberPassword.load()
            && !platform->password().isEmpty()) {
            // Set before startUp, because the connection it starts may reach initDB on another
            // thread, where this flag decides whether to synchronise.
            platform->_loginWhenConnected.store(true);
            platform->startUp();
        }
    }
}

void CWQBuilder::reconnectPlat(quint64 uPlatId)
{
    bool due = false;
    withPlatform(uPlatId, [&due](CWQUniPlatManager* p) {
        // Only a real account that still has a session and has not exited qualifies. The decision
        // is made under the read lock, but the reconnect runs after it, so that it does not hold
        // up changes to the directory.
        due = !isPreLoginOrg(p->orgId()) && !p->sessionId().isEmpty() && p->userStatus() != WQ::WQUserExit;
    });
    if (due) {
        if (auto* account = module<CWQModuleReqAccount>())
            account->reconnect(uPlatId);
    }
}

// Opens the platform the user picked. An online one becomes current and is announced as loaded;
// any other is started. With onlyTryConnect, a platform that is not online is started without
// becoming current, so the user stays where they were.
void CWQBuilder::setSelectedServer(quint64 uPlatId, bool onlyTryConnect)
{
    CWQUniPlatManager* platform = getUniPlatManager(uPlatId);
    if (!platform) {
        qCDebug(vkModules) << "setSelectedServer org not exist:" << uPlatId;
        return;
    }
    const bool online = platform->userStatus() == WQ::WQUserOnline;
    if (online || !onlyTryConnect)
        switchLoginedServer(uPlatId);
    if (online) {
        if (CWQSettings* settings = platform->settings())
            settings->clearFlag(CWQSettings::NewDatabase);
        // exchange reads and clears in one step, so a status kept back by initDB is delivered
        // once; later selections send an empty map.
        const QVariantMap status
            = platform->_dbStatusUntold.exchange(false) ? platform->databaseStatus().toMap() : QVariantMap();
        CWQNotifyCenter::instance()->wqNotifyRefresh(
            uPlatId, WQNR::NOTIFY_SHOW_LOAD_OK, 1, QString(), status);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    platform->startUp();
    qCDebug(vkModules) << "Time startUp:" << timer.elapsed();
}

// Makes another platform current; choosing the current one again changes nothing and sends no
// notification. The id is not checked here, as setSelectedServer does that before calling.
void CWQBuilder::switchLoginedServer(quint64 uPlatId)
{
    const quint64 current = currentUPlatId.load();
    if (uPlatId == current)
        return;
    if (current != 0) {
        // Sent while the old platform is still current, so receivers can finish with it before the
        // id changes.
        CWQNotifyCenter::instance()->wqNotifyRefresh(current, WQNR::NOTIFY_UPLATCHANGE_BEFORE, 0, QString());
        withPlatform(current, [](CWQUniPlatManager* p) {
            if (CWQSettings* settings = p->settings()) {
                settings->clearFlag(CWQSettings::NewDatabase);
                settings->setLeaveTime(quint64(QDateTime::currentMSecsSinceEpoch()));
            }
        });
    }
    mainWinShowed.store(false);
    currentUPlatId.store(uPlatId);
    CWQSettingsGlobal::instance()->setLastUPlatId(uPlatId);
}

// Logs out where that applies, shuts the platform down and gives up its place as the current one.
// The map is left alone: each caller decides whether the entry stays, is emptied or is removed.
void CWQBuilder::stopPlat(CWQUniPlatManager* platform, bool deleteWhenStopped, bool forceQuitByServer)
{
    if (!platform)
        return;
    const quint64 uPlatId = platform->uPlatId();
    auto* account = module<CWQModuleReqAccount>();
    const WQ::WQUserStatus status = platform->userStatus();
    // A logout is sent only for an online platform with a session, and not when the server itself
    // ended it. It must come before shutDown, while the platform is still running.
    if (!forceQuitByServer && account && status == WQ::WQUserOnline && !platform->sessionId().isEmpty())
        account->logout(platform);
    else if (!forceQuitByServer && status != WQ::WQUserExit)
        qCDebug(vkModules) << "stopPlat without a logout, not online:" << uPlatId << "status:" << status;
    platform->shutDown(deleteWhenStopped);
    // Clears the current id only if it still names this platform. Stopping 7 while 9 is current
    // leaves 9 in place; the failed exchange writes 9 into expected, which is why a copy of the id
    // is used.
    quint64 expected = uPlatId;
    currentUPlatId.compare_exchange_strong(expected, 0);
}

// Stops the platform but keeps it in the directory, so setSelectedServer can start it again.
void CWQBuilder::logoutServerPlat(quint64 uPlatId)
{
    stopPlat(getUniPlatManager(uPlatId), false, false);
}

void CWQBuilder::removePreLoginPlat(quint64 uPlatId)
{
    CWQUniPlatManager* platform = nullptr;
    {
        QMutexLocker lock(&platMutex);
        platform = getUniPlatManager(uPlatId);
    }
    if (!platform)
        return;
    // shutDown never deletes synchronously, so the entry stays valid until it is cleared here.
    stopPlat(platform, true, false);
    // platMutex was free during the stop, so another thread may have stored a different platform
    // under this id; the comparison leaves that one alone. The entry is set to null and not
    // erased, so code that walks the map must test for null.
    QMutexLocker lock(&platMutex);
    QWriteLocker write(&dirLock);
    if (platforms.value(uPlatId) == platform)
        platforms.insert(uPlatId, nullptr);
}

void CWQBuilder::removeQRCodePlat()
{
    removePreLoginPlat(qrCodePlatId());
}

void CWQBuilder::removePasswordPlat()
{
    removePreLoginPlat(passwordPlatId());
}

// Works from a copied list because entries are removed along the way. platMutex is held
// throughout, so nothing called from stopPlat may create or remove platforms on this thread, while
// lookups still get in between the short write locks.
void CWQBuilder::removeAllRealPlat()
{
    QMutexLocker lock(&platMutex);
    QList<CWQUniPlatManager*> stopping;
    {
        QReadLocker read(&dirLock);
        for (auto it = platforms.cbegin(); it != platforms.cend(); ++it) {
            if (it.value() && !isPreLoginPlat(it.key()))
                stopping.append(it.value());
        }
    }
    for (CWQUniPlatManager* platform : qAsConst(stopping)) {
        stopPlat(platform, true, false);
        QWriteLocker write(&dirLock);
        platforms.remove(platform->uPlatId());
    }
}

// Ends the real and the pre-login platforms alike. Normally the map is emptied first, so lookups
// by id already fail while the platforms stop, and each is deleted once stopped. When quitting,
// they stay in the map undeleted, for releasePlatforms to end.
void CWQBuilder::removeAllPlat(bool forceQuitByServer)
{
    currentUPlatId.store(0);
    const bool quitting = quitStatus.load();
    QList<CWQUniPlatManager*> all;
    {
        QMutexLocker lock(&platMutex);
        QWriteLocker write(&dirLock);
        all = platforms.values();
        if (!quitting)
            platforms.clear();
    }
    for (CWQUniPlatManager* platform : qAsConst(all)) {
        if (platform)
            stopPlat(platform, !quitting, forceQuitByServer);
    }
}

// Clears the map first, so no lookup can hand out a platform that is about to be released.
void CWQBuilder::releasePlatforms()
{
    {
        QMutexLocker lock(&platMutex);
        QWriteLocker write(&dirLock);
        platforms.clear();
    }
    currentUPlatId.store(0);
    // Platforms already removed may still be waiting for their threads: they are ended too.
    for (CWQUniPlatManager* platform : CWQUniPlatManager::livingPlatforms())
        CWQUniPlatManager::release(platform);
}

void CWQBuilder::uploadLogFiles(const QStringList& files)
{
    CWQLogUpload::upload(files);
}
