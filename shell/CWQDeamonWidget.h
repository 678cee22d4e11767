#pragma once

#include "core/WQ.h"
#include "core/WQNR.h"
#include "platform/desktop/InstanceLock.h"
#include "shell/CMyServer.h"
#include "shell/CWQStoreNotice.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>
#include <QWindow>

#include <functional>

class CWQDownloadUpdateDlg;
class CWQLogin;
class CWQMainTabWindow;
class MTDownloader;
class QAction;
class QMediaPlayer;
class QMenu;
class QScreen;
class QTimer;
class QxtGlobalShortcut;

// The client's controller: one invisible widget from start-up to exit that holds what
// belongs to no window: the tray icon and its menu, the single instance, the global hot
// keys, the sign-in and main windows and the switch between them, the unread alert, the
// periodic timers, the shared media player, picture viewer and capture widget, the file
// dialogs and proxy, and the exit sequence.
class CWQDeamonWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBlinkIntervalMs = 300;
    static constexpr int kAutoLoginDelayMs = 8000;
    static constexpr int kClearIntervalMs = 3600000;
    static constexpr int kUpdateIntervalMs = 1800000;
    static constexpr int kHandOverWaitMs = 30000;
    static const QString kInstanceMutexName;
    static const QString kInstanceServerName;

    static CWQDeamonWidget* instance();
    // The controller if it exists; never creates it.
    static CWQDeamonWidget* existingInstance();

    ~CWQDeamonWidget() override;

    // True when this process is the first and shows the sign-in window; false after
    // handing the conversation argument to the running client.
    bool startUp();
    QMediaPlayer* getMediaPlayer();
    QWidget* getPictureShowDialog();
    void startUnreadBlink(
        const QString& title, const QString& photoResId, const QString& typeIcon, bool shownNow);
    void flashMainWindow(const QString& title);
    void stopUnreadBlink();
    void updateTrayIcon(bool blank);
    void cleanup();

    // The current window: the main window when it exists, else the sign-in window, else none.
    QWidget* currentWindow() const;
    CWQLogin* loginWindow() const { return m_login; }
    CWQMainTabWindow* mainWindow() const { return m_mainWindow; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // A tray holds the client's icon now, so a window hidden into it can be brought back.
    static bool isTrayIconDocked();
    QxtGlobalShortcut* screenShortcut() const { return m_screenShortcut; }
    QxtGlobalShortcut* openShortcut() const { return m_openShortcut; }
    bool isBlinking() const;

    // The target of a save: the copy is written beside it and only then replaces it, so
    // a failed copy keeps the old file; the folder is remembered. Empty on failure.
    static QString saveChosenFile(const QString& srcFile, const QString& chosenPath, bool bSaveNow);
    // The path that the save dialog proposes for a source file.
    static QString proposedSavePath(const QString& srcFile, bool bAll);
    // The open dialogs' name filter of a file type (0 all, 1 images, other none).
    static QString openFileFilter(int type);
    // The path form the open dialogs return: a file URL.
    static QString returnedPath(const QString& localFile);
    // Told once at the start after an older version's proxy password found no store.
    static QString proxyPasswordToRetypeText();
    // Told once at the start after a proxy password set in the last run never reached the keyring.
    static QString proxyPasswordNotSavedText();

    // Set and used by the update road.
    MTDownloader* downloader = nullptr;
    CWQDownloadUpdateDlg* downloadUpdateDlg = nullptr;

public:
    // The file dialogs, without a nested loop: each returns at once, and the answer runs
    // while `context` lives (see CWQAsk). Open answers with the chosen files' URLs, nothing
    // on cancel; save answers with the path saved to (empty when the copy failed).
    void getOpenFilePaths(QWidget* mainWindow, int type, bool isMulti, const QObject* context,
        std::function<void(const QStringList&)> chosen);
    void getOpenFilePath(
        QWidget* mainWindow, int type, const QObject* context, std::function<void(const QString&)> chosen);
    void saveFile(const QString& srcFile, bool bAll, bool bSaveNow, const QObject* context,
        std::function<void(const QString&)> saved);

public slots:
    void onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode, const QString& statDesc,
        const QVariantMap& retData);
    void onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString& statDesc);
    // The exit sequence: windows closed, every account signed out, the store closed; once.
    void onMenuExit();
    // Its sign-out and the stop of the loaders alone, once, for an end where no window can be
    // touched any more (the X server went away); the process ends afterwards.
    void endSessionWithoutWindows();
    void setUnreadCount(int count);
    void onSwitchLoginComplete();
    void changeTopMost(bool bTopMost);
    void killMe();
    void setNetworkProxy(
        int type, const QString& hostName, ushort port, const QString& user, const QString& password);
    void testNetworkProxy(
        int type, const QString& hostName, ushort port, const QString& user, const QString& password);
    void onScreenshotShortcutActivated();
    void onChatListOpenActivated();
    void afterMainWinCompleted(QScreen* screen);
    void windowMove();
    void clearAllShotcurt();
    bool setScreenShotcut();
    bool setOpenShotcut();
    void setChatDialogId(const QString& chatDialogId);
    QString getChatDialogId() const;
    void onReceiveWeb(const QString& message);
    void onMainWindowScreenChanged(QScreen* screen);
    void onScreenCountChanged(int count);
    void onTrayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void onTrayIconTimer();
    void onClearTimer();
    void onCheckUpdateTimer();
    void onMenuSoftSettings();
    void onMenuOpenMainWindow();
    void onReLogin();
    void showMainWindow();
    // After the server signed the user out: the main window goes and a fresh sign-in
    // window shows the reason.
    void returnToSignIn(const QString& reason);
    void onScreenCaptureFinished();

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    // The tray has gone or come: a window hidden into a tray that went is shown again.
    void onTrayWindowChanged();

private:
    // The accounts signed out and the loaders stopped, the part of the exit both ends share.
    void endSession();
    void watchTray();
    // Brings back the windows a change of the monitors left out of reach.
    void watchScreens();
    // The window's own title again once it is active.
    void restoreFlashedTitle();
    CWQDeamonWidget();

    void createTrayMenu();
    void createHotKeys();
    void notify(WQNR::NOTIFY_TYPE type);
    void onLoadOk(qulonglong uPlatId, int statCode);
    void closeLoginWindowQuietly();
    // Closes what is open and retires the sign-in, main and viewer windows through CWQRetire.
    void retireWindows();
    void storeMainWindowPlace();
    void showMessage(const QString& text);
    // A message box that does not hold up the notification that brought it.
    void showNotice(const QString& text);
    void startMainTimers();
    void restoreHookedWindow();
    void clearPictureCaches();
    static void releaseShortcut(QxtGlobalShortcut* shortcut);
    static bool reRegister(QxtGlobalShortcut* shortcut, const QString& keyText);

    QSystemTrayIcon* m_trayIcon = nullptr;
    QxtGlobalShortcut* m_screenShortcut = nullptr;
    QxtGlobalShortcut* m_openShortcut = nullptr;
    InstanceLock m_instanceMutex;
    QMenu* m_trayMenu = nullptr;
    QAction* m_onlineAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QTimer* m_blinkTimer = nullptr;
    QTimer* m_clearTimer = nullptr;
    QTimer* m_updateTimer = nullptr;
    QMediaPlayer* m_mediaPlayer = nullptr;
    QWidget* m_pictureShowDialog = nullptr;
    QWidget* m_screenCaptureWidget = nullptr;
    CWQLogin* m_login = nullptr;
    CWQMainTabWindow* m_mainWindow = nullptr;
    QString m_blinkPhoto;
    QString m_blinkIcon;
    QPixmap m_blinkPixmap;
    bool m_timersStarted = false;
    bool m_exitTaken = false;
    int m_autoLoginTimerId = 0;
    quint64 m_blinkStep = 0;
    QString m_chatDialogId;
    QPointer<QWindow> m_hookedWindow;
    bool m_screensLookedAtSoon = false;
    CMyServer m_server;
    CWQStoreNotice m_storeNotice;
};
