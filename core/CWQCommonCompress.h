#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>

// Frame-body compression (zlib) and the QR code of QR sign-in (libqrencode).
namespace CWQCommon {

// Inflated server data larger than this is refused: a small frame must not make the
// client allocate without limit.
constexpr int kUncompressMaxSize = 64 * 1024 * 1024;

// One gzip stream (level 6, 15-bit window, memory level 8); empty for empty input or on failure.
QByteArray compress(const QByteArray& data);
// Inflates a zlib or gzip stream; empty for empty input, on any error and past maxSize bytes.
QByteArray uncompress(const QByteArray& data, int maxSize = kUncompressMaxSize);

// A size x size ARGB32 pixmap of the text's QR code (at least one pixel a module), opaque
// black and white modules in a transparent margin; null for an empty or unencodable text.
QPixmap createQRCodePixmap(const QString& text, int size);

} // namespace CWQCommon
