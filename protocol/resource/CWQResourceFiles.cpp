#include "protocol/resource/CWQResourceFiles.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQCommonFile.h"
#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "protocol/ProtocolLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>
#include <QWaitCondition>

namespace {

// Numbered names tried for a plain copy whose name is taken.
constexpr int kMaxNumberedCopies = 1000;
// The characters an exclusive create adds to a side file's prefix.
constexpr int kSideRandomLength = 6;

// One writer at a time per plain copy: the next one clears what a decipherment killed halfway
// left beside the same target.
class TargetWriter {
public:
    explicit TargetWriter(const QString& target)
        : m_target(target)
    {
        QMutexLocker lock(&s_mutex);
        while (s_busy.contains(m_target))
            s_freed.wait(&s_mutex);
        s_busy.insert(m_target);
    }
    ~TargetWriter()
    {
        QMutexLocker lock(&s_mutex);
        s_busy.remove(m_target);
        s_freed.wakeAll();
    }
    TargetWriter(const TargetWriter&) = delete;
    TargetWriter& operator=(const TargetWriter&) = delete;

private:
    const QString m_target;
    static QMutex s_mutex;
    static QWaitCondition s_freed;
    static QSet<QString> s_busy;
};

QMutex TargetWriter::s_mutex;
QWaitCondition TargetWriter::s_freed;
QSet<QString> TargetWriter::s_busy;

// The first numbered name beside plainPath (as a download of a taken name gets) that holds
// this resource's plain content, else the first free one; empty when none is left.
QString numberedCopy(const CWQModelResourceInfo& record, const QString& plainPath)
{
    for (int n = 1; n < kMaxNumberedCopies; ++n) {
        const QString candidate = CWQUtil::numberedFileName(plainPath, n);
        if (!QFileInfo::exists(candidate) || CWQResourceFiles::hasContent(candidate, record.size, record.md5))
            return candidate;
    }
    return QString();
}

} // namespace

namespace CWQResourceFiles {

QString sidePrefix(const QString& plainPath)
{
    // Hidden, marked as ours and short whatever the target's name: the name of the user's own
    // partial download of the same file ("report.pdf.part") is never ours.
    const QFileInfo target(plainPath);
    const QByteArray digest = QCryptographicHash::hash(target.fileName().toUtf8(), QCryptographicHash::Sha1);
    return target.dir().filePath(
        QStringLiteral(".vokara-") + QString::fromLatin1(digest.toHex().left(16)) + QStringLiteral("-"));
}

namespace {

// What earlier, killed decipherments into plainPath left: files of its side prefix and the six
// characters of an exclusive create. Under the target's writer.
void removeLeftSides(const QString& plainPath)
{
    const QString prefix = sidePrefix(plainPath);
    const QFileInfo prefixInfo(prefix);
    const QString start = prefixInfo.fileName();
    const QDir folder = prefixInfo.dir();
    const QStringList found
        = folder.entryList({ start + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found)
        if (name.size() == start.size() + kSideRandomLength && name.startsWith(start))
            QFile::remove(folder.filePath(name));
}

} // namespace

QString clearSide(const QString& plainPath)
{
    const TargetWriter writer(plainPath);
    removeLeftSides(plainPath);
    return plainPath;
}

QString joinInside(const QString& folder, const QString& name)
{
    const QString safe
        = CWQCommon::fitFileName(CWQCommon::safeFileName(name), CWQCommon::fileNameBytesAllowed(folder));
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
    // Aside first: a reader never sees half. The side file is made afresh, exclusively, so no
    // file that was there (the user's) is ever opened, emptied or removed; only the one made here
    // goes when the run fails.
    const TargetWriter writer(plainPath);
    removeLeftSides(plainPath);
    QTemporaryFile out(sidePrefix(plainPath) + QString(kSideRandomLength, QLatin1Char('X')));
    const bool written = out.open()
        && applyStoredCipher(&in, &out, record.fileSize, record.cipherKey.toUtf8()) && out.flush();
    const QString side = out.fileName();
    out.close();
    // A damaged stored form or a wrong key gives other bytes: never kept as the plain file.
    if (!written || !hasContent(side, record.size, record.md5)) {
        qCDebug(lcProtocol) << "decipher error:" << record.resourceId;
        return false;
    }
    QFile::remove(plainPath);
    if (!QFile::rename(side, plainPath))
        return false;
    out.setAutoRemove(false);
    keepOwnPrivate(plainPath);
    return true;
}

void keepOwnPrivate(const QString& path)
{
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    if (CWQUtil::isInsideFolder(settings->getResPath(), path)
        || CWQUtil::isInsideFolder(settings->getDecPath(), path))
        CWQPrivateFolder::makePrivate(path);
    else
        // A partial file resumed after a restart was made private with the program's folder.
        QFile::setPermissions(path, CWQPrivateFolder::userFileMode());
}

QString plainCopyTarget(
    const CWQModelResourceInfo& record, const QString& stored, const QString& folder, bool* present)
{
    *present = false;
    const QString plainPath = resLocalPath(record, folder);
    if (plainPath.isEmpty())
        return QString();
    // Two paths of files that are not there compare equal as file infos.
    if (!QFileInfo::exists(plainPath))
        return QFileInfo(plainPath).absoluteFilePath() == QFileInfo(stored).absoluteFilePath() ? QString()
                                                                                               : plainPath;
    if (QFileInfo(plainPath) == QFileInfo(stored))
        return QString();
    if (hasContent(plainPath, record.size, record.md5)) {
        *present = true;
        return plainPath;
    }
    // This resource's stored form as earlier versions kept it gives way to the plain copy.
    if (!record.fileMd5.isEmpty() && hasContent(plainPath, record.fileSize, record.fileMd5))
        return plainPath;
    // Another file of that name is the user's: the copy gets a numbered name beside it, the one
    // an earlier copy of it holds or the next free one.
    const QString numbered = numberedCopy(record, plainPath);
    *present = !numbered.isEmpty() && QFileInfo::exists(numbered);
    return numbered;
}

QString placePlainCopy(const CWQModelResourceInfo& record, const QString& stored, const QString& folder)
{
    bool present = false;
    const QString target = plainCopyTarget(record, stored, folder, &present);
    if (target.isEmpty())
        return QString();
    if (present)
        return clearSide(target);
    return decipherInto(record, stored, target) ? target : QString();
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
