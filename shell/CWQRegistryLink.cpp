#include "shell/CWQRegistryLink.h"

// Until the module registry is part of the build: no platform exists, the process
// flags live here, and the module calls have nobody to reach.
namespace {
bool g_mainWinShowed = false;
bool g_quitStatus = false;
} // namespace

quint64 CWQRegistryLink::currentUPlatId()
{
    return 0;
}

bool CWQRegistryLink::mainWinShowed()
{
    return g_mainWinShowed;
}

void CWQRegistryLink::setMainWinShowed(bool showed)
{
    g_mainWinShowed = showed;
}

bool CWQRegistryLink::quitStatus()
{
    return g_quitStatus;
}

void CWQRegistryLink::setQuitStatus(bool quitting)
{
    g_quitStatus = quitting;
}

bool CWQRegistryLink::platformExists(quint64)
{
    return false;
}

WQ::WQUserStatus CWQRegistryLink::userStatus(quint64)
{
    return WQ::WQUserOffline;
}

quint64 CWQRegistryLink::orgId(quint64)
{
    return 0;
}

void CWQRegistryLink::syncCountInc(quint64) { }

int CWQRegistryLink::syncCount(quint64)
{
    return 0;
}

bool CWQRegistryLink::localDataReady(quint64)
{
    return false;
}

void CWQRegistryLink::setSelectedServer(quint64, bool) { }
void CWQRegistryLink::autoLoginOthers() { }
void CWQRegistryLink::removeAllPlat(bool) { }
void CWQRegistryLink::clearDecDir() { }
void CWQRegistryLink::queryUpdatePackage(const QString&) { }
void CWQRegistryLink::uploadLogFiles(const QStringList&) { }
void CWQRegistryLink::migrateRememberedPasswords() { }
