#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

// Pictures whose few bytes name far more than they hold: a PNG of width x height in a few
// kilobytes (one bit of grey a pixel, every row zero, which compresses about a thousandfold), a
// JPEG whose frame header lies, a WebP that only names its size, a GIF of many frames. Decoded
// whole they take what their headers say; their files tell nothing of that.
namespace PictureBombs {

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray chunk(const char* type, const QByteArray& data)
{
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    const QByteArray body = QByteArray(type, 4) + data;
    char crc[4];
    qToBigEndian(crc32(body), crc);
    return QByteArray(length, 4) + body + QByteArray(crc, 4);
}

inline QByteArray png(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 1; // bit depth; colour type 0 (grey), no interlace
    const QByteArray rows(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    // qCompress puts the length in front of the zlib stream PNG wants.
    const QByteArray pixels = qCompress(rows, 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", pixels)
        + chunk("IEND", QByteArray());
}

// A real 16 x 16 JPEG whose frame header then names width x height; a progressive one keeps,
// in a decoder of progressive scans, the coefficients of the whole picture it names.
inline QByteArray namedJpeg(int width, int height, bool progressive)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    const int frame = bytes.indexOf(progressive ? QByteArray("\xff\xc2", 2) : QByteArray("\xff\xc0", 2));
    if (frame > 0) {
        qToBigEndian(quint16(height), bytes.data() + frame + 5);
        qToBigEndian(quint16(width), bytes.data() + frame + 7);
    }
    return bytes;
}

inline QByteArray jpeg(int width, int height)
{
    return namedJpeg(width, height, false);
}

inline QByteArray progressiveJpeg(int width, int height)
{
    return namedJpeg(width, height, true);
}

// A lossless WebP naming width x height (each at most 16384), with no picture data after.
inline QByteArray webp(int width, int height)
{
    QByteArray payload(5, '\0');
    payload[0] = char(0x2f);
    qToLittleEndian(quint32((width - 1) | (height - 1) << 14), payload.data() + 1);
    payload += QByteArray(7, '\0');
    char length[4];
    qToLittleEndian(quint32(payload.size()), length);
    const QByteArray chunk = QByteArray("VP8L") + QByteArray(length, 4) + payload;
    char riff[4];
    qToLittleEndian(quint32(4 + chunk.size()), riff);
    return QByteArray("RIFF") + QByteArray(riff, 4) + QByteArray("WEBP") + chunk;
}

// The LZW code stream of a GIF frame of count pixels all of one colour index, in sub-blocks,
// with a two-bit minimum code size; coded as the common encoders code it.
inline QByteArray gifPixels(qint64 count, int colour)
{
    const int clear = 4;
    const int end = 5;
    QByteArray codes;
    quint32 bits = 0;
    int bitCount = 0;
    int width = 3;
    int next = end + 1;
    auto put = [&](int code) {
        bits |= quint32(code) << bitCount;
        bitCount += width;
        while (bitCount >= 8) {
            codes += char(bits & 0xff);
            bits >>= 8;
            bitCount -= 8;
        }
        if (next >= (1 << width) && width < 12)
            ++width;
    };
    QHash<quint32, int> table;
    put(clear);
    int current = colour;
    for (qint64 i = 1; i < count; ++i) {
        const quint32 key = quint32(current) << 8 | quint32(colour);
        const auto known = table.constFind(key);
        if (known != table.constEnd()) {
            current = *known;
            continue;
        }
        put(current);
        current = colour;
        if (next >= 4095) {
            put(clear);
            next = end + 1;
            width = 3;
            table.clear();
        } else {
            table.insert(key, next++);
        }
    }
    put(current);
    put(end);
    if (bitCount > 0)
        codes += char(bits & 0xff);
    QByteArray blocks;
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        blocks += char(block.size()) + block;
    }
    return char(2) + blocks + char(0);
}

// A GIF of width x height whose frames each fill it, black and white in turn, shown for 10 ms.
inline QByteArray gif(int width, int height, int frames)
{
    QByteArray bytes("GIF89a");
    char size[4];
    qToLittleEndian(quint16(width), size);
    qToLittleEndian(quint16(height), size + 2);
    bytes += QByteArray(size, 4) + QByteArray("\x80\0\0\0\0\0\xff\xff\xff", 9);
    const QByteArray pixels[2]
        = { gifPixels(qint64(width) * height, 0), gifPixels(qint64(width) * height, 1) };
    for (int i = 0; i < frames; ++i) {
        bytes += QByteArray("\x21\xf9\x04\x00\x01\x00\x00\x00", 8);
        bytes += QByteArray("\x2c\0\0\0\0", 5) + QByteArray(size, 4) + QByteArray(1, '\0') + pixels[i % 2];
    }
    return bytes + ';';
}

} // namespace PictureBombs
