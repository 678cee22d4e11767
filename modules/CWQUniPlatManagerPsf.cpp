// The platform's remembered password: marked in psf.ini, kept in the desktop's secret store.
#include "modules/CWQUniPlatManager.h"

#include "core/CWQNotifyCenter.h"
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
    const bool marked = settings->value(QStringLiteral("remberPass")).toBool();
    delete settings;
    const QString login = loginName();
    _passwordNotKept.store(marked && CWQRememberedAccounts::wasNotKept(login, uPlatId()));
    // Remembered until the store says otherwise; the password itself comes when it answers.
    _rememberPassword.store(marked);
    _passwordAwaited.store(true);
    const quint64 asked = _passwordWish.load();
    // An older file's copy leaves the file whether the mark is set or not.
    CWQRememberedAccounts::readPassword(login, uPlatId(), this,
        [this, marked, asked](const QString& stored, CWQRememberedAccounts::Kept kept) {
            // A password the user gave since wins over what the store held.
            if (_passwordWish.load() != asked)
                return;
            const QString password = marked ? stored : QString();
            {
                QMutexLocker lock(&_fieldMutex);
                _password = password;
            }
            _rememberPassword.store(!password.isEmpty());
            if (marked && kept == CWQRememberedAccounts::Kept::NoStore)
                _passwordNotKept.store(true);
            _passwordAwaited.store(false);
            CWQNotifyCenter::instance()->wqNotifyRefresh(
                uPlatId(), WQNR::NOTIFY_REFRESH_REMEMBERED_PASSWORD, 0, QString(), QVariantMap());
        });
}

void CWQUniPlatManager::savePassword(const QString& password)
{
    ++_passwordWish;
    _passwordAwaited.store(false);
    {
        QMutexLocker lock(&_fieldMutex);
        _password = password;
    }
    const bool remember = _rememberPassword.load();
    if (!remember)
        _passwordNotKept.store(false);
    CWQRememberedAccounts::keepPassword(loginName(), uPlatId(), remember ? password : QString(), this,
        [this, remember](CWQRememberedAccounts::Kept kept) {
            if (!remember)
                return;
            _passwordNotKept.store(kept == CWQRememberedAccounts::Kept::NoStore);
            CWQNotifyCenter::instance()->wqNotifyRefresh(
                uPlatId(), WQNR::NOTIFY_REFRESH_REMEMBERED_PASSWORD, int(kept), QString(), QVariantMap());
        });
}

void CWQUniPlatManager::tryPassword(const QString& password)
{
    // Forgetting cannot hurt; only a password to remember waits for the server's word.
    if (!_rememberPassword.load()) {
        savePassword(password);
        return;
    }
    ++_passwordWish;
    _passwordAwaited.store(false);
    {
        QMutexLocker lock(&_fieldMutex);
        _password = password;
    }
    _passwordTried.store(true);
}

void CWQUniPlatManager::keepTriedPassword()
{
    if (_passwordTried.exchange(false))
        savePassword(password());
}

void CWQUniPlatManager::saveRememberPassword(bool remember)
{
    const bool wasRemembered = _rememberPassword.exchange(remember);
    QSettings* settings = openPsfSettings();
    settings->setValue(QStringLiteral("remberPass"), remember ? QStringLiteral("1") : QStringLiteral("0"));
    CWQRememberedAccounts::close(settings);
    // Unticked: the credential leaves the store now (at the unlock, when it is locked), not at
    // some later save of a typed password. Any program of the session can read it there, and
    // sign in with it. The password stays for this sign-in.
    if (!remember && (wasRemembered || CWQRememberedAccounts::isInStore(loginName(), uPlatId())))
        savePassword(password());
}

void CWQUniPlatManager::loadRememberedAccounts()
{
    CWQRememberedAccounts::moveLegacyFile();
}
