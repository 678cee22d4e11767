#include "documents/CWQImgLoaderThread.h"

#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "modules/CWQBuilder.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace {
// Every loader that exists; made and deleted on the GUI thread only.
QSet<CWQImgLoaderThread*>& loaders()
{
    static QSet<CWQImgLoaderThread*> all;
    return all;
}
}

CWQImgLoaderThread::CWQImgLoaderThread(QObject* parent)
    : QThread(parent)
{
    qRegisterMetaType<ImageViewer::ImagePyramid>();
    loaders().insert(this);
}

CWQImgLoaderThread::~CWQImgLoaderThread()
{
    loaders().remove(this);
    wait();
}

void CWQImgLoaderThread::waitForAll()
{
    for (CWQImgLoaderThread* loader : loaders())
        loader->wait();
}

void CWQImgLoaderThread::run()
{
    QString local;
    if (m_path.startsWith(QLatin1String("file:"))) {
        local = QUrl(m_path).toLocalFile();
    } else if (QFileInfo::exists(m_path)) {
        local = m_path;
    } else {
        // Never makes the registry from this thread: without one there is no platform to ask.
        // The exit waits for this thread before the registry goes.
        const CWQBuilder* registry = CWQBuilder::existing();
        const quint64 uPlatId = registry ? registry->getCurrentUPlatId() : 0;
        CWQUtil::getResPixmap(uPlatId, m_path, &local, true, true,
            CWQSettingsGlobal::instance()->getDocPath(), false, false, true);
        if (local.isEmpty())
            return; // the download is on its way; its notifications restart the load
    }
    // The header is read and judged once: a picture past the bounds is refused before any decode.
    const std::unique_ptr<QIODevice> file = CWQPictureHeader::openFile(local);
    const CWQPictureHeader header = file ? CWQPictureHeader::read(file.get()) : CWQPictureHeader();
    if (CWQPictureGate::judge(header) == CWQPictureGate::Verdict::TooLarge) {
        emit refusedAsTooLarge(local);
        emit loaded(QImage(), local, ImageViewer::ImagePyramid());
        return;
    }
    const bool previewed = emitPreview(file.get(), header, local);
    const QImage picture = CWQUtil::GetImageFromFile(local);
    ImageViewer::ImagePyramid halvedCopies;
    if (previewed && !picture.isNull()) {
        const QSize fitted = picture.size().scaled(m_previewBox, Qt::KeepAspectRatio);
        double remaining = 0;
        halvedCopies.levelFor(picture, double(fitted.width()) / picture.width(), &remaining);
    }
    emit loaded(picture, local, halvedCopies);
}

QSize CWQImgLoaderThread::previewSize(const QSize& picture, const QSize& box)
{
    if (picture.isEmpty() || box.isEmpty())
        return QSize();
    const QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    int divisor = 1;
    while (divisor < 8 && picture.width() / (2 * divisor) >= fitted.width()
        && picture.height() / (2 * divisor) >= fitted.height())
        divisor *= 2;
    if (divisor == 1)
        return QSize();
    return QSize(picture.width() / divisor, picture.height() / divisor);
}

bool CWQImgLoaderThread::emitPreview(QIODevice* file, const CWQPictureHeader& header, const QString& local)
{
    if (m_previewBox.isEmpty() || local.startsWith(QLatin1String(":/")))
        return false;
    // Other formats would decode the whole picture to reduce it, and a JPEG that comes in
    // passes holds every coefficient of the whole: no faster than the whole, which follows.
    if (header.format != "jpeg" || header.coefficientBytes > 0)
        return false;
    const QSize size = previewSize(header.size, m_previewBox);
    if (size.isEmpty())
        return false;
    const QImage preview = CWQPictureGate::decode(file, [size](const QSize&) { return size; });
    if (preview.isNull())
        return false;
    emit previewLoaded(preview, local);
    return true;
}
