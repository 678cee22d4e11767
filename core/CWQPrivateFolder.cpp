/*
 * Sets and reports file modes. Folder work goes through one helper that only takes rights away,
 * while single files are created with, or set to, owner read and write. Failed mode changes are
 * logged and not reported to the caller; only failures to create come back as false.
 */
#include "core/CWQPrivateFolder.h"

#include "core/CoreLog.h"

#include <QDirIterator>
#include <QFileInfo>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const QFile::Permissions kFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kFolder = kFile | QFile::ExeOwner;

void tighten(const QFileInfo& entry)
{
    // Setting permissions follows a link, so the change would land on its target, perhaps outside
    // the folder.
    if (entry.isSymLink())
        return;
    // Owner rights stay as they are (a read-only file stays read-only); the rest go.
    const QFile::Permissions mode
        = entry.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    // Qt reports User bits beside the Owner ones; left in mode, they would make every entry look
    // changed. A file at 0644 becomes 0600, one at 0444 becomes 0400, and one at 0600 is not
    // touched.
    const QFile::Permissions wanted = mode & (entry.isDir() ? kFolder : kFile);
    if (mode != wanted && !QFile::setPermissions(entry.filePath(), wanted))
        qCDebug(lcCore) << "cannot make private:" << entry.filePath();
}

} // namespace

void CWQPrivateFolder::secure(const QString& folder)
{
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir())
        return;
    tighten(root);
    // Without Hidden the walk would pass over dot files and dot folders.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tighten(it.fileInfo());
    }
}

bool CWQPrivateFolder::makeFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    tighten(QFileInfo(folder));
    return true;
}

bool CWQPrivateFolder::createFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    // O_EXCL makes the check and the creation one step, and the mode applies from the start, so
    // the file is never open to others in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST;
}

void CWQPrivateFolder::makePrivate(const QString& path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile() && !QFile::setPermissions(path, kFile))
        qCDebug(lcCore) << "cannot make private:" << path;
}

QFileDevice::Permissions CWQPrivateFolder::userFileMode()
{
    // Read where the kernel tells it: setting the mask to learn it would race with every thread
    // that creates a file meanwhile.
    mode_t mask = S_IWGRP | S_IWOTH;
    // If this cannot be read or has no valid Umask line, the mask stays 022.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The field is octal: "0022" gives 18, which is 022.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
    }
    // New files start from 0666, without execute bits: a mask of 027 leaves 0640.
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions permissions;
    const std::pair<mode_t, QFileDevice::Permissions> bits[]
        = { { S_IRUSR, QFile::ReadOwner | QFile::ReadUser },
              { S_IWUSR, QFile::WriteOwner | QFile::WriteUser }, { S_IRGRP, QFile::ReadGroup },
              { S_IWGRP, QFile::WriteGroup }, { S_IROTH, QFile::ReadOther }, { S_IWOTH, QFile::WriteOther } };
    for (const auto& bit : bits)
        if (mode & bit.first)
            permissions |= bit.second;
    return permissions;
}
