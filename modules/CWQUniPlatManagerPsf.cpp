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
    delete settings;
    // An older file's copy leaves the file whether the mark is set or not.
    QString password = CWQRememberedAccounts::readPassword(loginName(), uPlatId());
    if (!remember)
        password.clear();
    remember = !password.isEmpty();
    {
        QMutexLocker lock(&_fieldMutex);
        _password = password;
    }
    _rememberPassword.store(remember);
}

bool CWQUniPlatManager::savePassword(const QString& password)
{
    {
        QMutexLocker lock(&_fieldMutex);
        _password = password;
    }
    return CWQRememberedAccounts::keepPassword(loginName(), uPlatId(), _rememberPassword.load() ? password : QString());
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
