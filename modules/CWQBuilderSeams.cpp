/*
 * Answers the lower libraries' questions about platforms, connections, web pages and resources
 * from the CWQBuilder registry, through four objects that install() registers behind their
 * interfaces. Each call looks the registry up again, so nothing about a platform is cached here.
 * Reads go through ask() for the registry or askPlatform() for one platform, and a missing
 * registry or platform turns into a fallback value instead of an error. Commands without a return
 * value are silently dropped in the same case.
 */
#include "modules/CWQBuilderSeams.h"

#include "core/CWQFetchGate.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQModuleReqBase.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQResourceStoreAdapter.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/CWQHttpSync.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/resource/CWQResourceFiles.h"
#include "store/CWQBaseDB.h"
#include "store/CWQDBUIThread.h"

namespace {

// These have static storage because install() hands out their plain addresses: a caller still
// inside one of them while uninstall() runs keeps a live object.
CWQBuilderDirectory g_directory;
CWQBuilderLink g_link;
CWQHttpWebFetch g_webFetch;
CWQResourceStoreAdapter g_resourceStore;

// The registry's answer, or the fallback when it is gone (the seams outlive it by a moment).
template <typename T, typename F> T ask(T fallback, F read)
{
    // Callers spell T out because the fallback alone would deduce the wrong type: ask(0, ...)
    // would make T an int and cut a 64-bit platform id down.
    CWQBuilder* builder = CWQBuilder::existing();
    return builder ? read(builder) : fallback;
}

// Gives the same fallback for two misses: no registry, and a registry that does not run the
// callback for this id. A caller that must tell a real 0 or empty string from a missing platform
// has to ask hasPlatform() as well.
template <typename T, typename F> T askPlatform(quint64 uPlatId, T fallback, F read)
{
    CWQBuilder* builder = CWQBuilder::existing();
    if (!builder)
        return fallback;
    // Holds the answer if the callback never runs. The callback writes to this local by reference,
    // so it has to run before withPlatform() returns.
    T value = fallback;
    builder->withPlatform(uPlatId, [&](CWQUniPlatManager* p) { value = read(p); });
    return value;
}

} // namespace

void CWQBuilderSeams::install()
{
    CWQPlatformDirectory::install(&g_directory);
    CWQProtocolLink::install(&g_link);
    CWQWebFetch::install(&g_webFetch);
    CWQResourceStore::install(&g_resourceStore);
}

// Clears the interfaces in the reverse order of install(). Nothing is destroyed, so install()
// could register the same objects again.
void CWQBuilderSeams::uninstall()
{
    CWQResourceStore::install(nullptr);
    CWQWebFetch::install(nullptr);
    CWQProtocolLink::install(nullptr);
    CWQPlatformDirectory::install(nullptr);
}

quint64 CWQBuilderDirectory::getCurrentPlatId() const
{
    return ask<quint64>(0, [](CWQBuilder* b) { return b->getCurrentUPlatId(); });
}

QString CWQBuilderDirectory::getRecordDomain(quint64 uPlatId) const
{
    return ask<QString>(QString(), [uPlatId](CWQBuilder* b) { return b->getRecordDomain(uPlatId); });
}

QString CWQBuilderDirectory::getUserUniId(quint64 uPlatId) const
{
    return askPlatform<QString>(uPlatId, QString(), [](CWQUniPlatManager* p) { return p->userUniId(); });
}

quint64 CWQBuilderDirectory::getOrgId(quint64 uPlatId) const
{
    return ask<quint64>(0, [uPlatId](CWQBuilder* b) { return b->getOrgId(uPlatId); });
}

QString CWQBuilderDirectory::getSessionId(quint64 uPlatId) const
{
    return ask<QString>(QString(), [uPlatId](CWQBuilder* b) { return b->getSessionId(uPlatId); });
}

QByteArray CWQBuilderDirectory::getSessionKey(quint64 uPlatId) const
{
    return ask<QByteArray>(QByteArray(), [uPlatId](CWQBuilder* b) { return b->getSessionKey(uPlatId); });
}

QByteArray CWQBuilderDirectory::getCryptKey(quint64 uPlatId) const
{
    return ask<QByteArray>(QByteArray(), [uPlatId](CWQBuilder* b) { return b->getCryptKey(uPlatId); });
}

QString CWQBuilderDirectory::getInitSeq(quint64 uPlatId) const
{
    return ask<QString>(QString(), [uPlatId](CWQBuilder* b) { return b->getInitSeq(uPlatId); });
}

bool CWQBuilderDirectory::isQuitStatus() const
{
    return ask<bool>(false, [](CWQBuilder* b) { return b->isQuitStatus(); });
}

bool CWQBuilderDirectory::getMainWinshowed() const
{
    return ask<bool>(false, [](CWQBuilder* b) { return b->getMainWinshowed(); });
}

// False means that the registry, the platform or its dbUIThread() is missing and the task was not
// taken. True says only that addTask() received it, nothing about its outcome.
bool CWQBuilderDirectory::queueLocalQuery(quint64 uPlatId, const CWQRunFunctionTask& task) const
{
    return askPlatform<bool>(uPlatId, false, [&task](CWQUniPlatManager* p) {
        CWQDBUIThread* thread = p->dbUIThread();
        if (!thread)
            return false;
        thread->addTask(task);
        return true;
    });
}

// Overwrites the count rather than adding to it: 5 followed by 3 leaves 3. The bool exists because
// askPlatform() needs a value to return; it is discarded, so a count for an unknown platform is
// lost without notice.
void CWQBuilderDirectory::setPlatUnreadCount(quint64 uPlatId, int count)
{
    askPlatform<bool>(uPlatId, false, [count](CWQUniPlatManager* p) {
        p->_platUnreadCount.store(count);
        return true;
    });
}

// This and decryptPassword() call static functions of CWQUniPlatManager, so they do not depend on
// the registry and have no fallback.
QString CWQBuilderDirectory::encryptPassword(const QString& text) const
{
    return CWQUniPlatManager::encryptPassword(text);
}

QString CWQBuilderDirectory::decryptPassword(const QString& stored) const
{
    return CWQUniPlatManager::decryptPassword(stored);
}

// The lambda runs only when the platform was found, so reaching it is the whole answer.
bool CWQBuilderDirectory::hasPlatform(quint64 uPlatId) const
{
    return askPlatform<bool>(uPlatId, false, [](CWQUniPlatManager*) { return true; });
}

QString CWQBuilderDirectory::getServerAddress(quint64 uPlatId) const
{
    return askPlatform<QString>(
        uPlatId, QString(), [](CWQUniPlatManager* p) { return p->serverInfo().serverIp; });
}

quint16 CWQBuilderDirectory::getServerPort(quint64 uPlatId) const
{
    return askPlatform<quint16>(uPlatId, 0, [](CWQUniPlatManager* p) { return p->serverInfo().serverPort; });
}

// 0 is also the answer for a missing platform, so it does not prove that the platform's own
// setting is 0.
int CWQBuilderDirectory::getEncryptType(quint64 uPlatId) const
{
    return askPlatform<int>(
        uPlatId, 0, [](CWQUniPlatManager* p) { return int(p->serverInfo().serverAttr.encryptType); });
}

// A missing platform counts as offline, so callers need no separate case for it.
int CWQBuilderDirectory::getUserStatus(quint64 uPlatId) const
{
    return askPlatform<int>(
        uPlatId, WQ::WQUserOffline, [](CWQUniPlatManager* p) { return int(p->userStatus()); });
}

bool CWQBuilderDirectory::getLoginWhenConnected(quint64 uPlatId) const
{
    return askPlatform<bool>(
        uPlatId, false, [](CWQUniPlatManager* p) { return p->_loginWhenConnected.load(); });
}

// Compares ids without a lookup, so it can be true for an id for which hasPlatform() is false.
bool CWQBuilderDirectory::isPasswordLoginPlatform(quint64 uPlatId) const
{
    return uPlatId == CWQBuilder::passwordPlatId();
}

QString CWQBuilderDirectory::getWebBaseUrl(quint64 uPlatId) const
{
    return askPlatform<QString>(
        uPlatId, QString(), [](CWQUniPlatManager* p) { return p->serverInfo().serverAttr.getWebBaseUrl(); });
}

QString CWQBuilderDirectory::getResDownloadServer(quint64 uPlatId) const
{
    return askPlatform<QString>(uPlatId, QString(),
        [](CWQUniPlatManager* p) { return p->serverInfo().serverAttr.resDownloadServer; });
}

QString CWQBuilderDirectory::getDecFilePath(const QString& resId, const QString& fileName) const
{
    return CWQResourceFiles::decFilePath(resId, fileName);
}

// Without the registry or the resource module the request ends here, and the void return gives the
// caller no sign of it.
void CWQBuilderDirectory::getResource(quint64 uPlatId, const QString& resId, const QString& localPath,
    bool notifyProgress, const QVariantMap& options, const QVariantMap& retMap, bool insertFirst) const
{
    CWQBuilder* builder = CWQBuilder::existing();
    if (!builder)
        return;
    if (auto* resources = builder->module<CWQModuleReqResource>())
        resources->getResource(uPlatId, resId, localPath, notifyProgress, options, retMap, insertFirst);
}

// Keeps the order of the module list. The result is a new list, but the pointers in it are the
// registry's own modules, so the caller must not delete them.
QList<CWQPacketHandler*> CWQBuilderLink::packetHandlers() const
{
    QList<CWQPacketHandler*> handlers;
    CWQBuilder* builder = CWQBuilder::existing();
    if (!builder)
        return handlers;
    // A const local copy: the range-for then does not detach the shared list, and later changes to
    // the registry's list do not disturb the loop.
    const QList<CWQModuleReqBase*> modules = builder->getModuleList();
    for (CWQModuleReqBase* module : modules)
        handlers.append(module);
    return handlers;
}

CWQDataProcessThread* CWQBuilderLink::dataProcessThread(quint64 uPlatId) const
{
    return askPlatform<CWQDataProcessThread*>(
        uPlatId, nullptr, [](CWQUniPlatManager* p) { return p->dataProcessThread(); });
}

// The packet names its own platform, so the null test has to come before uPlatId is read. On false
// no platform was handed the packet, and it is still the caller's to dispose of.
bool CWQBuilderLink::sendResp(CWQPtclBase* packet)
{
    if (!packet)
        return false;
    return askPlatform<bool>(packet->uPlatId, false, [packet](CWQUniPlatManager* p) {
        p->sendResp(packet);
        return true;
    });
}

// The int is cast to WQUserStatus without a range check, so callers must pass one of that enum's
// values.
void CWQBuilderLink::setUserStatus(quint64 uPlatId, int status, const QString& desc)
{
    if (CWQBuilder* builder = CWQBuilder::existing())
        builder->setUserStatus(uPlatId, WQ::WQUserStatus(status), desc);
}

void CWQBuilderLink::initConnection(quint64 uPlatId)
{
    if (CWQBuilder* builder = CWQBuilder::existing()) {
        if (auto* account = builder->module<CWQModuleReqAccount>())
            account->initConnection(uPlatId);
    }
}

void CWQBuilderLink::loginWithPassword(quint64 uPlatId)
{
    if (CWQBuilder* builder = CWQBuilder::existing()) {
        if (auto* account = builder->module<CWQModuleReqAccount>())
            account->loginWithPassword(uPlatId);
    }
}

void CWQBuilderLink::reconnectPlat(quint64 uPlatId)
{
    if (CWQBuilder* builder = CWQBuilder::existing())
        builder->reconnectPlat(uPlatId);
}

QNetworkConfigurationManager* CWQBuilderLink::networkConfigurationManager() const
{
    return ask<QNetworkConfigurationManager*>(
        nullptr, [](CWQBuilder* b) { return b->networkConfigurationManager(); });
}

// Goes through getBytes(), so a failing host is refused for text pages too. Bytes that are not
// valid UTF-8 come out as replacement characters.
QString CWQHttpWebFetch::getText(const QString& url)
{
    return QString::fromUtf8(getBytes(url, kMaxPageBytes));
}

QByteArray CWQHttpWebFetch::getBytes(const QString& url, qint64 maxBytes)
{
    // Kept apart from the body because an empty body alone does not show that the host failed;
    // only this flag leads to refuseHost().
    bool hostFailed = false;
    const QByteArray body
        = CWQHttpSync::getBytes(url, CWQHttpSync::Limits::messageFetch(maxBytes), &hostFailed);
    if (hostFailed)
        CWQFetchGate::instance()->refuseHost(url);
    return body;
}

// After true the caller must finish with endStoreBatch() for the same platform. After false it
// must not: the rollback here has already closed the attempt.
bool CWQBuilderLink::beginStoreBatch(quint64 uPlatId)
{
    if (CWQBaseDB::beginTransaction(uPlatId))
        return true;
    // A holder whose transaction did not open still took its lock.
    CWQBaseDB::rollbackTransaction(uPlatId);
    return false;
}

bool CWQBuilderLink::endStoreBatch(quint64 uPlatId)
{
    return CWQBaseDB::commitTransaction(uPlatId);
}
