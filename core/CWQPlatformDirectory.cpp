/*
 * Defines the seam's slot for this type and the default answers not given in the header; each
 * ignores the platform id it is passed.
 */
#include "core/CWQPlatformDirectory.h"

#include "core/CoreLog.h"

// The header declares this specialization, so other files use this one definition instead of
// instantiating their own.
template <>
CWQSeamSlot CWQSeam<CWQPlatformDirectory>::s_slot { "CWQPlatformDirectory", lcCore,
    &cwqSeamFallback<CWQPlatformDirectory> };
static const CWQSeamList listed(CWQPlatformDirectory::s_slot);

QString CWQPlatformDirectory::getRecordDomain(quint64) const
{
    return QString();
}
QString CWQPlatformDirectory::getUserUniId(quint64) const
{
    return QString();
}
quint64 CWQPlatformDirectory::getOrgId(quint64) const
{
    return 0;
}
QString CWQPlatformDirectory::getSessionId(quint64) const
{
    return QString();
}
QByteArray CWQPlatformDirectory::getSessionKey(quint64) const
{
    return QByteArray();
}
QByteArray CWQPlatformDirectory::getCryptKey(quint64) const
{
    return QByteArray();
}
QString CWQPlatformDirectory::getInitSeq(quint64) const
{
    return QString();
}
