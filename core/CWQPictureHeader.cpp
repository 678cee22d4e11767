#include "core/CWQPictureHeader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <webp/decode.h>

namespace {

quint16 le16(const char* p)
{
    return quint16(quint8(p[0]) | quint8(p[1]) << 8);
}

// Reads a device forward for a walk over a header's blocks: a window of the file at a time, so
// that skipping a block of a few bytes costs no read of its own, and no further than
// kMaxWalkBytes from where it began.
class HeaderWalk {
public:
    explicit HeaderWalk(QIODevice* device, qint64 from)
        : m_device(device)
        , m_start(from)
        , m_at(from)
    {
    }
    bool read(char* out, int count)
    {
        if (!within(m_at + count))
            return false;
        if (m_at < m_windowAt || m_at + count > m_windowAt + m_window.size()) {
            m_windowAt = m_at;
            if (!m_device->seek(m_at))
                return false;
            m_window = m_device->read(kWindow);
        }
        const qint64 offset = m_at - m_windowAt;
        if (offset + count > m_window.size())
            return false;
        memcpy(out, m_window.constData() + offset, size_t(count));
        m_at += count;
        return true;
    }
    bool getChar(char* out) { return read(out, 1); }
    bool skip(qint64 count)
    {
        m_at += count;
        return within(m_at);
    }
    // The walk stopped at its bound, not at the end of the file.
    bool cut() const { return m_cut; }

private:
    static constexpr int kWindow = 64 * 1024;
    bool within(qint64 end)
    {
        if (end - m_start <= CWQPictureHeader::kMaxWalkBytes)
            return true;
        m_cut = true;
        return false;
    }
    QIODevice* m_device;
    qint64 m_start;
    qint64 m_at;
    QByteArray m_window;
    qint64 m_windowAt = 0;
    bool m_cut = false;
};

int countedFrames(int frames, const HeaderWalk& walk)
{
    return walk.cut() || frames > CWQPictureHeader::kMaxCountedFrames
        ? CWQPictureHeader::kMaxCountedFrames + 1
        : frames;
}

// RIFF "WEBP": libwebp reads the size and whether it animates; the frames of an animated one
// are its ANMF chunks after the VP8X chunk, each padded to an even length. The demuxer would
// count them too, but only over the whole file in memory, every chunk visited.
CWQPictureHeader readWebp(QIODevice* device, qint64 start)
{
    CWQPictureHeader header;
    WebPBitstreamFeatures features;
    // Chunks before the picture's own (a colour profile) may take a while to get past.
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    for (const qint64 bytes : { qint64(4096), qint64(1024 * 1024) }) {
        device->seek(start);
        const QByteArray data = device->read(bytes);
        status = WebPGetFeatures(
            reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()), &features);
        if (status != VP8_STATUS_NOT_ENOUGH_DATA || data.size() < bytes)
            break;
    }
    if (status != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
        return header;
    header.size = QSize(features.width, features.height);
    header.frames = 1;
    if (features.has_animation) {
        HeaderWalk walk(device, start + 30);
        int frames = 0;
        char chunk[8];
        while (frames <= CWQPictureHeader::kMaxCountedFrames && walk.read(chunk, 8)) {
            const quint32 length = qFromLittleEndian<quint32>(chunk + 4);
            if (memcmp(chunk, "ANMF", 4) == 0)
                ++frames;
            if (!walk.skip(qint64(length) + (length & 1)))
                break;
        }
        header.frames = countedFrames(frames, walk);
    }
    header.format = "webp";
    return header;
}

// Skips a run of GIF sub-blocks, each led by its length, up to the empty one.
bool skipSubBlocks(HeaderWalk& walk)
{
    for (;;) {
        char length = 0;
        if (!walk.getChar(&length))
            return false;
        if (length == 0)
            return true;
        if (!walk.skip(quint8(length)))
            return false;
    }
}

// The logical screen and the image descriptors; the size is what the frames reach, which a
// decoder that grows its canvas to the frames takes.
CWQPictureHeader readGif(QIODevice* device, qint64 start)
{
    CWQPictureHeader header;
    HeaderWalk walk(device, start);
    char screen[13];
    if (!walk.read(screen, 13))
        return header;
    int width = le16(screen + 6);
    int height = le16(screen + 8);
    auto skipColourTable = [&walk](quint8 flags) {
        return (flags & 0x80) == 0 || walk.skip(3 * (qint64(1) << ((flags & 0x07) + 1)));
    };
    int frames = 0;
    if (skipColourTable(quint8(screen[10]))) {
        while (frames <= CWQPictureHeader::kMaxCountedFrames) {
            char introducer = 0;
            if (!walk.getChar(&introducer) || introducer == 0x3b)
                break;
            if (introducer == 0x21) {
                char label = 0;
                if (!walk.getChar(&label) || !skipSubBlocks(walk))
                    break;
            } else if (introducer == 0x2c) {
                char image[9];
                if (!walk.read(image, 9))
                    break;
                width = qMax(width, le16(image) + le16(image + 4));
                height = qMax(height, le16(image + 2) + le16(image + 6));
                ++frames;
                char codeSize = 0;
                if (!skipColourTable(quint8(image[8])) || !walk.getChar(&codeSize) || !skipSubBlocks(walk))
                    break;
            } else {
                break;
            }
        }
    }
    header.format = "gif";
    header.size = QSize(width, height);
    header.frames = countedFrames(frames, walk);
    return header;
}

// The IHDR chunk that leads every PNG; an animated one names its frames in an acTL chunk before
// its first IDAT.
CWQPictureHeader readPng(QIODevice* device, qint64 start)
{
    CWQPictureHeader header;
    HeaderWalk walk(device, start);
    char ihdr[33];
    if (!walk.read(ihdr, 33) || memcmp(ihdr + 12, "IHDR", 4) != 0)
        return header;
    const quint32 width = qFromBigEndian<quint32>(ihdr + 16);
    const quint32 height = qFromBigEndian<quint32>(ihdr + 20);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff)
        return header;
    header.format = "png";
    header.size = QSize(int(width), int(height));
    header.pixelBytes = quint8(ihdr[24]) == 16 ? 8 : 4;
    int frames = 1;
    char chunk[8];
    while (walk.read(chunk, 8)) {
        const quint32 length = qFromBigEndian<quint32>(chunk);
        if (memcmp(chunk + 4, "IDAT", 4) == 0)
            break;
        if (memcmp(chunk + 4, "acTL", 4) == 0) {
            char count[4];
            frames = walk.read(count, 4) ? int(qMin<quint32>(qFromBigEndian<quint32>(count), 1u << 30)) : 0;
            break;
        }
        if (!walk.skip(qint64(length) + 4))
            break;
    }
    header.frames = countedFrames(frames, walk);
    return header;
}

// libjpeg reads the device through this, as far as the first scan's header; what it skips
// (metadata) is sought past, and it reads no further than kMaxWalkBytes.
struct JpegSource {
    jpeg_source_mgr manager;
    QIODevice* device;
    qint64 start;
    JOCTET buffer[4096];
};

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf exit;
};

void jpegInit(j_decompress_ptr) { }

boolean jpegFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    qint64 count = 0;
    if (source->device->pos() - source->start < CWQPictureHeader::kMaxWalkBytes)
        count = source->device->read(reinterpret_cast<char*>(source->buffer), sizeof(source->buffer));
    if (count <= 0) {
        // The end of the file, or of what is read: an end of picture, which leaves no header.
        source->buffer[0] = 0xff;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = size_t(count);
    return TRUE;
}

void jpegSkip(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    if (count <= 0)
        return;
    if (size_t(count) <= source->manager.bytes_in_buffer) {
        source->manager.next_input_byte += count;
        source->manager.bytes_in_buffer -= size_t(count);
        return;
    }
    const qint64 past = qint64(count) - qint64(source->manager.bytes_in_buffer);
    source->manager.bytes_in_buffer = 0;
    source->device->seek(source->device->pos() + past);
}

void jpegTerm(j_decompress_ptr) { }

[[noreturn]] void jpegExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->exit, 1);
}

void jpegMessage(j_common_ptr, int) { }

qint64 roundUp(qint64 value, qint64 step)
{
    return (value + step - 1) / step * step;
}

// No object with a destructor lives between the setjmp and a longjmp back to it.
bool readJpegInto(QIODevice* device, qint64 start, CWQPictureHeader* header)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    JpegSource source;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegExit;
    errors.manager.emit_message = jpegMessage;
    if (setjmp(errors.exit)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    source.device = device;
    source.start = start;
    source.manager = { nullptr, 0, jpegInit, jpegFill, jpegSkip, jpeg_resync_to_restart, jpegTerm };
    info.src = &source.manager;
    device->seek(start);
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (read) {
        header->size = QSize(int(info.image_width), int(info.image_height));
        header->progressive = info.progressive_mode;
        header->arithmetic = info.arith_code;
        // The decoder keeps every coefficient when the picture comes in more than one pass.
        if (info.progressive_mode || info.comps_in_scan < info.num_components) {
            for (int i = 0; i < info.num_components; ++i) {
                const jpeg_component_info& component = info.comp_info[i];
                header->coefficientBytes += roundUp(component.width_in_blocks, component.h_samp_factor)
                    * roundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2
                    * qint64(sizeof(JCOEF));
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return read;
}

CWQPictureHeader readJpeg(QIODevice* device, qint64 start)
{
    CWQPictureHeader header;
    if (!readJpegInto(device, start, &header) || header.size.isEmpty())
        return CWQPictureHeader();
    header.format = "jpeg";
    header.frames = 1;
    return header;
}

CWQPictureHeader readBmp(QIODevice* device, qint64 start)
{
    CWQPictureHeader header;
    device->seek(start);
    QImageReader reader(device, "bmp");
    const QSize size = reader.size();
    if (size.isValid()) {
        header.format = "bmp";
        header.size = size;
        header.frames = 1;
    }
    return header;
}

} // namespace

CWQPictureHeader CWQPictureHeader::read(QIODevice* device)
{
    CWQPictureHeader header;
    if (!device || !device->isReadable() || device->isSequential())
        return header;
    const qint64 start = device->pos();
    const QByteArray magic = device->peek(12);
    // Only the raster formats both the page and Qt decode; an icon may hold a PNG of any size
    // and a drawing costs what it draws, whatever its header says.
    if (magic.startsWith("RIFF") && magic.mid(8, 4) == "WEBP")
        header = readWebp(device, start);
    else if (magic.startsWith("GIF87a") || magic.startsWith("GIF89a"))
        header = readGif(device, start);
    else if (magic.startsWith("\x89PNG\r\n\x1a\n"))
        header = readPng(device, start);
    else if (magic.startsWith("\xff\xd8"))
        header = readJpeg(device, start);
    else if (magic.startsWith("BM"))
        header = readBmp(device, start);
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
