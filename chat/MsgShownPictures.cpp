/*
 * Decides which file stands for a picture on a page and makes scaled copies of large ones.
 * shownPath answers at once from the picture's header or from a copy already on disk; otherwise it
 * notes the image id in m_pending and starts one job in the thread pool. The job writes the copy
 * and queues finished back to this object's thread, which announces it to each waiting image.
 * m_pending is touched only in shownPath and finished, so it needs no lock as long as shownPath is
 * called on that same thread.
 */
#include "chat/MsgShownPictures.h"

#include "chat/ChatLog.h"

#include "core/CWQPictureBounds.h"
#include "core/CWQSettingsGlobal.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent>

namespace {

// An address that yields no local path comes back unchanged.
QString localFileOf(const QString& path)
{
    const QString local = path.startsWith(QLatin1String("file:")) ? QUrl(path).toLocalFile() : path;
    return local.isEmpty() ? path : local;
}

// One copy per picture file as it is now: a file written again gets a new copy.
QString copyPathOf(const QFileInfo& file)
{
    // Size and modification time are part of the key, so a changed file leads to a different copy
    // name and an old copy is not reused.
    const QByteArray key = file.absoluteFilePath().toUtf8() + '|' + QByteArray::number(file.size()) + '|'
        + QByteArray::number(file.lastModified().toMSecsSinceEpoch());
    return QDir(CWQSettingsGlobal::instance()->getResPath())
        .filePath(
            QStringLiteral("shown_%1.png")
                .arg(QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex())));
}

bool makeCopy(const QString& source, const QString& copyPath)
{
    QImageReader reader(source);
    // Checked again in the job, because the file may have changed since shownPath read its header.
    if (!CWQPictureBounds::canDecode(reader))
        return false;
    // Set before read(), so the image comes out already scaled: 4000 by 3000 becomes 1024 by 768.
    reader.setScaledSize(reader.size().scaled(
        MsgShownPictures::kShownSide, MsgShownPictures::kShownSide, Qt::KeepAspectRatio));
    const QImage copy = reader.read();
    QDir().mkpath(QFileInfo(copyPath).path());
    // Writes to a temporary file and puts it in place on commit, so shownPath never finds a
    // half-written copy under this name.
    QSaveFile file(copyPath);
    return !copy.isNull() && file.open(QIODevice::WriteOnly) && copy.save(&file, "PNG") && file.commit();
}

} // namespace

MsgShownPictures::MsgShownPictures(QObject* parent)
    : QObject(parent)
{
}

MsgShownPictures* MsgShownPictures::instance()
{
    // Not destroyed at exit, so a job still running keeps a valid object to report to.
    static MsgShownPictures* pictures = new MsgShownPictures();
    return pictures;
}

// An empty result means either Pending or TooLarge, so callers have to look at form, which must
// not be null.
QString MsgShownPictures::shownPath(const QString& imageId, const QString& path, Form* form)
{
    *form = Form::Picture;
    const QString local = localFileOf(path);
    // Compiled-in pictures are ours.
    if (local.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:")))
        return path;
    QImageReader reader(local);
    if (!CWQPictureBounds::canDecode(reader)) {
        // A file that is no picture the page fails on by itself; a header past the bound is refused.
        if (!reader.size().isValid())
            return path;
        qCDebug(lcChat) << "picture too large to show:" << reader.size();
        *form = Form::TooLarge;
        return QString();
    }
    const QSize size = reader.size();
    if (size.width() <= kShownSide && size.height() <= kShownSide)
        return path;
    const QString copyPath = copyPathOf(QFileInfo(local));
    if (QFileInfo(copyPath).isFile())
        return copyPath;
    *form = Form::Pending;
    // Asked before the next line, because operator[] creates the entry.
    const bool started = m_pending.contains(copyPath);
    QStringList& waiting = m_pending[copyPath];
    if (!waiting.contains(imageId))
        waiting << imageId;
    if (!started) {
        QtConcurrent::run([this, local, copyPath] {
            const bool made = makeCopy(local, copyPath);
            QMetaObject::invokeMethod(
                this, [this, copyPath, made] { finished(copyPath, made); }, Qt::QueuedConnection);
        });
    }
    return QString();
}

void MsgShownPictures::finished(const QString& copyPath, bool made)
{
    // Removing the entry first means that after a failure, which emits nothing, the next shownPath
    // call starts a new job.
    const QStringList waiting = m_pending.take(copyPath);
    if (!made)
        return;
    for (const QString& imageId : waiting)
        emit copyReady(imageId, copyPath);
}
