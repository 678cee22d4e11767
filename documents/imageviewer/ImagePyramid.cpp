/*
 * Serves a reduced zoom from a chain of copies, each half the size of the one before. The lookup
 * walks down the chain, making a missing copy from the level above it, and reports the zoom still
 * to be applied. The chain is dropped when another picture comes in.
 */
#include "documents/imageviewer/ImagePyramid.h"

namespace ImageViewer {

namespace {

constexpr int kSmallest = 256;

// Half the size in each direction, each pixel the mean of the 2 x 2 it covers (premultiplied,
// so transparent pixels add no colour).
QImage halved(const QImage& source)
{
    const QImage from
        = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32
        ? source
        : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An odd last column or row is dropped: a width of 1001 gives 500, and the index 2 * x + 1
    // stays inside the source.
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
            // The added 2 in each lane rounds to nearest: 10 + 11 + 11 + 11 + 2 = 45, and 45 >> 2
            // = 11. The mask removes the two bits that the shift brings in from the lane above.
            const quint64 mean = lanes >> 2 & 0x00ff00ff00ff00ffull;
            out[x] = quint32(mean & 0xff00ff) | quint32(mean >> 32 & 0xff00ff) << 8;
        }
    }
    return to;
}

} // namespace

const QImage& ImagePyramid::levelFor(const QImage& image, double zoom, double* remaining)
{
    // The key changes when a QImage's pixels are modified, so an edited picture does not get stale
    // copies.
    if (image.cacheKey() != m_key) {
        m_key = image.cacheKey();
        m_levels.clear();
    }
    const QImage* level = &image;
    double scale = 1;
    // A zoom of 0.2 passes 1/2 and stops at 1/4, since 0.2 is not below 0.125; the remaining zoom
    // is 0.2 / 0.25 = 0.8.
    for (size_t i = 0; zoom < scale / 2; ++i) {
        if (i == m_levels.size()) {
            // Both sides must be at least 512, so no copy has a side under 256. A 1000 x 800
            // picture stops at 500 x 400, and a zoom of 0.2 then leaves 0.4.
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

} // namespace ImageViewer
