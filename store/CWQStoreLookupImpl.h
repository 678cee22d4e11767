#pragma once

#include "core/CWQStoreLookup.h"

// The store's answers to the core utilities' row look-ups, read from the platform's own tables.
class CWQStoreLookupImpl : public CWQStoreLookup {
public:
    static CWQStoreLookupImpl* instance();
    // Installs instance() as core's store look-up; call once at start-up, before any platform
    // opens its database.
    static void install();

    QVariantMap getResource(quint64 uPlatId, const QString& resId) const override;
    QVariantMap getOrgCard(quint64 uPlatId, const QString& userUniId) const override;
    qint64 getConvGroupCreateTime(quint64 uPlatId, const QString& dialogId) const override;
    QVariantMap getContactByUniId(quint64 uPlatId, const QString& uniId) const override;
    void updateFavoriteCache(quint64 uPlatId, quint64 favId, const QString& cache) override;
    void updateMessageCache(quint64 uPlatId, quint64 msgId, const QString& cache) override;
};
