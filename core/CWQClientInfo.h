#pragma once

#include <QString>
#include <QVariantMap>

// Describes this client installation to the server ("clientInfo" of sign-in and pre-login requests).
class CWQClientInfo {
public:
    CWQClientInfo();

    QVariantMap toMap() const;
    // Reads every key of toMap except "platformModel"; a missing key reads as empty or 0.
    void fromMap(const QVariantMap& map);

    bool operator==(const CWQClientInfo& other) const;
    bool operator!=(const CWQClientInfo& other) const { return !(*this == other); }

    QString clientNativeId;
    int clientType;
    QString osName;
    QString osVersion;
    QString platformVendor;
    QString platformModel;
    int screenWidth;
    int screenHeight;
    QString versionMajor;
    int versionMin;
    int compressType;
    int cryptoType;
    QString locale;
};
