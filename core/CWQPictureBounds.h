#pragma once

#include <QtGlobal>

class QImageReader;

// What a picture may cost to decode, judged from its header before any of it is decoded. A
// small file can name a picture of gigabytes (a 250 KB PNG of 16000 x 16000), and every
// decoder but JPEG's holds the whole picture in memory before it scales it.
namespace CWQPictureBounds {

// The most pixels a picture is decoded whole at: 160 MB as 32-bit colour.
constexpr qint64 kMaxPixels = 40 * 1024 * 1024;
// JPEG decodes reduced to an eighth of each side: it may be that much larger.
constexpr qint64 kMaxJpegPixels = 64 * kMaxPixels;

// Whether the picture the reader is on may be decoded: its header gives a size within the
// bound of its format. The reader decides the format from the content.
bool canDecode(QImageReader& reader);

} // namespace CWQPictureBounds
