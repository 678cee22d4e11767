#include "modules/CWQRememberedAccounts.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQMachineKey.h"
#include "modules/CWQModulesLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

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
                    const QString password = serverForm(old.value(QStringLiteral("pppp")).toString());
                    const QString prefix = login + QLatin1Char('/') + account + QLatin1Char('/');
                    fresh->setValue(prefix + QStringLiteral("remberPass"), QStringLiteral("1"));
                    fresh->setValue(prefix + QStringLiteral("pppp"), encryptPassword(password));
                }
                old.endGroup();
            }
            old.endGroup();
        }
        written = close(fresh);
    }
    // The old file goes only once its accounts are safe in the new one.
    if (written)
        QFile::remove(oldPath);
    return written;
}
