// The controller's services to other windows: single instance and hand-over, global hot
// keys, native window services, file dialogs and the network proxy.
#include "shell/CWQDeamonWidget.h"

#include "core/CWQCommonFile.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "platform/desktop/NativeWindow.h"
#include "platform/desktop/QxtGlobalShortcut.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/CWQTcpTestConnect.h"
#include "shell/CWQLogin.h"
#include "shell/CWQMainTabWindow.h"
#include "shell/CWQMainWindowHook.h"
#include "shell/CWQRegistryLink.h"
#include "shell/CWQShellHooks.h"
#include "shell/CWQShellLog.h"
#include "shell/widgets/CWQAsk.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMenu>
#include <QNetworkProxy>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace {
// Both ends of the hand-over share this prefix: startUp puts it before the dialog id and
// onReceiveWeb strips it. "dialogId=abc" yields "abc"; a bare "dialogId=", or a message without
// the prefix, yields an empty id.
const QString kHandOverPrefix = QStringLiteral("dialogId=");
} // namespace

// ---- single instance

bool CWQDeamonWidget::startUp()
{
    m_onlineAction->setVisible(false);
    m_settingsAction->setVisible(false);
    // A failed lock has two outcomes. If another process holds it, the dialog id goes to that
    // process and startUp returns false before it has made a window. If the lock failed for
    // another reason, start-up goes on and still ends with true.
    if (!m_instanceMutex.tryLock(kInstanceMutexName)) {
        if (m_instanceMutex.heldElsewhere()) {
            QLocalSocket socket;
            socket.connectToServer(CMyServer::socketPath(kInstanceServerName));
            if (socket.waitForConnected(kHandOverWaitMs)) {
                socket.write((kHandOverPrefix + m_chatDialogId).toUtf8());
                // startUp blocks here and cannot count on an event loop to send the buffered
                // bytes, so they are flushed and waited for before the socket closes. Connecting
                // and writing may each take up to kHandOverWaitMs.
                socket.flush();
                socket.waitForBytesWritten(kHandOverWaitMs);
                socket.disconnectFromServer();
            }
            socket.close();
            return false;
        }
        // Without a lock file the client still runs; only the single-instance guard is lost.
        qCWarning(lcShell) << "single-instance lock unavailable:" << m_instanceMutex.errorString();
    }
    // Served only by the lock's holder, from after it took the lock.
    m_server.listen(kInstanceServerName);
    // The login window has to exist before the two proxy notices below, which are both given it as
    // their window.
    m_login = new CWQLogin(nullptr, 0);
    m_login->switchLoginPage(
        CWQSettingsGlobal::instance()->getLoginType() == CWQSettingsGlobal::LOGIN_TYPE_QRCODE);
    m_login->showNormal();
    // An older version's proxy password that no store took is gone since the last start.
    if (CWQSettingsGlobal::instance()->proxySecrets()->takePasswordsToRetype()) {
        qCWarning(lcShell) << "the proxy password of an older version was not kept: it must be typed again";
        CWQAsk::inform(m_login, proxyPasswordToRetypeText(), this);
    }
    // A proxy password set in the last run that the keyring never took (it stayed locked).
    if (CWQSettingsGlobal::instance()->proxySecrets()->takePasswordsNotSaved()) {
        qCWarning(lcShell) << "the proxy password set in the last run did not reach the keyring";
        CWQAsk::inform(m_login, proxyPasswordNotSavedText(), this);
    }
    // Shown also without a tray: the icon docks when one appears later.
    m_trayIcon->setVisible(true);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qCWarning(lcShell, "no system tray yet: the tray icon docks when one appears");
    return true;
}

QString CWQDeamonWidget::proxyPasswordToRetypeText()
{
    return tr("No secret store runs on this desktop: the proxy password an older version saved "
              "could not be kept. Type it again in the network settings.");
}

QString CWQDeamonWidget::proxyPasswordNotSavedText()
{
    return tr("The proxy password set last time was not saved: the keyring stayed locked, or did not "
              "answer, until the program ended. Type it again in the network settings.");
}

// Handles a text in the form startUp writes to the socket. Without an id it only brings the
// current window forward. With one, the chat is announced through the notify centre if the
// platform exists and its local data is ready; otherwise the id is stored.
void CWQDeamonWidget::onReceiveWeb(const QString& message)
{
    qCDebug(lcShell) << "onReceiveWeb input dialogId:" << message;
    const QString dialogId
        = message.startsWith(kHandOverPrefix) ? message.mid(kHandOverPrefix.size()) : QString();
    qCDebug(lcShell) << "onReceiveWeb input realDialogId:" << dialogId;
    if (dialogId.isEmpty()) {
        if (QWidget* window = currentWindow()) {
            // showNormal would shrink a maximised window to its restored size, hence the two
            // cases. Either call also brings back a minimised window.
            if (window->isMaximized())
                window->showMaximized();
            else
                window->showNormal();
            window->raise();
            window->activateWindow();
        }
        return;
    }
    const quint64 uPlatId = CWQRegistryLink::currentUPlatId();
    if (CWQRegistryLink::platformExists(uPlatId) && CWQRegistryLink::localDataReady(uPlatId)) {
        CWQNotifyCenter::instance()->wqNotifyRefresh(uPlatId, WQNR::NOTIFY_OPEN_CHAT_FROM_WEB, 0, dialogId);
        return;
    }
    // There is one slot for a waiting id, so a later one replaces it: "a" followed by "b" leaves
    // "b".
    m_chatDialogId = dialogId;
}

// ---- hot keys

void CWQDeamonWidget::createHotKeys()
{
    // The stored key texts are parsed as NativeText here and again in reRegister. The two places
    // must agree, or the same setting could give different keys at start and after a change.
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    m_screenShortcut = new QxtGlobalShortcut(
        QKeySequence::fromString(settings->getInterceptScreenShortcut(), QKeySequence::NativeText), this);
    connect(m_screenShortcut, &QxtGlobalShortcut::activated, this,
        &CWQDeamonWidget::onScreenshotShortcutActivated);
    m_openShortcut = new QxtGlobalShortcut(
        QKeySequence::fromString(settings->getOpenVokaraShortcut(), QKeySequence::NativeText), this);
    connect(m_openShortcut, &QxtGlobalShortcut::activated, this, &CWQDeamonWidget::onChatListOpenActivated);
}

// Accepts null and a shortcut that holds no key, so it may be called repeatedly. Only the key is
// given up: the object and its activated connection stay, and reRegister can set a key later
// without connecting again.
void CWQDeamonWidget::releaseShortcut(QxtGlobalShortcut* shortcut)
{
    if (shortcut && shortcut->isRegistered())
        shortcut->unsetShortcut();
}

// The old key is released before the new one is requested. The result tells whether the new key
// was taken; on false the old one is not put back. A shortcut that createHotKeys has not made yet
// also gives false.
bool CWQDeamonWidget::reRegister(QxtGlobalShortcut* shortcut, const QString& keyText)
{
    if (!shortcut)
        return false;
    releaseShortcut(shortcut);
    return shortcut->setShortcut(QKeySequence::fromString(keyText, QKeySequence::NativeText));
}

bool CWQDeamonWidget::setScreenShotcut()
{
    return reRegister(m_screenShortcut, CWQSettingsGlobal::instance()->getInterceptScreenShortcut());
}

bool CWQDeamonWidget::setOpenShotcut()
{
    return reRegister(m_openShortcut, CWQSettingsGlobal::instance()->getOpenVokaraShortcut());
}

void CWQDeamonWidget::clearAllShotcurt()
{
    releaseShortcut(m_screenShortcut);
    releaseShortcut(m_openShortcut);
}

// Nothing happens until the main window has been shown, nor while the capture widget is visible,
// so pressing the key again during a capture has no effect. The widget is made on first use and
// kept for later captures.
void CWQDeamonWidget::onScreenshotShortcutActivated()
{
    if (!CWQRegistryLink::mainWinShowed())
        return;
    CWQShellHooks& hooks = CWQShellHooks::instance();
    if (!m_screenCaptureWidget && hooks.createScreenCaptureWidget)
        m_screenCaptureWidget = hooks.createScreenCaptureWidget();
    if (!m_screenCaptureWidget || m_screenCaptureWidget->isVisible())
        return;
    QWidget* window = currentWindow();
    if (!window)
        return;
    QWidget* minimised = nullptr;
    Qt::WindowStates state = Qt::WindowNoState;
    if (CWQSettingsGlobal::instance()->isHideWhenCapture() && window->isActiveWindow()) {
        // The state is read before minimising, because afterwards it would contain the minimised
        // flag. If no window was minimised here, startCapture receives a null window and
        // WindowNoState.
        state = window->windowState();
        window->showMinimized();
        minimised = window;
    }
    hooks.startCapture(m_screenCaptureWidget, minimised, state);
}

// Sends the tray icon's notification; the shortCut entry marks it as coming from the key.
void CWQDeamonWidget::onChatListOpenActivated()
{
    CWQNotifyCenter::instance()->wqNotifyRefresh(CWQRegistryLink::currentUPlatId(),
        WQNR::NOTIFY_TRAYICON_ACTIVED, 0, QString(), QVariantMap { { QStringLiteral("shortCut"), true } });
}

// ---- native window services

void CWQDeamonWidget::afterMainWinCompleted(QScreen* screen)
{
    if (!m_mainWindow)
        return;
    // The hook itself is not kept in a member. restoreHookedWindow and onMainWindowScreenChanged
    // look for it among the main window's direct children, so it has to stay parented there.
    auto* hook = new CWQMainWindowHook(m_mainWindow, screen, m_mainWindow->titleHeight());
    m_hookedWindow = hook->window();
    // Escape hides the main window instead of closing it.
    m_mainWindow->m_escapeCloses = false;
}

void CWQDeamonWidget::restoreHookedWindow()
{
    if (m_mainWindow) {
        // findChildren returns a list of its own, so deleting a hook, which takes it out of the
        // main window's children, does not disturb the loop.
        for (CWQMainWindowHook* hook :
            m_mainWindow->findChildren<CWQMainWindowHook*>(QString(), Qt::FindDirectChildrenOnly))
            delete hook;
    }
    m_hookedWindow.clear();
}

void CWQDeamonWidget::onMainWindowScreenChanged(QScreen* screen)
{
    if (!m_mainWindow)
        return;
    if (auto* hook = m_mainWindow->findChild<CWQMainWindowHook*>(QString(), Qt::FindDirectChildrenOnly))
        hook->onScreenChanged(screen);
}

void CWQDeamonWidget::watchScreens()
{
    // A monitor that comes or goes, or changes its size, changes what is on a screen; the
    // windows are looked at once the change has settled (a monitor unplugged removes one screen
    // and resizes another).
    const auto changed = [this] {
        // The flag merges a burst of signals. If one unplugged monitor emits screenRemoved and two
        // geometry changes, the first queues the timer and the other two return here, giving one
        // check. The flag is cleared before that check, so a change arising during it queues
        // another.
        if (m_screensLookedAtSoon)
            return;
        m_screensLookedAtSoon = true;
        QTimer::singleShot(0, this, [this] {
            m_screensLookedAtSoon = false;
            onScreenCountChanged(QGuiApplication::screens().size());
        });
    };
    const auto watch = [this, changed](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, changed);
        connect(screen, &QScreen::availableGeometryChanged, this, changed);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // The geometry signals belong to each QScreen, so a screen added later needs its own
    // connections, or its size changes would go unnoticed.
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, changed](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
}

// The count passed in is not used: each call tests the windows' positions against the present
// screens. Without a primary screen there is nowhere to move them, so it returns at once.
void CWQDeamonWidget::onScreenCountChanged(int)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const QRect available = primary->availableGeometry();
    QWidget* current = currentWindow();
    // Every window of the program, boxes and cards too: one left on a monitor that went has
    // its buttons out of reach. One is within reach while both its top-left corner (its title)
    // and its bottom-right corner (its buttons) lie on a screen.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The 1 x 1 rectangle starts and ends on the same pixel, which lets the same helper test
        // the top-left corner alone. The controller itself, hidden or minimised windows, popups
        // and tooltips keep their place.
        const QRect geometry = window->geometry();
        if (window == this || !window->isVisible() || window->isMinimized()
            || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip
            || (CWQUtil::isOnAnyScreen(geometry)
                && CWQUtil::isOnAnyScreen(QRect(geometry.topLeft(), QSize(1, 1)))))
            continue;
        window->setGeometry(CWQMainWindowHook::broughtBack(geometry, available, window == current));
        if (window == current)
            window->showNormal();
    }
}

void CWQDeamonWidget::windowMove()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // The window that moves is the one holding the keyboard focus, which need not be the main
    // window.
    NativeWindow::startMove(focus->window()->windowHandle());
}

void CWQDeamonWidget::onSwitchLoginComplete()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("loginWindowObj")) {
            // winId() forces the native window into being; before that windowHandle() may be null.
            // A 300 x 400 window gets a rounded region from (3, 3) sized 297 x 397, so it reaches
            // the right and bottom edges and leaves out 3-pixel strips at the left and top.
            window->winId();
            NativeWindow::setRoundRegion(
                window->windowHandle(), QRect(QPoint(3, 3), window->size() - QSize(3, 3)), 20, 20);
            return;
        }
    }
}

// Only switching off is handled; true changes nothing. The settings window is set aside in the
// loop and treated last, then raised, so that clearing the flag on the other windows does not
// leave it beneath them.
void CWQDeamonWidget::changeTopMost(bool bTopMost)
{
    if (bTopMost)
        return;
    QWidget* settingsWindow = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this)
            continue;
        if (window->objectName() == QLatin1String("sysSetWindowObj"))
            settingsWindow = window;
        else
            NativeWindow::setStaysOnTop(window, false);
    }
    if (settingsWindow) {
        NativeWindow::setStaysOnTop(settingsWindow, false);
        settingsWindow->raise();
    }
}

// ---- file dialogs

QString CWQDeamonWidget::openFileFilter(int type)
{
    if (type == 0)
        return tr("All Files") + QStringLiteral("(*)");
    if (type == 1)
        return tr("Images") + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp)");
    return QString();
}

QString CWQDeamonWidget::returnedPath(const QString& localFile)
{
    return QUrl::fromLocalFile(QFileInfo(localFile).absoluteFilePath()).toString();
}

void CWQDeamonWidget::getOpenFilePaths(QWidget* mainWindow, int type, bool isMulti, const QObject* context,
    std::function<void(const QStringList&)> chosen)
{
    QWidget* owner = mainWindow ? mainWindow : currentWindow();
    // Both dialog kinds end in this function. A single choice is wrapped into a one-item list, so
    // the conversion to URLs exists once.
    auto answer = [chosen = std::move(chosen)](const QStringList& files) {
        QStringList paths;
        for (const QString& file : files) {
            paths << returnedPath(file);
            qCDebug(lcShell) << "curPath:" << paths.last();
        }
        chosen(paths);
    };
    QFileDialog* dialog = isMulti
        ? CWQAsk::openFiles(owner, QString(), QString(), openFileFilter(type), context, answer)
        : CWQAsk::openFile(owner, QString(), QString(), openFileFilter(type), context,
            [answer](const QString& file) { answer({ file }); });
    dialog->setOption(QFileDialog::DontResolveSymlinks);
}

void CWQDeamonWidget::getOpenFilePath(
    QWidget* mainWindow, int type, const QObject* context, std::function<void(const QString&)> chosen)
{
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    getOpenFilePaths(mainWindow, type, false, context,
        [chosen = std::move(chosen)](const QStringList& paths) { chosen(paths.value(0)); });
}

QString CWQDeamonWidget::proposedSavePath(const QString& srcFile, bool bAll)
{
    // The name as a download writes it: never a dot-file, a path or a runnable ending of the
    // sender's choosing.
    const QString name = CWQCommon::safeFileName(QFileInfo(srcFile).fileName());
    QString folder;
    // The remembered folder is proposed only with bAll, and only while it still exists; the
    // desktop replaces it otherwise. Without bAll the proposal starts in the pictures folder, even
    // though saveChosenFile remembers the folder in both cases.
    if (bAll) {
        folder = CWQSettingsGlobal::instance()->getSaveAsDocPath();
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    } else {
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    }
    // saveChosenFile stores folders with their final slash, so it is cut before joining:
    // "/home/a/" and "x.png" give "/home/a/x.png". A folder of "/" becomes empty and still gives
    // "/x.png".
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/') + name;
}

QString CWQDeamonWidget::saveChosenFile(const QString& srcFile, const QString& chosenPath, bool bSaveNow)
{
    if (chosenPath.isEmpty())
        return QString();
    // With bSaveNow the copy has to succeed before the folder is remembered; a failed copy returns
    // an empty path, just as an empty choice does. Without it nothing is written here and the
    // caller only gets the path.
    if (bSaveNow && !CWQUtil::copyFileOverwrite(srcFile, chosenPath))
        return QString();
    // The slash is kept: "/home/a/x.png" gives "/home/a/".
    const QString folder = chosenPath.left(chosenPath.lastIndexOf(QLatin1Char('/')) + 1);
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    if (settings->getSaveAsDocPath() != folder)
        settings->setSaveAsDocpath(folder);
    return chosenPath;
}

void CWQDeamonWidget::saveFile(const QString& srcFile, bool bAll, bool bSaveNow, const QObject* context,
    std::function<void(const QString&)> saved)
{
    const QString filter = bAll ? tr("All Files(*.*)") : tr("PNG (*.png)");
    CWQAsk::saveFile(nullptr, tr("Save As"), proposedSavePath(srcFile, bAll), filter, context,
        [srcFile, bSaveNow, saved = std::move(saved)](
            const QString& chosen) { saved(saveChosenFile(srcFile, chosen, bSaveNow)); });
}

// ---- network proxy

void CWQDeamonWidget::setNetworkProxy(
    int type, const QString& hostName, ushort port, const QString& user, const QString& password)
{
    CWQNetworkProxy::setApplicationProxy(CWQNetworkProxy::make(type, hostName, port, user, password));
}

void CWQDeamonWidget::testNetworkProxy(
    int type, const QString& hostName, ushort port, const QString& user, const QString& password)
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    // The proxy is built just as in setNetworkProxy, but it is handed only to the test connection
    // to the configured server; this method does not change the application's proxy.
    CWQTcpTestConnect::start(CWQNetworkProxy::make(type, hostName, port, user, password),
        settings->getServerIp(), settings->getServerPort());
}
