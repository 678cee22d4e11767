#include "documents/imageviewer/ImageScaler.h"

#include "documents/imageviewer/Document.h"

#include <QRectF>

#include <cmath>
#include <vector>

namespace ImageViewer {

namespace {

// The whole-pixel rectangle that contains a real one (right and bottom inclusive).
QRect containing(const QRectF& r)
{
    return QRect(QPoint(int(std::floor(r.x())), int(std::floor(r.y()))),
        QPoint(int(std::ceil(r.x() + r.width() - 1)), int(std::ceil(r.y() + r.height() - 1))));
}

// Half the size in each direction, each pixel the mean of the 2 x 2 it covers (premultiplied,
// so transparent pixels add no colour).
QImage halved(const QImage& source)
{
    const QImage from
        = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = from.width() / 2;
    const int height = from.height() / 2;
    QImage to(width, height, from.format());
    if (to.isNull())
        return to;
    for (int y = 0; y < height; ++y) {
        const auto* upper = reinterpret_cast<const quint32*>(from.constScanLine(2 * y));
        const auto* lower = reinterpret_cast<const quint32*>(from.constScanLine(2 * y + 1));
        auto* out = reinterpret_cast<quint32*>(to.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 a = upper[2 * x], b = upper[2 * x + 1], c = lower[2 * x], e = lower[2 * x + 1];
            // Two channels at a time: each sum of four bytes fits in its 16-bit lane.
            const quint64 lanes = (quint64(a & 0xff00ff) | quint64(a >> 8 & 0xff00ff) << 32)
                + (quint64(b & 0xff00ff) | quint64(b >> 8 & 0xff00ff) << 32)
                + (quint64(c & 0xff00ff) | quint64(c >> 8 & 0xff00ff) << 32)
                + (quint64(e & 0xff00ff) | quint64(e >> 8 & 0xff00ff) << 32) + 0x0002000200020002ull;
            const quint64 mean = lanes >> 2 & 0x00ff00ff00ff00ffull;
            out[x] = quint32(mean & 0xff00ff) | quint32(mean >> 32 & 0xff00ff) << 8;
        }
    }
    return to;
}

// A picture with its halved copies, down to a side of about a screen's: a zoom below 1 is
// scaled from the smallest copy at least as large as the result, which costs a fraction of
// scaling from the full picture at every step.
class ImagePyramid {
public:
    // The copy for a zoom below 1 and the zoom that remains to apply to it.
    const QImage& levelFor(const QImage& image, double zoom, double* remaining)
    {
        if (image.cacheKey() != m_key) {
            m_key = image.cacheKey();
            m_levels.clear();
        }
        const QImage* level = &image;
        double scale = 1;
        for (size_t i = 0; zoom < scale / 2; ++i) {
            if (i == m_levels.size()) {
                if (level->width() < 2 * kSmallest || level->height() < 2 * kSmallest)
                    break;
                m_levels.push_back(halved(*level));
            }
            if (m_levels[i].isNull())
                break;
            level = &m_levels[i];
            scale /= 2;
        }
        *remaining = zoom / scale;
        return *level;
    }

private:
    static const int kSmallest = 256;
    qint64 m_key = 0;
    std::vector<QImage> m_levels;
};

} // namespace

struct ImageScaler::Private {
    Document* document = nullptr;
    double zoom = 0;
    Qt::TransformationMode mode = Qt::FastTransformation;
    QRegion region;
    ImagePyramid pyramid;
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
    const QImage image = zoom < 1 ? d->pyramid.levelFor(original, d->zoom, &zoom) : original;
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
