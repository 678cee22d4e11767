/*
 * Refuses a picture whose header gives no size or too many pixels for its format.
 */
#include "core/CWQPictureBounds.h"

#include <QImageReader>

namespace CWQPictureBounds {

bool canDecode(QImageReader& reader)
{
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // Widened before multiplying: 65536 x 65536 would overflow an int.
    const qint64 pixels = qint64(size.width()) * size.height();
    return pixels <= (reader.format() == "jpeg" ? kMaxJpegPixels : kMaxPixels);
}

} // namespace CWQPictureBounds
