// The platform's remembered password, kept in psf.ini.
#include "modules/CWQUniPlatManager.h"

#include "modules/CWQRememberedAccounts.h"

#include <QSettings>

QString CWQUniPlatManager::encryptPassword(const QString& text)
{
    return CWQRememberedAccounts::encryptPassword(text);
}

QString CWQUniPlatManager::decryptPassword(const QString& stored)
{
    return CWQRememberedAccounts::decryptPassword(stored);
}

QSettings* CWQUniPlatManager::openPsfSettings() const
{
    return CWQRememberedAccounts::open(loginName(), uPlatId(), true);
}

void CWQUniPlatManager::readRememberedPassword()
{
    QSettings* settings = CWQRememberedAccounts::open(loginName(), uPlatId(), false);
    bool remember = settings->value(QStringLiteral("remberPass")).toBool();
    QString password;
    if (remember) {
        const QString stored = settings->value(QStringLiteral("pppp")).toString();
        if (!stored.isEmpty())
            password = decryptPassword(stored);
    }
    delete settings;
    remember = !password.isEmpty();
    {
        QMutexLocker lock(&_fieldMutex);
        _password = password;
    }
    _rememberPassword.store(remember);
}

void CWQUniPlatManager::savePassword(const QString& password)
{
    {
        QMutexLocker lock(&_fieldMutex);
        _password = password;
    }
    QSettings* settings = openPsfSettings();
    if (_rememberPassword.load())
        settings->setValue(QStringLiteral("pppp"), encryptPassword(password));
    else
        settings->remove(QStringLiteral("pppp"));
    CWQRememberedAccounts::close(settings);
}

void CWQUniPlatManager::saveRememberPassword(bool remember)
{
    _rememberPassword.store(remember);
    QSettings* settings = openPsfSettings();
    settings->setValue(QStringLiteral("remberPass"), remember ? QStringLiteral("1") : QStringLiteral("0"));
    CWQRememberedAccounts::close(settings);
}

void CWQUniPlatManager::loadRememberedAccounts()
{
    CWQRememberedAccounts::moveLegacyFile();
}
