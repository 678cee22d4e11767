#include "store/CWQCleanCloseStamp.h"

#include "store/StoreLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// "<size> <modified, ms since the epoch>" of the file now; empty when it is missing or its log
// holds pages the file has not taken in.
QByteArray fileState(const QString& file)
{
    const QFileInfo info(file);
    const QFileInfo log(file + QStringLiteral("-wal"));
    if (!info.isFile() || (log.exists() && log.size() > 0))
        return QByteArray();
    return QByteArray::number(info.size()) + ' '
        + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

QString CWQCleanCloseStamp::pathFor(const QString& file)
{
    return file + QStringLiteral("-closed");
}

void CWQCleanCloseStamp::write(const QString& file)
{
    if (fileState(file).isEmpty())
        return;
    // File times move in clock ticks of several milliseconds: a write right after the close could
    // keep the time the mark holds. Set a millisecond back, the time no later write can leave.
    QFile database(file);
    if (!database.open(QIODevice::ReadWrite)
        || !database.setFileTime(
            QFileInfo(file).lastModified().addMSecs(-1), QFileDevice::FileModificationTime)) {
        qCDebug(lcStore) << "clean close not marked:" << file << database.errorString();
        return;
    }
    database.close();
    const QByteArray state = fileState(file);
    QFile stamp(pathFor(file));
    if (!stamp.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCDebug(lcStore) << "clean close not marked:" << stamp.fileName() << stamp.errorString();
        return;
    }
    stamp.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    stamp.write(state);
}

bool CWQCleanCloseStamp::matches(const QString& file)
{
    QFile stamp(pathFor(file));
    if (!stamp.open(QIODevice::ReadOnly))
        return false;
    const QByteArray state = fileState(file);
    return !state.isEmpty() && stamp.read(64) == state;
}

void CWQCleanCloseStamp::remove(const QString& file)
{
    QFile::remove(pathFor(file));
}
