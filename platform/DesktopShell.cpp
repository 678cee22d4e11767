#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace {

// How long a launcher has to fail before the file counts as taken by a program.
constexpr int kLauncherVerdictMs = 5000;

bool startXdgOpen(const QString& target)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), { target });
}

} // namespace

bool DesktopShell::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url) || startXdgOpen(url.toString(QUrl::FullyEncoded));
}

void DesktopShell::openFile(const QString& path, const std::function<void(bool)>& verdict)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    auto tryDesktopServices
        = [url, verdict, named = !path.isEmpty()] { verdict(named && QDesktopServices::openUrl(url)); };
    if (path.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        tryDesktopServices();
        return;
    }
    // xdg-open is what the desktop services would start, yet they never hear how it ended:
    // started here, an early failure tells that no program takes the file. After a while the
    // program it started runs on (xdg-open may wait for it), and its exit tells nothing.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({ url.toString(QUrl::FullyEncoded) });
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, verdict](bool opened) {
        if (!*answered) {
            *answered = true;
            verdict(opened);
        }
    };
    QTimer::singleShot(kLauncherVerdictMs, process, [answer] { answer(true); });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
        [process, answer](int exitCode, QProcess::ExitStatus status) {
            answer(status == QProcess::NormalExit && exitCode == 0);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, answered, tryDesktopServices](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            if (!*answered) {
                *answered = true;
                tryDesktopServices();
            }
            process->deleteLater();
        });
    process->start();
}

void DesktopShell::showInFolder(const QString& path, const std::function<void(bool)>& verdict)
{
    const QFileInfo info(path);
    // A folder is opened as a file is: the desktop's handler for folders, a file manager.
    auto openFolder = [verdict](const QString& folder) { openFile(folder, verdict); };
    if (!info.exists()) {
        openFolder(info.absolutePath());
        return;
    }
    // The file managers' own "show items" call; dbus-send splits arrays at commas,
    // so they are escaped inside the address.
    QString item = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    item.replace(QLatin1Char(','), QStringLiteral("%2C"));
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("dbus-send"));
    process->setArguments({ QStringLiteral("--session"), QStringLiteral("--print-reply"),
        QStringLiteral("--reply-timeout=3000"), QStringLiteral("--dest=org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1.ShowItems"), QStringLiteral("array:string:") + item,
        QStringLiteral("string:") });
    const QString folder = info.absolutePath();
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
        [process, folder, openFolder, verdict](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0)
                openFolder(folder);
            else
                verdict(true);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, folder, openFolder](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                openFolder(folder);
                process->deleteLater();
            }
        });
    process->start();
}
