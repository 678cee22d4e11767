// The picture operations of CWQUtil: resource pictures, local pictures, the cache.
#include "core/CWQUtil.h"

#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQResUIThread.h"
#include "core/CWQRunFunctionTask.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQStoreLookup.h"
#include "core/CoreLog.h"
#include "core/QPMCache.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QUrl>

#include <cmath>

namespace {

// Pictures above this many pixels are decoded scaled down to it.
constexpr qint64 kMaxDecodedPixels = 20 * 1024 * 1024;
// Stored resources are enciphered in blocks, each with a fresh RC4 key stream.
constexpr qint64 kCipherBlock = 2048;

QString localFileOf(const QString& path)
{
    const QString local = QUrl(path).toLocalFile();
    return local.isEmpty() ? path : local;
}

QString boxKey(const QString& path, int width, int height)
{
    return path + QString::number(width) + QString::number(height);
}

// A file written again at the same path (the crop dialog's one output file, a download that
// replaces its copy) is another picture: a cached decode is served only while the file keeps
// the size and time it had when decoded, or is gone.
class FileStamps {
public:
    static QString of(const QString& localFile)
    {
        const QFileInfo info(localFile);
        if (!info.exists())
            return QString();
        return QString::number(info.size()) + QLatin1Char('|')
            + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    bool isCurrent(const QString& key, const QString& stamp)
    {
        QMutexLocker locker(&m_mutex);
        return stamp.isEmpty() || m_stamps.value(key) == stamp;
    }
    void remember(const QString& key, const QString& stamp)
    {
        QMutexLocker locker(&m_mutex);
        m_stamps.insert(key, stamp);
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_stamps;
};

FileStamps& fileStamps()
{
    static FileStamps stamps;
    return stamps;
}

void notifyPicture(quint64 uPlatId, const QString& key, const QPixmap& pixmap)
{
    QVariantMap payload;
    payload.insert(QStringLiteral("lpixmap"), pixmap);
    CWQNotifyCenter::instance()->wqNotifyResource(uPlatId, key, 0, payload);
}

bool sizeMatches(const QString& path, qint64 size)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() == size;
}

// Deciphers the stored copy block by block. The deciphered bytes go to *picture when
// given and to the file at decPath when that is not empty; true when every block was
// read and, if asked, written.
bool decipherResource(const QString& localCopy, qint64 storedSize, const QByteArray& key, QByteArray* picture,
    const QString& decPath)
{
    QFile input(localCopy);
    if (key.isEmpty() || !input.open(QIODevice::ReadOnly))
        return false;
    QFile output(decPath);
    const bool writing = !decPath.isEmpty() && output.open(QIODevice::WriteOnly | QIODevice::Truncate);
    qint64 remaining = storedSize;
    bool complete = true;
    while (remaining > 0) {
        QByteArray block = input.read(qMin(kCipherBlock, remaining));
        if (block.isEmpty()) {
            complete = false; // the copy is shorter than the record says
            break;
        }
        CWQCommon::StreamCipherState state;
        CWQCommon::streamCipherSetKey(&state, key);
        CWQCommon::streamCipherApply(&state, block);
        if (picture)
            picture->append(block);
        if (writing && output.write(block) != block.size())
            complete = false;
        remaining -= block.size();
    }
    if (writing) {
        output.flush();
        output.close();
        if (!complete)
            output.remove();
    }
    return complete && (decPath.isEmpty() || writing);
}

// A picture decoded through the picture gate at the size decodeSize gives for the box.
CWQPictureGate::SizeFor boxed(int width, int height)
{
    return [width, height](const QSize& size) { return CWQUtil::decodeSize(size, width, height); };
}

} // namespace

QSize CWQUtil::decodeSize(const QSize& fileSize, int width, int height)
{
    const qint64 w = fileSize.width();
    const qint64 h = fileSize.height();
    if (w <= 0 || h <= 0)
        return fileSize;
    if (width > 0 && height > 0) {
        // Cover the box with the picture's proportions, never past its own pixels: a thin
        // picture covering a square would be decoded to thousands of times its size.
        if (qint64(width) * h > w * qint64(height))
            return width >= w ? fileSize : QSize(width, int(qMax<qint64>(1, qint64(width) * h / w)));
        return height >= h ? fileSize : QSize(int(qMax<qint64>(1, qint64(height) * w / h)), height);
    }
    if (w * h > kMaxDecodedPixels) {
        const double scale = std::sqrt(double(kMaxDecodedPixels) / double(w * h));
        return QSize(int(std::ceil(w * scale)), int(std::ceil(h * scale)));
    }
    return fileSize;
}

QPixmap CWQUtil::getResPixmap(quint64 uPlatId, const QString& resId, QString* pathOut, bool onlyPath,
    bool notifyProgress, const QString& localPath, bool bCache, bool bAnsync, bool insertFisrt)
{
    if (resId.isEmpty())
        return QPixmap();
    QVariantMap options;
    options.insert(QStringLiteral("onlyPath"), onlyPath);
    options.insert(QStringLiteral("notifyProgress"), notifyProgress);
    options.insert(QStringLiteral("bCache"), bCache);
    options.insert(QStringLiteral("bAnsync"), bAnsync);
    options.insert(QStringLiteral("insertFisrt"), insertFisrt);
    if (bAnsync) {
        // The loader only asks whether a path was wanted; the caller's string is gone by then.
        // A request for the path alone wants nothing but the path: without it a picture
        // already on disk would never be reported, and its view would wait for good.
        const bool wantsPath = pathOut != nullptr || onlyPath;
        startResUIThread()->addTask(CWQRunFunctionTask(
            [=] {
                QString unused;
                loadResPixmap(uPlatId, resId, wantsPath ? &unused : nullptr, localPath, options);
            },
            // Only a request of the same platform is answered by a queued one: the answer
            // carries its platform, and views of another ignore it.
            QString::number(uPlatId) + QLatin1Char('/') + resId));
        return QPixmap();
    }
    return loadResPixmap(uPlatId, resId, pathOut, localPath, options);
}

QPixmap CWQUtil::loadResPixmap(quint64 uPlatId, const QString& resId, QString* pathOut,
    const QString& localPath, const QVariantMap& options)
{
    const bool onlyPath = options.value(QStringLiteral("onlyPath")).toBool();
    const bool notifyProgress = options.value(QStringLiteral("notifyProgress")).toBool();
    const bool bCache = options.value(QStringLiteral("bCache")).toBool();
    const bool bAnsync = options.value(QStringLiteral("bAnsync")).toBool();
    const bool insertFisrt = options.value(QStringLiteral("insertFisrt")).toBool();
    CWQPlatformDirectory* directory = CWQPlatformDirectory::instance();

    const QVariantMap record = CWQStoreLookup::instance()->getResource(uPlatId, resId);
    const QString localCopy = record.value(QStringLiteral("localPath")).toString();
    const qint64 size = record.value(QStringLiteral("size")).toLongLong();
    const bool usable = !record.isEmpty() && sizeMatches(localCopy, size);

    QPixmap pixmap;
    QString filePath;
    if (usable && record.value(QStringLiteral("isEncrypted")).toInt() == 0) {
        if (!onlyPath)
            pixmap = getPixmap(localCopy, bCache, 0, 0, false);
        if (pathOut)
            filePath = localCopy;
    } else if (usable) {
        // The resource module names the deciphered copy from server data; a name that
        // leads out of the deciphered-files folder is not used.
        QString decPath
            = directory->getDecFilePath(resId, record.value(QStringLiteral("fileName")).toString());
        if (!decPath.isEmpty() && !isInsideFolder(CWQSettingsGlobal::instance()->getDecPath(), decPath)) {
            qCDebug(lcCore) << "refused deciphered path outside its folder for" << resId;
            decPath.clear();
        }
        if (sizeMatches(decPath, size)) {
            if (!onlyPath)
                pixmap = getPixmap(decPath, bCache, 0, 0, false);
            if (pathOut)
                filePath = decPath;
        } else if (!onlyPath || (pathOut && !decPath.isEmpty())) {
            QByteArray picture;
            const QString target = pathOut ? decPath : QString();
            const bool done
                = decipherResource(localCopy, record.value(QStringLiteral("fileSize")).toLongLong(),
                    record.value(QStringLiteral("cipherKey")).toString().toUtf8(),
                    onlyPath ? nullptr : &picture, target);
            if (!onlyPath) {
                QBuffer buffer(&picture);
                buffer.open(QIODevice::ReadOnly);
                pixmap = QPixmap::fromImage(CWQPictureGate::decode(&buffer, boxed(0, 0)));
            }
            if (done && !target.isEmpty())
                filePath = target;
        }
    } else if (!directory->isQuitStatus()) {
        QVariantMap fetchOptions;
        fetchOptions.insert(QStringLiteral("deleteResInfo"), true);
        fetchOptions.insert(QStringLiteral("decryptAtOnce"), true);
        directory->getResource(
            uPlatId, resId, localPath, notifyProgress, fetchOptions, QVariantMap(), insertFisrt);
    }

    if (bAnsync) {
        QVariantMap payload;
        if (!pixmap.isNull())
            payload.insert(QStringLiteral("lpixmap"), pixmap);
        if (!filePath.isEmpty())
            payload.insert(QStringLiteral("localPath"), filePath);
        if (!payload.isEmpty())
            CWQNotifyCenter::instance()->wqNotifyResource(uPlatId, resId, 0, payload);
    } else if (pathOut) {
        *pathOut = filePath;
    }
    return pixmap;
}

QPixmap CWQUtil::getPixmap(const QString& path, bool bCache, int width, int height, bool bAnsync)
{
    if (bCache && path.startsWith(QLatin1String(":/images/")))
        return QPixmap(path);
    if (bAnsync) {
        startResUIThread()->addTask(CWQRunFunctionTask(
            [=] { getCachedUrlPixmap(path, bCache, width, height, true); }, boxKey(path, width, height)));
        return QPixmap();
    }
    return getCachedUrlPixmap(path, bCache, width, height, false);
}

QPixmap CWQUtil::getCachedUrlPixmap(const QString& path, bool cacheFlag, int width, int height, bool notify)
{
    const QString localFile = localFileOf(path);
    const QString key = boxKey(localFile, width, height);
    const QString stamp = FileStamps::of(localFile);
    // The cache is gone only while the process exits.
    QPMCache* cache = cacheFlag ? QPMCache::instance() : nullptr;
    QPixmap pixmap;
    if (cache && cache->find(key, &pixmap) && fileStamps().isCurrent(key, stamp)) {
        if (notify)
            notifyPicture(CWQPlatformDirectory::instance()->getCurrentPlatId(), path, pixmap);
        return pixmap;
    }

    pixmap = QPixmap::fromImage(CWQPictureGate::decodeFile(localFile, boxed(width, height)));

    // A failed decode is cached as well, so the file is not read again and again.
    if (cache && cache->insert(key, pixmap, QPMCache::cost(pixmap)))
        fileStamps().remember(key, stamp);
    if (notify)
        notifyPicture(CWQPlatformDirectory::instance()->getCurrentPlatId(), path, pixmap);
    return pixmap;
}

QImage CWQUtil::GetImageFromFile(const QString& path, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (path.startsWith(QLatin1String(":/images/")))
        return QImage(path);
    CWQPictureGate::Verdict verdict = CWQPictureGate::Verdict::Unreadable;
    const QImage image = CWQPictureGate::decodeFile(localFileOf(path), boxed(0, 0), &verdict);
    if (tooLarge)
        *tooLarge = verdict == CWQPictureGate::Verdict::TooLarge;
    return image;
}

void CWQUtil::clearPixmapCache()
{
    if (QPMCache* cache = QPMCache::instance())
        cache->clear();
}

CWQResUIThread* CWQUtil::startResUIThread()
{
    return CWQResUIThread::startInstance();
}
