#pragma once

#include <QByteArray>
#include <QSize>

#include <memory>

class QIODevice;

// What a picture's header says it is, read without decoding a pixel: the format judged from
// the content as the web engine judges it, the largest extent any frame reaches, the number of
// frames, and what the decoder holds besides the pixels. JPEG headers are read by libjpeg and
// WebP headers by libwebp, as the decoders read them; GIF frames, WebP and PNG chunks by walks
// of our own, which stop at kMaxCountedFrames and kMaxWalkBytes (a few bytes a frame make
// millions of frames in a file of 60 MB). BMP by Qt's reader.
struct CWQPictureHeader {
    QByteArray format; // "png", "jpeg", "gif", "bmp", "webp"; empty when unknown
    QSize size;
    int frames = 0;
    // What Qt's decoder makes of a pixel at full size: a PNG of 16 bits a sample takes 8.
    int pixelBytes = 4;
    // JPEG: progressive, and arithmetic-coded rather than Huffman-coded.
    bool progressive = false;
    bool arithmetic = false;
    // JPEG: the coefficients a decode holds for the whole picture, whatever size it is reduced
    // to, when its scans are more than one pass (progressive, or a scan per component); else 0.
    qint64 coefficientBytes = 0;

    bool isValid() const { return !format.isEmpty() && size.width() > 0 && size.height() > 0 && frames > 0; }
    qint64 pixels() const { return qint64(size.width()) * size.height(); }

    // The most a picture file read whole from a pipe may hold.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
    // Frames are counted up to this many; a file of more, or whose walk stopped at
    // kMaxWalkBytes, reads as kMaxCountedFrames + 1.
    static constexpr int kMaxCountedFrames = 1024;
    static constexpr qint64 kMaxWalkBytes = 8 * 1024 * 1024;

    // Reads from the device's current position and seeks back there; a device that cannot
    // seek gives no header.
    static CWQPictureHeader read(QIODevice* device);
    static CWQPictureHeader readFile(const QString& path);
    // The file open for reading and seeking: a pipe comes read into memory. Null on failure.
    static std::unique_ptr<QIODevice> openFile(const QString& path);
};
