/*
 * Handles the record domain for both conversions, so that an override can call these first and
 * then treat its own fields.
 */
#include "records/CWQModelBase.h"

QVariantMap CWQModelBase::toMap() const
{
    QVariantMap map;
    if (!recordDomain.isEmpty())
        map.insert(QStringLiteral("recordDomain"), recordDomain);
    return map;
}

void CWQModelBase::fromMap(const QVariantMap& map)
{
    const QString domain = map.value(QStringLiteral("recordDomain"), QString()).toString();
    if (!domain.isEmpty())
        recordDomain = domain;
}
