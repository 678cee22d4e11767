#include "documents/imageviewer/ImageScaler.h"

#include "documents/imageviewer/Document.h"

#include <QRectF>

#include <cmath>

namespace ImageViewer {

namespace {

// The whole-pixel rectangle that contains a real one (right and bottom inclusive).
QRect containing(const QRectF& r)
{
    return QRect(QPoint(int(std::floor(r.x())), int(std::floor(r.y()))),
        QPoint(int(std::ceil(r.x() + r.width() - 1)), int(std::ceil(r.y() + r.height() - 1))));
}

} // namespace

struct ImageScaler::Private {
    Document* document = nullptr;
    double zoom = 0;
    Qt::TransformationMode mode = Qt::FastTransformation;
    QRegion region;
};

ImageScaler::ImageScaler(QObject* parent)
    : QObject(parent)
    , d(new Private)
{
}

ImageScaler::~ImageScaler() = default;

void ImageScaler::setDocument(Document* document)
{
    d->document = document;
}

void ImageScaler::setZoom(double zoom)
{
    d->zoom = zoom;
}

void ImageScaler::setScalingMode(Qt::TransformationMode mode)
{
    d->mode = mode;
}

void ImageScaler::requestRegion(const QRegion& region)
{
    d->region = region;
    if (!region.isEmpty() && d->document && d->zoom > 0)
        doScale();
}

void ImageScaler::doScale()
{
    if (!d->document || d->zoom <= 0)
        return;
    for (const QRect& rect : d->region)
        scaleRect(rect);
}

void ImageScaler::scaleRect(const QRect& rect)
{
    const QImage original = d->document->image();
    if (std::abs(d->zoom - 1) < 0.001) {
        emit scaledRect(rect.left(), rect.top(), original.copy(rect));
        return;
    }
    // A reduction starts from the halved copy nearest above it; the zoomed coordinates stay those
    // of the whole picture (the copies' sides are halved with the remainder dropped, less than
    // a pixel of the result).
    double zoom = d->zoom;
    const QImage image = zoom < 1 ? d->document->halvedCopies().levelFor(original, d->zoom, &zoom) : original;
    const QRectF wanted
        = QRectF(rect.left() / zoom, rect.top() / zoom, rect.width() / zoom, rect.height() / zoom)
              .intersected(QRectF(image.rect()));
    QRect source = containing(wanted);
    if (wanted.isEmpty() || source.left() > source.right() || source.top() > source.bottom())
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (d->mode == Qt::SmoothTransformation) {
        // The filter needs the neighbours of the piece's edge pixels, or seams show.
        left = qMin(3, source.left());
        top = qMin(3, source.top());
        right = qMin(3, image.width() - 1 - source.right());
        bottom = qMin(3, image.height() - 1 - source.bottom());
        source.adjust(-left, -top, right, bottom);
    }
    const int zl = int(left * zoom), zt = int(top * zoom), zr = int(right * zoom), zb = int(bottom * zoom);
    const QRect dest = containing(
        QRectF(source.left() * zoom, source.top() * zoom, source.width() * zoom, source.height() * zoom));
    // The whole picture is not copied first.
    const QImage cut = source == image.rect() ? image : image.copy(source);
    QImage piece = cut.scaled(dest.size(), Qt::IgnoreAspectRatio, d->mode);
    if (d->mode == Qt::SmoothTransformation)
        piece = piece.copy(zl, zt, dest.width() - zl - zr, dest.height() - zt - zb);
    emit scaledRect(dest.left() + zl, dest.top() + zt, piece);
}

} // namespace ImageViewer
