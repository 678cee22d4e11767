#include "core/CWQPictureGate.h"

#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CoreLog.h"

#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <QWaitCondition>

#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Holds one decode's place among those in flight until it ends. A decode waits while
// kMaxDecodes run, or while what it needs does not fit beside theirs; alone it always runs
// (its cost is bounded by the judgement before). The window thread never waits: it would be
// held for as long as other decodes take; its decode counts, so the others wait for it.
class DecodeSlot {
public:
    explicit DecodeSlot(qint64 bytes)
        : m_bytes(bytes)
    {
        const bool mayWait = !QCoreApplication::instance()
            || QThread::currentThread() != QCoreApplication::instance()->thread();
        QMutexLocker locker(&s_lock);
        while (mayWait
            && (s_running >= CWQPictureGate::kMaxDecodes
                || (s_running > 0 && s_held + m_bytes > CWQPictureGate::kDecodeBudget)))
            s_freed.wait(&s_lock);
        ++s_running;
        s_held += m_bytes;
    }
    ~DecodeSlot()
    {
        QMutexLocker locker(&s_lock);
        --s_running;
        s_held -= m_bytes;
        s_freed.wakeAll();
    }
    DecodeSlot(const DecodeSlot&) = delete;
    DecodeSlot& operator=(const DecodeSlot&) = delete;

private:
    qint64 m_bytes;
    static QMutex s_lock;
    static QWaitCondition s_freed;
    static int s_running;
    static qint64 s_held;
};

QMutex DecodeSlot::s_lock;
QWaitCondition DecodeSlot::s_freed;
int DecodeSlot::s_running = 0;
qint64 DecodeSlot::s_held = 0;

// Qt's JPEG reader has libjpeg reduce the picture by M/8, the smallest M that keeps it at
// least as large as the target both ways (libjpeg rounds each side up).
QSize jpegDecodedSize(const QSize& size, const QSize& target)
{
    if (target.isEmpty() || target == size)
        return size;
    const double f = qMin(double(size.width()) / target.width(), double(size.height()) / target.height());
    const qint64 m = qBound(1, int(std::ceil(8 / f)), 8);
    return QSize(int((size.width() * m + 7) / 8), int((size.height() * m + 7) / 8));
}

qint64 area(const QSize& size)
{
    return qint64(size.width()) * size.height();
}

// One copy per picture file as it is now: a file written again gets a new copy.
QString copyPathOf(const QFileInfo& file)
{
    const QByteArray key = file.absoluteFilePath().toUtf8() + '|' + QByteArray::number(file.size()) + '|'
        + QByteArray::number(file.lastModified().toMSecsSinceEpoch());
    return QDir(CWQSettingsGlobal::instance()->getResPath())
        .filePath(
            QStringLiteral("shown_%1.png")
                .arg(QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex())));
}

bool makeCopy(const QString& source, const QString& copyPath)
{
    const QImage copy = CWQPictureGate::decodeFile(
        source, CWQPictureGate::inside(QSize(CWQPictureGate::kShownSide, CWQPictureGate::kShownSide)));
    if (copy.isNull())
        return false;
    QDir().mkpath(QFileInfo(copyPath).path());
    QSaveFile file(copyPath);
    if (!file.open(QIODevice::WriteOnly) || !copy.save(&file, "PNG") || !file.commit())
        return false;
    CWQPrivateFolder::makePrivate(copyPath);
    return true;
}

// The judgement of each file as it is now (its size and time), for the last kJudgedFiles files
// asked about: a page drawn again reads no header, and a file whose data failed to decode is
// not decoded again until it changes.
class Judgements {
public:
    static Judgements& instance()
    {
        static Judgements judgements;
        return judgements;
    }
    // The file's header and verdict, read when not kept.
    CWQPictureGate::Verdict of(const QString& local, CWQPictureHeader* header)
    {
        const QFileInfo file(local);
        const QString stamp = CWQPictureGate::stampOf(file);
        {
            QMutexLocker locker(&m_lock);
            if (const Entry* entry = current(file, stamp)) {
                *header = entry->header;
                return entry->verdict;
            }
        }
        *header = CWQPictureHeader::readFile(local);
        const CWQPictureGate::Verdict verdict = CWQPictureGate::judge(*header);
        keep(file, new Entry { stamp, *header, verdict });
        return verdict;
    }
    bool failedToDecode(const QString& local)
    {
        const QFileInfo file(local);
        const QString stamp = CWQPictureGate::stampOf(file);
        QMutexLocker locker(&m_lock);
        const Entry* entry = current(file, stamp);
        return entry && entry->failed;
    }
    void markFailed(const QString& local)
    {
        const QFileInfo file(local);
        keep(file,
            new Entry { CWQPictureGate::stampOf(file), CWQPictureHeader(),
                CWQPictureGate::Verdict::Unreadable, true });
    }

private:
    struct Entry {
        QString stamp;
        CWQPictureHeader header;
        CWQPictureGate::Verdict verdict;
        bool failed = false;
    };
    // Under m_lock. A file that is no regular file (a pipe) is never kept.
    const Entry* current(const QFileInfo& file, const QString& stamp)
    {
        const Entry* entry = stamp.isEmpty() ? nullptr : m_entries.object(file.absoluteFilePath());
        return entry && entry->stamp == stamp ? entry : nullptr;
    }
    void keep(const QFileInfo& file, Entry* entry)
    {
        if (entry->stamp.isEmpty()) {
            delete entry;
            return;
        }
        QMutexLocker locker(&m_lock);
        m_entries.insert(file.absoluteFilePath(), entry);
    }
    QMutex m_lock;
    QCache<QString, Entry> m_entries { CWQPictureGate::kJudgedFiles };
};

} // namespace

CWQPictureGate::CWQPictureGate(QObject* parent)
    : QObject(parent)
{
    m_copies.setMaxThreadCount(kMaxDecodes);
#if defined(__GLIBC__)
    // A decode's buffers (tens of MB) are freed once its scaled copy is made. glibc raises its
    // mmap threshold to the largest block freed, so from the second decode on they would come
    // from the decoding thread's arena and stay resident after, beside the picture cache; a
    // fixed threshold hands every block this large back to the system when it is freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    // Its copies are reported on the window thread, whichever thread asked first.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
}

CWQPictureGate* CWQPictureGate::instance()
{
    static CWQPictureGate* gate = new CWQPictureGate();
    return gate;
}

CWQPictureGate::Verdict CWQPictureGate::judge(const CWQPictureHeader& header)
{
    if (!header.isValid())
        return Verdict::Unreadable;
    // Only the page decodes WebP, and it decodes it whole.
    if (header.format == "webp")
        return fitsPage(header) ? Verdict::Fits : Verdict::TooLarge;
    if (header.pixels() > (header.format == "jpeg" ? kMaxJpegPixels : kMaxPixels))
        return Verdict::TooLarge;
    // Even decoded as small as it may be, what its decoder holds for the whole picture.
    return decodeCost(header, QSize(1, 1)) <= kDecodeBudget ? Verdict::Fits : Verdict::TooLarge;
}

bool CWQPictureGate::fitsPage(const CWQPictureHeader& header)
{
    return header.isValid() && header.size.width() <= kShownSide && header.size.height() <= kShownSide
        && header.frames <= kMaxShownFrames && header.frames * header.pixels() <= kMaxShownFramePixels;
}

qint64 CWQPictureGate::decodeCost(const CWQPictureHeader& header, const QSize& target)
{
    QSize decoded = header.size;
    qint64 bytes = 0;
    if (header.format == "jpeg") {
        decoded = jpegDecodedSize(header.size, target);
        bytes = header.coefficientBytes + 4 * area(decoded);
    } else if (header.format == "gif") {
        // Its canvas, and the copy of it a frame's disposal restores from.
        bytes = 2 * 4 * header.pixels();
    } else {
        bytes = header.pixelBytes * header.pixels();
    }
    if (!target.isEmpty() && target != decoded)
        bytes += header.pixelBytes * area(target);
    return bytes;
}

QSize CWQPictureGate::boundedTarget(const CWQPictureHeader& header, const QSize& wanted)
{
    QSize target = wanted.isValid() && !wanted.isEmpty() ? wanted : header.size;
    if (target.width() > header.size.width() || target.height() > header.size.height())
        target = target.scaled(header.size, Qt::KeepAspectRatio);
    if (area(target) > kMaxPixels) {
        const double scale = std::sqrt(double(kMaxPixels) / double(area(target)));
        target = QSize(int(target.width() * scale), int(target.height() * scale));
    }
    target = target.expandedTo(QSize(1, 1));
    while (decodeCost(header, target) > kDecodeBudget && target != QSize(1, 1))
        target = QSize(target.width() * 4 / 5, target.height() * 4 / 5).expandedTo(QSize(1, 1));
    return target;
}

CWQPictureGate::SizeFor CWQPictureGate::inside(const QSize& box)
{
    return [box](const QSize& size) {
        if (size.width() <= box.width() && size.height() <= box.height())
            return size;
        return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
}

QImage CWQPictureGate::decode(QIODevice* device, const SizeFor& sizeFor, Verdict* verdict)
{
    const CWQPictureHeader header = CWQPictureHeader::read(device);
    const Verdict judged = judge(header);
    if (verdict)
        *verdict = judged;
    if (judged != Verdict::Fits || header.format == "webp") {
        qCDebug(lcCore) << "picture not decoded:" << header.format << header.size << header.frames
                        << "frames";
        return QImage();
    }
    const QSize target = boundedTarget(header, sizeFor ? sizeFor(header.size) : header.size);
    QImageReader reader(device, header.format);
    if (target != header.size)
        reader.setScaledSize(target);
    const DecodeSlot slot(decodeCost(header, target));
    const QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(lcCore) << "picture not decoded:" << reader.errorString();
        if (verdict)
            *verdict = Verdict::Unreadable;
    }
    return image;
}

QImage CWQPictureGate::decodeFile(const QString& path, const SizeFor& sizeFor, Verdict* verdict)
{
    const QString local = CWQPictureGate::localFileOf(path);
    Judgements& judgements = Judgements::instance();
    const std::unique_ptr<QIODevice> device
        = judgements.failedToDecode(local) ? nullptr : CWQPictureHeader::openFile(local);
    if (!device) {
        if (verdict)
            *verdict = Verdict::Unreadable;
        return QImage();
    }
    Verdict judged = Verdict::Unreadable;
    const QImage image = decode(device.get(), sizeFor, &judged);
    if (image.isNull() && judged == Verdict::Unreadable)
        judgements.markFailed(local);
    if (verdict)
        *verdict = judged;
    return image;
}

void CWQPictureGate::decodeLater(
    const QString& path, const SizeFor& sizeFor, QObject* context, const Decoded& done)
{
    const QPointer<QObject> asker(context);
    m_copies.start([this, path, sizeFor, asker, done] {
        Verdict verdict = Verdict::Unreadable;
        const QImage image = decodeFile(path, sizeFor, &verdict);
        // The asker is looked at on the window thread only, where it lives and is deleted.
        QMetaObject::invokeMethod(
            this,
            [asker, image, verdict, done] {
                if (asker)
                    done(image, verdict);
            },
            Qt::QueuedConnection);
    });
}

void CWQPictureGate::startDecoding(const std::function<void()>& work)
{
    m_copies.start(work);
}

QString CWQPictureGate::shownPath(const QString& imageId, const QString& path, Form* form)
{
    *form = Form::Picture;
    const QString local = CWQPictureGate::localFileOf(path);
    // Compiled-in pictures are ours.
    if (local.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:")))
        return path;
    CWQPictureHeader header;
    const Verdict judged = Judgements::instance().of(local, &header);
    if (judged != Verdict::Fits) {
        qCDebug(lcCore) << "picture not shown:" << header.format << header.size << header.frames << "frames";
        *form = judged == Verdict::TooLarge ? Form::TooLarge : Form::Unreadable;
        return QString();
    }
    if (fitsPage(header)) {
        clear(local);
        return path;
    }
    const QString copyPath = copyPathOf(QFileInfo(local));
    if (QFileInfo(copyPath).isFile()) {
        clear(copyPath);
        return copyPath;
    }
    *form = Form::Pending;
    const bool started = m_pending.contains(copyPath);
    QStringList& waiting = m_pending[copyPath];
    if (!waiting.contains(imageId))
        waiting << imageId;
    if (!started) {
        m_copies.start([this, local, copyPath] {
            const bool made = makeCopy(local, copyPath);
            QMetaObject::invokeMethod(
                this, [this, copyPath, made] { finished(copyPath, made); }, Qt::QueuedConnection);
        });
    }
    return QString();
}

void CWQPictureGate::finished(const QString& copyPath, bool made)
{
    const QStringList waiting = m_pending.take(copyPath);
    if (made)
        clear(copyPath);
    for (const QString& imageId : waiting) {
        if (made)
            emit copyReady(imageId, copyPath);
        else
            emit copyFailed(imageId);
    }
}

void CWQPictureGate::clear(const QString& localPath)
{
    const QFileInfo file(localPath);
    QMutexLocker locker(&m_clearedLock);
    m_cleared.insert(file.absoluteFilePath(), CWQPictureGate::stampOf(file));
}

bool CWQPictureGate::isCleared(const QString& localPath) const
{
    const QFileInfo file(localPath);
    const QString stamp = CWQPictureGate::stampOf(file);
    QMutexLocker locker(&m_clearedLock);
    return !stamp.isEmpty() && m_cleared.value(file.absoluteFilePath()) == stamp;
}

QString CWQPictureGate::localFileOf(const QString& path)
{
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    return local.isEmpty() ? path : local;
}

QString CWQPictureGate::stampOf(const QFileInfo& file)
{
    return file.isFile() ? QString::number(file.size()) + QLatin1Char('|')
            + QString::number(file.lastModified().toMSecsSinceEpoch())
                         : QString();
}
