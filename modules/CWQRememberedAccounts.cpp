/*
 * Keeps remembered login passwords in the desktop's secret store and leaves marks about them in
 * psf.ini. keepPassword() records a numbered wish, edits the file, and lets the store's answer set
 * the marks on filer()'s thread. readPassword() chooses its route from what the file holds, moving
 * an older encrypted copy into the store on the way. Results come back through callbacks. Settings
 * opened for writing are ended with close(), which syncs them and restores the permissions.
 * moveLegacyFile() brings over the accounts of an earlier file when the new one does not exist
 * yet.
 */
#include "modules/CWQRememberedAccounts.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQMachineKey.h"
#include "modules/CWQModulesLog.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSettings>

namespace {

const QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// The first three are keys inside an account's group: an encrypted password and two marks.
// kDeclined is not a key but a value that kNotKept can take.
const QString kOlderCopy = QStringLiteral("pppp");
const QString kInStore = QStringLiteral("keyring");
const QString kNotKept = QStringLiteral("notKept");
const QString kDeclined = QStringLiteral("declined");

SecretStore secrets()
{
    return SecretStore(QStringLiteral("vokara"));
}

// Where the store's answers are taken: the GUI thread, which alone writes the file's marks.
QObject* filer()
{
    // Created once and not deleted here, so it outlives the store calls that name it as receiver.
    // moveToThread() has to be called from the thread the object lives in, hence right after
    // creation by whichever thread comes first.
    static QObject* instance = [] {
        auto* made = new QObject;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return instance;
}

// What each account last wished its stored password to be, numbered, so that a write that
// lands after a newer wish knows it is stale.
class Wishes {
public:
    quint64 make(const QString& key, bool removal)
    {
        QMutexLocker lock(&m_mutex);
        Wish& wish = m_wishes[key];
        // One counter serves all keys and the first number given is 1, so a key without a wish,
        // which reads as 0, matches no number handed out. The number and the removal flag change
        // under one lock.
        wish.number = ++m_counter;
        wish.removal = removal;
        return wish.number;
    }
    bool isLatest(const QString& key, quint64 number) const
    {
        QMutexLocker lock(&m_mutex);
        return m_wishes.value(key).number == number;
    }
    bool latestIsRemoval(const QString& key) const
    {
        QMutexLocker lock(&m_mutex);
        return m_wishes.value(key).removal;
    }

private:
    struct Wish {
        quint64 number = 0;
        bool removal = false;
    };
    mutable QMutex m_mutex;
    QHash<QString, Wish> m_wishes;
    quint64 m_counter = 0;
};

Wishes& wishes()
{
    static Wishes instance;
    return instance;
}

CWQRememberedAccounts::Kept keptOf(SecretStore::Status status)
{
    // Statuses without a case of their own, NotFound among them, become Yes. Code that must know a
    // write succeeded compares with Status::Ok instead.
    switch (status) {
    case SecretStore::Status::Unavailable:
        return CWQRememberedAccounts::Kept::NoStore;
    case SecretStore::Status::Failed:
        return CWQRememberedAccounts::Kept::Failed;
    case SecretStore::Status::Declined:
        return CWQRememberedAccounts::Kept::Declined;
    default:
        return CWQRememberedAccounts::Kept::Yes;
    }
}

QString secretKey(const QString& loginName, quint64 uPlatId)
{
    // Login "ann" on platform 7 gives "ann/7", the same path as the account's group in psf.ini.
    // Changing this form would orphan the passwords already stored.
    return loginName + QLatin1Char('/') + QString::number(uPlatId);
}

QByteArray passwordKey()
{
    // Encryption and decryption both take their key from here, so any change makes existing
    // encrypted copies unreadable.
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
    // The permissions are set before QSettings gets the path. Reading skips this, so a lookup does
    // not create the file.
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
    // The caller owns the result: writers end it with close(), readers just delete it. Inside the
    // two groups, the key "keyring" for login "ann" on platform 7 is stored as "ann/7/keyring".
    QSettings* settings = openFile(filePath(), forWriting);
    settings->beginGroup(loginName);
    settings->beginGroup(QString::number(uPlatId));
    return settings;
}

bool CWQRememberedAccounts::close(QSettings* settings)
{
    if (!settings)
        return false;
    // The path and the file's existence are noted before sync() and delete. A file that was not
    // there beforehand does not get its permissions set afterwards.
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

void CWQRememberedAccounts::keepPassword(
    const QString& loginName, quint64 uPlatId, const QString& password, QObject* context, KeptAnswer answer)
{
    const QString key = secretKey(loginName, uPlatId);
    // The wish is numbered before anything else, so an earlier write that lands from now on finds
    // itself outdated.
    const quint64 wish = wishes().make(key, password.isEmpty());
    // The store is the desktop user's, shared by every home: another home may keep this
    // account's password under the same key. Only what this file marks is this home's to take
    // out (a write of its own still on its way is taken back when it lands, by the wish).
    const bool ours = isInStore(loginName, uPlatId);
    // The older copy goes in both cases. The marks are cleared only for a removal, and after ours
    // was read from them; for a save they wait for the store's answer.
    QSettings* settings = open(loginName, uPlatId, true);
    settings->remove(kOlderCopy);
    if (password.isEmpty()) {
        settings->remove(kInStore);
        settings->remove(kNotKept);
    }
    close(settings);
    // The asking object may be destroyed before the answer comes; the pointer then turns null and
    // the answer is skipped. A null context therefore gets no answer at all.
    const QPointer<QObject> asker = context;
    if (password.isEmpty()) {
        const SecretStore::Answer removed = [asker, answer](SecretStore::Status, const QString&) {
            if (asker && answer)
                answer(Kept::Yes);
        };
        // With nothing of this home's to take out, the answer is still queued rather than called
        // here, so it arrives after keepPassword() has returned.
        if (ours)
            secrets().remove(key, filer(), removed);
        else
            QMetaObject::invokeMethod(
                filer(), [removed] { removed(SecretStore::Status::Ok, QString()); }, Qt::QueuedConnection);
        return;
    }
    secrets().write(key, password, filer(),
        [loginName, uPlatId, key, wish, asker, answer](SecretStore::Status status, const QString&) {
            const bool kept = status == SecretStore::Status::Ok;
            const Kept outcome = keptOf(status);
            // If a save has number 1 and a removal number 2, the save landing late sees that it is
            // not the latest and removes the password again. If number 2 was another save, this
            // one leaves both store and marks alone.
            if (!wishes().isLatest(key, wish)) {
                // Landed after a newer wish: a removal wished since is done again, now that
                // this write is in.
                if (kept && wishes().latestIsRemoval(key))
                    secrets().remove(key, filer(), SecretStore::Answer());
            } else if (outcome == Kept::Failed) {
                // The store is there: the marks stay as they were until a save gets through.
                qCWarning(vkModules) << "the secret store failed to keep the password of" << uPlatId;
            } else {
                if (outcome == Kept::Declined)
                    qCWarning(vkModules)
                        << "the keyring was not made: the password of" << uPlatId << "is not kept";
                else if (!kept)
                    qCWarning(vkModules) << "no secret store keeps the password of" << uPlatId;
                // The file is opened anew because the settings used above were closed before the
                // store answered. Setting one mark removes the other, so the two do not contradict
                // each other.
                QSettings* marks = open(loginName, uPlatId, true);
                if (kept) {
                    marks->setValue(kInStore, QStringLiteral("1"));
                    marks->remove(kNotKept);
                } else {
                    marks->remove(kInStore);
                    marks->setValue(kNotKept, outcome == Kept::Declined ? kDeclined : QStringLiteral("1"));
                }
                close(marks);
            }
            // An outdated write answers too, with the outcome of its own attempt.
            if (asker && answer)
                answer(outcome);
        });
}

namespace {
bool marked(const QString& loginName, quint64 uPlatId, const QString& mark)
{
    QSettings* settings = CWQRememberedAccounts::open(loginName, uPlatId, false);
    // A missing mark reads as false. Any text except an empty one, "0" or "false" reads as true,
    // so wasNotKept() is true for "declined" as well as for "1".
    const bool set = settings->value(mark).toBool();
    delete settings;
    return set;
}
} // namespace

bool CWQRememberedAccounts::wasNotKept(const QString& loginName, quint64 uPlatId)
{
    return marked(loginName, uPlatId, kNotKept);
}

bool CWQRememberedAccounts::wasDeclined(const QString& loginName, quint64 uPlatId)
{
    QSettings* settings = open(loginName, uPlatId, false);
    // Compares the text itself, since a plain "1" means not kept for another reason than a
    // declined keyring.
    const bool declined = settings->value(kNotKept).toString() == kDeclined;
    delete settings;
    return declined;
}

bool CWQRememberedAccounts::isInStore(const QString& loginName, quint64 uPlatId)
{
    return marked(loginName, uPlatId, kInStore);
}

void CWQRememberedAccounts::readPassword(
    const QString& loginName, quint64 uPlatId, QObject* context, PasswordAnswer answer)
{
    QSettings* settings = open(loginName, uPlatId, false);
    const QString olderCopy = settings->value(kOlderCopy).toString();
    const bool inStore = settings->value(kInStore).toBool();
    delete settings;
    const QPointer<QObject> asker = context;
    // An older copy takes precedence over the marks. It is decrypted and passed to keepPassword(),
    // which drops it from the file; the asker gets the password along with the outcome of that
    // save.
    if (!olderCopy.isEmpty()) {
        const QString password = decryptPassword(olderCopy);
        keepPassword(
            loginName, uPlatId, password, context, [answer, password](Kept kept) { answer(password, kept); });
        return;
    }
    // Nothing is marked as stored, which is not a failure: the answer is an empty password with
    // Yes, queued so that it does not arrive inside this call.
    if (!inStore) {
        QMetaObject::invokeMethod(
            filer(),
            [asker, answer] {
                if (asker)
                    answer(QString(), Kept::Yes);
            },
            Qt::QueuedConnection);
        return;
    }
    secrets().read(secretKey(loginName, uPlatId), filer(),
        [asker, answer](SecretStore::Status status, const QString& secret) {
            // A password missing from the store is likewise no failure of the store, so it is
            // reported as Yes.
            if (asker)
                answer(secret, status == SecretStore::Status::NotFound ? Kept::Yes : keptOf(status));
        });
}

void CWQRememberedAccounts::checkCanKeepPasswords(QObject* context, KeptAnswer answer)
{
    // The context is handed to the store directly instead of filer(), because a probe writes no
    // marks. The answer is called unchecked, so it must not be empty.
    secrets().probe(
        context, [answer](SecretStore::Status status, const QString&) { answer(keptOf(status)); });
}

QString CWQRememberedAccounts::encryptPassword(const QString& text)
{
    // Base64 turns the cipher bytes into plain text that can be stored as a settings value;
    // decryptPassword() undoes both steps in reverse order.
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
    // Recognises a password already in server form: 16 bytes make 24 Base64 characters. A typed
    // password of 24 letters decodes to 18 bytes and is hashed like any other. Encoding again and
    // comparing rules out text that the decoder merely tolerated.
    if (password.size() == 24 && decoded.size() == 16 && decoded.toBase64() == bytes)
        return password;
    return QString::fromLatin1(CWQCommon::md5Triple(password).toBase64());
}

bool CWQRememberedAccounts::moveLegacyFile()
{
    const QString oldPath = legacyFilePath();
    const QString newPath = filePath();
    // An existing new file wins, so the move happens at most once and does not overwrite newer
    // accounts.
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
                    fresh->setValue(login + QLatin1Char('/') + account + QStringLiteral("/remberPass"),
                        QStringLiteral("1"));
                    // The old file's value goes through serverForm(), not decryptPassword().
                    // Passwords are collected here and saved after the loop, because
                    // keepPassword() opens the new file itself.
                    remembered.append(
                        { login, account.toULongLong(), serverForm(old.value(kOlderCopy).toString()) });
                }
                old.endGroup();
            }
            old.endGroup();
        }
        // Closing here puts the remberPass entries on disk, and its result decides whether the old
        // file may go. The block's end also releases the old settings before their file is
        // removed.
        written = close(fresh);
    }
    for (const Remembered& account : remembered)
        keepPassword(account.login, account.uPlatId, account.password);
    // The old file goes only once its accounts are safe in the new one.
    if (written)
        QFile::remove(oldPath);
    return written;
}
