#include "core/CWQPlatformDirectory.h"

#include <atomic>

namespace {
CWQPlatformDirectory g_defaultDirectory;
std::atomic<CWQPlatformDirectory*> g_directory{nullptr};
}

CWQPlatformDirectory* CWQPlatformDirectory::instance()
{
    CWQPlatformDirectory* directory = g_directory.load(std::memory_order_acquire);
    return directory ? directory : &g_defaultDirectory;
}

void CWQPlatformDirectory::install(CWQPlatformDirectory* directory)
{
    g_directory.store(directory, std::memory_order_release);
}

QString CWQPlatformDirectory::getRecordDomain(quint64) const { return QString(); }
QString CWQPlatformDirectory::getUserUniId(quint64) const { return QString(); }
quint64 CWQPlatformDirectory::getOrgId(quint64) const { return 0; }
QString CWQPlatformDirectory::getSessionId(quint64) const { return QString(); }
QByteArray CWQPlatformDirectory::getSessionKey(quint64) const { return QByteArray(); }
QByteArray CWQPlatformDirectory::getCryptKey(quint64) const { return QByteArray(); }
QString CWQPlatformDirectory::getInitSeq(quint64) const { return QString(); }
