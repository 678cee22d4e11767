#include "platform/DesktopShell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace {

bool startXdgOpen(const QString& target)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), { target });
}

bool openFolder(const QString& folder)
{
    const QUrl url = QUrl::fromLocalFile(folder);
    return QDesktopServices::openUrl(url) || startXdgOpen(url.toString(QUrl::FullyEncoded));
}

} // namespace

bool DesktopShell::openUrl(const QUrl& url)
{
    if (!url.isValid() || url.isEmpty())
        return false;
    return QDesktopServices::openUrl(url) || startXdgOpen(url.toString(QUrl::FullyEncoded));
}

bool DesktopShell::openFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void DesktopShell::showInFolder(const QString& path)
{
    const QFileInfo info(path);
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
        [process, folder](int exitCode, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || exitCode != 0)
                openFolder(folder);
            process->deleteLater();
        });
    QObject::connect(
        process, &QProcess::errorOccurred, process, [process, folder](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                openFolder(folder);
                process->deleteLater();
            }
        });
    process->start();
}
