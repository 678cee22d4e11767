/*
 * Fills the server's data from a JSON file and finds accounts in the result. load() checks that
 * the file opens and holds a JSON object before it assigns a member, so a failed load leaves the
 * earlier values in place. The lookups scan the list load() builds and return null when nothing
 * matches.
 */
#include "tools/localserver/CWQLocalServerData.h"

#include "tools/localserver/CWQLocalCredential.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

const CWQLocalAccount* CWQLocalServerData::account(const QString& mobile) const
{
    // The result points into the list itself, so it holds only until accounts is changed or loaded
    // again.
    for (const CWQLocalAccount& a : accounts) {
        if (a.mobile == mobile)
            return &a;
    }
    return nullptr;
}

const CWQLocalAccount* CWQLocalServerData::accountByUserUniId(const QString& userUniId) const
{
    for (const CWQLocalAccount& a : accounts) {
        if (a.userUniId == userUniId)
            return &a;
    }
    return nullptr;
}

bool CWQLocalServerData::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    const QVariantMap map = document.object().toVariantMap();
    // A missing key keeps the current identity, while the plain lookups below fall back to 0 or an
    // empty value.
    serverIdentity = map.value(QStringLiteral("serverIdentity"), serverIdentity).toString();
    orgId = map.value(QStringLiteral("orgId")).toULongLong();
    recordDomain = map.value(QStringLiteral("recordDomain")).toString();
    encryptType = map.value(QStringLiteral("encryptType")).toInt();
    const QString key = map.value(QStringLiteral("rsaPrivateKey")).toString();
    // A relative path counts from the data file's folder, not the working directory: for
    // data/demo.json, "keys/a.pem" becomes data/keys/a.pem. Without an entry the earlier path
    // stays.
    if (!key.isEmpty())
        rsaPrivateKeyPath = QFileInfo(key).isAbsolute() ? key : QFileInfo(path).dir().filePath(key);
    const QString updateKey = map.value(QStringLiteral("updateSigningKey")).toString();
    if (!updateKey.isEmpty())
        updateSigningKeyPath
            = QFileInfo(updateKey).isAbsolute() ? updateKey : QFileInfo(path).dir().filePath(updateKey);
    // Loading again replaces the accounts instead of adding to them.
    accounts.clear();
    for (const QVariant& item : map.value(QStringLiteral("accounts")).toList()) {
        const QVariantMap a = item.toMap();
        const QString stored
            = CWQLocalCredential::storedPassword(a.value(QStringLiteral("password")).toString());
        accounts.append({ a.value(QStringLiteral("mobile")).toString(), stored, stored,
            a.value(QStringLiteral("userId")).toULongLong(), a.value(QStringLiteral("userUniId")).toString(),
            a.value(QStringLiteral("name")).toString() });
    }
    systemMessages = map.value(QStringLiteral("systemMessages")).toList();
    pushesOnLogin = map.value(QStringLiteral("pushesOnLogin")).toList();
    organisation = map.value(QStringLiteral("organisation")).toMap();
    groups = map.value(QStringLiteral("groups")).toList();
    messages = map.value(QStringLiteral("messages")).toList();
    extras = map.value(QStringLiteral("extras")).toMap();
    return true;
}
