#include "core/CWQPictureHeader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

namespace {

quint32 le24(const char* p)
{
    return quint32(quint8(p[0])) | quint32(quint8(p[1])) << 8 | quint32(quint8(p[2])) << 16;
}

quint16 le16(const char* p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

// RIFF "WEBP": a simple lossy (VP8) or lossless (VP8L) picture, or an extended one (VP8X)
// whose canvas holds every frame; its frames are its ANMF chunks.
CWQPictureHeader readWebp(QIODevice* device)
{
    CWQPictureHeader header;
    const QByteArray start = device->read(30);
    if (start.size() < 30)
        return header;
    const char* p = start.constData();
    const QByteArray first = start.mid(12, 4);
    if (first == "VP8 ") {
        // A key frame: its tag's lowest bit clear, then the start code.
        if ((quint8(p[20]) & 1) != 0 || start.mid(23, 3) != QByteArray("\x9d\x01\x2a", 3))
            return header;
        header.size = QSize(le16(p + 26) & 0x3fff, le16(p + 28) & 0x3fff);
        header.frames = 1;
    } else if (first == "VP8L") {
        if (quint8(p[20]) != 0x2f)
            return header;
        const quint32 bits = qFromLittleEndian<quint32>(p + 21);
        header.size = QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
        header.frames = 1;
    } else if (first == "VP8X") {
        header.size = QSize(int(le24(p + 24)) + 1, int(le24(p + 27)) + 1);
        const bool animated = (quint8(p[20]) & 0x02) != 0;
        if (!animated) {
            header.frames = 1;
        } else {
            // Walk the chunks after VP8X, each padded to an even length.
            int frames = 0;
            for (;;) {
                const QByteArray chunk = device->read(8);
                if (chunk.size() < 8)
                    break;
                const quint32 length = qFromLittleEndian<quint32>(chunk.constData() + 4);
                if (chunk.startsWith("ANMF"))
                    ++frames;
                const qint64 skip = qint64(length) + (length & 1);
                if (device->skip(skip) != skip)
                    break;
            }
            header.frames = frames;
        }
    } else {
        return header;
    }
    header.format = "webp";
    return header;
}

// Skips a run of GIF sub-blocks, each led by its length, up to the empty one.
bool skipSubBlocks(QIODevice* device)
{
    for (;;) {
        char length = 0;
        if (!device->getChar(&length))
            return false;
        if (length == 0)
            return true;
        if (device->skip(quint8(length)) != quint8(length))
            return false;
    }
}

// The logical screen and every image descriptor; the size is what the frames reach, which a
// decoder that grows its canvas to the frames takes.
CWQPictureHeader readGif(QIODevice* device)
{
    CWQPictureHeader header;
    const QByteArray screen = device->read(13);
    if (screen.size() < 13)
        return header;
    int width = le16(screen.constData() + 6);
    int height = le16(screen.constData() + 8);
    auto skipColourTable = [device](quint8 flags) {
        if ((flags & 0x80) == 0)
            return true;
        const qint64 bytes = 3 * (qint64(1) << ((flags & 0x07) + 1));
        return device->skip(bytes) == bytes;
    };
    if (!skipColourTable(quint8(screen.at(10))))
        return header;
    int frames = 0;
    for (;;) {
        char introducer = 0;
        if (!device->getChar(&introducer) || introducer == 0x3b)
            break;
        if (introducer == 0x21) {
            char label = 0;
            if (!device->getChar(&label) || !skipSubBlocks(device))
                break;
        } else if (introducer == 0x2c) {
            const QByteArray image = device->read(9);
            if (image.size() < 9)
                break;
            const char* p = image.constData();
            width = qMax(width, le16(p) + le16(p + 4));
            height = qMax(height, le16(p + 2) + le16(p + 6));
            ++frames;
            char codeSize = 0;
            if (!skipColourTable(quint8(p[8])) || !device->getChar(&codeSize) || !skipSubBlocks(device))
                break;
        } else {
            break;
        }
    }
    header.format = "gif";
    header.size = QSize(width, height);
    header.frames = frames;
    return header;
}

// An animated PNG names its frames in an acTL chunk before its first IDAT.
int pngFrames(QIODevice* device)
{
    if (device->skip(8) != 8)
        return 0;
    for (;;) {
        const QByteArray chunk = device->read(8);
        if (chunk.size() < 8)
            return 1;
        const quint32 length = qFromBigEndian<quint32>(chunk.constData());
        const QByteArray type = chunk.mid(4);
        if (type == "IDAT")
            return 1;
        if (type == "acTL") {
            const QByteArray count = device->read(4);
            return count.size() == 4 ? int(qMin<quint32>(qFromBigEndian<quint32>(count.constData()), 1 << 30))
                                     : 0;
        }
        const qint64 skip = qint64(length) + 4;
        if (device->skip(skip) != skip)
            return 1;
    }
}

} // namespace

CWQPictureHeader CWQPictureHeader::read(QIODevice* device)
{
    CWQPictureHeader header;
    if (!device || !device->isReadable() || device->isSequential())
        return header;
    const qint64 start = device->pos();
    const QByteArray magic = device->peek(12);
    if (magic.startsWith("RIFF") && magic.mid(8, 4) == "WEBP") {
        header = readWebp(device);
    } else if (magic.startsWith("GIF87a") || magic.startsWith("GIF89a")) {
        header = readGif(device);
    } else {
        QImageReader reader(device);
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format();
        // Only the raster formats both the page and Qt decode; an icon may hold a PNG of any size
        // and a drawing costs what it draws, whatever its header says.
        if (format == "png" || format == "jpeg" || format == "bmp") {
            header.format = format;
            header.size = reader.size();
            device->seek(start);
            header.frames = format == "png" ? pngFrames(device) : 1;
        }
    }
    device->seek(start);
    return header;
}

std::unique_ptr<QIODevice> CWQPictureHeader::openFile(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    if (!file->isSequential())
        return file;
    // A pipe: its bytes, up to the most a picture file may be, kept to be read again.
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file->read(kMaxFileBytes + 1));
    if (buffer->data().size() > kMaxFileBytes)
        return nullptr;
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

CWQPictureHeader CWQPictureHeader::readFile(const QString& path)
{
    const std::unique_ptr<QIODevice> device = openFile(path);
    return device ? read(device.get()) : CWQPictureHeader();
}
