#include "core/CWQCommonCompress.h"
#include "core/CoreLog.h"

#include <QImage>

#include <qrencode.h>
#include <zlib.h>

#include <memory>

namespace CWQCommon {

namespace {

// Window bits: 15 plus 16 writes a gzip wrapper, 15 plus 32 detects zlib or gzip on reading.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kDetectWindowBits = 15 + 32;
constexpr int kMemoryLevel = 8;
// Inflate grows its output in steps of twice the input, within these limits.
constexpr int kMinInflateStep = 16 * 1024;
constexpr int kMaxInflateStep = 4 * 1024 * 1024;

const char* deflateInitErrorText(int code)
{
    switch (code) {
    case Z_VERSION_ERROR:
        return "The version of zlib.h and the version of the library linked do not match.";
    case Z_MEM_ERROR:
        return "Insufficient memory.";
    case Z_STREAM_ERROR:
        return "Invalid parameter passed in to function.";
    default:
        return "Unknown error code.";
    }
}

const char* deflateErrorText(int code)
{
    switch (code) {
    case Z_ERRNO:
        return "Error occured while reading file.";
    case Z_STREAM_ERROR:
        return "The stream state was inconsistent (e.g., next_in or next_out was NULL).";
    case Z_DATA_ERROR:
        return "The deflate data was invalid or incomplete.";
    case Z_MEM_ERROR:
        return "Memory could not be allocated for processing.";
    case Z_BUF_ERROR:
        return "Ran out of output buffer for writing compressed bytes.";
    case Z_VERSION_ERROR:
        return "The version of zlib.h and the version of the library linked do not match.";
    default:
        return "Unknown error code.";
    }
}

// One deflate and one inflate stream per thread, set up on first use and reset before each
// body: setting a stream up allocates about 330 KB, far more work than a short body's
// compression. A reset stream writes the same bytes as a fresh one.
template <int (*Reset)(z_streamp), int (*End)(z_streamp)> class KeptStream {
public:
    ~KeptStream()
    {
        if (m_ready)
            End(&m_stream);
    }
    // The stream ready for a new body, or null when it cannot be set up.
    template <typename Init> z_stream* stream(Init init)
    {
        if (m_ready)
            return Reset(&m_stream) == Z_OK ? &m_stream : nullptr;
        m_stream = z_stream {};
        m_ready = init(&m_stream);
        return m_ready ? &m_stream : nullptr;
    }

private:
    z_stream m_stream {};
    bool m_ready = false;
};

z_stream* threadDeflater()
{
    static thread_local KeptStream<deflateReset, deflateEnd> kept;
    return kept.stream([](z_stream* stream) {
        const int init = deflateInit2(
            stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
        if (init != Z_OK)
            qCDebug(lcCore) << "deflateInit2() Error:" << deflateInitErrorText(init)
                            << " Message:" << stream->msg;
        return init == Z_OK;
    });
}

z_stream* threadInflater()
{
    static thread_local KeptStream<inflateReset, inflateEnd> kept;
    return kept.stream([](z_stream* stream) { return inflateInit2(stream, kDetectWindowBits) == Z_OK; });
}

struct QrCodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QByteArray compress(const QByteArray& data)
{
    if (data.isEmpty())
        return QByteArray();
    z_stream* stream = threadDeflater();
    if (!stream)
        return QByteArray();
    // deflateBound covers the gzip header and trailer too, so short inputs fit as well.
    QByteArray out(int(deflateBound(stream, uLong(data.size()))), '\0');
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream->avail_in = uInt(data.size());
    int code = Z_OK;
    while (code == Z_OK) {
        stream->next_out = reinterpret_cast<Bytef*>(out.data()) + stream->total_out;
        stream->avail_out = uInt(out.size() - int(stream->total_out));
        code = deflate(stream, Z_FINISH);
    }
    if (code != Z_STREAM_END) {
        qCDebug(lcCore) << "zlib error while attempting compression:" << deflateErrorText(code)
                        << " Message:" << stream->msg;
        return QByteArray();
    }
    out.truncate(int(stream->total_out));
    return out;
}

QByteArray uncompress(const QByteArray& data, int maxSize)
{
    if (data.isEmpty())
        return QByteArray();
    z_stream* stream = threadInflater();
    if (!stream)
        return QByteArray();
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream->avail_in = uInt(data.size());
    const int step = qBound(kMinInflateStep, 2 * qMin(data.size(), kMaxInflateStep), kMaxInflateStep);
    QByteArray result;
    int code = Z_OK;
    // Room for one byte past the limit tells a stream of exactly maxSize from a longer one.
    while (code == Z_OK && result.size() <= maxSize) {
        const int produced = result.size();
        const int room = int(qMin<qint64>(step, qint64(maxSize) + 1 - produced));
        result.resize(produced + room);
        stream->next_out = reinterpret_cast<Bytef*>(result.data()) + produced;
        stream->avail_out = uInt(room);
        code = inflate(stream, Z_NO_FLUSH);
        result.resize(produced + room - int(stream->avail_out));
    }
    if (result.size() > maxSize) {
        qCDebug(lcCore) << "uncompress: inflated data exceeds" << maxSize << "bytes";
        return QByteArray();
    }
    return code == Z_STREAM_END ? result : QByteArray();
}

QPixmap createQRCodePixmap(const QString& text, int size)
{
    if (text.isEmpty())
        return QPixmap();
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, QrCodeDeleter> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!code)
        return QPixmap();
    const int width = code->width;
    const int side = qMax(size, width);
    const int module = side / width;
    const int margin = (side - module * width) / 2;
    QImage image(side, side, QImage::Format_ARGB32);
    if (image.isNull())
        return QPixmap();
    image.fill(Qt::transparent);
    const QRgb dark = qRgba(0, 0, 0, 255);
    const QRgb light = qRgba(255, 255, 255, 255);
    for (int row = 0; row < width; ++row) {
        for (int column = 0; column < width; ++column) {
            const QRgb colour = (code->data[row * width + column] & 1) ? dark : light;
            for (int y = 0; y < module; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(margin + row * module + y));
                for (int x = 0; x < module; ++x)
                    line[margin + column * module + x] = colour;
            }
        }
    }
    return QPixmap::fromImage(image);
}

} // namespace CWQCommon
