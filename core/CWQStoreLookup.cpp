#include "core/CWQStoreLookup.h"

#include <atomic>

namespace {
CWQStoreLookup g_defaultStore;
std::atomic<CWQStoreLookup*> g_store { nullptr };
}

CWQStoreLookup* CWQStoreLookup::instance()
{
    CWQStoreLookup* store = g_store.load(std::memory_order_acquire);
    return store ? store : &g_defaultStore;
}

void CWQStoreLookup::install(CWQStoreLookup* store)
{
    g_store.store(store, std::memory_order_release);
}

QVariantMap CWQStoreLookup::getResource(quint64, const QString&) const
{
    return QVariantMap();
}
QVariantMap CWQStoreLookup::getOrgCard(quint64, const QString&) const
{
    return QVariantMap();
}
qint64 CWQStoreLookup::getConvGroupCreateTime(quint64, const QString&) const
{
    return 0;
}
QVariantMap CWQStoreLookup::getContactByUniId(quint64, const QString&) const
{
    return QVariantMap();
}
void CWQStoreLookup::updateFavoriteCache(quint64, quint64, const QString&) { }
void CWQStoreLookup::updateMessageCache(quint64, quint64, const QString&) { }
