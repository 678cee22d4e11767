#include "shell/CWQDeamonWidget.h"

#include "core/CKLFaceData.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQResUIThread.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQShownPictures.h"
#include "core/CWQUtil.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "platform/desktop/NativeWindow.h"
#include "platform/desktop/QxtGlobalShortcut.h"
#include "protocol/MTDownloader.h"
#include "shell/CWQCrashReport.h"
#include "shell/CWQDownloadUpdateDlg.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQMainWindowHook.h"
#include "shell/CWQRegistryLink.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQAsk.h"
#include "shell/widgets/CWQMessageBoxDialog.h"
#include "shell/widgets/CWQRetire.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QMenu>
#include <QPixmapCache>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QTimerEvent>

#include <unistd.h>
#include <utility>

namespace {
CWQDeamonWidget* g_deamon = nullptr;
// The window's own title while a flash names the conversation in it.
const char kTitleBeforeFlash[] = "vkTitleBeforeFlash";
} // namespace

const QString CWQDeamonWidget::kInstanceMutexName = QStringLiteral("VOKARA_MUTEX_V4");
const QString CWQDeamonWidget::kInstanceServerName = QStringLiteral("localserver-vk");

CWQDeamonWidget* CWQDeamonWidget::instance()
{
    if (!g_deamon) {
        g_deamon = new CWQDeamonWidget;
        g_deamon->setAttribute(Qt::WA_DeleteOnClose);
        g_deamon->setAttribute(Qt::WA_QuitOnClose);
    }
    return g_deamon;
}

CWQDeamonWidget* CWQDeamonWidget::existingInstance()
{
    return g_deamon;
}

CWQDeamonWidget::CWQDeamonWidget()
    : QWidget(nullptr)
{
    m_trayIcon = new QSystemTrayIcon;
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &CWQDeamonWidget::onTrayIconActivated);
    m_trayIcon->setToolTip(tr("VokChat"));
    updateTrayIcon(false);

    m_blinkTimer = new QTimer;
    m_blinkTimer->setInterval(kBlinkIntervalMs);
    connect(m_blinkTimer, &QTimer::timeout, this, &CWQDeamonWidget::onTrayIconTimer);

    createTrayMenu();

    connect(&m_server, &CMyServer::newMessage, this, &CWQDeamonWidget::onReceiveWeb);

    createHotKeys();
    m_trayIcon->setContextMenu(m_trayMenu);

    CWQNotifyCenter::registerMetaTypes();
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, this,
        &CWQDeamonWidget::onNotifyRefresh);
    connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyUserStatus, this,
        &CWQDeamonWidget::onNotifyUserStatus);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CWQDeamonWidget::restoreFlashedTitle);
    watchTray();
    watchScreens();
}

void CWQDeamonWidget::watchTray()
{
    // Qt's X11 platform tells when the tray's window comes or goes (its own tray icon follows
    // it); it has no typed signal for it, and other platforms have none at all.
    auto* platform = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (platform && platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(platform, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(onTrayWindowChanged()));
}

void CWQDeamonWidget::onTrayWindowChanged()
{
    QWidget* window = currentWindow();
    if (!window || window->isVisible() || isTrayIconDocked())
        return;
    qCDebug(lcShell, "the tray went: the window hidden into it is shown");
    window->showNormal();
    window->raise();
    window->activateWindow();
}

CWQDeamonWidget::~CWQDeamonWidget()
{
    qCDebug(lcShell, "CWQDeamonWidget::~CWQDeamonWidget()");
    cleanup();
    if (g_deamon == this)
        g_deamon = nullptr;
}

void CWQDeamonWidget::createTrayMenu()
{
    m_trayMenu = new QMenu(this);
    auto addEntry = [this](const QString& text, const QString& toolTip, void (CWQDeamonWidget::*slot)()) {
        QAction* action = m_trayMenu->addAction(text);
        action->setToolTip(toolTip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_settingsAction = addEntry(tr("Settings"), tr("Settings"), &CWQDeamonWidget::onMenuSoftSettings);
    m_trayMenu->addSeparator();
    addEntry(tr("Main Panel"), tr("Main Panel"), &CWQDeamonWidget::onMenuOpenMainWindow);
    m_trayMenu->addSeparator();
    m_onlineAction = addEntry(tr("Online"), tr("Reconnect"), &CWQDeamonWidget::onReLogin);
    m_trayMenu->addSeparator();
    addEntry(tr("Exit(&x)"), tr("Exit"), &CWQDeamonWidget::onMenuExit);
}

bool CWQDeamonWidget::isTrayIconDocked()
{
    const CWQDeamonWidget* deamon = existingInstance();
    return deamon && deamon->m_trayIcon && deamon->m_trayIcon->isVisible()
        && QSystemTrayIcon::isSystemTrayAvailable();
}

QWidget* CWQDeamonWidget::currentWindow() const
{
    if (m_mainWindow)
        return m_mainWindow;
    return m_login;
}

void CWQDeamonWidget::notify(WQNR::NOTIFY_TYPE type)
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(CWQRegistryLink::currentUPlatId(), type, 0, QString());
}

void CWQDeamonWidget::onMenuSoftSettings()
{
    notify(WQNR::NOTIFY_TRAYICON_SETTINGS);
}

void CWQDeamonWidget::onMenuOpenMainWindow()
{
    notify(WQNR::NOTIFY_TRAYICON_ACTIVED);
}

void CWQDeamonWidget::onReLogin()
{
    CWQRegistryLink::setSelectedServer(CWQRegistryLink::currentUPlatId(), false);
}

void CWQDeamonWidget::onScreenCaptureFinished() { }

void CWQDeamonWidget::setChatDialogId(const QString& chatDialogId)
{
    m_chatDialogId = chatDialogId;
}

QString CWQDeamonWidget::getChatDialogId() const
{
    return m_chatDialogId;
}

void CWQDeamonWidget::killMe()
{
    ::_exit(0);
}

// ---- tray picture and unread alert

void CWQDeamonWidget::updateTrayIcon(bool blank)
{
    if (!m_trayIcon)
        return;
    if (blank) {
        m_trayIcon->setIcon(QIcon());
        return;
    }
    if (m_blinkPixmap.isNull()) {
        if (!m_blinkPhoto.isEmpty()) {
            // The head's size, decoded off the window thread: the logo blinks until it is ready.
            m_blinkPixmap = CWQShownPictures::instance()->head(
                CWQRegistryLink::currentUPlatId(), m_blinkPhoto + QStringLiteral("_96"));
        } else if (!m_blinkIcon.isEmpty()) {
            m_blinkPixmap = CWQUtil::getPixmap(m_blinkIcon, true, 0, 0, false);
        }
    }
    if (!m_blinkPixmap.isNull()) {
        m_trayIcon->setIcon(QIcon(m_blinkPixmap));
        return;
    }
    const quint64 uPlatId = CWQRegistryLink::currentUPlatId();
    const bool online = CWQRegistryLink::platformExists(uPlatId)
        && CWQRegistryLink::userStatus(uPlatId) == WQ::WQUserOnline;
    QPixmap logo(online ? QStringLiteral(":/images/logo_online@2x.png")
                        : QStringLiteral(":/images/logo_offline@2x.png"));
    logo.setDevicePixelRatio(qApp->devicePixelRatio());
    m_trayIcon->setIcon(QIcon(logo));
}

bool CWQDeamonWidget::isBlinking() const
{
    return m_blinkTimer && m_blinkTimer->isActive();
}

void CWQDeamonWidget::startUnreadBlink(
    const QString& title, const QString& photoResId, const QString& typeIcon, bool shownNow)
{
    QWidget* window = currentWindow();
    if (!window)
        return;
    if (!(shownNow && window->isVisible())) {
        if (!photoResId.isEmpty()) {
            m_blinkIcon.clear();
            if (m_blinkPhoto != photoResId) {
                m_blinkPixmap = QPixmap();
                m_blinkPhoto = photoResId;
            }
        } else {
            m_blinkPhoto.clear();
            if (m_blinkIcon != typeIcon) {
                m_blinkPixmap = QPixmap();
                m_blinkIcon = typeIcon;
            }
        }
        m_blinkTimer->start();
    }
    flashMainWindow(title);
}

void CWQDeamonWidget::onTrayIconTimer()
{
    updateTrayIcon(m_blinkStep % 2 == 1);
    ++m_blinkStep;
}

void CWQDeamonWidget::flashMainWindow(const QString& title)
{
    QWidget* window = currentWindow();
    if (!window || window->isActiveWindow())
        return;
    // The title names the conversation only while the window waits to be looked at.
    if (!window->property(kTitleBeforeFlash).isValid())
        window->setProperty(kTitleBeforeFlash, window->windowTitle());
    window->setWindowTitle(title.isEmpty() ? tr("VokChat") : title);
    NativeWindow::flash(window);
}

void CWQDeamonWidget::restoreFlashedTitle()
{
    QWidget* window = currentWindow();
    if (!window || !window->isActiveWindow())
        return;
    const QVariant before = window->property(kTitleBeforeFlash);
    if (!before.isValid())
        return;
    window->setWindowTitle(before.toString());
    window->setProperty(kTitleBeforeFlash, QVariant());
}

void CWQDeamonWidget::stopUnreadBlink()
{
    if (m_blinkTimer)
        m_blinkTimer->stop();
    m_blinkPhoto.clear();
    m_blinkIcon.clear();
    m_blinkPixmap = QPixmap();
    updateTrayIcon(false);
    // X11 has no call that stops an urgency hint early: it ends when the window is activated.
}

void CWQDeamonWidget::setUnreadCount(int count)
{
    if (count == 0)
        stopUnreadBlink();
}

void CWQDeamonWidget::onTrayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
    case QSystemTrayIcon::Trigger:
        notify(WQNR::NOTIFY_TRAYICON_ACTIVED);
        break;
    case QSystemTrayIcon::Context:
        qCDebug(lcShell, "Context");
        break;
    case QSystemTrayIcon::Unknown:
        qCDebug(lcShell, "Unknown");
        break;
    case QSystemTrayIcon::MiddleClick:
        break;
    }
}

// ---- notifications

void CWQDeamonWidget::onNotifyRefresh(qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int statCode,
    const QString& statDesc, const QVariantMap& retData)
{
    if (uPlatId != CWQRegistryLink::currentUPlatId())
        return;
    switch (type) {
    case WQNR::NOTIFY_SHOW_LOAD_OK:
        if (!CWQRegistryLink::mainWinShowed()) {
            onLoadOk(uPlatId, statCode);
            // An empty conversation list is explained: a file kept aside, a disk that keeps nothing.
            showNotice(
                m_storeNotice.afterLoad(uPlatId, retData, CWQSettingsGlobal::instance()->getAppPath()));
        }
        break;
    case WQNR::NOTIFY_USERMESSAGE_RECV:
        if (statCode == CWQModuleReqUserMessage::kNotStored)
            showNotice(m_storeNotice.afterNotStored());
        break;
    case WQNR::NOTIFY_REFRESH_MENU_EXIT:
        // Sent from inside a window's close, which the exit sequence deletes: run it once
        // that window's handler has returned.
        QMetaObject::invokeMethod(this, &CWQDeamonWidget::onMenuExit, Qt::QueuedConnection);
        break;
    case WQNR::NOTIFY_REFRESH_INVITE_CONTACT_OUTER:
        if (statCode == 0) {
            CWQShellHooks::instance().runSendInviteDialog();
        } else {
            showMessage(statDesc);
        }
        break;
    default:
        break;
    }
}

void CWQDeamonWidget::onLoadOk(qulonglong uPlatId, int statCode)
{
    if (statCode == 1) {
        showMainWindow();
    } else {
        CWQRegistryLink::syncCountInc(uPlatId);
        if (uPlatId == CWQRegistryLink::currentUPlatId()) {
            const int needed = CWQRegistryLink::orgId(uPlatId) == WQ::WQORGID_VOKARA_CLOUD ? 0 : 1;
            if (CWQRegistryLink::syncCount(uPlatId) >= needed) {
                qCDebug(lcShell, "login ok, show main window");
                showMainWindow();
            }
        }
    }
    // Until the main window is on screen the sign-in window is the user's only window.
    if (m_mainWindow && m_mainWindow->isVisible())
        closeLoginWindowQuietly();
}

void CWQDeamonWidget::storeMainWindowPlace()
{
    const QRect geometry = m_mainWindow->geometry();
    CWQSettingsGlobal::instance()->setMainWinAttr(
        QVariantMap { { QStringLiteral("x"), geometry.x() }, { QStringLiteral("y"), geometry.y() },
            { QStringLiteral("width"), geometry.width() }, { QStringLiteral("height"), geometry.height() },
            { QStringLiteral("visibility"), int(m_mainWindow->windowState()) } });
}

namespace {

// Closes one of the controller's windows and lets it go from the event loop; the next
// request makes it anew.
template <class Window> void retireWindow(Window*& window)
{
    if (!window)
        return;
    // Closed for its own close handling; freed only by CWQRetire, not by a close that deletes.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->close();
    CWQRetire::later(window);
    window = nullptr;
}

}

void CWQDeamonWidget::returnToSignIn(const QString& reason)
{
    CWQAsk::closeAll();
    // Nothing of the account that left stays on screen, its pictures and captures included.
    CWQAccountWindows::retireAll();
    retireWindow(m_pictureShowDialog);
    retireWindow(m_screenCaptureWidget);
    if (m_mainWindow) {
        if (CWQSettingsGlobal::instance()->isMainWinPosInit())
            storeMainWindowPlace();
        restoreHookedWindow();
        CWQRetire::later(m_mainWindow);
        m_mainWindow = nullptr;
    }
    closeLoginWindowQuietly();
    CWQRegistryLink::setMainWinShowed(false);
    CWQRegistryLink::setQuitStatus(false);
    m_login = new CWQLogin(nullptr, 0);
    m_login->switchLoginPage(
        CWQSettingsGlobal::instance()->getLoginType() == CWQSettingsGlobal::LOGIN_TYPE_QRCODE);
    m_login->showNormal();
    m_login->showReason(reason);
    m_onlineAction->setVisible(false);
    m_settingsAction->setVisible(false);
}

void CWQDeamonWidget::closeLoginWindowQuietly()
{
    if (!m_login)
        return;
    m_login->quietClose = true;
    m_login->close();
    CWQRetire::later(m_login);
    m_login = nullptr;
}

void CWQDeamonWidget::showMessage(const QString& text)
{
    // A server's text: the message box shows it as plain text.
    CWQAsk::inform(nullptr, text, this);
}

void CWQDeamonWidget::showNotice(const QString& text)
{
    if (text.isEmpty())
        return;
    auto* box = new CWQMessageBoxDialog;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("storeNotice"));
    box->setMessage(text);
    box->show();
}

void CWQDeamonWidget::onNotifyUserStatus(qulonglong uPlatId, WQ::WQUserStatus userStatus, const QString&)
{
    if (uPlatId != CWQRegistryLink::currentUPlatId() && !CWQRegistryLink::quitStatus())
        return;
    qCDebug(lcShell) << "CWQDeamonWidget:onNotifyUserStatus 1:" << int(userStatus);
    if (userStatus == WQ::WQUserQuitApp)
        return;
    if (m_onlineAction) {
        m_onlineAction->setVisible(userStatus == WQ::WQUserOffline && CWQRegistryLink::mainWinShowed()
            && !CWQRegistryLink::quitStatus());
    }
    updateTrayIcon(false);
}

// ---- window switch

void CWQDeamonWidget::showMainWindow()
{
    // The windows of the account that was signed in before (a forced sign-out leaves them
    // until the next sign-in) go with it.
    CWQAccountWindows::retireAll();
    CWQRegistryLink::setMainWinShowed(true);
    stopUnreadBlink();

    QWidget* current = currentWindow();
    QScreen* screen = current ? current->screen() : QGuiApplication::primaryScreen();
    QRect area(QPoint(),
        QSize(CWQSettingsGlobal::instance()->getScreenWidth(),
            CWQSettingsGlobal::instance()->getScreenHeight()));
    if (current && screen)
        area = screen->availableGeometry();
    const QSize available = area.size();

    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    const bool attributesStored = settings->isMainWinPosInit();
    // Only a main window's place is the main window's: after a sign-out the current window
    // is the sign-in window, and the place was kept when the main window went.
    if (attributesStored && m_mainWindow)
        storeMainWindowPlace();
    restoreHookedWindow();
    if (m_pictureShowDialog)
        m_pictureShowDialog->close();
    retireWindow(m_mainWindow);
    clearPictureCaches();

    // Its tabs come from the subsystems installed after the sign-in window's first paint.
    CWQStartup::ensureWired();
    m_mainWindow = new CWQMainTabWindow;
    afterMainWinCompleted(screen);

    const QSize minimum = CWQMainWindowHook::minimumSizeFor(available);
    const CWQMainWindowHook::Placement place
        = CWQMainWindowHook::placement(attributesStored, settings->getMainWinAttr().toMap(), available);
    if (!attributesStored) {
        // Placed once, before it maps, centred on the screen it opens on: not over the sign-in
        // window it replaces, which goes at once, nor kept above it by the window manager.
        const QRect geometry = place.geometry.translated(area.topLeft());
        settings->setMainWinAttr(QVariantMap { { QStringLiteral("x"), geometry.x() },
            { QStringLiteral("y"), geometry.y() }, { QStringLiteral("width"), geometry.width() },
            { QStringLiteral("height"), geometry.height() },
            { QStringLiteral("visibility"), int(m_mainWindow->windowState()) } });
        m_mainWindow->setGeometry(geometry);
        m_mainWindow->showNormal();
    } else if (place.maximized) {
        m_mainWindow->showMaximized();
    } else {
        m_mainWindow->setGeometry(place.geometry);
        m_mainWindow->showNormal();
    }
    m_mainWindow->setMinimumSize(minimum);
    m_mainWindow->activateWindow();

    if (!m_timersStarted)
        startMainTimers();
    m_onlineAction->setVisible(false);
    m_settingsAction->setVisible(true);
}

void CWQDeamonWidget::startMainTimers()
{
    m_timersStarted = true;
    // An account is signed in now: what a crash of an earlier run left goes to its service.
    CWQCrashReport::uploadLeftByCrash(CWQSettingsGlobal::instance()->getAppPath());
    m_autoLoginTimerId = startTimer(kAutoLoginDelayMs);
    m_clearTimer = new QTimer;
    m_clearTimer->setInterval(kClearIntervalMs);
    connect(m_clearTimer, &QTimer::timeout, this, &CWQDeamonWidget::onClearTimer);
    m_clearTimer->start();
    m_updateTimer = new QTimer;
    m_updateTimer->setInterval(kUpdateIntervalMs);
    connect(m_updateTimer, &QTimer::timeout, this, &CWQDeamonWidget::onCheckUpdateTimer);
    m_updateTimer->start();
}

void CWQDeamonWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autoLoginTimerId)
        return QWidget::timerEvent(event);
    killTimer(m_autoLoginTimerId);
    m_autoLoginTimerId = 0;
    CWQRegistryLink::autoLoginOthers();
}

void CWQDeamonWidget::onClearTimer()
{
    CWQRegistryLink::clearDecDir();
}

void CWQDeamonWidget::onCheckUpdateTimer()
{
    CWQRegistryLink::queryUpdatePackage(QStringLiteral("reqTagTimer"));
}

void CWQDeamonWidget::clearPictureCaches()
{
    if (CWQResUIThread* loader = CWQResUIThread::instance())
        loader->clearData();
    QPixmapCache::clear();
    CWQUtil::clearPixmapCache();
}

QMediaPlayer* CWQDeamonWidget::getMediaPlayer()
{
    if (!m_mediaPlayer)
        m_mediaPlayer = new QMediaPlayer;
    return m_mediaPlayer;
}

QWidget* CWQDeamonWidget::getPictureShowDialog()
{
    if (!m_pictureShowDialog && CWQShellHooks::instance().createPictureShowDialog)
        m_pictureShowDialog = CWQShellHooks::instance().createPictureShowDialog();
    return m_pictureShowDialog;
}

// ---- exit

void CWQDeamonWidget::retireWindows()
{
    // The exit may come from inside a question's or a menu's loop of one of these windows:
    // closed first, that loop returns into frames that are still there; the windows go once
    // control is back in the application's own loop.
    CWQAsk::closeAll();
    if (m_login)
        m_login->quietClose = true;
    retireWindow(m_login);
    if (m_mainWindow)
        restoreHookedWindow();
    retireWindow(m_mainWindow);
    // The controller's own viewers, which a menu or a box of theirs may be running from.
    retireWindow(m_pictureShowDialog);
    retireWindow(m_screenCaptureWidget);
}

void CWQDeamonWidget::cleanup()
{
    CWQAccountWindows::retireAll();
    if (m_login) {
        m_login->quietClose = true;
        m_login->close();
        delete m_login;
        m_login = nullptr;
    }
    if (m_mainWindow) {
        restoreHookedWindow();
        m_mainWindow->close();
        delete m_mainWindow;
        m_mainWindow = nullptr;
    }
    if (m_trayIcon) {
        m_trayIcon->hide();
        delete m_trayIcon;
        m_trayIcon = nullptr;
    }
    // The socket goes before the lock: a start that takes the lock then finds no socket
    // of ours in the way and serves its own.
    m_server.close();
    m_instanceMutex.release();
    delete m_pictureShowDialog;
    m_pictureShowDialog = nullptr;
    delete downloader;
    downloader = nullptr;
    delete downloadUpdateDlg;
    downloadUpdateDlg = nullptr;
    delete m_screenCaptureWidget;
    m_screenCaptureWidget = nullptr;
    for (QTimer** timer : { &m_blinkTimer, &m_clearTimer, &m_updateTimer }) {
        if (*timer) {
            (*timer)->stop();
            delete *timer;
            *timer = nullptr;
        }
    }
    if (m_autoLoginTimerId) {
        killTimer(m_autoLoginTimerId);
        m_autoLoginTimerId = 0;
    }
    if (m_mediaPlayer) {
        m_mediaPlayer->stop();
        delete m_mediaPlayer;
        m_mediaPlayer = nullptr;
    }
    clearAllShotcurt();
    clearPictureCaches();
}

void CWQDeamonWidget::onMenuExit()
{
    // Taken once: a signal, the X server's loss and the menu may all ask, in any state.
    if (std::exchange(m_exitTaken, true))
        return;
    qCDebug(lcShell, "CWQDeamonWidget::onMenuExit()");
    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.deleteContactHoverCard();
    retireWindows();
    cleanup();
    onClearTimer();
    notify(WQNR::NOTIFY_REFRESH_MAINWINDOWQUIT);
    endSession();
    // Nothing of the data side may reach the controller once the platforms are gone.
    disconnect(CWQNotifyCenter::instance(), nullptr, this, nullptr);

    close();
    hooks.releasePdfLibrary();
    hooks.deleteClipBoardInfo();
    CKLFaceData::destroyInstance();
    CWQUtil::destroyInstance();
    QCoreApplication::exit(0);
}

void CWQDeamonWidget::endSessionWithoutWindows()
{
    if (std::exchange(m_exitTaken, true))
        return;
    qCDebug(lcShell, "CWQDeamonWidget::endSessionWithoutWindows()");
    // No window may change from here on (they end with the process): nothing of the data
    // side reaches them while the accounts sign out.
    disconnect(CWQNotifyCenter::instance(), nullptr, nullptr, nullptr);
    endSession();
}

void CWQDeamonWidget::endSession()
{
    const bool wasQuitting = CWQRegistryLink::quitStatus();
    CWQRegistryLink::setQuitStatus(true);
    // Tasks already running use the platforms, the loader and the singletons deleted
    // afterwards: let them finish first, and stop the picture loader the same way.
    CWQFetchGate::instance()->stop();
    QThreadPool::globalInstance()->clear();
    QThreadPool::globalInstance()->waitForDone();
    CWQShellHooks::instance().endPictureLoaders();
    if (CWQResUIThread* loader = CWQResUIThread::instance()) {
        loader->clearData();
        loader->stop();
        loader->wait();
    }
    if (!wasQuitting)
        CWQRegistryLink::removeAllPlat(false);
}
