/*
 * Carries an update package's description in public fields and overrides the two map conversions
 * so that the record can be passed as a QVariantMap.
 */
#pragma once

#include "records/CWQModelBase.h"

// The installer package that the update query offers.
class CKLModelUpdatePackageInfo : public CWQModelBase {
public:
    QVariantMap toMap() const override;
    void fromMap(const QVariantMap& map) override;

    quint32 updateType = 0;
    QString osName;
    QString osVersion;
    QString platformVendor;
    QString platformModel;
    QString versionMajor;
    QString versionMin;
    QString packageUrl;
    QString packageDesc;
};
