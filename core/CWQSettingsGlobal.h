#pragma once

#include "core/CWQClientInfo.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The UI scale, max(1, logical DPI / 96); set by CWQSettingsGlobal::load.
extern double g_uiScale;

// A pixel size times the UI scale, truncated toward zero.
inline int scaledPixels(int pixels)
{
    return static_cast<int>(g_uiScale * pixels);
}

// The client's configuration: data folders, settings.ini and dirSrv.ini, start-up
// entry, screen metrics and the values that live for one run only.
class CWQProxySecrets;

class CWQSettingsGlobal : public QObject {
    Q_OBJECT

public:
    // Which sign-in page was shown last.
    enum LOGIN_TYPE {
        LOGIN_TYPE_QRCODE = 0,
        LOGIN_TYPE_PASSWORD = 1,
    };
    Q_ENUM(LOGIN_TYPE)

    // Created on first use, before any worker thread exists; never destroyed. Not loaded.
    static CWQSettingsGlobal* instance();

    // Fills every persistent value from the settings files; start-up calls it once.
    void load();
    // The record of this installation that sign-in and pre-login requests send.
    CWQClientInfo getClientInfo() const;

    // max(1, dpi / 96), keeping the fraction; lowered (not below 1) where the tallest fixed
    // window, the sign-in window in a window manager's frame, would not fit a screen of
    // availableHeight (0: not known).
    static double uiScaleForDpi(double logicalDpi, int availableHeight = 0);
    // The directory server that start-up saves on the first run; the host is
    // a deployment choice made when building (VOKARA_DIRSERVER_HOST).
    static QString defaultServerIp();
    static ushort defaultServerPort() { return 62716; }

public slots:
    void soundNotify();
    double pixelRatio();
    double getScreenScale() const;

    void setScreenWidth(int nWidth);
    int getScreenWidth() const;
    void setScreenHeight(int nHeight);
    int getScreenHeight() const;

    QString getAppPath() const;
    QString getPrivatePath() const;
    QString getDocPath() const;
    // Download folders of earlier versions that exist: files stored rows name lie there.
    QStringList getEarlierDocPaths() const;
    QString getResPath() const;
    QString getDecPath() const;
    QString getCopypastePath() const;
    QString getScreencapturePath() const;
    QString getUpdatePackagePath() const;

    void setMajorVersion(const QString& majorVersion);
    QString getMajorVersion() const;

    QString getInterceptScreenShortcut() const;
    void setInterceptScreenShortcut(const QString& screenShortcut);
    QString getOpenVokaraShortcut() const;
    void setOpenVokaraShortcut(const QString& openShortcut);

    QString getSaveAsDocPath() const;
    void setSaveAsDocpath(const QString& saveAsDocPath);

    void setIgnoreMinVersion(const QString& ignoreMinVersion);
    void setMinVersion(int minVersion);
    int getMinVerion() const;
    QString getIgnoreMinVersion() const;

    void setServerIp(const QString& ip, bool save);
    QString getServerIp() const;
    void setServerPort(ushort port, bool save);
    ushort getServerPort() const;

    void setIsEnterSend(bool value);
    bool isEnterSend() const;
    void setExitWhenClose(bool value);
    bool isExitWhenClose() const;
    void setAutoStartup(bool value);
    bool isAutoStartup() const;
    // An enabled entry whose program is gone (an older build folder, a moved install) is
    // pointed at this program, so the session keeps starting the client.
    void keepAutoStartupOnThisProgram();
    void setAlertWhenClose(bool value);
    bool isAlertWhenClose() const;
    void setStayOnTop(bool value);
    bool isStayOnTop() const;
    void setHideWhenCapture(bool value);
    bool isHideWhenCapture() const;

    // Keeps the low 8 bits, unclamped; load clamps to 9..22.
    void setChatFontSize(int chatFontSize);
    int getChatFontSize() const;

    QString getLoginMobile() const;
    void setLoginMobile(const QString& loginMobile);

    bool getAccountIsRememberPassword() const;
    void setAccountIsRememberPassword(bool value);
    QString getAccountUserName() const;
    void setAccountUserName(const QString& accountName);

    qulonglong getLastUPlatId() const;
    void setLastUPlatId(qulonglong uPlatId);

    bool enableAddOuterContacter() const;

    void setUpdateNoticed(bool value);
    bool isUpdateNoticed() const;
    bool isMainWinPosInit() const;
    void setMainWinAttr(const QVariant& mainWinAttr);
    QVariant getMainWinAttr() const;

    int getSettingVersion() const;
    void setSettingVersion(int value);

    // The per-type values are read from the file on every call; the password lives in the
    // desktop's secret store (proxySecrets(): when it answers, where none runs).
    int getProxyType() const;
    QString getProxyAddress(int type) const;
    QString getProxyPort(int type) const;
    QString getProxyUserName(int type) const;
    QString getProxyPassword(int type) const;
    void setProxyType(int pety);
    void setProxyAddress(int type, const QString& value);
    void setProxyPort(int type, const QString& value);
    void setProxyUserName(int type, const QString& value);
    void setProxyPassword(int type, const QString& value);
    CWQProxySecrets* proxySecrets() const { return m_proxySecrets; }

    LOGIN_TYPE getLoginType() const;
    void setLoginType(LOGIN_TYPE loginType);

    // The PEM public key of the pre-login request cipher; the built-in key
    // unless the deployment stores another one.
    QString getRsaPublicKey() const;
    void setRsaPublicKey(const QString& pem);

private:
    // The one-bit flags, in their bit order.
    enum Flag : quint8 {
        FlagEnterSend = 0x01,
        FlagExitWhenClose = 0x02,
        FlagAlertWhenClose = 0x04,
        FlagStayOnTop = 0x08,
        FlagEnableAddContacter = 0x10,
        FlagUpdateNoticed = 0x20, // in memory only
        FlagMainWinPosInit = 0x40, // in memory only
        FlagHideWhenCapture = 0x80,
    };

    CWQSettingsGlobal();

    QString settingsFile() const;
    QString dirServerFile() const;
    // Each write opens the file, writes one key and closes it, so it reaches the disk at once.
    void writeNormal(const QString& key, const QVariant& value) const;
    void writeProxy(const QString& key, const QVariant& value) const;
    void setLoginNameLoaded(const QString& loginName);
    QVariant readProxy(const QString& key) const;
    void writeDirServer(const QString& key, const QVariant& value) const;
    bool testFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on);
    // Sets a flag, or a text, and stores it under key only when it changes.
    void changeFlag(Flag flag, bool value, const QString& key);
    void changeText(QString& field, const QString& value, const QString& key);

    QVariantMap m_mainWinAttr;
    QString m_appPath;
    QString m_privatePath;
    QString m_resPath;
    QString m_decPath;
    QString m_docPath;
    QStringList m_earlierDocPaths;
    QString m_copypastePath;
    QString m_screencapturePath;
    QString m_updatePackagePath;
    // Read by the connection and frame threads (the store, packets) while the user types.
    mutable QMutex m_loginNameMutex;
    QString m_loginName;
    QString m_interceptScreenShortcut;
    QString m_openVokaraShortcut;
    QString m_accountUserName;
    CWQProxySecrets* m_proxySecrets = nullptr;
    QString m_saveAsDocPath;
    QString m_ignoreMinVersion;
    QString m_clientNativeId;
    QString m_majorVersion;
    int m_minVersion;
    int m_settingVersion;
    int m_screenWidth;
    int m_screenHeight;
    double m_pixelRatio;
    quint64 m_lastUPlatId;
    QString m_serverIp;
    quint16 m_serverPort;
    quint8 m_chatFontSize;
    qint8 m_proxyType;
    qint8 m_loginType;
    quint8 m_flags;
    bool m_rememberPassword;
};
