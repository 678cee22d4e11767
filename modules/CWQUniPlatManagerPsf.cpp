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
    _passwordDeclined.store(marked && CWQRememberedAccounts::wasDeclined(login, uPlatId()));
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
    if (!remember) {
        _passwordNotKept.store(false);
        _passwordDeclined.store(false);
        writeRememberMark(false);
    }
    CWQRememberedAccounts::keepPassword(loginName(), uPlatId(), remember ? password : QString(), this,
        [this, remember](CWQRememberedAccounts::Kept kept) {
            if (!remember)
                return;
            _passwordNotKept.store(kept == CWQRememberedAccounts::Kept::NoStore
                || kept == CWQRememberedAccounts::Kept::Declined);
            _passwordDeclined.store(kept == CWQRememberedAccounts::Kept::Declined);
            CWQNotifyCenter::instance()->wqNotifyRefresh(
                uPlatId(), WQNR::NOTIFY_REFRESH_REMEMBERED_PASSWORD, int(kept), QString(), QVariantMap());
        });
}

void CWQUniPlatManager::tryPassword(const QString& password)
{
    // Kept, or forgotten, only once the server takes it: a sign-in that fails (a mistyped
    // password, a number of someone else) changes nothing of what was remembered.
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
    const bool tried = _passwordTried.exchange(false);
    if (_rememberPassword.load()) {
        if (tried)
            savePassword(password());
        return;
    }
    // Unticked: the sign-in succeeded, so the account is forgotten now, in the file and (what
    // this home kept) in the store. Any program of the session can read it there.
    savePassword(password());
}

void CWQUniPlatManager::saveRememberPassword(bool remember)
{
    _rememberPassword.store(remember);
    // Unticking waits for the sign-in to succeed (keepTriedPassword).
    if (remember)
        writeRememberMark(true);
}

void CWQUniPlatManager::writeRememberMark(bool remember)
{
    QSettings* settings = openPsfSettings();
    settings->setValue(QStringLiteral("remberPass"), remember ? QStringLiteral("1") : QStringLiteral("0"));
    CWQRememberedAccounts::close(settings);
}

void CWQUniPlatManager::loadRememberedAccounts()
{
    CWQRememberedAccounts::moveLegacyFile();
}
