#pragma once

#include <QByteArray>
#include <QtEndian>

// A PNG whose header names a picture of width x height in a few kilobytes: one bit of grey a
// pixel, every row zero, which compresses about a thousandfold. Decoded whole it takes what
// its size says; its file tells nothing of that.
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

} // namespace PictureBombs
