#pragma once

#include "records/CWQModelBase.h"

// An activity published in a group, such as a vote.
class CKLModelActivityInfo : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    qint64 id = 0;
    QString creatorLoginName;
    QString creatorUniId;
    QString title;
    QString content;
    QString resourceId;
    qint64 category = 0; // the server sends a 32-bit value
    qint64 qunId = 0;
    qint64 overt = 0;
    qint64 resultType = 0;
    qint64 voteLimit = 0;
    qint64 status = 0;
    qint64 createTime = 0;
    qint64 startTime = 0;
    qint64 endTime = 0;
};
