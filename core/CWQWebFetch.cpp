/*
 * Until another implementation is installed, both fetches return empty at once, which callers
 * cannot tell from a failure.
 */
#include "core/CWQWebFetch.h"

#include "core/CoreLog.h"

template <> CWQSeamSlot CWQSeam<CWQWebFetch>::s_slot { "CWQWebFetch", lcCore, &cwqSeamFallback<CWQWebFetch> };
static const CWQSeamList listed(CWQWebFetch::s_slot);

QString CWQWebFetch::getText(const QString&)
{
    return QString();
}

QByteArray CWQWebFetch::getBytes(const QString&, qint64)
{
    return QByteArray();
}
