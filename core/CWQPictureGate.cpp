#include "core/CWQPictureGate.h"

#include "core/CWQPrivateFolder.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CoreLog.h"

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

// What a decode to target holds: JPEG decodes reduced by the largest of 2, 4 or 8 that keeps
// it at least as large as the target, the others whole; then the scaled copy.
qint64 decodeBytes(const CWQPictureHeader& header, const QSize& target)
{
    qint64 decoded = header.pixels();
    if (header.format == "jpeg") {
        int divisor = 1;
        while (divisor < 8 && header.size.width() / (2 * divisor) >= target.width()
            && header.size.height() / (2 * divisor) >= target.height())
            divisor *= 2;
        decoded /= qint64(divisor) * divisor;
    }
    return 4 * (decoded + qint64(target.width()) * target.height());
}

QString localFileOf(const QString& path)
{
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    return local.isEmpty() ? path : local;
}

QString stampOf(const QFileInfo& file)
{
    return file.isFile() ? QString::number(file.size()) + QLatin1Char('|')
            + QString::number(file.lastModified().toMSecsSinceEpoch())
                         : QString();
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

} // namespace

CWQPictureGate::CWQPictureGate(QObject* parent)
    : QObject(parent)
{
    m_copies.setMaxThreadCount(kMaxDecodes);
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
    return header.pixels() <= (header.format == "jpeg" ? kMaxJpegPixels : kMaxPixels) ? Verdict::Fits
                                                                                      : Verdict::TooLarge;
}

bool CWQPictureGate::fitsPage(const CWQPictureHeader& header)
{
    return header.isValid() && header.size.width() <= kShownSide && header.size.height() <= kShownSide
        && header.frames <= kMaxShownFrames && header.frames * header.pixels() <= kMaxShownFramePixels;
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
    QSize target = sizeFor ? sizeFor(header.size) : header.size;
    if (!target.isValid() || target.isEmpty())
        target = header.size;
    QImageReader reader(device, header.format);
    if (target != header.size)
        reader.setScaledSize(target);
    const DecodeSlot slot(decodeBytes(header, target));
    const QImage image = reader.read();
    if (image.isNull())
        qCDebug(lcCore) << "picture not decoded:" << reader.errorString();
    return image;
}

QImage CWQPictureGate::decodeFile(const QString& path, const SizeFor& sizeFor, Verdict* verdict)
{
    const std::unique_ptr<QIODevice> device = CWQPictureHeader::openFile(localFileOf(path));
    if (!device) {
        if (verdict)
            *verdict = Verdict::Unreadable;
        return QImage();
    }
    return decode(device.get(), sizeFor, verdict);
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
    const QString local = localFileOf(path);
    // Compiled-in pictures are ours.
    if (local.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:")))
        return path;
    const CWQPictureHeader header = CWQPictureHeader::readFile(local);
    const Verdict judged = judge(header);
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
    if (!made)
        return;
    clear(copyPath);
    for (const QString& imageId : waiting)
        emit copyReady(imageId, copyPath);
}

void CWQPictureGate::clear(const QString& localPath)
{
    const QFileInfo file(localPath);
    QMutexLocker locker(&m_clearedLock);
    m_cleared.insert(file.absoluteFilePath(), stampOf(file));
}

bool CWQPictureGate::isCleared(const QString& localPath) const
{
    const QFileInfo file(localPath);
    const QString stamp = stampOf(file);
    QMutexLocker locker(&m_clearedLock);
    return !stamp.isEmpty() && m_cleared.value(file.absoluteFilePath()) == stamp;
}
