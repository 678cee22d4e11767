/*
 * Declares the system message record, whose numbers start at 0, and its map conversions.
 */
#pragma once

#include "records/CWQModelBase.h"

// One system message.
class CKLModelSysMessage : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    qint64 createTime = 0;
    qint32 type = 0;
    QString message;
};
