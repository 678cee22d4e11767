/*
 * Starts a companion program and tracks it through m_launcher, which is set from the launch until
 * it fails or finishes. of() finds or makes the object for a main window, and launchOrActivate()
 * decides by m_launcher between a new start and activate(). The failed and finished signals clear
 * the pointer, which makes the next request a fresh start.
 */
#include "shell/CWQPemtoLauncher.h"

#include "modules/CWQBuilder.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/desktop/SiblingLauncher.h"
#include "platform/desktop/X11WindowLookup.h"
#include "shell/CWQShellLog.h"
#include "shell/CWQShellSettings.h"
#include "shell/CWQStartup.h"
#include "shell/widgets/CWQAsk.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>

namespace {

constexpr int kKillWaitMs = 100;

} // namespace

CWQPemtoLauncher::CWQPemtoLauncher(QWidget* mainWindow)
    : QObject(mainWindow)
{
    setObjectName(QStringLiteral("CWQPemtoLauncher"));
}

CWQPemtoLauncher::~CWQPemtoLauncher()
{
    // After a finish or a failure the pointer is null and there is nothing left to end.
    if (m_launcher) {
        m_launcher->kill(kKillWaitMs);
        qCDebug(lcShell) << "_pemtoProcess kill";
    }
}

CWQPemtoLauncher* CWQPemtoLauncher::of(QWidget* mainWindow)
{
    // An empty name matches whatever the object is called, so the search goes by type, and only
    // among the window's direct children.
    auto* launcher = mainWindow->findChild<CWQPemtoLauncher*>(QString(), Qt::FindDirectChildrenOnly);
    return launcher ? launcher : new CWQPemtoLauncher(mainWindow);
}

QString CWQPemtoLauncher::launcherPath()
{
    return CWQShellSettings::value(QStringLiteral("Pemto/launcherPath"),
        CWQStartup::companionFolder() + QStringLiteral("/pemtoware/PemtoIDEManger"))
        .toString();
}

QString CWQPemtoLauncher::windowTitle()
{
    return CWQShellSettings::value(QStringLiteral("Pemto/windowTitle"), QStringLiteral("Pemto")).toString();
}

QStringList CWQPemtoLauncher::arguments(const QString& userName)
{
    CWQBuilder* builder = CWQBuilder::instance();
    QString server;
    // When the platform is not found these defaults stay, and the last two arguments become an
    // empty string and "0".
    int manager = 0;
    // With no current platform any more (a forced sign-out) the organisation's values are empty.
    builder->withPlatform(builder->getCurrentUPlatId(), [&](CWQUniPlatManager* platform) {
        // The callback fills locals that are read right after the call, so it relies on
        // withPlatform running it before returning.
        server = platform->serverInfo().serverAttr.pemtowareServer;
        manager = platform->_isPemtowareManager.load();
    });
    // The values go by position: an empty user name or server still takes its place in the list.
    return { QStringLiteral("pemtoware.exe"), builder->getCurrentUserUniId(),
        builder->getCurrentRecordDomain(), userName, server, QString::number(manager) };
}

bool CWQPemtoLauncher::isHeld() const
{
    return m_launcher != nullptr;
}

void CWQPemtoLauncher::showMessage(const QString& text)
{
    CWQAsk::inform(nullptr, text, this);
}

void CWQPemtoLauncher::launchOrActivate(const QString& userName)
{
    if (m_launcher) {
        activate();
        return;
    }
    const QString path = launcherPath();
    // isFile is false for a missing path and for a folder alike, so both end here before a
    // launcher object exists.
    if (!QFileInfo(path).isFile()) {
        showMessage(tr("Vokara software was damaged, please reinstall it"));
        return;
    }
    const QStringList args = arguments(userName);
    qCDebug(lcShell) << "Pemto arguments:" << args;
    m_launcher = new SiblingLauncher(this);
    // The start is followed through signals: the window never waits for the launcher.
    connect(m_launcher, &SiblingLauncher::started, this, [this] { emit launched(true); });
    connect(m_launcher, &SiblingLauncher::failed, this, [this](QProcess::ProcessError error) {
        qCDebug(lcShell) << "CWQMainTabWindow::onPemtoError error:" << error;
        // A launcher that never started is dropped, so the next request may start it again.
        m_launcher->deleteLater();
        // The deletion is deferred because this runs inside a signal of the launcher itself. The
        // pointer is cleared before launched goes out, so a receiver that asks again at once gets
        // a new start.
        m_launcher = nullptr;
        emit launched(false);
    });
    connect(m_launcher, &SiblingLauncher::errorOccurred, this, &CWQPemtoLauncher::onPemtoError);
    connect(m_launcher, &SiblingLauncher::finished, this, &CWQPemtoLauncher::onPemtoFinished);
    if (!m_launcher->start(path, args)) {
        // If the failed handler already ran during start(), the pointer is null here and the
        // delete does nothing.
        delete m_launcher;
        m_launcher = nullptr;
        showMessage(tr("Vokara software was damaged, please reinstall it"));
    }
}

// Needs m_launcher set, which launchOrActivate() checks first. The window found by process is only
// logged; without a window of the right title, nothing is brought forward.
void CWQPemtoLauncher::activate()
{
    const X11WindowLookup windows;
    const X11WindowLookup::WindowId byProcess = windows.windowOfProcess(m_launcher->processId());
    qCDebug(lcShell) << "_pemtoProcess GetHwndByProcessId hwnd:" << byProcess;
    const X11WindowLookup::WindowId byTitle = windows.windowByTitle(windowTitle());
    qCDebug(lcShell) << "_pemtoProcess FindWindow hwnd:" << byTitle;
    // As on Windows, the window brought forward is the one found by its title.
    if (byTitle)
        windows.activate(byTitle);
}

void CWQPemtoLauncher::onPemtoFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(lcShell) << "CWQMainTabWindow::onPemtoFinished exitCode:" << exitCode
                     << "exitStatus:" << exitStatus;
    // The failed handler may have cleared the pointer already, hence the check.
    if (m_launcher) {
        m_launcher->deleteLater();
        m_launcher = nullptr;
    }
}

// Only logs; dropping the launcher is left to the failed and finished handlers.
void CWQPemtoLauncher::onPemtoError(QProcess::ProcessError error)
{
    qCDebug(lcShell) << "CWQMainTabWindow::onPemtoError error:" << error;
}
