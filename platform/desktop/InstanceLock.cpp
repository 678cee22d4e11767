/*
 * Takes a lock by opening a file and asking flock for it without waiting. The open descriptor in
 * m_fd is the lock: tryLock sets it, and release, which the destructor also runs, gives it up and
 * leaves the file in place.
 */
#include "platform/desktop/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    release();
}

QString InstanceLock::lockPath(const QString& name)
{
    // Qt makes sure the runtime folder belongs to the user and is private (0700).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool InstanceLock::isHeldElsewhere(const QString& name)
{
    // A free lock is taken by the probe for a moment, until its destructor releases it.
    InstanceLock probe;
    return !probe.tryLock(name) && probe.heldElsewhere();
}

bool InstanceLock::tryLock(const QString& name)
{
    // What this object held goes first, so a failed attempt leaves it holding nothing.
    release();
    m_heldElsewhere = false;
    m_error.clear();
    const QByteArray path = QFile::encodeName(lockPath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("cannot open %1: %2")
                      .arg(QString::fromLocal8Bit(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        m_heldElsewhere = (error == EWOULDBLOCK);
        m_error = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    m_fd = fd;
    return true;
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
