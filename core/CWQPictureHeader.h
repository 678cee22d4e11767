#pragma once

#include <QByteArray>
#include <QSize>

#include <memory>

class QIODevice;

// What a picture's header says it is, read without decoding a pixel: the format judged from
// the content as the web engine judges it, the largest extent any frame reaches, and the
// number of frames. GIF and WebP are read by our own parsers (Qt has no WebP reader, and a
// GIF frame may reach past the screen its header names); other formats by Qt's readers.
struct CWQPictureHeader {
    QByteArray format; // "png", "jpeg", "gif", "bmp", "ico", "webp"; empty when unknown
    QSize size;
    int frames = 0;

    bool isValid() const { return !format.isEmpty() && size.width() > 0 && size.height() > 0 && frames > 0; }
    qint64 pixels() const { return qint64(size.width()) * size.height(); }

    // The most a picture file read whole from a pipe may hold.
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    // Reads from the device's current position and seeks back there; a device that cannot
    // seek gives no header.
    static CWQPictureHeader read(QIODevice* device);
    static CWQPictureHeader readFile(const QString& path);
    // The file open for reading and seeking: a pipe comes read into memory. Null on failure.
    static std::unique_ptr<QIODevice> openFile(const QString& path);
};
