#pragma once

#include "protocol/resource/CWQResourceStore.h"

// The transfer tasks' resource table, answered by the store's CWQResourceDB (which cannot
// implement the protocol's interface itself: the store links no protocol). A write counts as
// done when the row reads back afterwards; an update of an id not stored yet stores the row.
class CWQResourceStoreAdapter : public CWQResourceStore {
public:
    bool getResource(quint64 uPlatId, const QString& resId, CWQModelResourceInfo* record) const override;
    bool addResource(quint64 uPlatId, const CWQModelResourceInfo& record) override;
    bool updateResource(quint64 uPlatId, const CWQModelResourceInfo& record) override;
    bool updateCipherKey(quint64 uPlatId, const QString& resId, const QString& cipherKey) override;
};
