/*
 * Gives the seam its slot and its fallback answers: each method returns false without touching its
 * arguments, so an upload ends at its row check at the latest and a decipher job reports failure.
 */
#include "protocol/resource/CWQResourceStore.h"

#include "protocol/ProtocolLog.h"

template <>
CWQSeamSlot CWQSeam<CWQResourceStore>::s_slot { "CWQResourceStore", lcProtocol,
    &cwqSeamFallback<CWQResourceStore> };
// Must follow the slot's definition: statics of one source file are initialised in order.
static const CWQSeamList listed(CWQResourceStore::s_slot);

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
