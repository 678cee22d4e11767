/*
 * Finds a stable identifier for this machine and offers the repeated digest used to derive keys.
 * An empty result from one source sends machineId() on to the next.
 */
#include "modules/CWQMachineKey.h"

#include "core/CWQUtil.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>

QString CWQMachineKey::readMachineIdFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromLatin1(file.readLine(256)).trimmed();
    // systemd writes "uninitialized" until the first boot has completed.
    if (text.isEmpty() || text == QLatin1String("uninitialized"))
        return QString();
    return text;
}

QString CWQMachineKey::machineId()
{
    static QMutex mutex;
    static QString cached;
    // Held during the file reads too, so simultaneous first callers wait and share one result. An
    // empty result is not kept, and the next call tries again.
    QMutexLocker lock(&mutex);
    if (!cached.isEmpty())
        return cached;
#ifdef Q_OS_LINUX
    cached = readMachineIdFile(QStringLiteral("/etc/machine-id"));
    if (cached.isEmpty())
        cached = readMachineIdFile(QStringLiteral("/var/lib/dbus/machine-id"));
#endif
    if (cached.isEmpty())
        cached = CWQUtil::instance()->getMachineId();
    return cached;
}

// Two passes give MD5(SHA1(bytes)), 16 raw bytes; three end in a 20-byte SHA-1. With 0 or fewer
// the input comes back unchanged.
QByteArray CWQMachineKey::iteratedDigest(const QByteArray& bytes, int passes)
{
    QByteArray digest = bytes;
    for (int pass = 1; pass <= passes; ++pass)
        digest = QCryptographicHash::hash(
            digest, pass % 2 == 1 ? QCryptographicHash::Sha1 : QCryptographicHash::Md5);
    return digest;
}
