/*
 * Tests the global settings against real INI files. Before each test the two files are removed and
 * loaded anew; the test then goes through setters or writes raw content, and calls load() again to
 * play a restart. Helpers look into the files by themselves, so that a check does not rest on the
 * getters alone. Further parts cover damaged files, folders and their modes, the message sound,
 * the autostart entry and proxy passwords. An environment variable decides for the whole run
 * whether the password tests have a secret store, and the tests of the other kind are skipped.
 */
#include "core/CWQCommonCrypto.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "platform/NotificationSound.h"
#include "platform/SecretStore.h"
#include "platform/XdgAutostart.h"
#include "support/LogWatch.h"
#include "support/SecretServiceSession.h"
#include "support/VkTest.h"

#include <QDir>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

namespace {
// Stands in for the platform manager's password cipher: reversible and never the clear text.
class CipherDirectory : public CWQPlatformDirectory {
public:
    QString encryptPassword(const QString& plain) const override
    {
        // The prefix marks what this cipher wrote: "pw" becomes "enc:cHc=".
        return QStringLiteral("enc:") + QString::fromLatin1(plain.toUtf8().toBase64());
    }
    QString decryptPassword(const QString& stored) const override
    {
        // An empty result for text without the prefix is what lets the settings recognise a
        // clear-text password from an old version.
        if (!stored.startsWith(QLatin1String("enc:")))
            return QString();
        // Skips the four characters of "enc:".
        return QString::fromUtf8(QByteArray::fromBase64(stored.mid(4).toLatin1()));
    }
};

CWQSettingsGlobal* settings()
{
    return CWQSettingsGlobal::instance();
}

// Spelled out here instead of being asked from the settings, so that freshMachineDefaults() can
// hold getAppPath() against it.
QString dataFolder()
{
    return VkTest::homePath() + QStringLiteral("/.local/share/vokara");
}

QString iniFile(const char* name)
{
    return dataFolder() + QLatin1Char('/') + QLatin1String(name);
}

// An absent key gives an invalid QVariant, which callers use to tell "not in the file" from an
// empty value. QSettings objects in one process see each other's changes to the same file at once,
// so a value can show here before it is on disk; fileText() reads the bytes themselves.
QVariant stored(const QString& key, const char* file = "settings.ini")
{
    return QSettings(iniFile(file), QSettings::IniFormat).value(key);
}

QString fileText()
{
    QFile file(iniFile("settings.ini"));
    // A file that cannot be opened reads as empty text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void storeRaw(const QString& key, const QVariant& value)
{
    // The temporary object writes the file when it is destroyed at the end of the statement, so a
    // following load() finds the value. No setter is involved, which lets a test store values that
    // a setter might change.
    QSettings(iniFile("settings.ini"), QSettings::IniFormat).setValue(key, value);
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // A failing check in a helper leaves only the helper; the test that called it is marked as
    // failed but runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QStringList damagedCopies()
{
    // These are bare file names, so callers put the folder in front.
    return QDir(dataFolder()).entryList({ QStringLiteral("settings.ini.damaged-*") }, QDir::Files);
}

void removeDamagedCopies()
{
    // The list is complete before the first removal, so deleting files does not disturb the loop.
    for (const QString& name : damagedCopies())
        QFile::remove(dataFolder() + QLatin1Char('/') + name);
}

// Bytes a failing disk or an interrupted copy leave behind: quotes, line breaks, NULs, high bytes.
QByteArray garbage(int size)
{
    // The fixed seed makes the damage the same on each run.
    QRandomGenerator random(1303);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    // Random bytes need not hold a quote or a line break where it matters, so one of each is
    // placed: for 4096 bytes at 1365 and 2048.
    bytes[size / 3] = '"';
    bytes[size / 2] = '\n';
    return bytes;
}

// A fresh machine: no settings files, then the start-up load.
void freshLoad()
{
    // Removal comes first because load() writes a new native id into the file. Damaged copies are
    // not touched here, so the tests that make them remove them.
    QFile::remove(iniFile("settings.ini"));
    QFile::remove(iniFile("dirSrv.ini"));
    settings()->load();
}
} // namespace

class TestSettingsGlobal : public QObject {
    Q_OBJECT

    CipherDirectory m_cipher;
    // Read once for the whole run; the tests skip themselves when the run is not of their kind.
    const bool m_withStore = qEnvironmentVariableIsSet("VK_WITH_SECRET_STORE");

private slots:
    void initTestCase()
    {
        // When initTestCase() fails QTest runs none of the tests, so a missing daemon shows as one
        // clear failure.
        if (m_withStore)
            QVERIFY2(SecretServiceSession::start(),
                "dbus-daemon and gnome-keyring-daemon are needed (scripts/setup --tests)");
        // Installed before the first init(), whose load() may already need to decipher a password.
        CWQPlatformDirectory::install(&m_cipher);
    }
    void cleanupTestCase() { CWQPlatformDirectory::install(nullptr); }
    // Runs before each data row too, so rows do not see each other's stored values.
    void init() { freshLoad(); }

    void freshMachineDefaults()
    {
        CWQSettingsGlobal* s = settings();
        QVERIFY(!s->isMainWinPosInit());
        QCOMPARE(s->getAppPath(), dataFolder());
        QVERIFY(QDir(dataFolder()).exists());
        // Read from the file, not from the object: the first load has to store the id it made.
        const QString nativeId = stored(QStringLiteral("Normal/communicateClientNativeID")).toString();
        QVERIFY(nativeId.startsWith(QLatin1String("PCWIN_")));
        // The prefix "PCWIN_" takes 6 characters and the id itself the other 32.
        QCOMPARE(nativeId.size(), 38);
        QVERIFY(s->isAlertWhenClose());
        QVERIFY(!s->isExitWhenClose());
        QVERIFY(!s->isStayOnTop());
        QVERIFY(!s->isHideWhenCapture());
        QVERIFY(!s->isEnterSend());
        QVERIFY(!s->enableAddOuterContacter());
        QVERIFY(!s->getAccountIsRememberPassword());
        QCOMPARE(s->getInterceptScreenShortcut(), QStringLiteral("Ctrl+Shift+A"));
        QCOMPARE(s->getOpenVokaraShortcut(), QStringLiteral("Ctrl+Shift+W"));
        QCOMPARE(s->getChatFontSize(), 14);
        QCOMPARE(s->getSettingVersion(), 0);
        QCOMPARE(s->getLastUPlatId(), 0ull);
        QCOMPARE(s->getLoginType(), CWQSettingsGlobal::LOGIN_TYPE_QRCODE);
        QCOMPARE(s->getProxyType(), 0);
        // With nothing stored the server reads as empty and port 0; the built-in defaults are
        // asked through their own functions.
        QVERIFY(s->getServerIp().isEmpty());
        QCOMPARE(s->getServerPort(), ushort(0));
        QVERIFY(!CWQSettingsGlobal::defaultServerIp().isEmpty());
        QCOMPARE(CWQSettingsGlobal::defaultServerPort(), ushort(62716));
        QCOMPARE(s->getRsaPublicKey(), CWQCommon::defaultRsaPublicKey());
        QVERIFY(s->getScreenScale() >= 1.0);

        // The id stays once written.
        s->load();
        QCOMPARE(stored(QStringLiteral("Normal/communicateClientNativeID")).toString(), nativeId);
        QCOMPARE(s->getClientInfo().clientNativeId, nativeId);
    }

    void foldersAreCreatedWhenAsked_data()
    {
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("expected");
        const QString data = dataFolder();
        QTest::newRow("res") << "getResPath" << data + "/res";
        QTest::newRow("dec") << "getDecPath" << data + "/dec";
        QTest::newRow("copypaste") << "getCopypastePath" << data + "/copypaste";
        QTest::newRow("screencapture") << "getScreencapturePath" << data + "/screencapture";
        // A sibling of the data folder, not a folder inside it.
        QTest::newRow("update") << "getUpdatePackagePath"
                                << VkTest::homePath() + "/.local/share/vokara_update";
        QTest::newRow("download") << "getDocPath"
                                  << QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                + "/DIRedarode";
    }

    void foldersAreCreatedWhenAsked()
    {
        QFETCH(QString, getter);
        QFETCH(QString, expected);
        // Removed first, so the getter itself has to create the folder.
        QDir(expected).removeRecursively();
        QString path;
        // The getter is called by name through the meta-object system. An unknown or not invokable
        // name makes invokeMethod() return false and fails the row.
        QVERIFY(QMetaObject::invokeMethod(
            settings(), getter.toLatin1().constData(), Q_RETURN_ARG(QString, path)));
        QCOMPARE(path, expected);
        QVERIFY(QFileInfo(path).isDir());
        QVERIFY(QFileInfo(path).isWritable());
    }

    void downloadFolderIsInTheDesktopsDownloads()
    {
        // The Windows rule (the data folder's drive root) would give "/DIRedarode"; a hidden
        // data folder is no place for what the user downloads.
        const QString legacy = VkTest::homePath() + QStringLiteral("/DIRedarode");
        // Folders of earlier versions are looked for during load(), so a leftover one has to go
        // before it.
        QDir(legacy).removeRecursively();
        settings()->load();
        const QString path = settings()->getDocPath();
        QCOMPARE(path,
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                + QStringLiteral("/DIRedarode"));
        // The slash at the end keeps a sibling such as "vokara_update" from matching the data
        // folder's name.
        QVERIFY(!path.startsWith(dataFolder() + QLatin1Char('/')));
        QVERIFY(!QFileInfo::exists(legacy));
        QVERIFY(settings()->getEarlierDocPaths().isEmpty());
        // Opening a file proves that the folder can really be written to.
        QFile probe(path + QStringLiteral("/probe"));
        QVERIFY(probe.open(QIODevice::WriteOnly));
        probe.remove();
    }

    void downloadFoldersOfEarlierVersionsAreKept()
    {
        // Stored rows name the downloaded files by full path: their folders stay known, while
        // new downloads go to the desktop's download folder.
        const QString home = VkTest::homePath() + QStringLiteral("/DIRedarode");
        const QString data = dataFolder() + QStringLiteral("/DIRedarode");
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QDir().mkpath(data));
        settings()->load();
        // The order is fixed: the folder in the home directory first, then the one in the data
        // folder.
        QCOMPARE(settings()->getEarlierDocPaths(), QStringList({ home, data }));
        QCOMPARE(settings()->getDocPath(),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)
                + QStringLiteral("/DIRedarode"));
        // With the folders gone the next load() must forget them; this also leaves nothing behind
        // for later tests.
        QVERIFY(QDir(home).removeRecursively());
        QVERIFY(QDir(data).removeRecursively());
        settings()->load();
        QVERIFY(settings()->getEarlierDocPaths().isEmpty());
    }

    void fontSizeIsClamped_data()
    {
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<int>("expected");
        // The allowed range is 9 to 22, applied after the value is cut to one byte: 265 - 256 = 9
        // passes as it is, while 255 comes down to 22. Text that is no number counts as 0 and ends
        // at 9.
        QTest::newRow("5") << QVariant(5) << 9;
        QTest::newRow("14") << QVariant(14) << 14;
        QTest::newRow("30") << QVariant(30) << 22;
        QTest::newRow("265 keeps low byte 9") << QVariant(265) << 9;
        QTest::newRow("-1 is 255") << QVariant(-1) << 22;
        QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << 9;
    }

    void fontSizeIsClamped()
    {
        QFETCH(QVariant, raw);
        QFETCH(int, expected);
        storeRaw(QStringLiteral("Normal/communicatechatFontSize"), raw);
        settings()->load();
        QCOMPARE(settings()->getChatFontSize(), expected);
    }

    // Each damage sits between the native id and the keys that QSettings lost after it.
    void damagedFileKeepsWhatReads_data()
    {
        QTest::addColumn<QByteArray>("damage");
        // The added line break ends the garbage, so that the login name after it starts on a line
        // of its own.
        QTest::newRow("4 KiB of garbage") << garbage(4096) + "\n";
        // The quote is never closed, so a reader that follows it would take the next lines as part
        // of the value.
        QTest::newRow("unterminated quote") << QByteArray("saveFileAsDocPath=\"/home/a\n");
        QTest::newRow("open section header") << QByteArray("[Norm\n");
        // The value ends in a backslash right before the line break, which the INI form reads as
        // "continued on the next line" and which would swallow the login name.
        QTest::newRow("continued last value") << QByteArray("saveFileAsDocPath=/home/a\\\n");
        // The length is given because the constructor would otherwise stop at the first NUL: 16
        // characters, 3 NULs and the line break make 20.
        QTest::newRow("NUL bytes") << QByteArray("isEnterSend=true\0\0\0\n", 20);
        QTest::newRow("no equals sign") << QByteArray("isEnterSend\n");
    }

    void damagedFileKeepsWhatReads()
    {
        QFETCH(QByteArray, damage);
        removeDamagedCopies();
        // The id stands before the damage, the login name, font size, login type and proxy section
        // after it. In the file the nested key Proxy/2/address is written as 2\address within its
        // section.
        const QByteArray original = "[Normal]\ncommunicateClientNativeID=PCWIN_keep\n" + damage
            + "loginName=13800000000\ncommunicatechatFontSize=18\nloginType=1\n"
              "[Proxy]\ntype=2\n2\\address=127.0.0.1\n";
        writeFile(iniFile("settings.ini"), original);
        CWQSettingsGlobal* s = settings();
        s->load();

        QCOMPARE(s->getClientInfo().clientNativeId, QStringLiteral("PCWIN_keep"));
        // From here on the values stood behind the damage.
        QCOMPARE(s->getLoginMobile(), QStringLiteral("13800000000"));
        QCOMPARE(s->getChatFontSize(), 18);
        QCOMPARE(s->getLoginType(), CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        QCOMPARE(s->getProxyType(), int(WQ::Socks5Proxy));
        QCOMPARE(s->getProxyAddress(WQ::Socks5Proxy), QStringLiteral("127.0.0.1"));

        // The damaged file is kept as it was, beside the mended one.
        const QStringList copies = damagedCopies();
        QCOMPARE(copies.size(), 1);
        QFile aside(dataFolder() + QLatin1Char('/') + copies.first());
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // Compared byte for byte, so nothing of the user's file is lost even where it could not be
        // read.
        QCOMPARE(aside.readAll(), original);

        // A write afterwards loses nothing either.
        s->setIsEnterSend(true);
        s->load();
        QVERIFY(s->isEnterSend());
        QCOMPARE(s->getLoginMobile(), QStringLiteral("13800000000"));
        QCOMPARE(s->getProxyAddress(WQ::Socks5Proxy), QStringLiteral("127.0.0.1"));
        QCOMPARE(s->getClientInfo().clientNativeId, QStringLiteral("PCWIN_keep"));
        // Still a single copy: the mended file counted as sound at the second load.
        QCOMPARE(damagedCopies().size(), 1);
        removeDamagedCopies();
    }

    void unreadableNativeIdIsMadeAnew()
    {
        // The quote before the id never closes, so the id cannot be read, while the login name on
        // the next line can.
        writeFile(iniFile("settings.ini"),
            "[Normal]\ncommunicateClientNativeID=\"PCWIN_cut\nloginName=13800000000\n");
        settings()->load();
        const QString id = settings()->getClientInfo().clientNativeId;
        QVERIFY(id.startsWith(QLatin1String("PCWIN_")));
        // A whole new id; the remains "PCWIN_cut" would be 9 characters long.
        QCOMPARE(id.size(), 38);
        QCOMPARE(stored(QStringLiteral("Normal/communicateClientNativeID")).toString(), id);
        QCOMPARE(settings()->getLoginMobile(), QStringLiteral("13800000000"));
        QCOMPARE(damagedCopies().size(), 1);
        removeDamagedCopies();
    }

    // Without a sound server a message's sound leaves nothing behind: no sound object lives on
    // per play, none retries a connection, and the fact is logged once; a play after the
    // retry interval asks again.
    void soundWithoutAServerIsLoggedOnce()
    {
        // Names a socket that does not exist, and is set before the first sound so that the
        // connection must fail.
        qputenv("PULSE_SERVER", "unix:/nonexistent/vokara-test-sound");
        LogWatch log;
        NotificationSound* sound = NotificationSound::instance();
        // Made before the first play, so that the result of the check cannot be missed.
        QSignalSpy checked(sound, &NotificationSound::outputChecked);
        auto soundObjects = [] {
            int n = 0;
            // The search covers the whole object tree under the application, and inherits()
            // compares class names as text, so no multimedia header is needed.
            for (const QObject* o : QCoreApplication::instance()->findChildren<QObject*>())
                n += o->inherits("QSound") || o->inherits("QSoundEffect");
            return n;
        };
        // All these plays share a single check of the output: one result is counted further down.
        for (int i = 0; i < 200; ++i)
            settings()->soundNotify();
        QCOMPARE(soundObjects(), 0);
        QVERIFY(checked.wait(VkTest::kWaitLimitMs));
        QCOMPARE(checked.constFirst().constFirst().toBool(), false);
        QCOMPARE(sound->output(), NotificationSound::Output::Missing);
        for (int i = 0; i < 200; ++i)
            settings()->soundNotify();
        // The output is known to be missing and the retry interval has not passed, so 200 more
        // plays start no new check.
        QCOMPARE(checked.size(), 1);
        // With an interval of 0 the next play may ask again at once.
        sound->setRetryInterval(0);
        settings()->soundNotify();
        QVERIFY(checked.wait(VkTest::kWaitLimitMs));
        QCOMPARE(checked.size(), 2);
        // The sound object is shared, so the usual interval is put back for the tests that follow.
        sound->setRetryInterval(NotificationSound::kRetryMs);
        QCOMPARE(soundObjects(), 0);
        // Two checks have failed by now, but the message was logged for the first alone.
        QCOMPARE(log.count({ QStringLiteral("No sound server answers") }), 1);
        QCOMPARE(log.count({ QStringLiteral("pa_context_connect") }), 0);
    }

    void soundFileIsNotKeptAside()
    {
        // Quotes, "=", ";", a trailing backslash, a tab and characters outside ASCII have to be
        // escaped in an INI file. They must come back unchanged and not be mistaken for damage.
        settings()->setLoginMobile(QStringLiteral("a \"quoted\" name=x; \u00e9\\"));
        settings()->setSaveAsDocpath(QStringLiteral("/home/\u7528\u6237/\tdocs"));
        settings()->load();
        QVERIFY(damagedCopies().isEmpty());
        QCOMPARE(settings()->getLoginMobile(), QStringLiteral("a \"quoted\" name=x; \u00e9\\"));
        QCOMPARE(settings()->getSaveAsDocPath(), QStringLiteral("/home/\u7528\u6237/\tdocs"));
        // Nor is one that an editor saved with a byte order mark and Windows line ends.
        writeFile(iniFile("settings.ini"), "\xef\xbb\xbf[Normal]\r\nloginName=13800000000\r\n");
        settings()->load();
        QVERIFY(damagedCopies().isEmpty());
        QCOMPARE(settings()->getLoginMobile(), QStringLiteral("13800000000"));
    }

    void enumeratedValuesOutOfRange_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("raw");
        QTest::addColumn<int>("expected");
        QTest::newRow("proxy 200") << "Proxy/type" << QVariant(200) << 0;
        QTest::newRow("proxy -1") << "Proxy/type" << QVariant(-1) << 0;
        // 5 is the highest proxy type accepted; 6 already falls back to 0.
        QTest::newRow("proxy 6") << "Proxy/type" << QVariant(6) << 0;
        QTest::newRow("proxy 5") << "Proxy/type" << QVariant(5) << 5;
        QTest::newRow("proxy text") << "Proxy/type" << QVariant(QStringLiteral("http")) << 0;
        QTest::newRow("login 7") << "Normal/loginType" << QVariant(7) << 0;
        // The low byte of 257 would be 1, a valid login type. The result 0 shows that the whole
        // number is checked, unlike the font size, which is cut to a byte first.
        QTest::newRow("login 257") << "Normal/loginType" << QVariant(257) << 0;
        QTest::newRow("login -1") << "Normal/loginType" << QVariant(-1) << 0;
        QTest::newRow("login 1") << "Normal/loginType" << QVariant(1) << 1;
    }

    void enumeratedValuesOutOfRange()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, raw);
        QFETCH(int, expected);
        storeRaw(key, raw);
        settings()->load();
        // The start of the key picks the getter that belongs to the row.
        const int value = key.startsWith(QLatin1String("Proxy")) ? settings()->getProxyType()
                                                                 : int(settings()->getLoginType());
        QCOMPARE(value, expected);
    }

    void uiScale()
    {
        // The scale is the DPI over 96 but not below 1: 72/96 = 0.75 is raised to 1, and 120/96
        // gives 1.25.
        QCOMPARE(CWQSettingsGlobal::uiScaleForDpi(72), 1.0);
        QCOMPARE(CWQSettingsGlobal::uiScaleForDpi(96), 1.0);
        QCOMPARE(CWQSettingsGlobal::uiScaleForDpi(120), 1.25);
        // The sign-in window fits the screen: 498 px and a title bar at scale 2 do not fit
        // 1000 px; never below 1.
        QCOMPARE(CWQSettingsGlobal::uiScaleForDpi(192, 1080), 2.0);
        const double fitting = CWQSettingsGlobal::uiScaleForDpi(192, 1000);
        // For 1000 px the scale has to fall below about 1.968, since 498 times the scale may take
        // 979 px at most.
        QVERIFY(fitting > 1.5 && fitting < 2.0);
        QVERIFY(int(fitting * 498) + 21 <= 1000);
        QCOMPARE(CWQSettingsGlobal::uiScaleForDpi(96, 400), 1.0);
        // The scale is a global that other code reads, so it is put back afterwards.
        const double saved = g_uiScale;
        g_uiScale = 1.25;
        // 13 * 1.25 = 16.25 gives 16, and 7 * 1.5 = 10.5 further down gives 10: the fraction is
        // dropped, not rounded up.
        QCOMPARE(scaledPixels(13), 16);
        g_uiScale = 1.5;
        QCOMPARE(scaledPixels(7), 10);
        g_uiScale = saved;
    }

    void sameValueWritesOnlyWhereAlways_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("writes");
        QTest::newRow("capture key") << "capture"
                                     << "Normal/interceptScreenShortcut" << false;
        QTest::newRow("show key") << "show"
                                  << "Normal/openVokaraShortcut" << false;
        QTest::newRow("save-as") << "saveAs"
                                 << "Normal/saveFileAsDocPath" << false;
        QTest::newRow("ask on close") << "alert"
                                      << "Normal/communicateAlertWhenClose" << false;
        QTest::newRow("enter sends") << "enter"
                                     << "Normal/isEnterSend" << false;
        QTest::newRow("font") << "font"
                              << "Normal/communicatechatFontSize" << false;
        QTest::newRow("login name") << "login"
                                    << "Normal/loginName" << false;
        QTest::newRow("last platform") << "plat"
                                       << "Normal/LastUPlatId" << false;
        QTest::newRow("login type") << "loginType"
                                    << "Normal/loginType" << false;
        QTest::newRow("version") << "version"
                                 << "Normal/setversion" << false;
        QTest::newRow("proxy type") << "proxyType"
                                    << "Proxy/type" << false;
        // The account name, the remember flag and the proxy address are stored even when the value
        // stays the same; the setters in the rows above leave the file alone then.
        QTest::newRow("account name") << "account"
                                      << "Normal/accountUserName" << true;
        QTest::newRow("remember") << "remember"
                                  << "Normal/isRememberPassword" << true;
        QTest::newRow("proxy address") << "proxyAddress"
                                       << "Proxy/2/address" << true;
    }

    void sameValueWritesOnlyWhereAlways()
    {
        QFETCH(QString, setter);
        QFETCH(QString, key);
        QFETCH(bool, writes);
        CWQSettingsGlobal* s = settings();
        // Data rows carry plain text, so this map turns a row's name into the call. Each call sets
        // the value its getter has just returned.
        const QMap<QString, std::function<void()>> calls {
            { "capture", [s] { s->setInterceptScreenShortcut(s->getInterceptScreenShortcut()); } },
            { "show", [s] { s->setOpenVokaraShortcut(s->getOpenVokaraShortcut()); } },
            { "saveAs", [s] { s->setSaveAsDocpath(s->getSaveAsDocPath()); } },
            { "alert", [s] { s->setAlertWhenClose(s->isAlertWhenClose()); } },
            { "enter", [s] { s->setIsEnterSend(s->isEnterSend()); } },
            { "font", [s] { s->setChatFontSize(s->getChatFontSize()); } },
            { "login", [s] { s->setLoginMobile(s->getLoginMobile()); } },
            { "plat", [s] { s->setLastUPlatId(s->getLastUPlatId()); } },
            { "loginType", [s] { s->setLoginType(s->getLoginType()); } },
            { "version", [s] { s->setSettingVersion(s->getSettingVersion()); } },
            { "proxyType", [s] { s->setProxyType(s->getProxyType()); } },
            { "account", [s] { s->setAccountUserName(s->getAccountUserName()); } },
            { "remember", [s] { s->setAccountIsRememberPassword(s->getAccountIsRememberPassword()); } },
            { "proxyAddress", [s] { s->setProxyAddress(2, s->getProxyAddress(2)); } },
        };
        // After a fresh load the file must not hold the key, otherwise the check below would prove
        // nothing about the setter.
        QVERIFY(!stored(key).isValid());
        // A name missing from the map gives an empty std::function, and calling that throws.
        calls.value(setter)();
        QCOMPARE(stored(key).isValid(), writes);
    }

    void valuesSurviveARestart()
    {
        CWQSettingsGlobal* s = settings();
        s->setInterceptScreenShortcut(QStringLiteral("Ctrl+Alt+X"));
        s->setOpenVokaraShortcut(QStringLiteral("Ctrl+Alt+Y"));
        s->setSaveAsDocpath(QStringLiteral("/tmp/out"));
        s->setExitWhenClose(true);
        s->setAlertWhenClose(false);
        s->setStayOnTop(true);
        s->setHideWhenCapture(true);
        s->setIsEnterSend(true);
        s->setChatFontSize(18);
        s->setLoginMobile(QStringLiteral("13800000000"));
        // This is 2^64 - 59: above the signed 64-bit range, and a number that a double cannot hold
        // exactly.
        s->setLastUPlatId(Q_UINT64_C(18446744073709551557));
        s->setLoginType(CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        s->setSettingVersion(1);
        s->setAccountUserName(QStringLiteral("alice"));
        s->setAccountIsRememberPassword(true);
        s->setProxyType(WQ::Socks5Proxy);
        s->setProxyAddress(WQ::Socks5Proxy, QStringLiteral("127.0.0.1"));
        s->setProxyPort(WQ::Socks5Proxy, QStringLiteral("1080"));
        s->setProxyUserName(WQ::Socks5Proxy, QStringLiteral("bob"));
        // The second argument asks for the value to be saved; unsavedServerIsForThisRunOnly()
        // covers the other case.
        s->setServerIp(QStringLiteral("dir.example"), true);
        s->setServerPort(62716, true);

        // Reads everything back from the files, as the next start would.
        s->load();
        QCOMPARE(s->getInterceptScreenShortcut(), QStringLiteral("Ctrl+Alt+X"));
        QCOMPARE(s->getOpenVokaraShortcut(), QStringLiteral("Ctrl+Alt+Y"));
        QCOMPARE(s->getSaveAsDocPath(), QStringLiteral("/tmp/out"));
        QVERIFY(s->isExitWhenClose());
        QVERIFY(!s->isAlertWhenClose());
        QVERIFY(s->isStayOnTop());
        QVERIFY(s->isHideWhenCapture());
        QVERIFY(s->isEnterSend());
        QCOMPARE(s->getChatFontSize(), 18);
        QCOMPARE(s->getLoginMobile(), QStringLiteral("13800000000"));
        QCOMPARE(s->getLastUPlatId(), Q_UINT64_C(18446744073709551557));
        QCOMPARE(s->getLoginType(), CWQSettingsGlobal::LOGIN_TYPE_PASSWORD);
        QCOMPARE(s->getSettingVersion(), 1);
        QCOMPARE(s->getAccountUserName(), QStringLiteral("alice"));
        QVERIFY(s->getAccountIsRememberPassword());
        QCOMPARE(s->getProxyType(), int(WQ::Socks5Proxy));
        QCOMPARE(s->getProxyAddress(WQ::Socks5Proxy), QStringLiteral("127.0.0.1"));
        QCOMPARE(s->getProxyPort(WQ::Socks5Proxy), QStringLiteral("1080"));
        QCOMPARE(s->getProxyUserName(WQ::Socks5Proxy), QStringLiteral("bob"));
        // Addresses are kept per proxy type, so the one set for SOCKS5 does not show up for HTTP.
        QVERIFY(s->getProxyAddress(WQ::HttpProxy).isEmpty());
        QCOMPARE(s->getServerIp(), QStringLiteral("dir.example"));
        QCOMPARE(s->getServerPort(), ushort(62716));

        // The file form other versions read.
        QCOMPARE(stored(QStringLiteral("Proxy/2/port")).toString(), QStringLiteral("1080"));
        // The server has a file of its own, apart from settings.ini.
        QCOMPARE(stored(QStringLiteral("DirServer/port"), "dirSrv.ini").toInt(), 62716);
    }

    void unsavedServerIsForThisRunOnly()
    {
        CWQSettingsGlobal* s = settings();
        s->setServerIp(QStringLiteral("kept.example"), true);
        // Replaces the address for this run, while the file keeps the one saved just before.
        s->setServerIp(QStringLiteral("run.example"), false);
        s->setServerPort(1234, false);
        QCOMPARE(s->getServerIp(), QStringLiteral("run.example"));
        QCOMPARE(
            stored(QStringLiteral("DirServer/ip"), "dirSrv.ini").toString(), QStringLiteral("kept.example"));
        s->load();
        QCOMPARE(s->getServerIp(), QStringLiteral("kept.example"));
        // The port was only ever set without saving, so the load brings back 0.
        QCOMPARE(s->getServerPort(), ushort(0));
    }

    void proxyPasswordForms_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        // Stored as "enc:cHc=", which the installed cipher turns back into "pw".
        QTest::newRow("enciphered") << m_cipher.encryptPassword(QStringLiteral("pw")) << "pw";
        QTest::newRow("clear text of an old version") << "oldpw"
                                                      << "oldpw";
        QTest::newRow("none") << ""
                              << "";
    }

    // An earlier version's value is read once and leaves the file, whether a store keeps it or not.
    void proxyPasswordForms()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        // In the keys the proxy type is its number: 3 is WQ::HttpProxy and 2 is WQ::Socks5Proxy.
        storeRaw(QStringLiteral("Proxy/3/userPs"), raw);
        settings()->load();
        QCOMPARE(settings()->getProxyPassword(3), expected);
        // The key itself must be gone, also in the row that stored an empty value.
        QVERIFY(!stored(QStringLiteral("Proxy/3/userPs")).isValid());
    }

    void emptyProxyPasswordStaysEmpty()
    {
        // Its cipher text would be taken back as an old clear-text password.
        settings()->setProxyPassword(3, QString());
        QCOMPARE(settings()->getProxyPassword(3), QString());
    }

    // Where no secret store runs, the proxy password serves this run, the file holds it in no
    // form, and the settings say so; the next start has none.
    void proxyPasswordForThisRunWithoutAStore()
    {
        if (m_withStore)
            QSKIP("this run has a secret store");
        CWQSettingsGlobal* s = settings();
        s->setProxyPassword(WQ::Socks5Proxy, QStringLiteral("pr0xy"));
        // The password can be used at once, before it is known whether a store will keep it.
        QCOMPARE(s->getProxyPassword(WQ::Socks5Proxy), QStringLiteral("pr0xy"));
        // That no store is running turns out later, so this is polled while events are handled.
        QTRY_VERIFY(s->proxySecrets()->isForThisRunOnly(WQ::Socks5Proxy));
        QVERIFY(!fileText().contains(QStringLiteral("pr0xy")));
        // Neither the clear text nor its enciphered form may be in the file.
        QVERIFY(!fileText().contains(m_cipher.encryptPassword(QStringLiteral("pr0xy"))));
        QVERIFY(!stored(QStringLiteral("Proxy/2/userPs")).isValid());
        s->load();
        QVERIFY(s->getProxyPassword(WQ::Socks5Proxy).isEmpty());
        // The mark outlives the password, so after a restart the settings can still say why the
        // field is empty.
        QVERIFY(s->proxySecrets()->isForThisRunOnly(WQ::Socks5Proxy));
    }

    // An older version's proxy password that no store takes leaves the file all the same
    // (its cipher is keyed by the machine); the next start, and only that one, hears that it
    // must be typed again. A password typed since needs no telling.
    void olderProxyPasswordWithoutAStoreIsToldOnce()
    {
        if (m_withStore)
            QSKIP("this run has a secret store");
        CWQSettingsGlobal* s = settings();
        // Two passwords are lost here, yet a single telling covers both.
        for (int type : { int(WQ::HttpProxy), int(WQ::Socks5Proxy) })
            storeRaw(QStringLiteral("Proxy/%1/userPs").arg(type),
                m_cipher.encryptPassword(QStringLiteral("older")));
        s->load();
        // In this run the old passwords were still read from the file, so there is nothing to type
        // again yet.
        QVERIFY(!s->proxySecrets()->takePasswordsToRetype());
        // Both answers must be in before the next load, because they decide what that start is
        // told.
        QTRY_VERIFY(s->proxySecrets()->isForThisRunOnly(WQ::HttpProxy));
        QTRY_VERIFY(s->proxySecrets()->isForThisRunOnly(WQ::Socks5Proxy));
        QVERIFY(!fileText().contains(m_cipher.encryptPassword(QStringLiteral("older"))));
        s->load();
        QVERIFY(s->proxySecrets()->takePasswordsToRetype());
        // Asking takes the note away, so a second question in the same run gets no.
        QVERIFY(!s->proxySecrets()->takePasswordsToRetype());
        // Nor does the note come back at a later start.
        s->load();
        QVERIFY(!s->proxySecrets()->takePasswordsToRetype());

        // The second half: the same loss again, but this time a new password is typed before the
        // restart, which cancels the note.
        storeRaw(QStringLiteral("Proxy/3/userPs"), m_cipher.encryptPassword(QStringLiteral("older")));
        s->load();
        QTRY_VERIFY(s->proxySecrets()->isForThisRunOnly(WQ::HttpProxy));
        s->setProxyPassword(WQ::HttpProxy, QStringLiteral("typed"));
        s->load();
        QVERIFY(!s->proxySecrets()->takePasswordsToRetype());
    }

    // With a store the proxy password comes back at the next start, from the store; the
    // account password an earlier version enciphered leaves the file.
    void proxyPasswordInTheSecretStore()
    {
        if (!m_withStore)
            QSKIP("runs with a secret store (tst_settingsglobal_secrets)");
        CWQSettingsGlobal* s = settings();
        storeRaw(
            QStringLiteral("Normal/accountPassword"), m_cipher.encryptPassword(QStringLiteral("s3cret")));
        storeRaw(QStringLiteral("Proxy/3/userPs"), m_cipher.encryptPassword(QStringLiteral("older")));
        s->load();
        // The account password is dropped during load() itself, so no polling is needed.
        QVERIFY(!stored(QStringLiteral("Normal/accountPassword")).isValid());
        // Available at once from the old value in the file, while the move to the store is still
        // under way.
        QCOMPARE(s->getProxyPassword(WQ::HttpProxy), QStringLiteral("older"));
        // The file now holds only the mark "1", set once the store has taken the password.
        QTRY_COMPARE(stored(QStringLiteral("Proxy/3/keyring")).toString(), QStringLiteral("1"));
        s->setProxyPassword(WQ::Socks5Proxy, QStringLiteral("pr0xy"));
        QTRY_COMPARE(stored(QStringLiteral("Proxy/2/keyring")).toString(), QStringLiteral("1"));
        QVERIFY(!s->proxySecrets()->isForThisRunOnly(WQ::Socks5Proxy));
        QVERIFY(!fileText().contains(QStringLiteral("pr0xy")));
        QVERIFY(!fileText().contains(m_cipher.encryptPassword(QStringLiteral("older"))));
        s->load();
        // After a restart the password has to be read from the store, which answers later, hence
        // the polling.
        QTRY_COMPARE(s->getProxyPassword(WQ::Socks5Proxy), QStringLiteral("pr0xy"));
        QTRY_COMPARE(s->getProxyPassword(WQ::HttpProxy), QStringLiteral("older"));
    }

    // A locked keyring at start: until it answers, nothing given for the password (a field
    // that could not show it) leaves it as it is, and it comes at the unlock.
    void emptyProxyPasswordWhileTheKeyringIsReadChangesNothing()
    {
        if (!m_withStore)
            QSKIP("runs with a secret store (tst_settingsglobal_secrets)");
        CWQSettingsGlobal* s = settings();
        s->setProxyPassword(WQ::HttpProxy, QStringLiteral("pr0xy"));
        // Waits until the store has the password; locking earlier could leave the write itself
        // waiting.
        QTRY_COMPARE(stored(QStringLiteral("Proxy/3/keyring")).toString(), QStringLiteral("1"));
        QVERIFY(SecretServiceSession::lock());
        s->load();
        // The locked keyring cannot answer, so the password counts as still being read.
        QVERIFY(s->proxySecrets()->isBeingRead(WQ::HttpProxy));
        s->setProxyPassword(WQ::HttpProxy, QString());
        // The mark is still there, so the empty value was not taken for a removal.
        QCOMPARE(stored(QStringLiteral("Proxy/3/keyring")).toString(), QStringLiteral("1"));
        QVERIFY(SecretServiceSession::unlock());
        QTRY_COMPARE(s->getProxyPassword(WQ::HttpProxy), QStringLiteral("pr0xy"));
        QVERIFY(!s->proxySecrets()->isBeingRead(WQ::HttpProxy));
        // The password that came at the unlock leaves the mark in place.
        QCOMPARE(stored(QStringLiteral("Proxy/3/keyring")).toString(), QStringLiteral("1"));
        // Once known, an emptied password is a removal.
        s->setProxyPassword(WQ::HttpProxy, QString());
        QVERIFY(!stored(QStringLiteral("Proxy/3/keyring")).isValid());
    }

    // A password set while the keyring stays locked to the end of the run never reaches it:
    // the next start, and only that one, hears so. One the keyring took needs no telling.
    void proxyPasswordTheLockedKeyringNeverTookIsToldAtTheNextStart()
    {
        if (!m_withStore)
            QSKIP("runs with a secret store (tst_settingsglobal_secrets)");
        CWQSettingsGlobal* s = settings();
        s->setProxyPassword(WQ::Socks5Proxy, QStringLiteral("first"));
        QTRY_COMPARE(stored(QStringLiteral("Proxy/2/keyring")).toString(), QStringLiteral("1"));
        // The unsaved mark has to be gone before the restart, or this password would be reported
        // as not saved.
        QTRY_VERIFY(!stored(QStringLiteral("Proxy/2/unsaved")).isValid());
        s->load();
        QVERIFY(!s->proxySecrets()->takePasswordsNotSaved());
        // Waits for the read to finish, so that the lock below does not fall into the middle of
        // it.
        QTRY_COMPARE(s->getProxyPassword(WQ::Socks5Proxy), QStringLiteral("first"));

        QVERIFY(SecretServiceSession::lock());
        s->setProxyPassword(WQ::Socks5Proxy, QStringLiteral("second"));
        // The write is now parked at the locked keyring, which is the state the next start has to
        // report.
        QTRY_VERIFY(SecretStore::watch()->isWaiting());
        s->load(); // the next start, the write still parked in the run that ended
        QVERIFY(s->proxySecrets()->takePasswordsNotSaved());
        // Like the note about retyping, this one is handed out once.
        QVERIFY(!s->proxySecrets()->takePasswordsNotSaved());
        s->load();
        QVERIFY(!s->proxySecrets()->takePasswordsNotSaved());
        // Unlocking lets the parked write finish, and the wait below keeps it from reaching into
        // the next test.
        QVERIFY(SecretServiceSession::unlock());
        QTRY_VERIFY(!SecretStore::watch()->isWaiting());
    }

    // The settings file and its folder are the user's alone.
    void settingsFileIsPrivate()
    {
        // Changing a value makes sure the file has been written before its mode is looked at.
        settings()->setChatFontSize(15);
        // On Unix Qt reports the rights of the current user beside those of the owner, so mode
        // 0600 shows as these four flags.
        QCOMPARE(QFile(iniFile("settings.ini")).permissions(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                | QFileDevice::WriteUser);
        const QFileDevice::Permissions folder = QFile(dataFolder()).permissions();
        QVERIFY(!(folder & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    // The user's own files keep the user's usual mode: loading the settings leaves the
    // process's file-creation mask alone, while the program's folders and files stay private.
    void userFilesKeepTheirUsualMode()
    {
        // A known mask makes the expected modes certain: 0666 without 022 is 0644 for files, and
        // 0777 without 022 is 0755 for folders.
        const mode_t before = ::umask(022);
        // A failing check returns from the test early; the guard restores the mask on that way out
        // too.
        const auto restore = qScopeGuard([before] { ::umask(before); });
        // Removed so that load() creates the file under the mask set above.
        QFile::remove(iniFile("dirSrv.ini"));
        settings()->load();
        QTemporaryDir elsewhere;
        const QString saved = elsewhere.filePath(QStringLiteral("saved.pdf"));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("pdf") == 3);
        // Closed first, so that the file is complete when its mode is read.
        file.close();
        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(saved).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
        QVERIFY(QDir().mkpath(elsewhere.filePath(QStringLiteral("folder"))));
        QCOMPARE(
            ::stat(QFile::encodeName(elsewhere.filePath(QStringLiteral("folder"))).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0755));

        QCOMPARE(::stat(QFile::encodeName(iniFile("dirSrv.ini")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        // The folder must be made anew under this mask; one left from an earlier test would say
        // nothing about how it is created.
        QVERIFY(QDir(settings()->getResPath()).removeRecursively());
        for (const QString& folder : { settings()->getResPath(), settings()->getDecPath() }) {
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
        const QString downloads = settings()->getDocPath();
        QCOMPARE(::stat(QFile::encodeName(downloads).constData(), &info), 0);
        // The download folder belongs to the user's own files, so others may read it as the mask
        // allows.
        QVERIFY(info.st_mode & S_IROTH);
    }

    void rsaKeyIsASetting()
    {
        CWQSettingsGlobal* s = settings();
        // A text that differs from the default in one character; it is stored and compared, not
        // used as a key.
        const QString other
            = CWQCommon::defaultRsaPublicKey().replace(QLatin1String("MIGf"), QLatin1String("MIGg"));
        s->setRsaPublicKey(other);
        s->load();
        QCOMPARE(s->getRsaPublicKey(), other);
        // An empty key clears the setting, and the getter falls back to the default.
        s->setRsaPublicKey(QString());
        QCOMPARE(s->getRsaPublicKey(), CWQCommon::defaultRsaPublicKey());
    }

    void mainWindowAttributes()
    {
        CWQSettingsGlobal* s = settings();
        const QVariantMap attr { { QStringLiteral("width"), 900 }, { QStringLiteral("height"), 600 } };
        s->setMainWinAttr(attr);
        // Storing the attributes is what turns this on; freshMachineDefaults() sees it off.
        QVERIFY(s->isMainWinPosInit());
        QCOMPARE(s->getMainWinAttr().toMap(), attr);
    }

    void clientInfoOfThisInstallation()
    {
        CWQSettingsGlobal* s = settings();
        s->setMajorVersion(QStringLiteral("3.9.7"));
        s->setMinVersion(503908);
        s->setScreenWidth(1920);
        s->setScreenHeight(1080);
        const CWQClientInfo info = s->getClientInfo();
        QCOMPARE(info.clientNativeId, stored(QStringLiteral("Normal/communicateClientNativeID")).toString());
        QCOMPARE(info.versionMajor, QStringLiteral("3.9.7"));
        QCOMPARE(info.versionMin, 503908);
        QCOMPARE(info.screenWidth, 1920);
        QCOMPARE(info.screenHeight, 1080);
        // The test sets neither this nor the next value: both are what the settings fill in by
        // themselves.
        QCOMPARE(info.compressType, 3);
        QCOMPARE(info.cryptoType, 0);
    }

    void autostartEntry()
    {
        CWQSettingsGlobal* s = settings();
        const QString entry = VkTest::homePath() + QStringLiteral("/.config/autostart/vokara.desktop");
        s->setAutoStartup(true);
        QVERIFY(s->isAutoStartup());
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // Closed here because the same QFile object is opened again for writing further down.
        file.close();
        QVERIFY(text.startsWith(QLatin1String("[Desktop Entry]\n")));
        // The program path stands in quotes, as autostartQuotesTheProgram() checks in detail.
        QVERIFY(text.contains(
            QStringLiteral("\nExec=\"%1/vokara\"\n").arg(QCoreApplication::applicationDirPath())));
        QVERIFY(text.contains(QLatin1String("\nType=Application\n")));
        s->setAutoStartup(false);
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!s->isAutoStartup());
        // Turning it off twice must do no harm when the entry is already gone.
        s->setAutoStartup(false);
        QVERIFY(!s->isAutoStartup());

        // A hidden entry counts as removed.
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=/opt/vokara/vokara\nHidden=true\n");
        file.close();
        QVERIFY(!s->isAutoStartup());
        // Also removes the hidden entry, so that the following tests start without one.
        s->setAutoStartup(false);
    }

    void autostartQuotesTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << "/opt/vokara/vokara"
                               << "\"/opt/vokara/vokara\"";
        QTest::newRow("space") << "/opt/my apps/vokara"
                               << "\"/opt/my apps/vokara\"";
        QTest::newRow("reserved") << "/opt/a\"b$c`d\\e"
                                  << "\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\"";
        // A single percent sign would start a field code in an Exec line, so it is doubled.
        QTest::newRow("percent") << "/opt/100%/vokara"
                                 << "\"/opt/100%%/vokara\"";
    }

    void autostartQuotesTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostart::execLine(program), exec);
        // Reading the line back must give the same path, since the entry is later compared with
        // the running program by it.
        QCOMPARE(XdgAutostart::programOfExecLine(exec), program);
    }

    // An entry that names a program no longer there (a removed build folder, an install
    // elsewhere) moves to the running program; one that still runs something is left alone.
    void autostartFollowsAMovedProgram()
    {
        CWQSettingsGlobal* s = settings();
        // The same entry name that the settings use, so both work on one file.
        const XdgAutostart entry(QStringLiteral("vokara"));
        const QString here = QCoreApplication::applicationDirPath() + QStringLiteral("/vokara");

        // This path does not exist, so the entry counts as left over from a moved program.
        QVERIFY(entry.enable(QStringLiteral("/nowhere/build/app/vokara")));
        s->keepAutoStartupOnThisProgram();
        QCOMPARE(entry.program(), here);

        // The running test program certainly exists and is not the path the settings would write,
        // so a change would show.
        const QString other = QCoreApplication::applicationFilePath();
        QVERIFY(entry.enable(other));
        s->keepAutoStartupOnThisProgram();
        QCOMPARE(entry.program(), other);

        s->setAutoStartup(false);
        // With autostart turned off there is no entry to move, and none may be created.
        s->keepAutoStartupOnThisProgram();
        QVERIFY(!QFile::exists(entry.entryPath()));
    }

    void autostartRefusesALineBreak()
    {
        // A name of its own keeps this test away from the entry of the others.
        const XdgAutostart entry(QStringLiteral("vokara-test"));
        // Written out as it is, the line break would add a second Exec line; enable() reports
        // failure and leaves no file.
        QVERIFY(!entry.enable(QStringLiteral("/opt/vokara\nExec=/bin/evil")));
        QVERIFY(!QFile::exists(entry.entryPath()));
    }
};

VK_TEST_MAIN(TestSettingsGlobal)
#include "tst_settingsglobal.moc"
