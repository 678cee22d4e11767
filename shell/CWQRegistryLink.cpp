/*
 * Passes the shell's calls on to the module registry, looking it up anew for each call that needs
 * it. With no registry, setters and requests are dropped and queries give a neutral answer such as
 * 0, false or offline; quitStatus() is the exception and answers true. clearDecDir() and
 * migrateRememberedPasswords() call static functions of their classes and do not look the registry
 * up here.
 */
#include "shell/CWQRegistryLink.h"

#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqResource.h"
#include "modules/CWQModuleReqSysSettings.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "shell/CWQShellLog.h"

// Every call reaches a registry that exists and never makes one: once the exit has
// destroyed it, nothing of the shell brings it back.
namespace {
// May return null, so callers check the result before using it and do not keep it between calls.
CWQBuilder* registry()
{
    return CWQBuilder::existing();
}
} // namespace

// The 0 given without a registry matters to comparisons: CWQOfflineNotice then ignores a status
// that carries a nonzero platform id.
quint64 CWQRegistryLink::currentUPlatId()
{
    CWQBuilder* builder = registry();
    return builder ? builder->getCurrentUPlatId() : 0;
}

bool CWQRegistryLink::mainWinShowed()
{
    CWQBuilder* builder = registry();
    return builder && builder->getMainWinshowed();
}

void CWQRegistryLink::setMainWinShowed(bool showed)
{
    if (CWQBuilder* builder = registry())
        builder->setMainWinShowed(showed);
}

bool CWQRegistryLink::quitStatus()
{
    // Without a registry there is nothing left to run: the client is quitting.
    CWQBuilder* builder = registry();
    return !builder || builder->isQuitStatus();
}

void CWQRegistryLink::setQuitStatus(bool quitting)
{
    if (CWQBuilder* builder = registry())
        builder->setQuitStatus(quitting);
}

bool CWQRegistryLink::platformExists(quint64 uPlatId)
{
    CWQBuilder* builder = registry();
    return builder && builder->getUniPlatManager(uPlatId);
}

// Without a registry the user counts as offline, so no caller takes a missing registry for a
// signed-in user.
WQ::WQUserStatus CWQRegistryLink::userStatus(quint64 uPlatId)
{
    CWQBuilder* builder = registry();
    return builder ? builder->getUserStatus(uPlatId) : WQ::WQUserOffline;
}

quint64 CWQRegistryLink::orgId(quint64 uPlatId)
{
    CWQBuilder* builder = registry();
    return builder ? builder->getOrgId(uPlatId) : 0;
}

void CWQRegistryLink::syncCountInc(quint64 uPlatId)
{
    if (CWQBuilder* builder = registry())
        builder->syncCountInc(uPlatId);
}

int CWQRegistryLink::syncCount(quint64 uPlatId)
{
    CWQBuilder* builder = registry();
    return builder ? builder->getSyncCount(uPlatId) : 0;
}

// Both flags must be set: with the groups synchronised but the contacts still open, the answer is
// false. It also stays false when the platform is not found, as the callback that sets it then
// does not run.
bool CWQRegistryLink::localDataReady(quint64 uPlatId)
{
    CWQBuilder* builder = registry();
    bool ready = false;
    if (builder) {
        builder->withPlatform(uPlatId, [&ready](CWQUniPlatManager* platform) {
            // The settings object is checked for null before its flags are read.
            const CWQSettings* state = platform->settings();
            ready = state && state->hasFlag(CWQSettings::GroupsSynced)
                && state->hasFlag(CWQSettings::ContactsSynced);
        });
    }
    return ready;
}

void CWQRegistryLink::setSelectedServer(quint64 uPlatId, bool onlyTryConnect)
{
    if (CWQBuilder* builder = registry())
        builder->setSelectedServer(uPlatId, onlyTryConnect);
}

void CWQRegistryLink::autoLoginOthers()
{
    if (CWQBuilder* builder = registry())
        builder->autoLoginOthers();
}

void CWQRegistryLink::removeAllPlat(bool forceQuitByServer)
{
    if (CWQBuilder* builder = registry())
        builder->removeAllPlat(forceQuitByServer);
}

void CWQRegistryLink::clearDecDir()
{
    CWQModuleReqResource::clearDecDir();
}

void CWQRegistryLink::queryUpdatePackage(const QString& reqTag)
{
    CWQBuilder* builder = registry();
    // A missing registry and a missing module both end as null here, and the query is then dropped
    // without a word to the caller.
    if (auto* module = builder ? builder->module<CWQModuleReqSysSettings>() : nullptr)
        module->queryUpdatePackage(reqTag);
}

void CWQRegistryLink::uploadLogFiles(const QStringList& files)
{
    // Only through the registry's flow, to the current account's own upload service.
    if (CWQBuilder* builder = registry())
        builder->uploadLogFiles(files);
}

void CWQRegistryLink::migrateRememberedPasswords()
{
    CWQUniPlatManager::loadRememberedAccounts();
}
