// Remembered accounts ("psf.ini" and the desktop's secret store): round trip through the
// platforms, the remember mark, two accounts and two login names, a file from another machine,
// the move of older files' copies into the store, a file that only its user can read and
// holds no password, a locked store that is waited for without anyone waiting on it, a
// desktop without a secret store and one whose keyring has no login collection (each run
// as its own ctest entry, since a process keeps the session bus it first met).
#include "../shell/XvfbServer.h"
#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQRememberedAccounts.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/SecretStore.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/DismissingPrompter.h"
#include "support/LogWatch.h"
#include "support/NotifySpy.h"
#include "support/SecretServiceSession.h"
#include "support/StoredSecret.h"
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

CWQModelRealServerInfo account(quint64 uPlatId)
{
    CWQModelRealServerInfo info;
    info.serverIdentity = QStringLiteral("srv");
    info.orgId = uPlatId;
    info.uPlatId = uPlatId;
    return info;
}

QString serverForm(const QString& typed)
{
    return QString::fromLatin1(CWQCommon::md5Triple(typed).toBase64());
}

bool canRemember()
{
    QObject context;
    int answer = -1;
    CWQBuilder::instance()->checkCanRememberPassword(
        &context, [&answer](CWQRememberedAccounts::Kept kept) { answer = int(kept); });
    VkTest::waitUntil([&answer] { return answer >= 0; });
    return answer == int(CWQRememberedAccounts::Kept::Yes);
}

// Saves a remembered password for a new platform; what the store's answer told (a Kept), -1
// for none.
int savedRemembered(quint64 uPlatId)
{
    CWQBuilder* builder = CWQBuilder::instance();
    builder->createPlat(account(uPlatId));
    NotifySpy answers(&CWQNotifyCenter::notifyRefresh);
    builder->setIsRememberPassword(uPlatId, true);
    builder->setPassword(uPlatId, QStringLiteral("pw"));
    int kept = -1;
    VkTest::waitUntil([&] {
        for (const QList<QVariant>& e : qAsConst(answers)) {
            if (e.value(1).toInt() == WQNR::NOTIFY_REFRESH_REMEMBERED_PASSWORD)
                kept = e.value(2).toInt();
        }
        return kept >= 0;
    });
    return kept;
}

// The platform has the answer of the store for its remembered password.
bool passwordRead(quint64 uPlatId)
{
    return VkTest::waitUntil(
        [uPlatId] { return !CWQBuilder::instance()->isRememberedPasswordAwaited(uPlatId); });
}

QString iniValue(const QString& path, const QString& key)
{
    return QSettings(path, QSettings::IniFormat).value(key).toString();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Read and write for its owner, nothing for the group and others.
bool isUserOnly(const QString& path)
{
    const QFileDevice::Permissions permissions = QFile(path).permissions();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return (permissions & others) == 0 && permissions.testFlag(QFileDevice::ReadOwner)
        && permissions.testFlag(QFileDevice::WriteOwner);
}

} // namespace

class TestRemembered : public QObject {
    Q_OBJECT
    // Each run has one desktop: a process keeps the session bus it first met. The cases of
    // the other desktops start with the name of theirs.
    const QByteArray m_desktop = qEnvironmentVariableIsSet("VK_NO_SECRET_STORE") ? "withoutAStore"
        : qEnvironmentVariableIsSet("VK_KEYRING_WITHOUT_LOGIN")                  ? "withoutALogin"
        : qEnvironmentVariableIsSet("VK_KEYRING_PROMPT_DISMISSED")               ? "dismissed"
                                                                                 : QByteArray();

    XvfbServer m_xvfb;

    // The keyring's prompt goes to an X screen of the test's own, as on the desktop.
    void startWithoutLogin()
    {
        QVERIFY2(m_xvfb.start(), "Xvfb is needed (scripts/setup --tests)");
        qputenv("DISPLAY", m_xvfb.display().toLocal8Bit());
        SecretStore::Timings timings;
        timings.tellAfterMs = 300;
        timings.giveUpAfterMs = 3000;
        SecretStore::setTimings(timings);
        QVERIFY2(SecretServiceSession::startWithoutLogin(),
            "dbus-daemon and gnome-keyring-daemon are needed (scripts/setup --tests)");
    }

    // A keyring with no login collection whose prompt to make one the user dismisses.
    DismissingPrompter m_prompter;
    void startDismissing()
    {
        QVERIFY2(SecretServiceSession::startWithoutLogin(),
            "dbus-daemon and gnome-keyring-daemon are needed (scripts/setup --tests)");
        QVERIFY(m_prompter.registerOnSessionBus());
    }

private slots:
    void initTestCase()
    {
        if (m_desktop.isEmpty())
            QVERIFY2(SecretServiceSession::start(),
                "dbus-daemon and gnome-keyring-daemon are needed (scripts/setup --tests)");
        else if (m_desktop == "withoutALogin")
            startWithoutLogin();
        else if (m_desktop == "dismissed")
            startDismissing();
        CWQSettingsGlobal::instance()->load();
        CWQServiceStartup::install();
    }
    void init()
    {
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800000010"));
        const QByteArray name = QTest::currentTestFunction();
        const bool otherDesktop = name.startsWith("withoutAStore") || name.startsWith("withoutALogin")
            || name.startsWith("dismissed");
        if (m_desktop.isEmpty() ? otherDesktop : !name.startsWith(m_desktop))
            QSKIP("runs on another desktop (tst_remembered_nostore, tst_remembered_nologin)");
    }
    void cleanup()
    {
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        QFile::remove(CWQRememberedAccounts::filePath());
        QFile::remove(CWQRememberedAccounts::legacyFilePath());
    }

    void rememberedPasswordComesBack()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        QVERIFY(canRemember());
        builder->createPlat(account(11));
        builder->setIsRememberPassword(11, true);
        builder->setPassword(11, QStringLiteral("typed secret"));
        const QString path = CWQRememberedAccounts::filePath();
        QCOMPARE(iniValue(path, "13800000010/11/remberPass"), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/11/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        QVERIFY(!fileBytes(path).contains("pppp"));
        QVERIFY(!fileBytes(path).contains(serverForm(QStringLiteral("typed secret")).toLatin1()));
        QCOMPARE(storedSecret(QStringLiteral("13800000010/11")), serverForm(QStringLiteral("typed secret")));
        QVERIFY(isUserOnly(path));

        // The next start: the platform reads the mark and the password in the server form.
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        CWQUniPlatManager* again = CWQBuilder::instance()->createPlat(account(11));
        QVERIFY(passwordRead(11));
        QVERIFY(again->_rememberPassword.load());
        QCOMPARE(CWQBuilder::instance()->getPassword(11), serverForm(QStringLiteral("typed secret")));
        QVERIFY(isUserOnly(path)); // still after rewriting
    }

    void clearingTheMarkForgetsThePassword_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("unlocked keyring") << false;
        QTest::newRow("locked keyring, removed at the unlock") << true;
    }
    // Unticking the mark forgets the password once the sign-in succeeds, not at the click: a
    // sign-in that fails leaves it remembered. Then it leaves the store at once (a locked one at
    // its unlock), not at the next save of a typed one; this sign-in still has it.
    void clearingTheMarkForgetsThePassword()
    {
        QFETCH(bool, locked);
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(12));
        builder->setIsRememberPassword(12, true);
        builder->setPassword(12, QStringLiteral("pw"));
        const QString path = CWQRememberedAccounts::filePath();
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/12/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        // The next start, as the sign-in page finds it: remembered, the password filled in.
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        builder = CWQBuilder::instance();
        CWQUniPlatManager* again = builder->createPlat(account(12));
        QVERIFY(passwordRead(12));
        QVERIFY(again->_rememberPassword.load());

        if (locked)
            QVERIFY(SecretServiceSession::lock());
        // Unticked, another password typed, and the sign-in refused: nothing changes.
        builder->setIsRememberPassword(12, false);
        builder->tryPassword(12, QStringLiteral("mistyped"));
        QCOMPARE(iniValue(path, "13800000010/12/remberPass"), QStringLiteral("1"));
        QCOMPARE(iniValue(path, "13800000010/12/keyring"), QStringLiteral("1"));
        // Unticked and signed in.
        builder->tryPassword(12, QStringLiteral("pw"));
        builder->keepTriedPassword(12);
        QCOMPARE(iniValue(path, "13800000010/12/remberPass"), QStringLiteral("0"));
        QVERIFY(iniValue(path, "13800000010/12/keyring").isEmpty());
        QCOMPARE(builder->getPassword(12), serverForm(QStringLiteral("pw")));
        if (locked) {
            QTRY_VERIFY_WITH_TIMEOUT(SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
            QVERIFY(SecretServiceSession::unlock());
            QTRY_VERIFY_WITH_TIMEOUT(!SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            storedSecret(QStringLiteral("13800000010/12")).isEmpty(), VkTest::kWaitLimitMs);
    }

    // The store is the desktop user's, shared by every home (data folder) of the client: one
    // that did not keep the account's password there leaves the one another home kept.
    void forgettingLeavesAnotherHomesPassword()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(13));
        builder->setIsRememberPassword(13, true);
        builder->setPassword(13, QStringLiteral("the other home's"));
        const QString path = CWQRememberedAccounts::filePath();
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/13/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        // This home is another: its file knows nothing of the account.
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        QFile::remove(path);
        QObject context;
        bool answered = false;
        CWQRememberedAccounts::keepPassword(QStringLiteral("13800000010"), 13, QString(), &context,
            [&answered](CWQRememberedAccounts::Kept) { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, VkTest::kWaitLimitMs);
        QCOMPARE(
            storedSecret(QStringLiteral("13800000010/13")), serverForm(QStringLiteral("the other home's")));
    }

    // The previous version's file in the private folder: its copy, enciphered under a key
    // anyone on the machine can make, moves into the store on the first read and leaves.
    void previousVersionsCopyMovesIntoTheStore()
    {
        const QString path = CWQRememberedAccounts::filePath();
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("13800000010/13/remberPass"), QStringLiteral("1"));
            file.setValue(QStringLiteral("13800000010/13/pppp"),
                CWQUniPlatManager::encryptPassword(serverForm(QStringLiteral("old"))));
        }
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(13));
        QVERIFY(!fileBytes(path).contains("pppp"));
        QVERIFY(passwordRead(13));
        QVERIFY(platform->_rememberPassword.load());
        QCOMPARE(platform->password(), serverForm(QStringLiteral("old")));
        QCOMPARE(iniValue(path, "13800000010/13/keyring"), QStringLiteral("1"));
        QCOMPARE(storedSecret(QStringLiteral("13800000010/13")), serverForm(QStringLiteral("old")));
    }

    // Where no store runs, the user is told and no recoverable copy stays on disk, not even
    // the one an older version left: the password serves this sign-in only, and the account
    // says that its remembered password was not kept.
    void withoutAStoreNothingIsKept()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        QVERIFY(!canRemember());
        const QString path = CWQRememberedAccounts::filePath();
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("13800000010/14/remberPass"), QStringLiteral("1"));
            file.setValue(QStringLiteral("13800000010/14/pppp"),
                CWQUniPlatManager::encryptPassword(serverForm(QStringLiteral("old"))));
        }
        CWQUniPlatManager* platform = builder->createPlat(account(14));
        QVERIFY(!fileBytes(path).contains("pppp"));
        QVERIFY(passwordRead(14));
        QCOMPARE(platform->password(), serverForm(QStringLiteral("old")));
        QVERIFY(builder->isPasswordNotKept(14));

        builder->setIsRememberPassword(14, true);
        NotifySpy answers(&CWQNotifyCenter::notifyRefresh);
        platform->savePassword(serverForm(QStringLiteral("new")));
        QCOMPARE(platform->password(), serverForm(QStringLiteral("new")));
        QVERIFY(VkTest::waitUntil([&answers] {
            for (const QList<QVariant>& call : answers)
                if (call.at(1).value<WQNR::NOTIFY_TYPE>() == WQNR::NOTIFY_REFRESH_REMEMBERED_PASSWORD
                    && call.at(2).toInt() == 1)
                    return true;
            return false;
        }));
        QVERIFY(!fileBytes(path).contains("pppp"));
        QVERIFY(iniValue(path, "13800000010/14/keyring").isEmpty());
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        CWQBuilder::instance()->createPlat(account(14));
        QVERIFY(passwordRead(14));
        QVERIFY(CWQBuilder::instance()->getPassword(14).isEmpty());
        // The next start still says that the remembered password could not be kept.
        QVERIFY(CWQBuilder::instance()->isPasswordNotKept(14));
    }

    // An older version's file moved on a desktop without a store: the accounts whose password
    // it remembered say that it was not kept.
    void withoutAStoreTheMovedPasswordIsTold()
    {
        {
            QSettings old(CWQRememberedAccounts::legacyFilePath(), QSettings::IniFormat);
            old.setValue(QStringLiteral("13800000010/15/remberPass"), true);
            old.setValue(QStringLiteral("13800000010/15/pppp"), QStringLiteral("clear text"));
        }
        CWQUniPlatManager::loadRememberedAccounts();
        const QString path = CWQRememberedAccounts::filePath();
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/15/notKept"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        CWQBuilder::instance()->createPlat(account(15));
        QVERIFY(passwordRead(15));
        QVERIFY(CWQBuilder::instance()->isPasswordNotKept(15));
        QVERIFY(!CWQBuilder::instance()->isRememberPassword(15));
    }

    void accountsAndLoginNamesHaveTheirOwnGroups()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        for (quint64 id : { 21, 22 }) {
            builder->createPlat(account(id));
            builder->setIsRememberPassword(id, true);
            builder->setPassword(id, QStringLiteral("pw-%1").arg(id));
        }
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13900000020"));
        builder->createPlat(account(23));
        builder->setIsRememberPassword(23, true);
        QTRY_COMPARE_WITH_TIMEOUT(iniValue(CWQRememberedAccounts::filePath(), "13800000010/22/keyring"),
            QStringLiteral("1"), VkTest::kWaitLimitMs);
        QSettings file(CWQRememberedAccounts::filePath(), QSettings::IniFormat);
        QCOMPARE(file.childGroups(),
            (QStringList { QStringLiteral("13800000010"), QStringLiteral("13900000020") }));
        file.beginGroup(QStringLiteral("13800000010"));
        QCOMPARE(file.childGroups(), (QStringList { QStringLiteral("21"), QStringLiteral("22") }));
    }

    void anotherMachinesFileRemembersNothing()
    {
        const QString path = CWQRememberedAccounts::filePath();
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("13800000010/31/remberPass"), QStringLiteral("1"));
            // Enciphered under a key that is not this machine's.
            const QByteArray otherKey = QCryptographicHash::hash("elsewhere", QCryptographicHash::Md5);
            file.setValue(QStringLiteral("13800000010/31/pppp"),
                QString::fromLatin1(CWQCommon::symmetricEncrypt(otherKey, "hashed").toBase64()));
        }
        CWQUniPlatManager* platform = CWQBuilder::instance()->createPlat(account(31));
        QVERIFY(passwordRead(31));
        QVERIFY(!platform->_rememberPassword.load());
        QVERIFY(platform->password().isEmpty());
        QVERIFY(!fileBytes(path).contains("pppp"));
    }

    void olderFileMovesRememberedAccountsOnly()
    {
        const QString oldPath = CWQRememberedAccounts::legacyFilePath();
        const QString hashed = serverForm(QStringLiteral("already hashed"));
        {
            QSettings old(oldPath, QSettings::IniFormat);
            old.setValue(QStringLiteral("13800000010/41/remberPass"), true);
            old.setValue(QStringLiteral("13800000010/41/pppp"), QStringLiteral("clear text"));
            old.setValue(QStringLiteral("13800000010/42/remberPass"), false);
            old.setValue(QStringLiteral("13800000010/42/pppp"), QStringLiteral("forgotten"));
            old.setValue(QStringLiteral("13900000020/43/remberPass"), true);
            old.setValue(QStringLiteral("13900000020/43/pppp"), hashed);
        }
        CWQUniPlatManager::loadRememberedAccounts();
        QVERIFY(!QFileInfo::exists(oldPath));
        const QString path = CWQRememberedAccounts::filePath();
        QVERIFY(isUserOnly(path));
        QVERIFY(iniValue(path, "13800000010/42/remberPass").isEmpty());
        QVERIFY(!fileBytes(path).contains("pppp"));
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13900000020/43/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/41/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        QCOMPARE(storedSecret(QStringLiteral("13800000010/41")), serverForm(QStringLiteral("clear text")));

        // Both come back in the form the sign-in sends: clear text hashed, a hash kept.
        CWQUniPlatManager* first = CWQBuilder::instance()->createPlat(account(41));
        QVERIFY(passwordRead(41));
        QVERIFY(first->_rememberPassword.load());
        QCOMPARE(first->password(), serverForm(QStringLiteral("clear text")));
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13900000020"));
        CWQUniPlatManager* other = CWQBuilder::instance()->createPlat(account(43));
        QVERIFY(passwordRead(43));
        QCOMPARE(other->password(), hashed);
    }

    void existingFileStopsTheMove()
    {
        const QString oldPath = CWQRememberedAccounts::legacyFilePath();
        {
            QSettings old(oldPath, QSettings::IniFormat);
            old.setValue(QStringLiteral("13800000010/51/remberPass"), true);
            old.setValue(QStringLiteral("13800000010/51/pppp"), QStringLiteral("x"));
        }
        CWQBuilder::instance()->createPlat(account(52));
        CWQBuilder::instance()->setIsRememberPassword(52, true);
        CWQUniPlatManager::loadRememberedAccounts();
        QVERIFY(QFileInfo::exists(oldPath));
        QVERIFY(iniValue(CWQRememberedAccounts::filePath(), "13800000010/51/remberPass").isEmpty());
    }

    // A locked store: nothing waits for it, it is not taken for an absent one, and what was
    // asked of it is done once the user unlocks it.
    void lockedStoreIsWaitedForUnlock()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(71));
        builder->setIsRememberPassword(71, true);
        builder->setPassword(71, QStringLiteral("first"));
        const QString path = CWQRememberedAccounts::filePath();
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/71/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        builder = CWQBuilder::instance();

        QVERIFY(SecretServiceSession::lock());
        LogWatch log;
        SecretStoreWatch* watch = SecretStore::watch();
        CWQUniPlatManager* platform = builder->createPlat(account(71));
        QVERIFY(builder->isRememberedPasswordAwaited(71));
        QTRY_VERIFY_WITH_TIMEOUT(watch->isWaiting(), VkTest::kWaitLimitMs);
        builder->createPlat(account(72));
        builder->setIsRememberPassword(72, true);
        builder->setPassword(72, QStringLiteral("second"));
        int canRememberAnswer = -1;
        builder->checkCanRememberPassword(this, [&canRememberAnswer](CWQRememberedAccounts::Kept kept) {
            canRememberAnswer = kept == CWQRememberedAccounts::Kept::Yes;
        });
        // The store has refused all three as locked: they wait, none is taken for an absent store.
        QVERIFY(VkTest::waitUntil(
            [&log] { return log.count({ QStringLiteral("the secret store is locked") }) >= 3; }));
        QCOMPARE(canRememberAnswer, -1);
        QVERIFY(!builder->isPasswordNotKept(72));
        QVERIFY(iniValue(path, "13800000010/72/keyring").isEmpty());

        QVERIFY(SecretServiceSession::unlock());
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isWaiting(), VkTest::kWaitLimitMs);
        QTRY_COMPARE_WITH_TIMEOUT(canRememberAnswer, 1, VkTest::kWaitLimitMs);
        QVERIFY(passwordRead(71));
        QCOMPARE(platform->password(), serverForm(QStringLiteral("first")));
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/72/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        QCOMPARE(storedSecret(QStringLiteral("13800000010/72")), serverForm(QStringLiteral("second")));
        QVERIFY(!builder->isPasswordNotKept(72));
    }

    // A write that lands after the user gave up remembering is taken back: the store keeps
    // nothing that the file does not mark.
    void lateWriteIsTakenBack()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(73));
        QVERIFY(SecretServiceSession::lock());
        builder->setIsRememberPassword(73, true);
        builder->setPassword(73, QStringLiteral("late"));
        QTRY_VERIFY_WITH_TIMEOUT(SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
        builder->setIsRememberPassword(73, false);
        builder->setPassword(73, QStringLiteral("late"));
        QVERIFY(SecretServiceSession::unlock());
        QTRY_VERIFY_WITH_TIMEOUT(!SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            storedSecret(QStringLiteral("13800000010/73")).isEmpty(), VkTest::kWaitLimitMs);
        QVERIFY(iniValue(CWQRememberedAccounts::filePath(), "13800000010/73/keyring").isEmpty());
    }

    // A locked store answers a removal as done and deletes nothing: the removal waits for the
    // unlock, and the secret is gone after it.
    void removalWaitsForUnlock()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(74));
        builder->setIsRememberPassword(74, true);
        builder->setPassword(74, QStringLiteral("forget me"));
        const QString path = CWQRememberedAccounts::filePath();
        QTRY_COMPARE_WITH_TIMEOUT(
            iniValue(path, "13800000010/74/keyring"), QStringLiteral("1"), VkTest::kWaitLimitMs);
        QVERIFY(SecretServiceSession::lock());
        builder->setIsRememberPassword(74, false);
        builder->setPassword(74, QStringLiteral("forget me"));
        QVERIFY(iniValue(path, "13800000010/74/keyring").isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
        QVERIFY(SecretServiceSession::unlock());
        QTRY_VERIFY_WITH_TIMEOUT(!SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
        QVERIFY(storedSecret(QStringLiteral("13800000010/74")).isEmpty());
    }

    // A keyring whose login collection the user deleted is not a desktop without a store: the
    // write asks to make a collection, and the prompt that cannot come up here is answered as
    // dismissed. The file never says that no key service runs, which the sign-in page told at
    // every start.
    void deletedLoginCollectionIsNoAbsentStore()
    {
        SecretStore::Timings timings;
        timings.tellAfterMs = 300;
        timings.giveUpAfterMs = 3000;
        timings.retryPauseMs = 100;
        SecretStore::setTimings(timings);
        struct Restore {
            ~Restore()
            {
                SecretStore::setTimings(SecretStore::Timings());
                SecretServiceSession::restart();
            }
        } restore;
        QVERIFY(SecretServiceSession::deleteLogin());
        CWQBuilder* builder = CWQBuilder::instance();
        const int kept = savedRemembered(81);
        QCOMPARE(kept, int(CWQRememberedAccounts::Kept::Declined));
        QVERIFY(builder->isKeyringDeclined(81));
        QCOMPARE(iniValue(CWQRememberedAccounts::filePath(), "13800000010/81/notKept"),
            QStringLiteral("declined"));
    }

    // A desktop whose session bus was launched for the program: the keyring comes by
    // activation with no login collection and puts a prompt on the screen that nobody
    // answers. The tick learns within seconds that the keyring is waited for; the call is
    // given up after a while and told as a failure, not as an absent store.
    void withoutALoginTheTickIsAnswered()
    {
        QObject context;
        int answer = -1;
        CWQBuilder::instance()->checkCanRememberPassword(
            &context, [&answer](CWQRememberedAccounts::Kept kept) { answer = int(kept); });
        QTRY_VERIFY_WITH_TIMEOUT(SecretStore::watch()->isWaiting(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(answer, int(CWQRememberedAccounts::Kept::Failed), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!SecretStore::watch()->isWaiting(), VkTest::kWaitLimitMs);
    }

    // The prompt to make a keyring, dismissed at the tick, is not put up again at the sign-in's
    // save: the password is told as not kept for that reason, and the next start says so. A
    // new sign-in asks once more.
    void dismissedKeyringIsAskedOnce()
    {
        const auto tick = [] {
            QObject context;
            int answer = -1;
            CWQBuilder::instance()->checkCanRememberPassword(
                &context, [&answer](CWQRememberedAccounts::Kept kept) { answer = int(kept); });
            VkTest::waitUntil([&answer] { return answer >= 0; });
            return answer;
        };
        QCOMPARE(tick(), int(CWQRememberedAccounts::Kept::Declined));
        QCOMPARE(m_prompter.promptsShown(), 1);

        CWQBuilder* builder = CWQBuilder::instance();
        const int kept = savedRemembered(91);
        QCOMPARE(kept, int(CWQRememberedAccounts::Kept::Declined));
        QCOMPARE(m_prompter.promptsShown(), 1);
        QVERIFY(builder->isPasswordNotKept(91));
        QCOMPARE(iniValue(CWQRememberedAccounts::filePath(), "13800000010/91/notKept"),
            QStringLiteral("declined"));

        // The next start: remembered, no password, and the reason.
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        CWQUniPlatManager* again = CWQBuilder::instance()->createPlat(account(91));
        QVERIFY(passwordRead(91));
        QVERIFY(again->_rememberPassword.load() == false);
        QVERIFY(CWQBuilder::instance()->getPassword(91).isEmpty());
        QVERIFY(CWQBuilder::instance()->isKeyringDeclined(91));

        SecretStore::askAgainForACollection();
        QCOMPARE(tick(), int(CWQRememberedAccounts::Kept::Declined));
        QCOMPARE(m_prompter.promptsShown(), 2);
    }

    void readingMakesNoFile()
    {
        CWQBuilder::instance()->createPlat(account(61));
        QVERIFY(passwordRead(61));
        QVERIFY(!QFileInfo::exists(CWQRememberedAccounts::filePath()));
    }

    void cipherRoundTrip()
    {
        const QString stored = CWQUniPlatManager::encryptPassword(QStringLiteral("abc"));
        QVERIFY(!stored.isEmpty());
        QCOMPARE(CWQUniPlatManager::decryptPassword(stored), QStringLiteral("abc"));
        QCOMPARE(CWQUniPlatManager::decryptPassword(QStringLiteral("bm90IGEgY2lwaGVy")), QString());
        // The settings object stores its own password through the same cipher.
        QCOMPARE(CWQPlatformDirectory::instance()->decryptPassword(stored), QStringLiteral("abc"));
    }

    void keyringRestartOpensANewSession_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("write") << QStringLiteral("write");
        QTest::newRow("read") << QStringLiteral("read");
    }
    // The keyring daemon restarts under the running client (a crash, an update): the session
    // the store opened with the old daemon is gone with it, and each kind of call still gets
    // through. Last: the daemon is restarted. (A removal carries no secret and needs no session.)
    void keyringRestartOpensANewSession()
    {
        QFETCH(QString, call);
        const QString key = QStringLiteral("13800000010/81");
        SecretStore store(QStringLiteral("vokara"));
        QObject context;
        int status = -1;
        const auto answered = [&status](SecretStore::Status got, const QString&) { status = int(got); };
        store.write(key, QStringLiteral("before"), &context, answered);
        QTRY_COMPARE_WITH_TIMEOUT(status, int(SecretStore::Status::Ok), VkTest::kWaitLimitMs);
        QVERIFY(SecretServiceSession::restart());

        status = -1;
        QString read;
        if (call == QLatin1String("write")) {
            store.write(key, QStringLiteral("after"), &context, answered);
        } else {
            store.read(key, &context, [&status, &read](SecretStore::Status got, const QString& secret) {
                status = int(got);
                read = secret;
            });
        }
        QTRY_VERIFY_WITH_TIMEOUT(status >= 0, 30000);
        QCOMPARE(status, int(SecretStore::Status::Ok));
        if (call == QLatin1String("read"))
            QCOMPARE(read, QStringLiteral("before"));
        else
            QCOMPARE(storedSecret(key), QStringLiteral("after"));
    }
};

VK_TEST_MAIN(TestRemembered)
#include "tst_remembered.moc"
