#include "protocol/resource/CWQResourceFiles.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/ProtocolLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QThread>

#include <unistd.h>

namespace {

// Room left for the "(n)" that a second download of the same name gets.
constexpr int kCopyCounterRoom = 8;
// An ending longer than this is part of the name, not a kind.
constexpr int kMaxEndingLength = 16;

int nameBytesAllowed(const QString& folder)
{
    const long allowed = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return int(allowed > 0 ? qMin(allowed, 4096L) : 255L) - kCopyCounterRoom;
}

} // namespace

namespace CWQResourceFiles {

QString fitName(const QString& name, int maxBytes)
{
    if (QFile::encodeName(name).size() <= maxBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ending = dot > 0 && name.size() - dot <= kMaxEndingLength ? name.mid(dot) : QString();
    QString base = name.left(name.size() - ending.size());
    const int room = maxBytes - QFile::encodeName(ending).size();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room) {
        base.chop(1);
        // Never half a surrogate pair.
        if (!base.isEmpty() && base.at(base.size() - 1).isHighSurrogate())
            base.chop(1);
    }
    return base + ending;
}

QString joinInside(const QString& folder, const QString& name)
{
    const QString safe = fitName(CWQCommon::safeFileName(name), nameBytesAllowed(folder));
    if (folder.isEmpty() || safe.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(safe);
    if (!CWQUtil::isInsideFolder(folder, path)) {
        qCDebug(lcProtocol) << "resource path leaves its folder:" << name;
        return QString();
    }
    return path;
}

QString tempFilePath(const QString& resId)
{
    return joinInside(CWQSettingsGlobal::instance()->getResPath(), resId + QStringLiteral("_tmp"));
}

QString resLocalPath(const CWQModelResourceInfo& record, const QString& folder)
{
    if (record.resourceId.isEmpty())
        return QString();
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    const QString resFolder = settings->getResPath();
    QString dir = folder;
    if (dir.isEmpty())
        dir = record.mimeType.startsWith(QLatin1String("image")) ? resFolder : settings->getDocPath();
    QString name;
    if (record.mimeType == QLatin1String("voice")
        || record.mimeType.contains(QLatin1String("amr"), Qt::CaseInsensitive))
        name = record.resourceId + QStringLiteral(".amr");
    // In the resource folder a picture is named by its id: the size variants of one upload,
    // and uploads of the same name (every cropped head), share a file name.
    else if (!record.fileName.isEmpty() && QDir::cleanPath(dir) != QDir::cleanPath(resFolder)) {
        const QString kind = CWQCommon::getFileKind(record.mimeType);
        name = record.fileName.contains(QLatin1Char('.')) || kind.isEmpty()
            ? record.fileName
            : QStringLiteral("%1.%2").arg(record.fileName, kind);
    } else
        name = record.resourceId + QStringLiteral(".png");
    return joinInside(dir, name);
}

QString decFilePath(const QString& resId, const QString& fileName)
{
    return joinInside(
        CWQSettingsGlobal::instance()->getDecPath(), QStringLiteral("%1_%2").arg(resId, fileName));
}

QString storedFormPath(const CWQModelResourceInfo& record)
{
    if (record.resourceId.isEmpty())
        return QString();
    return joinInside(
        CWQSettingsGlobal::instance()->getResPath(), record.resourceId + QStringLiteral(".enc"));
}

bool hasContent(const QString& path, qint64 size, const QString& md5)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || file.size() != size)
        return false;
    return md5.isEmpty()
        || (file.open(QIODevice::ReadOnly)
            && CWQCommon::md5Hex(&file).compare(md5, Qt::CaseInsensitive) == 0);
}

bool decipherInto(const CWQModelResourceInfo& record, const QString& stored, const QString& plainPath)
{
    if (plainPath.isEmpty())
        return false;
    QFile in(stored);
    if (!in.open(QIODevice::ReadOnly) || in.size() != record.fileSize)
        return false;
    // Aside first: a second writer of the same copy never interleaves, a reader never sees half.
    const QString side = plainPath + QStringLiteral(".%1.part").arg(quintptr(QThread::currentThreadId()));
    QFile out(side);
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && applyStoredCipher(&in, &out, record.fileSize, record.cipherKey.toUtf8()) && out.flush();
    out.close();
    // A damaged stored form or a wrong key gives other bytes: never kept as the plain file.
    if (!written || !hasContent(side, record.size, record.md5)) {
        QFile::remove(side);
        qCDebug(lcProtocol) << "decipher error:" << record.resourceId;
        return false;
    }
    QFile::remove(plainPath);
    if (!QFile::rename(side, plainPath)) {
        QFile::remove(side);
        return false;
    }
    keepOwnPrivate(plainPath);
    return true;
}

void keepOwnPrivate(const QString& path)
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    if (CWQUtil::isInsideFolder(settings->getResPath(), path)
        || CWQUtil::isInsideFolder(settings->getDecPath(), path))
        CWQPrivateFolder::makePrivate(path);
}

QString placePlainCopy(const CWQModelResourceInfo& record, const QString& stored, const QString& folder)
{
    const QString plainPath = resLocalPath(record, folder);
    if (plainPath.isEmpty() || QFileInfo(plainPath) == QFileInfo(stored))
        return QString();
    if (QFileInfo::exists(plainPath)) {
        if (hasContent(plainPath, record.size, record.md5))
            return plainPath;
        const bool ownStoredForm
            = !record.fileMd5.isEmpty() && hasContent(plainPath, record.fileSize, record.fileMd5);
        if (!ownStoredForm) {
            qCDebug(lcProtocol) << "plain copy name taken:" << record.resourceId;
            return QString();
        }
    }
    return decipherInto(record, stored, plainPath) ? plainPath : QString();
}

QByteArray applyStoredCipher(const QByteArray& data, const QByteArray& key)
{
    QByteArray out;
    out.reserve(data.size());
    for (qint64 at = 0; at < data.size(); at += kCipherBlock) {
        QByteArray block = data.mid(int(at), int(kCipherBlock));
        CWQCommon::StreamCipherState state;
        if (!CWQCommon::streamCipherSetKey(&state, key))
            return QByteArray();
        CWQCommon::streamCipherApply(&state, block);
        out.append(block);
    }
    return out;
}

bool applyStoredCipher(QIODevice* in, QIODevice* out, qint64 size, const QByteArray& key)
{
    if (!in || !out || key.isEmpty())
        return false;
    for (qint64 remaining = size; remaining > 0;) {
        QByteArray block = in->read(qMin(kCipherBlock, remaining));
        if (block.isEmpty())
            return false;
        CWQCommon::StreamCipherState state;
        CWQCommon::streamCipherSetKey(&state, key);
        CWQCommon::streamCipherApply(&state, block);
        if (out->write(block) != block.size())
            return false;
        remaining -= block.size();
    }
    return true;
}

} // namespace CWQResourceFiles
