#include "core/CWQPrivateFolder.h"

#include "core/CoreLog.h"

#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QFile::Permissions kFile = QFile::ReadOwner | QFile::WriteOwner;
const QFile::Permissions kFolder = kFile | QFile::ExeOwner;

void tighten(const QFileInfo& entry)
{
    if (entry.isSymLink())
        return;
    // Owner rights stay as they are (a read-only file stays read-only); the rest go.
    const QFile::Permissions mode
        = entry.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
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
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tighten(it.fileInfo());
    }
}

void CWQPrivateFolder::restrictNewFiles()
{
    ::umask(S_IRWXG | S_IRWXO);
}
