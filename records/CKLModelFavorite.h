#pragma once

#include "records/CWQModelBase.h"

// A message the user kept as a favourite.
class CKLModelFavorite : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0; // the favourite's id on the server
    qint64 qunId = 0;
    qint64 sourceCategory = 0;
    qint64 sourceId = 0;
    qint64 contentType = 0;
    qint64 createTime = 0;
    qint64 sourceCreateTime = 0;
    QString title;
    QString authorName;
    QString authorResId;
    QString content;
    QString cache; // display cache of the favourite table, never in a map
    QString resId;
    QString mimeType;
    QString attachmentName;
    QString extraContent;
};
