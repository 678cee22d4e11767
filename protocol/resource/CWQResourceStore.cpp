#include "protocol/resource/CWQResourceStore.h"

#include <atomic>

namespace {

CWQResourceStore g_default;
std::atomic<CWQResourceStore*> g_installed { nullptr };

} // namespace

CWQResourceStore* CWQResourceStore::instance()
{
    CWQResourceStore* store = g_installed.load();
    return store ? store : &g_default;
}

void CWQResourceStore::install(CWQResourceStore* store)
{
    g_installed.store(store);
}

bool CWQResourceStore::getResource(quint64, const QString&, CWQModelResourceInfo*) const
{
    return false;
}
bool CWQResourceStore::addResource(quint64, const CWQModelResourceInfo&)
{
    return false;
}
bool CWQResourceStore::updateResource(quint64, const CWQModelResourceInfo&)
{
    return false;
}
bool CWQResourceStore::updateCipherKey(quint64, const QString&, const QString&)
{
    return false;
}
