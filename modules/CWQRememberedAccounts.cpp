#include "modules/CWQRememberedAccounts.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQMachineKey.h"
#include "modules/CWQModulesLog.h"
#include "platform/SecretStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QString kOlderCopy = QStringLiteral("pppp");
const QString kInStore = QStringLiteral("keyring");

SecretStore secrets()
{
    return SecretStore(QStringLiteral("vokara"));
}

QString secretKey(const QString& loginName, quint64 uPlatId)
{
    return loginName + QLatin1Char('/') + QString::number(uPlatId);
}

QByteArray passwordKey()
{
    return CWQMachineKey::iteratedDigest(CWQMachineKey::machineId().toUtf8(), 20);
}

// Qt writes settings through a temporary file that takes the permissions of the file it
// replaces: a file made private before the first write stays private.
void makePrivate(const QString& path)
{
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    if (file.exists() && file.permissions() != kPrivate)
        file.setPermissions(kPrivate);
}

QSettings* openFile(const QString& path, bool forWriting)
{
    if (forWriting)
        makePrivate(path);
    auto* settings = new QSettings(path, QSettings::IniFormat);
    settings->setAtomicSyncRequired(true);
    return settings;
}

} // namespace

QString CWQRememberedAccounts::filePath()
{
    return CWQSettingsGlobal::instance()->getPrivatePath() + QStringLiteral("/psf.ini");
}

QString CWQRememberedAccounts::legacyFilePath()
{
    return CWQSettingsGlobal::instance()->getAppPath() + QStringLiteral("/psf.ini");
}

QSettings* CWQRememberedAccounts::open(const QString& loginName, quint64 uPlatId, bool forWriting)
{
    QSettings* settings = openFile(filePath(), forWriting);
    settings->beginGroup(loginName);
    settings->beginGroup(QString::number(uPlatId));
    return settings;
}

bool CWQRememberedAccounts::close(QSettings* settings)
{
    if (!settings)
        return false;
    const QString path = settings->fileName();
    const bool wrote = QFileInfo::exists(path);
    settings->sync();
    const bool ok = settings->status() == QSettings::NoError;
    delete settings;
    if (wrote)
        makePrivate(path);
    if (!ok)
        qCWarning(vkModules) << "psf.ini could not be written";
    return ok;
}

bool CWQRememberedAccounts::keepPassword(const QString& loginName, quint64 uPlatId, const QString& password)
{
    const QString key = secretKey(loginName, uPlatId);
    bool kept = false;
    if (password.isEmpty())
        secrets().remove(key);
    else
        kept = secrets().write(key, password) == SecretStore::Status::Ok;
    if (!password.isEmpty() && !kept)
        qCWarning(vkModules) << "no secret store keeps the password of" << uPlatId;
    QSettings* settings = open(loginName, uPlatId, true);
    settings->remove(kOlderCopy);
    if (kept)
        settings->setValue(kInStore, QStringLiteral("1"));
    else
        settings->remove(kInStore);
    return close(settings) && kept;
}

QString CWQRememberedAccounts::readPassword(const QString& loginName, quint64 uPlatId)
{
    QSettings* settings = open(loginName, uPlatId, false);
    const QString olderCopy = settings->value(kOlderCopy).toString();
    const bool inStore = settings->value(kInStore).toBool();
    delete settings;
    if (!olderCopy.isEmpty()) {
        const QString password = decryptPassword(olderCopy);
        keepPassword(loginName, uPlatId, password);
        return password;
    }
    QString password;
    if (inStore)
        secrets().read(secretKey(loginName, uPlatId), &password);
    return password;
}

bool CWQRememberedAccounts::canKeepPasswords()
{
    return secrets().isAvailable();
}

QString CWQRememberedAccounts::encryptPassword(const QString& text)
{
    return QString::fromLatin1(CWQCommon::symmetricEncrypt(passwordKey(), text.toUtf8()).toBase64());
}

QString CWQRememberedAccounts::decryptPassword(const QString& stored)
{
    const QByteArray cipher = QByteArray::fromBase64(stored.toUtf8());
    return QString::fromUtf8(CWQCommon::symmetricDecrypt(passwordKey(), cipher));
}

QString CWQRememberedAccounts::serverForm(const QString& password)
{
    if (password.isEmpty())
        return QString();
    const QByteArray bytes = password.toLatin1();
    const QByteArray decoded = QByteArray::fromBase64(bytes);
    if (password.size() == 24 && decoded.size() == 16 && decoded.toBase64() == bytes)
        return password;
    return QString::fromLatin1(CWQCommon::md5Triple(password).toBase64());
}

bool CWQRememberedAccounts::moveLegacyFile()
{
    const QString oldPath = legacyFilePath();
    const QString newPath = filePath();
    if (QFileInfo::exists(newPath) || !QFileInfo::exists(oldPath))
        return false;
    struct Remembered {
        QString login;
        quint64 uPlatId;
        QString password;
    };
    QList<Remembered> remembered;
    bool written = false;
    {
        QSettings old(oldPath, QSettings::IniFormat);
        QSettings* fresh = openFile(newPath, true);
        const QStringList logins = old.childGroups();
        for (const QString& login : logins) {
            old.beginGroup(login);
            const QStringList accounts = old.childGroups();
            for (const QString& account : accounts) {
                old.beginGroup(account);
                if (old.value(QStringLiteral("remberPass")).toBool()) {
                    fresh->setValue(login + QLatin1Char('/') + account + QStringLiteral("/remberPass"), QStringLiteral("1"));
                    remembered.append({ login, account.toULongLong(), serverForm(old.value(kOlderCopy).toString()) });
                }
                old.endGroup();
            }
            old.endGroup();
        }
        written = close(fresh);
    }
    for (const Remembered& account : remembered)
        keepPassword(account.login, account.uPlatId, account.password);
    // The old file goes only once its accounts are safe in the new one.
    if (written)
        QFile::remove(oldPath);
    return written;
}
