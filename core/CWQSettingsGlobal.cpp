/*
 * Holds the program's settings in one process-wide object, backed by two INI files in the data
 * folder. instance() creates the object empty; load() must then run to set the paths, mend and
 * read the files and work out the interface scale. From then on the plain settings are answered
 * from memory, and a setter that persists writes just its own key. Proxy details and the RSA key
 * are read from the file at each call, proxy passwords go through CWQProxySecrets, and the
 * autostart state lives in the desktop entry alone.
 */
#include "core/CWQSettingsGlobal.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonText.h"
#include "core/CWQIniSalvage.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQProxySecrets.h"
#include "core/CoreLog.h"
#include "core/WQ.h"
#include "platform/NotificationSound.h"
#include "platform/XdgAutostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#ifndef VK_DIRSERVER_HOST
// A build may define its own host; without one defaultServerIp() answers with the loopback
// address.
#define VK_DIRSERVER_HOST "127.0.0.1"
#endif

// Stays 1.0 until load() has a screen to measure; getScreenScale() returns it.
double g_uiScale = 1.0;

// The notification sound, the conversation icons and the location marker live in the static
// core library; every program links the settings store, so they are registered from here.
static void initCoreResources()
{
    // Q_INIT_RESOURCE declares a function of the global namespace, so this helper has to stay
    // outside the anonymous namespace below.
    Q_INIT_RESOURCE(core);
}
Q_CONSTRUCTOR_FUNCTION(initCoreResources)

namespace {
CWQSettingsGlobal* s_instance = nullptr;

const QString kNormal = QStringLiteral("Normal");
const QString kProxy = QStringLiteral("Proxy");
// The two DirServer keys carry their group in the name, so they are used without beginGroup(); the
// keys of Normal and Proxy get their group from the code that reads or writes them.
const QString kServerIp = QStringLiteral("DirServer/ip");
const QString kServerPort = QStringLiteral("DirServer/port");
const QString kClientNativeId = QStringLiteral("communicateClientNativeID");
const QString kRsaPublicKey = QStringLiteral("rsaPublicKey");

// The autostart entry keeps the Windows value's fixed program name.
const QString kAutostartName = QStringLiteral("vokara");
// The download folder's own name, beneath the folder that holds it.
const QString kDocFolderName = QStringLiteral("/DIRedarode");

// Creates the folder with its parents when missing; a folder that cannot be
// created is returned all the same.
// A folder the user looks into (downloads): made with the user's usual mode.
QString ensureFolder(const QString& path)
{
    // The path is empty until load() has run; the check keeps a getter called that early from
    // making anything.
    if (!path.isEmpty() && !QDir(path).exists())
        QDir().mkpath(path);
    return path;
}

// One of the program's own folders: made for the user alone.
QString ensurePrivateFolder(const QString& path)
{
    // Only a missing folder is made here. The mode of an existing one is not touched, which is why
    // load() also passes the app and private folders to CWQPrivateFolder::secure().
    if (!path.isEmpty() && !QDir(path).exists())
        CWQPrivateFolder::makeFolder(path);
    return path;
}

QString proxyKey(int type, const char* name)
{
    // Each proxy type has a subgroup of its own: type 1 with "port" gives "1/port", which lands in
    // the file as Proxy/1/port. Switching the type therefore keeps the details entered for the
    // others.
    return QStringLiteral("%1/%2").arg(type).arg(QLatin1String(name));
}

// An enumerated value read from the file, or the default when it lies outside [first, last].
int enumValue(const QVariant& stored, int first, int last, int fallback)
{
    // A missing or non-numeric entry leaves ok false and gives the fallback, just as a number out
    // of range does. Without this check a hand-edited file could put a value into an enum that has
    // no such member.
    bool ok = false;
    const int value = stored.toInt(&ok);
    return ok && value >= first && value <= last ? value : fallback;
}

XdgAutostart autostart()
{
    return XdgAutostart(kAutostartName);
}

QString thisProgram()
{
    // Built from the folder of the running executable and a fixed name, not from the running
    // file's own name, so another program in the same folder yields the same path.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/vokara");
}
} // namespace

// The object returned is usable only in part until load() has run: paths and texts are empty,
// numbers are zero and all flags are off.
CWQSettingsGlobal* CWQSettingsGlobal::instance()
{
    // Unguarded on purpose: start-up creates it on the GUI thread first.
    if (!s_instance)
        s_instance = new CWQSettingsGlobal;
    return s_instance;
}

CWQSettingsGlobal::CWQSettingsGlobal()
    : m_minVersion(0)
    , m_settingVersion(0)
    , m_screenWidth(0)
    , m_screenHeight(0)
    , m_pixelRatio(0)
    , m_lastUPlatId(0)
    , m_serverPort(0)
    , m_chatFontSize(0)
    , m_proxyType(0)
    , m_loginType(0)
    , m_flags(0)
    , m_rememberPassword(false)
{
    // Created empty here and filled at the end of load(), once the settings file has been mended
    // and synced.
    m_proxySecrets = new CWQProxySecrets(this);
}

double CWQSettingsGlobal::uiScaleForDpi(double logicalDpi, int availableHeight)
{
    // The sign-in window (498 px) with a frame's title bar: a window taller than the screen
    // cannot be moved to reach its cut part.
    constexpr double kTallestWindow = 520.0;
    // 96 dpi counts as scale 1, so 144 dpi asks for 1.5. On a screen with 768 usable pixels the
    // limit is 768 / 520, about 1.48, and that wins; with 1080 pixels the limit is about 2.08 and
    // 1.5 stands. A height of zero or less means unknown and sets no limit.
    double scale = logicalDpi / 96.0;
    if (availableHeight > 0)
        scale = qMin(scale, availableHeight / kTallestWindow);
    // Never shrinks below the design size: 480 usable pixels would give about 0.92, and 1.0 is
    // returned.
    return scale < 1.0 ? 1.0 : scale;
}

QString CWQSettingsGlobal::defaultServerIp()
{
    return QStringLiteral(VK_DIRSERVER_HOST);
}

// The order of the steps matters: paths first, then private folders and files, then the mending of
// the settings file, and only then QSettings. Call it after the QGuiApplication exists, since the
// scale at the end comes from its primary screen.
void CWQSettingsGlobal::load()
{
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    m_updatePackagePath = generic + QStringLiteral("/vokara_update");
    m_appPath = generic + QStringLiteral("/vokara");
    // AppDataLocation is made from the organisation and application names, so both must be set on
    // the application before load(); a change of either moves this folder.
    m_privatePath = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Downloads go where the desktop keeps the user's downloads (the drive's root, as on
    // Windows, is not ours to fill), in a folder of their own.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Without a download location the home folder holds the download folder. That path then equals
    // the first earlier candidate below, and the comparison there keeps it from being listed
    // twice.
    m_docPath = (downloads.isEmpty() ? QDir::homePath() : downloads) + kDocFolderName;
    // Earlier versions downloaded into the home folder and then into the data folder; their
    // rows name those files by full path, so the folders stay places of our downloads.
    m_earlierDocPaths.clear();
    // Only folders that exist now are listed, and none is created, so a user without old downloads
    // gets an empty list.
    for (const QString& earlier : { QDir::homePath() + kDocFolderName, m_appPath + kDocFolderName })
        if (earlier != m_docPath && QFileInfo(earlier).isDir())
            m_earlierDocPaths.append(earlier);
    // These are only names at this point; each folder is made when its getter is first asked for
    // it.
    m_resPath = m_appPath + QStringLiteral("/res");
    m_decPath = m_appPath + QStringLiteral("/dec");
    m_copypastePath = m_appPath + QStringLiteral("/copypaste");
    m_screencapturePath = m_appPath + QStringLiteral("/screencapture");
    // The conversations, their logs and settings are the user's alone (files of earlier
    // versions were made readable by all).
    for (const QString& folder : { m_appPath, m_privatePath })
        CWQPrivateFolder::secure(ensurePrivateFolder(folder));
    // Made private before QSettings first writes them: it keeps the mode of a file it replaces.
    for (const QString& file : { settingsFile(), dirServerFile() })
        CWQPrivateFolder::createFile(file);

    // A missing entry gives an empty address and port 0. The built-in host is not filled in here;
    // defaultServerIp() offers it separately.
    const QSettings dirSrv(dirServerFile(), QSettings::IniFormat);
    m_serverIp = dirSrv.value(kServerIp).toString();
    m_serverPort = static_cast<quint16>(dirSrv.value(kServerPort).toInt());

    // A damaged file is mended before QSettings reads it: its first write would drop what it could not read.
    CWQIniSalvage::salvage(settingsFile());
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(kNormal);
    m_settingVersion = settings.value(QStringLiteral("setversion"), 0).toInt();
    m_clientNativeId = settings.value(kClientNativeId).toString();
    // The second argument is the value for a first start: the warning on closing is the one switch
    // here that begins on.
    setFlag(FlagExitWhenClose, settings.value(QStringLiteral("communicateExitWhenClose"), false).toBool());
    setFlag(FlagAlertWhenClose, settings.value(QStringLiteral("communicateAlertWhenClose"), true).toBool());
    setFlag(FlagStayOnTop, settings.value(QStringLiteral("communicateStayOnTop"), false).toBool());
    setFlag(
        FlagHideWhenCapture, settings.value(QStringLiteral("communicateHideWhenCapture"), false).toBool());
    setFlag(FlagEnterSend, settings.value(QStringLiteral("isEnterSend"), false).toBool());
    m_rememberPassword = settings.value(QStringLiteral("isRememberPassword"), false).toBool();
    m_accountUserName = settings.value(QStringLiteral("accountUserName")).toString();
    // An account password earlier versions kept enciphered under a key anyone here can make.
    settings.remove(QStringLiteral("accountPassword"));
    m_interceptScreenShortcut
        = settings.value(QStringLiteral("interceptScreenShortcut"), QStringLiteral("Ctrl+Shift+A"))
              .toString();
    m_openVokaraShortcut
        = settings.value(QStringLiteral("openVokaraShortcut"), QStringLiteral("Ctrl+Shift+W")).toString();
    m_saveAsDocPath = settings.value(QStringLiteral("saveFileAsDocPath")).toString();
    setFlag(FlagEnableAddContacter, settings.value(QStringLiteral("enableAddContacter"), false).toBool());
    // The number is narrowed to eight bits before it is bounded to 9..22. A stored 5 becomes 9 and
    // 30 becomes 22, while 300 wraps to 44 and then becomes 22.
    const quint8 fontSize
        = static_cast<quint8>(settings.value(QStringLiteral("communicatechatFontSize"), 14).toInt());
    m_chatFontSize = qBound<quint8>(9, fontSize, 22);
    // Sets the name in memory under its mutex without writing back what was just read, as
    // setLoginMobile() would.
    setLoginNameLoaded(settings.value(QStringLiteral("loginName")).toString());
    m_lastUPlatId = settings.value(QStringLiteral("LastUPlatId"), 0).toULongLong();
    // Anything outside the range from the QR code type to the password type, or not a number,
    // becomes 0.
    m_loginType = static_cast<qint8>(
        enumValue(settings.value(QStringLiteral("loginType")), LOGIN_TYPE_QRCODE, LOGIN_TYPE_PASSWORD, 0));
    settings.endGroup();

    // The first start has no identifier, so one is made and kept; later starts read the same one.
    // sync() writes it at once instead of leaving it to the end of load().
    if (m_clientNativeId.isEmpty()) {
        m_clientNativeId = CWQCommon::createClientNativeId();
        settings.beginGroup(kNormal);
        settings.setValue(kClientNativeId, m_clientNativeId);
        settings.endGroup();
        settings.sync();
    }

    settings.beginGroup(kProxy);
    m_proxyType = static_cast<qint8>(
        enumValue(settings.value(QStringLiteral("type")), WQ::NoProxy, WQ::FtpCachingProxy, WQ::NoProxy));
    settings.endGroup();
    // Puts pending changes, such as the removal of the old account password, on disk before
    // CWQProxySecrets is given the same file.
    settings.sync();
    // The function is handed over instead of called, so the platform directory is looked up only
    // when a stored password has to be deciphered.
    m_proxySecrets->load(settingsFile(),
        [](const QString& stored) { return CWQPlatformDirectory::instance()->decryptPassword(stored); });

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Uses the available height, without panels and docks, because a window has to fit into that
    // part. With no screen the scale is 1.0.
    g_uiScale
        = screen ? uiScaleForDpi(screen->logicalDotsPerInch(), screen->availableGeometry().height()) : 1.0;
}

CWQClientInfo CWQSettingsGlobal::getClientInfo() const
{
    // The versions and the screen size come from their setters, not from load(), so the caller has
    // to set them before asking; until then they are empty or zero.
    CWQClientInfo info;
    info.clientNativeId = m_clientNativeId;
    info.versionMajor = m_majorVersion;
    info.versionMin = m_minVersion;
    info.screenWidth = m_screenWidth;
    info.screenHeight = m_screenHeight;
    info.compressType = 3;
    return info;
}

// Rests on m_appPath, which load() sets. Every setter that persists goes through this or
// dirServerFile(), so none of them may be called before load().
QString CWQSettingsGlobal::settingsFile() const
{
    return m_appPath + QStringLiteral("/settings.ini");
}

QString CWQSettingsGlobal::dirServerFile() const
{
    return m_appPath + QStringLiteral("/dirSrv.ini");
}

// Opens the file for one key and lets the QSettings destructor flush it. QSettings objects on the
// same file within a process share their content, so a reader opened afterwards sees the new
// value. It is const because no member changes.
void CWQSettingsGlobal::writeNormal(const QString& key, const QVariant& value) const
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(kNormal);
    settings.setValue(key, value);
    settings.endGroup();
}

void CWQSettingsGlobal::writeProxy(const QString& key, const QVariant& value) const
{
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.beginGroup(kProxy);
    settings.setValue(key, value);
    settings.endGroup();
}

QVariant CWQSettingsGlobal::readProxy(const QString& key) const
{
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    // The group is written into the key because beginGroup() is not const and this object is; the
    // path is the same one writeProxy() reaches through the group. A missing entry gives an
    // invalid QVariant, which the callers turn into an empty string.
    return settings.value(kProxy + QLatin1Char('/') + key);
}

void CWQSettingsGlobal::writeDirServer(const QString& key, const QVariant& value) const
{
    // No group is opened, since the keys passed in already start with "DirServer/".
    QSettings settings(dirServerFile(), QSettings::IniFormat);
    settings.setValue(key, value);
}

// Changes memory only. load() needs that while reading, and some flags, such as FlagUpdateNoticed,
// last for the run and have no key; changeFlag() is the form that also persists.
void CWQSettingsGlobal::setFlag(Flag flag, bool on)
{
    if (on)
        m_flags |= flag;
    else
        m_flags &= static_cast<quint8>(~flag);
}

// An unchanged value returns early and costs no file access, so the window code may call these
// setters freely with the current state.
void CWQSettingsGlobal::changeFlag(Flag flag, bool value, const QString& key)
{
    if (testFlag(flag) == value)
        return;
    setFlag(flag, value);
    writeNormal(key, value);
}

// The text counterpart of changeFlag(); field is the member itself, updated before the write. The
// login name does not go through here because its compare and change must happen under a mutex.
void CWQSettingsGlobal::changeText(QString& field, const QString& value, const QString& key)
{
    if (field == value)
        return;
    field = value;
    writeNormal(key, value);
}

void CWQSettingsGlobal::soundNotify()
{
    // The path names a resource compiled into the core library, which is reachable only because
    // initCoreResources() has registered it.
    NotificationSound::play(QStringLiteral(":/lang/tap.wav"));
}

double CWQSettingsGlobal::pixelRatio()
{
    // Zero from the constructor means not read yet. The first screen found fixes the value for the
    // rest of the run; with no screen 1.0 is returned but not stored, so the next call tries
    // again.
    if (m_pixelRatio < 0.1) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return 1.0;
        m_pixelRatio = screen->devicePixelRatio();
    }
    return m_pixelRatio;
}

double CWQSettingsGlobal::getScreenScale() const
{
    return g_uiScale;
}

void CWQSettingsGlobal::setScreenWidth(int nWidth)
{
    m_screenWidth = nWidth;
}

int CWQSettingsGlobal::getScreenWidth() const
{
    return m_screenWidth;
}

void CWQSettingsGlobal::setScreenHeight(int nHeight)
{
    m_screenHeight = nHeight;
}

int CWQSettingsGlobal::getScreenHeight() const
{
    return m_screenHeight;
}

// Like the other folder getters it makes the folder again when it has gone missing since the last
// call. The path comes back even if that fails, so a caller still has to check its own file
// operations.
QString CWQSettingsGlobal::getAppPath() const
{
    return ensurePrivateFolder(m_appPath);
}

QString CWQSettingsGlobal::getPrivatePath() const
{
    return ensurePrivateFolder(m_privatePath);
}

// The one folder getter that uses ensureFolder(): downloads are meant to be opened by the user's
// other programs and keep the usual mode.
QString CWQSettingsGlobal::getDocPath() const
{
    return ensureFolder(m_docPath);
}

QStringList CWQSettingsGlobal::getEarlierDocPaths() const
{
    return m_earlierDocPaths;
}

QString CWQSettingsGlobal::getResPath() const
{
    return ensurePrivateFolder(m_resPath);
}

QString CWQSettingsGlobal::getDecPath() const
{
    return ensurePrivateFolder(m_decPath);
}

QString CWQSettingsGlobal::getCopypastePath() const
{
    return ensurePrivateFolder(m_copypastePath);
}

QString CWQSettingsGlobal::getScreencapturePath() const
{
    return ensurePrivateFolder(m_screencapturePath);
}

QString CWQSettingsGlobal::getUpdatePackagePath() const
{
    // This folder lies beside the app folder, not within it, so securing the app folder in load()
    // does not cover it.
    return ensurePrivateFolder(m_updatePackagePath);
}

void CWQSettingsGlobal::setMajorVersion(const QString& majorVersion)
{
    m_majorVersion = majorVersion;
}

QString CWQSettingsGlobal::getMajorVersion() const
{
    return m_majorVersion;
}

QString CWQSettingsGlobal::getInterceptScreenShortcut() const
{
    return m_interceptScreenShortcut;
}

void CWQSettingsGlobal::setInterceptScreenShortcut(const QString& screenShortcut)
{
    changeText(m_interceptScreenShortcut, screenShortcut, QStringLiteral("interceptScreenShortcut"));
}

QString CWQSettingsGlobal::getOpenVokaraShortcut() const
{
    return m_openVokaraShortcut;
}

void CWQSettingsGlobal::setOpenVokaraShortcut(const QString& openShortcut)
{
    changeText(m_openVokaraShortcut, openShortcut, QStringLiteral("openVokaraShortcut"));
}

QString CWQSettingsGlobal::getSaveAsDocPath() const
{
    return m_saveAsDocPath;
}

void CWQSettingsGlobal::setSaveAsDocpath(const QString& saveAsDocPath)
{
    changeText(m_saveAsDocPath, saveAsDocPath, QStringLiteral("saveFileAsDocPath"));
}

// Held in memory for this run; neither this nor the minimum version is written to the settings
// file.
void CWQSettingsGlobal::setIgnoreMinVersion(const QString& ignoreMinVersion)
{
    m_ignoreMinVersion = ignoreMinVersion;
}

void CWQSettingsGlobal::setMinVersion(int minVersion)
{
    m_minVersion = minVersion;
}

int CWQSettingsGlobal::getMinVerion() const
{
    return m_minVersion;
}

QString CWQSettingsGlobal::getIgnoreMinVersion() const
{
    return m_ignoreMinVersion;
}

void CWQSettingsGlobal::setServerIp(const QString& ip, bool save)
{
    if (m_serverIp == ip)
        return;
    m_serverIp = ip;
    // With save false the address is used for this run and the file keeps the earlier one for the
    // next start.
    if (save)
        writeDirServer(kServerIp, ip);
}

QString CWQSettingsGlobal::getServerIp() const
{
    return m_serverIp;
}

void CWQSettingsGlobal::setServerPort(ushort port, bool save)
{
    if (m_serverPort == port)
        return;
    m_serverPort = port;
    // Stored as an int to match the toInt() by which load() reads it back.
    if (save)
        writeDirServer(kServerPort, static_cast<int>(port));
}

ushort CWQSettingsGlobal::getServerPort() const
{
    return m_serverPort;
}

void CWQSettingsGlobal::setIsEnterSend(bool value)
{
    changeFlag(FlagEnterSend, value, QStringLiteral("isEnterSend"));
}

bool CWQSettingsGlobal::isEnterSend() const
{
    return testFlag(FlagEnterSend);
}

void CWQSettingsGlobal::setExitWhenClose(bool value)
{
    changeFlag(FlagExitWhenClose, value, QStringLiteral("communicateExitWhenClose"));
}

bool CWQSettingsGlobal::isExitWhenClose() const
{
    return testFlag(FlagExitWhenClose);
}

// No member mirrors this setting: the desktop entry is the only record, so a change made outside
// the program shows up in isAutoStartup() at once.
void CWQSettingsGlobal::setAutoStartup(bool value)
{
    if (value)
        autostart().enable(thisProgram());
    else
        autostart().disable();
}

void CWQSettingsGlobal::keepAutoStartupOnThisProgram()
{
    const XdgAutostart entry = autostart();
    const QString program = entry.program();
    // Only an enabled entry whose program can no longer be run is moved. If it names /old/vokara
    // and that file is gone, it is pointed at this program; if /old/vokara still runs, the entry
    // is left alone, so two installations do not take it from each other.
    if (!entry.isEnabled() || program == thisProgram() || QFileInfo(program).isExecutable())
        return;
    qCInfo(lcCore) << "start with the session moves from" << program << "to" << thisProgram();
    entry.enable(thisProgram());
}

bool CWQSettingsGlobal::isAutoStartup() const
{
    return autostart().isEnabled();
}

void CWQSettingsGlobal::setAlertWhenClose(bool value)
{
    changeFlag(FlagAlertWhenClose, value, QStringLiteral("communicateAlertWhenClose"));
}

bool CWQSettingsGlobal::isAlertWhenClose() const
{
    return testFlag(FlagAlertWhenClose);
}

void CWQSettingsGlobal::setStayOnTop(bool value)
{
    changeFlag(FlagStayOnTop, value, QStringLiteral("communicateStayOnTop"));
}

bool CWQSettingsGlobal::isStayOnTop() const
{
    return testFlag(FlagStayOnTop);
}

void CWQSettingsGlobal::setHideWhenCapture(bool value)
{
    changeFlag(FlagHideWhenCapture, value, QStringLiteral("communicateHideWhenCapture"));
}

bool CWQSettingsGlobal::isHideWhenCapture() const
{
    return testFlag(FlagHideWhenCapture);
}

void CWQSettingsGlobal::setChatFontSize(int chatFontSize)
{
    // Narrowed before the comparison, so that the compared, kept and written values are the same.
    // The bounds 9 to 22 are applied in load(), not here.
    const quint8 size = static_cast<quint8>(chatFontSize);
    if (m_chatFontSize == size)
        return;
    m_chatFontSize = size;
    writeNormal(QStringLiteral("communicatechatFontSize"), static_cast<int>(size));
}

int CWQSettingsGlobal::getChatFontSize() const
{
    return m_chatFontSize;
}

// For load() alone in this file: it takes the mutex because other threads may ask for the name,
// and it writes nothing.
void CWQSettingsGlobal::setLoginNameLoaded(const QString& loginName)
{
    QMutexLocker lock(&m_loginNameMutex);
    m_loginName = loginName;
}

QString CWQSettingsGlobal::getLoginMobile() const
{
    // The lock covers the copy made for the caller, so the string cannot change while it is being
    // copied.
    QMutexLocker lock(&m_loginNameMutex);
    return m_loginName;
}

void CWQSettingsGlobal::setLoginMobile(const QString& loginMobile)
{
    {
        // Compare and change form one step under the lock. The block ends before writeNormal(), so
        // threads asking for the name do not wait for the disk.
        QMutexLocker lock(&m_loginNameMutex);
        if (m_loginName == loginMobile)
            return;
        m_loginName = loginMobile;
    }
    writeNormal(QStringLiteral("loginName"), loginMobile);
}

bool CWQSettingsGlobal::getAccountIsRememberPassword() const
{
    return m_rememberPassword;
}

void CWQSettingsGlobal::setAccountIsRememberPassword(bool value)
{
    // Written without a comparison, so each call reaches the file even when the value is the same;
    // setAccountUserName() works likewise.
    m_rememberPassword = value;
    writeNormal(QStringLiteral("isRememberPassword"), value);
}

QString CWQSettingsGlobal::getAccountUserName() const
{
    return m_accountUserName;
}

void CWQSettingsGlobal::setAccountUserName(const QString& accountName)
{
    m_accountUserName = accountName;
    writeNormal(QStringLiteral("accountUserName"), accountName);
}

qulonglong CWQSettingsGlobal::getLastUPlatId() const
{
    return m_lastUPlatId;
}

void CWQSettingsGlobal::setLastUPlatId(qulonglong uPlatId)
{
    if (m_lastUPlatId == uPlatId)
        return;
    m_lastUPlatId = uPlatId;
    // Kept as an unsigned 64-bit number throughout; load() reads it with toULongLong(), and a
    // narrower type would cut large identifiers.
    writeNormal(QStringLiteral("LastUPlatId"), uPlatId);
}

bool CWQSettingsGlobal::enableAddOuterContacter() const
{
    // The value comes from the key enableAddContacter, read in load(), and is off when the key is
    // missing.
    return testFlag(FlagEnableAddContacter);
}

void CWQSettingsGlobal::setUpdateNoticed(bool value)
{
    // Not persisted, so the notice counts as not yet given at each start.
    setFlag(FlagUpdateNoticed, value);
}

bool CWQSettingsGlobal::isUpdateNoticed() const
{
    return testFlag(FlagUpdateNoticed);
}

bool CWQSettingsGlobal::isMainWinPosInit() const
{
    return testFlag(FlagMainWinPosInit);
}

void CWQSettingsGlobal::setMainWinAttr(const QVariant& mainWinAttr)
{
    // A value that is not a map becomes an empty map, and the flag is set all the same:
    // isMainWinPosInit() tells that attributes were handed over, not that they hold anything.
    m_mainWinAttr = mainWinAttr.toMap();
    setFlag(FlagMainWinPosInit, true);
}

QVariant CWQSettingsGlobal::getMainWinAttr() const
{
    return m_mainWinAttr;
}

int CWQSettingsGlobal::getSettingVersion() const
{
    return m_settingVersion;
}

void CWQSettingsGlobal::setSettingVersion(int value)
{
    if (m_settingVersion == value)
        return;
    m_settingVersion = value;
    writeNormal(QStringLiteral("setversion"), value);
}

int CWQSettingsGlobal::getProxyType() const
{
    return m_proxyType;
}

// Address, port and user name are not cached; each call opens the settings file, so avoid asking
// in a tight loop.
QString CWQSettingsGlobal::getProxyAddress(int type) const
{
    return readProxy(proxyKey(type, "address")).toString();
}

QString CWQSettingsGlobal::getProxyPort(int type) const
{
    return readProxy(proxyKey(type, "port")).toString();
}

QString CWQSettingsGlobal::getProxyUserName(int type) const
{
    return readProxy(proxyKey(type, "userName")).toString();
}

QString CWQSettingsGlobal::getProxyPassword(int type) const
{
    // Unlike the other proxy details this does not read the file here but asks the object that
    // load() filled.
    return m_proxySecrets->password(type);
}

void CWQSettingsGlobal::setProxyType(int pety)
{
    const qint8 type = static_cast<qint8>(pety);
    if (m_proxyType == type)
        return;
    // The value is not checked here; one outside the known proxy types would be replaced by
    // NoProxy at the next load().
    m_proxyType = type;
    writeProxy(QStringLiteral("type"), static_cast<int>(type));
}

void CWQSettingsGlobal::setProxyAddress(int type, const QString& value)
{
    // Goes straight to the file under the given type, whether or not that type is the one in use.
    writeProxy(proxyKey(type, "address"), value);
}

void CWQSettingsGlobal::setProxyPort(int type, const QString& value)
{
    writeProxy(proxyKey(type, "port"), value);
}

void CWQSettingsGlobal::setProxyUserName(int type, const QString& value)
{
    writeProxy(proxyKey(type, "userName"), value);
}

void CWQSettingsGlobal::setProxyPassword(int type, const QString& value)
{
    m_proxySecrets->setPassword(type, value);
}

CWQSettingsGlobal::LOGIN_TYPE CWQSettingsGlobal::getLoginType() const
{
    // The cast relies on load() having limited the number read from the file and on setLoginType()
    // accepting only the enum type.
    return static_cast<LOGIN_TYPE>(m_loginType);
}

void CWQSettingsGlobal::setLoginType(LOGIN_TYPE loginType)
{
    const qint8 type = static_cast<qint8>(loginType);
    if (m_loginType == type)
        return;
    m_loginType = type;
    writeNormal(QStringLiteral("loginType"), static_cast<int>(type));
}

QString CWQSettingsGlobal::getRsaPublicKey() const
{
    // Read from the file on every call: the protocol threads ask for it, and
    // before load there is no file to ask.
    if (m_appPath.isEmpty())
        return CWQCommon::defaultRsaPublicKey();
    // A local QSettings for each call leaves no shared settings object for the protocol threads to
    // guard, and a key stored by setRsaPublicKey() takes effect at the next call.
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    const QString pem = settings.value(kNormal + QLatin1Char('/') + kRsaPublicKey).toString();
    return pem.isEmpty() ? CWQCommon::defaultRsaPublicKey() : pem;
}

void CWQSettingsGlobal::setRsaPublicKey(const QString& pem)
{
    // An empty key goes back to the built-in one.
    if (pem.isEmpty()) {
        // Removing the entry lets getRsaPublicKey() find nothing and answer with the default key.
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.remove(kNormal + QLatin1Char('/') + kRsaPublicKey);
        return;
    }
    // QSettings escapes the line breaks of the PEM text in the INI file, so the key reads back
    // unchanged.
    writeNormal(kRsaPublicKey, pem);
}
