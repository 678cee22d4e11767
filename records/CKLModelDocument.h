#pragma once

#include "records/CWQModelBase.h"

// One entry of the user's cloud document list.
class CKLModelDocument : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    // The record's own map as compact JSON text, the form the document module stores.
    QString variantToJson() const;

    qint64 id = 0;
    QString creatorLoginName;
    QString documentName;
    QString mimeType;
    QString showSize; // display text given by the server, not a number
    QString resourceId;
    qint64 createTime = 0;
    qint64 modifyTime = 0;
};
