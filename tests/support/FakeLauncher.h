#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

// A stand-in for xdg-open, the desktop's launcher: notes what it was asked to open, then
// answers as a desktop would for a file and for a folder (the codes given; 0 opened it).
namespace FakeLauncher {

// Writes the launcher into folder; its path, empty when it could not be written.
inline QString write(const QString& folder, int fileExitCode, int folderExitCode = 0)
{
    const QString path = folder + QStringLiteral("/xdg-open");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> \"%1/asked\"\n"
                                "[ -d \"${1#file://}\" ] && exit %3\n"
                                "exit %2\n")
                     .arg(folder)
                     .arg(fileExitCode)
                     .arg(folderExitCode)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// What the launcher in folder was asked to open, in order.
inline QStringList asked(const QString& folder)
{
    QFile asked(folder + QStringLiteral("/asked"));
    if (!asked.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(asked.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace FakeLauncher
