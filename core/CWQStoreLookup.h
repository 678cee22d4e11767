#pragma once

#include "core/CWQSeam.h"

#include <QString>
#include <QVariantMap>

// The few rows of a platform's local store that the core utilities read or write.
// The store implements it and installs itself at start-up; until then the built-in
// default knows no rows and writes nothing. Every call may run on any thread; the
// implementation holds the platform's database lock for the statement.
class CWQStoreLookup : public CWQSeam<CWQStoreLookup> {
public:
    virtual ~CWQStoreLookup() = default;

    // The resource row in the record's map form plus its local-only fields
    // "localPath" and "cipherKey"; empty when there is no row.
    virtual QVariantMap getResource(quint64 uPlatId, const QString& resId) const;
    // The organisation card of a user in its map form ("name" among its keys); empty when none.
    virtual QVariantMap getOrgCard(quint64 uPlatId, const QString& userUniId) const;
    // The "createTime" of the group of that dialog id; 0 when there is none.
    virtual qint64 getConvGroupCreateTime(quint64 uPlatId, const QString& dialogId) const;
    // The contact whose unique id is the given one, in its map form; empty when none.
    virtual QVariantMap getContactByUniId(quint64 uPlatId, const QString& uniId) const;
    // Cached rich content of a favourite and of a message; failures are logged, not reported.
    virtual void updateFavoriteCache(quint64 uPlatId, quint64 favId, const QString& cache);
    virtual void updateMessageCache(quint64 uPlatId, quint64 msgId, const QString& cache);
};

template <> CWQSeamSlot CWQSeam<CWQStoreLookup>::s_slot;
