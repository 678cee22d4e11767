// Remembered accounts ("psf.ini" and the desktop's secret store): round trip through the
// platforms, the remember mark, two accounts and two login names, a file from another machine,
// the move of older files' copies into the store, a file that only its user can read and
// holds no password, and a desktop without a secret store (run as its own ctest entry with
// VK_NO_SECRET_STORE set, since a process keeps the session bus it first met).
#include "core/CWQCommonCrypto.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQRememberedAccounts.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/SecretStore.h"
#include "records/CWQModelRealServerInfo.h"
#include "support/SecretServiceSession.h"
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

QString storedSecret(const QString& key)
{
    QString secret;
    SecretStore(QStringLiteral("vokara")).read(key, &secret);
    return secret;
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
    SecretServiceSession m_secrets;
    const bool m_noStore = qEnvironmentVariableIsSet("VK_NO_SECRET_STORE");

private slots:
    void initTestCase()
    {
        if (!m_noStore)
            QVERIFY2(m_secrets.start(), "dbus-daemon and gnome-keyring-daemon are needed (scripts/setup)");
        CWQSettingsGlobal::instance()->load();
        CWQServiceStartup::install();
    }
    void init()
    {
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800000010"));
        const bool noStoreCase = QByteArray(QTest::currentTestFunction()) == "withoutAStoreNothingIsKept";
        if (m_noStore != noStoreCase)
            QSKIP(m_noStore ? "this run has no secret store" : "runs where no secret store is (tst_remembered_nostore)");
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
        QVERIFY(builder->canRememberPassword());
        builder->createPlat(account(11));
        builder->setIsRememberPassword(11, true);
        builder->setPassword(11, QStringLiteral("typed secret"));
        const QString path = CWQRememberedAccounts::filePath();
        QCOMPARE(iniValue(path, "13800000010/11/remberPass"), QStringLiteral("1"));
        QCOMPARE(iniValue(path, "13800000010/11/keyring"), QStringLiteral("1"));
        QVERIFY(!fileBytes(path).contains("pppp"));
        QVERIFY(!fileBytes(path).contains(serverForm(QStringLiteral("typed secret")).toLatin1()));
        QCOMPARE(storedSecret(QStringLiteral("13800000010/11")), serverForm(QStringLiteral("typed secret")));
        QVERIFY(isUserOnly(path));

        // The next start: the platform reads the mark and the password in the server form.
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        CWQUniPlatManager* again = CWQBuilder::instance()->createPlat(account(11));
        QVERIFY(again->_rememberPassword.load());
        QCOMPARE(CWQBuilder::instance()->getPassword(11), serverForm(QStringLiteral("typed secret")));
        QVERIFY(isUserOnly(path)); // still after rewriting
    }

    void clearingTheMarkKeepsThePasswordUntilTheNextSave()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        builder->createPlat(account(12));
        builder->setIsRememberPassword(12, true);
        builder->setPassword(12, QStringLiteral("pw"));
        builder->setIsRememberPassword(12, false);
        const QString path = CWQRememberedAccounts::filePath();
        QCOMPARE(iniValue(path, "13800000010/12/remberPass"), QStringLiteral("0"));
        QVERIFY(!storedSecret(QStringLiteral("13800000010/12")).isEmpty());

        CWQBuilder::destroy();
        CWQServiceStartup::install();
        CWQUniPlatManager* again = CWQBuilder::instance()->createPlat(account(12));
        QVERIFY(!again->_rememberPassword.load());
        QVERIFY(again->password().isEmpty());
        CWQBuilder::instance()->setPassword(12, QStringLiteral("pw"));
        QVERIFY(storedSecret(QStringLiteral("13800000010/12")).isEmpty());
        QVERIFY(iniValue(path, "13800000010/12/keyring").isEmpty());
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
        QVERIFY(platform->_rememberPassword.load());
        QCOMPARE(platform->password(), serverForm(QStringLiteral("old")));
        QVERIFY(!fileBytes(path).contains("pppp"));
        QCOMPARE(iniValue(path, "13800000010/13/keyring"), QStringLiteral("1"));
        QCOMPARE(storedSecret(QStringLiteral("13800000010/13")), serverForm(QStringLiteral("old")));
    }

    // Where no store runs, the user is told and no recoverable copy stays on disk, not even
    // the one an older version left: the password serves this sign-in only.
    void withoutAStoreNothingIsKept()
    {
        CWQBuilder* builder = CWQBuilder::instance();
        QVERIFY(!builder->canRememberPassword());
        const QString path = CWQRememberedAccounts::filePath();
        {
            QSettings file(path, QSettings::IniFormat);
            file.setValue(QStringLiteral("13800000010/14/remberPass"), QStringLiteral("1"));
            file.setValue(QStringLiteral("13800000010/14/pppp"),
                CWQUniPlatManager::encryptPassword(serverForm(QStringLiteral("old"))));
        }
        CWQUniPlatManager* platform = builder->createPlat(account(14));
        QCOMPARE(platform->password(), serverForm(QStringLiteral("old")));
        QVERIFY(!fileBytes(path).contains("pppp"));

        builder->setIsRememberPassword(14, true);
        QVERIFY(!platform->savePassword(serverForm(QStringLiteral("new"))));
        QCOMPARE(platform->password(), serverForm(QStringLiteral("new")));
        QVERIFY(!fileBytes(path).contains("pppp"));
        QVERIFY(iniValue(path, "13800000010/14/keyring").isEmpty());
        CWQBuilder::destroy();
        CWQServiceStartup::install();
        QVERIFY(CWQBuilder::instance()->createPlat(account(14))->password().isEmpty());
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
        QCOMPARE(storedSecret(QStringLiteral("13800000010/41")), serverForm(QStringLiteral("clear text")));

        // Both come back in the form the sign-in sends: clear text hashed, a hash kept.
        CWQUniPlatManager* first = CWQBuilder::instance()->createPlat(account(41));
        QVERIFY(first->_rememberPassword.load());
        QCOMPARE(first->password(), serverForm(QStringLiteral("clear text")));
        CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13900000020"));
        CWQUniPlatManager* other = CWQBuilder::instance()->createPlat(account(43));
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

    void readingMakesNoFile()
    {
        CWQBuilder::instance()->createPlat(account(61));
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
};

VK_TEST_MAIN(TestRemembered)
#include "tst_remembered.moc"
