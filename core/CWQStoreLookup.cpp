/*
 * Supplies the answers given while no store is installed: empty maps, a zero time, and cache
 * updates that do nothing.
 */
#include "core/CWQStoreLookup.h"

#include "core/CoreLog.h"

template <>
CWQSeamSlot CWQSeam<CWQStoreLookup>::s_slot { "CWQStoreLookup", lcCore, &cwqSeamFallback<CWQStoreLookup> };
static const CWQSeamList listed(CWQStoreLookup::s_slot);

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
    // CWQUtil::isKnownDialog takes 0 as no such group, so under this default a "Qun-" dialog
    // counts as unknown.
    return 0;
}
QVariantMap CWQStoreLookup::getContactByUniId(quint64, const QString&) const
{
    return QVariantMap();
}
void CWQStoreLookup::updateFavoriteCache(quint64, quint64, const QString&) { }
void CWQStoreLookup::updateMessageCache(quint64, quint64, const QString&) { }
