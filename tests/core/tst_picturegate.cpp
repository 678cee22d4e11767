// The picture gate: what a header says, read for every format a page or Qt decodes, the
// judgement on it, what a decode costs at its peak, and what reaches a page; pictures are
// decoded only scaled.
#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "support/PeakMemory.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <thread>

#include <cstdio>
#include <jpeglib.h>

Q_DECLARE_METATYPE(CWQPictureGate::Verdict)
Q_DECLARE_METATYPE(CWQPictureGate::Form)

namespace {

QByteArray encoded(int width, int height, const char* format, QImage::Format pixels = QImage::Format_RGB32)
{
    QImage image(width, height, pixels);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The RIFF container's length filled in, as libwebp wants it.
QByteArray riff(QByteArray bytes)
{
    qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
    return bytes;
}

// A lossy WebP key frame of width x height, and an animated one of frames frames.
QByteArray webpLossy(int width, int height)
{
    QByteArray payload("\x10\x02\x00\x9d\x01\x2a", 6);
    char size[4];
    qToLittleEndian(quint16(width), size);
    qToLittleEndian(quint16(height), size + 2);
    payload += QByteArray(size, 4) + QByteArray(8, '\0');
    char length[4];
    qToLittleEndian(quint32(payload.size()), length);
    return riff(QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) + QByteArray(length, 4) + payload);
}

QByteArray webpAnimated(int width, int height, int frames)
{
    QByteArray canvas(10, '\0');
    canvas[0] = 0x02;
    char side[4];
    qToLittleEndian(quint32(width - 1), side);
    canvas.replace(4, 3, side, 3);
    qToLittleEndian(quint32(height - 1), side);
    canvas.replace(7, 3, side, 3);
    QByteArray bytes = QByteArray("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0", 20) + canvas
        + QByteArray("ANIM\x06\0\0\0\0\0\0\0\0\0", 14);
    for (int i = 0; i < frames; ++i)
        bytes += QByteArray("ANMF\x03\0\0\0\0\0\0\0", 12); // odd length, padded
    return riff(bytes);
}

// A GIF whose screen is 10 x 10 but whose one frame reaches 9000 x 9000.
QByteArray gifPastItsScreen()
{
    QByteArray bytes = PictureBombs::gif(10, 10, 1);
    const int frame = bytes.indexOf('\x2c');
    qToLittleEndian(quint16(9000), bytes.data() + frame + 5);
    qToLittleEndian(quint16(9000), bytes.data() + frame + 7);
    return bytes;
}

// A JPEG of width x height in one colour written by libjpeg itself: coded arithmetically, or with a
// scan of its own for each component (which is no progressive file, but comes in passes too).
QByteArray libjpegFile(int width, int height, bool arithmetic, bool scanPerComponent = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.arith_code = arithmetic;
    jpeg_scan_info scans[3];
    if (scanPerComponent) {
        for (int i = 0; i < 3; ++i)
            scans[i] = { 1, { i }, 0, 63, 0, 0 };
        info.scan_info = scans;
        info.num_scans = 3;
    }
    jpeg_start_compress(&info, TRUE);
    QByteArray row(3 * width, char(0x80));
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = { reinterpret_cast<JSAMPLE*>(row.data()) };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    const QByteArray bytes(reinterpret_cast<const char*>(out), int(outSize));
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

// A file the walk of its header would cross to the end, 60 MB of one block again and again: GIF
// frames of one pixel, GIF comments, WebP chunks of nothing, PNG text chunks before the picture.
QByteArray manyBlocks(const QByteArray& head, const QByteArray& block, const QByteArray& tail)
{
    const int count = int((60 * 1024 * 1024 - head.size()) / block.size());
    return head + block.repeated(count) + tail;
}

QByteArray gifOfOnePixelFrames()
{
    const QByteArray gif = PictureBombs::gif(1, 1, 1);
    const int frame = gif.indexOf('\x2c');
    return manyBlocks(gif.left(frame), gif.mid(frame, gif.size() - frame - 1), ";");
}

QByteArray gifOfComments()
{
    const QByteArray gif = PictureBombs::gif(1, 1, 1);
    return manyBlocks(
        gif.left(gif.indexOf('\x21')), QByteArray("\x21\xfe\x00", 3), gif.mid(gif.indexOf('\x21')));
}

QByteArray webpOfEmptyChunks()
{
    const QByteArray start = webpAnimated(100, 100, 0);
    return riff(manyBlocks(start, QByteArray("JUNK\0\0\0\0", 8), QByteArray()));
}

QByteArray pngOfTextChunks()
{
    const QByteArray png = PictureBombs::png(100, 100);
    return manyBlocks(png.left(33), PictureBombs::chunk("tEXt", QByteArray()), png.mid(33));
}

// What a header walk reads of its device.
class CountingBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 length) override
    {
        const qint64 read = QBuffer::readData(data, length);
        bytesRead += qMax<qint64>(read, 0);
        return read;
    }
};

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

} // namespace

class TestPictureGate : public QObject {
    Q_OBJECT

private slots:
    void headersAreJudgedBeforeAnyDecode_data()
    {
        using V = CWQPictureGate::Verdict;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frames");
        QTest::addColumn<CWQPictureGate::Verdict>("verdict");
        QTest::addColumn<bool>("fitsPage");
        QTest::newRow("png") << encoded(300, 200, "PNG") << QByteArray("png") << QSize(300, 200) << 1
                             << V::Fits << true;
        QTest::newRow("png past a side")
            << encoded(2000, 10, "PNG") << QByteArray("png") << QSize(2000, 10) << 1 << V::Fits << false;
        QTest::newRow("png of 16000 x 16000") << PictureBombs::png(16000, 16000) << QByteArray("png")
                                              << QSize(16000, 16000) << 1 << V::TooLarge << false;
        QTest::newRow("jpeg") << encoded(64, 48, "JPEG") << QByteArray("jpeg") << QSize(64, 48) << 1
                              << V::Fits << true;
        // Decoded reduced by eight a side, still within the bound; never handed to a page.
        QTest::newRow("jpeg naming 20000 x 20000") << PictureBombs::jpeg(20000, 20000) << QByteArray("jpeg")
                                                   << QSize(20000, 20000) << 1 << V::Fits << false;
        QTest::newRow("jpeg naming 50000 x 50000") << PictureBombs::jpeg(50000, 50000) << QByteArray("jpeg")
                                                   << QSize(50000, 50000) << 1 << V::TooLarge << false;
        QTest::newRow("progressive jpeg") << PictureBombs::jpeg(64, 48, true) << QByteArray("jpeg")
                                          << QSize(64, 48) << 1 << V::Fits << true;
        QTest::newRow("arithmetic jpeg")
            << libjpegFile(40, 30, true) << QByteArray("jpeg") << QSize(40, 30) << 1 << V::Fits << true;
        // Its decoder holds every coefficient of the whole, 1.2 GB, however small it is shown.
        QTest::newRow("progressive jpeg naming 20000 x 20000")
            << PictureBombs::jpeg(20000, 20000, true) << QByteArray("jpeg") << QSize(20000, 20000) << 1
            << V::TooLarge << false;
        QTest::newRow("progressive jpeg of 6000 x 4000")
            << PictureBombs::progressiveJpeg(6000, 4000) << QByteArray("jpeg") << QSize(6000, 4000) << 1
            << V::Fits << false;
        QTest::newRow("png of 16 bits a sample")
            << encoded(64, 64, "PNG", QImage::Format_RGBA64) << QByteArray("png") << QSize(64, 64) << 1
            << V::Fits << true;
        QTest::newRow("bmp") << encoded(20, 10, "BMP") << QByteArray("bmp") << QSize(20, 10) << 1 << V::Fits
                             << true;
        QTest::newRow("webp lossless")
            << PictureBombs::webp(640, 480) << QByteArray("webp") << QSize(640, 480) << 1 << V::Fits << true;
        // No reader of Qt's decodes it scaled: past what a page shows, it is not shown at all.
        QTest::newRow("webp of 11000 x 11000") << PictureBombs::webp(11000, 11000) << QByteArray("webp")
                                               << QSize(11000, 11000) << 1 << V::TooLarge << false;
        QTest::newRow("webp lossy") << webpLossy(800, 600) << QByteArray("webp") << QSize(800, 600) << 1
                                    << V::Fits << true;
        QTest::newRow("webp lossy of 16000 x 9000") << webpLossy(16000, 9000) << QByteArray("webp")
                                                    << QSize(16000, 9000) << 1 << V::TooLarge << false;
        QTest::newRow("webp animated")
            << webpAnimated(100, 100, 20) << QByteArray("webp") << QSize(100, 100) << 20 << V::Fits << true;
        // Counted no further than the bound.
        QTest::newRow("webp of 10000 frames")
            << webpAnimated(100, 100, 10000) << QByteArray("webp") << QSize(100, 100)
            << CWQPictureHeader::kMaxCountedFrames + 1 << V::TooLarge << false;
        QTest::newRow("gif") << PictureBombs::gif(40, 30, 12) << QByteArray("gif") << QSize(40, 30) << 12
                             << V::Fits << true;
        // Shown as a still copy.
        QTest::newRow("gif of 10000 frames")
            << PictureBombs::gif(100, 100, 10000) << QByteArray("gif") << QSize(100, 100)
            << CWQPictureHeader::kMaxCountedFrames + 1 << V::Fits << false;
        QTest::newRow("gif frame past its screen")
            << gifPastItsScreen() << QByteArray("gif") << QSize(9000, 9000) << 1 << V::TooLarge << false;
        QTest::newRow("gif of no frame") << PictureBombs::gif(10, 10, 0) << QByteArray("gif") << QSize(10, 10)
                                         << 0 << V::Unreadable << false;
        QTest::newRow("icon") << encoded(32, 32, "ICO") << QByteArray() << QSize() << 0 << V::Unreadable
                              << false;
        QTest::newRow("drawing") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                               "height=\"10\"/>")
                                 << QByteArray() << QSize() << 0 << V::Unreadable << false;
        QTest::newRow("text") << QByteArray("not a picture") << QByteArray() << QSize() << 0 << V::Unreadable
                              << false;
        QTest::newRow("truncated webp") << QByteArray("RIFF\0\0\0\0WEBPVP8L", 16) << QByteArray() << QSize()
                                        << 0 << V::Unreadable << false;
    }
    void headersAreJudgedBeforeAnyDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(QSize, size);
        QFETCH(int, frames);
        QFETCH(CWQPictureGate::Verdict, verdict);
        QFETCH(bool, fitsPage);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(0);
        const CWQPictureHeader header = CWQPictureHeader::read(&buffer);
        QCOMPARE(buffer.pos(), qint64(0));
        QCOMPARE(header.format, format);
        if (!format.isEmpty()) {
            QCOMPARE(header.size, size);
            QCOMPARE(header.frames, frames);
        }
        QCOMPARE(CWQPictureGate::judge(header), verdict);
        QCOMPARE(CWQPictureGate::fitsPage(header), fitsPage);
    }

    // What a JPEG's decoder holds besides its pixels, as libjpeg reads the header: nothing for a
    // picture in one pass, every coefficient of the whole (128 bytes a block) for one in passes.
    void jpegModesAreTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("arithmetic");
        QTest::addColumn<qint64>("coefficientBytes");
        QTest::newRow("baseline") << PictureBombs::jpeg(640, 480) << false << false << qint64(0);
        QTest::newRow("arithmetic") << libjpegFile(40, 30, true) << false << true << qint64(0);
        // Luma in blocks of 2 x 2 sampled at full size, chroma at half each way.
        QTest::newRow("a scan per component")
            << libjpegFile(48, 32, false, true) << false << false << qint64(24 + 6 + 6) * 128;
        // Grey: one block of 8 x 8 each.
        QTest::newRow("progressive grey 25000 x 25000")
            << PictureBombs::progressiveJpeg(25000, 25000) << true << false << qint64(3125) * 3125 * 128;
        // Colour with its two chroma planes at half the size each way.
        QTest::newRow("progressive colour naming 20000 x 20000") << PictureBombs::jpeg(
            20000, 20000, true) << true << false << (qint64(2500) * 2500 + 2 * qint64(1250) * 1250) * 128;
    }
    void jpegModesAreTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, progressive);
        QFETCH(bool, arithmetic);
        QFETCH(qint64, coefficientBytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const CWQPictureHeader header = CWQPictureHeader::read(&buffer);
        QCOMPARE(header.format, QByteArray("jpeg"));
        QCOMPARE(header.progressive, progressive);
        QCOMPARE(header.arithmetic, arithmetic);
        QCOMPARE(header.coefficientBytes, coefficientBytes);
    }

    // Hostile files decoded the ways the program asks, with what the process really held at the
    // decode's peak: refused ones cost nothing, the others no more than what they show.
    void decodesCostNoMoreThanTheyShow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("covered"); // the box covered, as a picture button is, else fitted into
        QTest::addColumn<QSize>("decoded"); // empty: refused
        QTest::addColumn<int>("peakMB");
        QTest::newRow("progressive header naming 20000 x 20000")
            << PictureBombs::jpeg(20000, 20000, true) << QSize(100, 100) << false << QSize() << 32;
        QTest::newRow("real progressive 25000 x 25000")
            << PictureBombs::progressiveJpeg(25000, 25000) << QSize(1024, 1024) << false << QSize() << 32;
        QTest::newRow("progressive 6000 x 4000 fitted")
            << PictureBombs::progressiveJpeg(6000, 4000) << QSize(1024, 1024) << false << QSize(1024, 682)
            << 96;
        QTest::newRow("baseline header naming 20000 x 20000")
            << PictureBombs::jpeg(20000, 20000) << QSize(1024, 1024) << false << QSize(1024, 1024) << 64;
        QTest::newRow("10000 x 1 png covering 100 x 100")
            << PictureBombs::png(10000, 1) << QSize(100, 100) << true << QSize(10000, 1) << 32;
        QTest::newRow("1 x 10000 png covering 100 x 100")
            << PictureBombs::png(1, 10000) << QSize(100, 100) << true << QSize(1, 10000) << 32;
        QTest::newRow("damaged 6000 x 6000 png")
            << PictureBombs::png(6000, 6000).chopped(3000) << QSize(100, 100) << false << QSize() << 64;
    }
    void decodesCostNoMoreThanTheyShow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(bool, covered);
        QFETCH(QSize, decoded);
        QFETCH(int, peakMB);
        QTemporaryDir dir;
        const QString path = write(dir, QStringLiteral("picture"), bytes);
        bytes.clear();
        const CWQPictureGate::SizeFor sizeFor = covered ? CWQPictureGate::SizeFor([box](const QSize& size) {
            return CWQUtil::decodeSize(size, box.width(), box.height());
        })
                                                        : CWQPictureGate::inside(box);
        const PeakMemory peak;
        QVERIFY(peak.measures());
        const QImage image = CWQPictureGate::decodeFile(path, sizeFor);
        const qint64 held = peak.aboveStart();
        QVERIFY2(held <= qint64(peakMB) * 1024 * 1024, qPrintable(QStringLiteral("%1 MB").arg(held >> 20)));
        QCOMPARE(image.isNull(), decoded.isEmpty());
        if (!image.isNull())
            QCOMPARE(image.size(), decoded);
    }

    // A walk over a header's frames or chunks reads no more than its bound of a file that goes on
    // for 60 MB, and what it could not count reads as more frames than any page animates.
    void headerWalksStopAtTheirBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("gif of 4 000 000 frames") << gifOfOnePixelFrames() << QByteArray("gif");
        QTest::newRow("gif of 20 000 000 comments") << gifOfComments() << QByteArray("gif");
        QTest::newRow("webp of 7 500 000 chunks") << webpOfEmptyChunks() << QByteArray("webp");
        QTest::newRow("png of 5 000 000 chunks") << pngOfTextChunks() << QByteArray("png");
    }
    void headerWalksStopAtTheirBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        CountingBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const CWQPictureHeader header = CWQPictureHeader::read(&buffer);
        QVERIFY2(buffer.bytesRead <= CWQPictureHeader::kMaxWalkBytes + 1024 * 1024,
            qPrintable(QString::number(buffer.bytesRead)));
        QCOMPARE(header.format, format);
        QCOMPARE(header.frames, CWQPictureHeader::kMaxCountedFrames + 1);
        QVERIFY(!CWQPictureGate::fitsPage(header));
    }

    // A page drawn again reads no header: a file's judgement is kept while it keeps its size and
    // time, and made anew once either changes.
    void aFileIsJudgedOnceAsItIs()
    {
        QTemporaryDir dir;
        const QByteArray picture = encoded(300, 200, "PNG");
        const QString path = write(dir, QStringLiteral("kept.png"), picture);
        const QDateTime written = QFileInfo(path).lastModified();
        CWQPictureGate* gate = CWQPictureGate::instance();
        CWQPictureGate::Form form;
        QCOMPARE(gate->shownPath(QStringLiteral("kept_1"), path, &form), path);
        QCOMPARE(form, CWQPictureGate::Form::Picture);
        // Other bytes of the same length, under the same time: the kept judgement answers.
        write(dir, QStringLiteral("kept.png"), QByteArray(picture.size(), 'x'));
        QFile file(path);
        QVERIFY(
            file.open(QIODevice::ReadWrite) && file.setFileTime(written, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(gate->shownPath(QStringLiteral("kept_2"), path, &form), path);
        QCOMPARE(form, CWQPictureGate::Form::Picture);
        QVERIFY(file.open(QIODevice::ReadWrite)
            && file.setFileTime(written.addSecs(1), QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(gate->shownPath(QStringLiteral("kept_3"), path, &form).isEmpty());
        QCOMPARE(form, CWQPictureGate::Form::Unreadable);
    }

    // A picture whose header passes but whose data is damaged: the pages waiting for its copy
    // are told once, and it is not decoded again until its file changes.
    void aDamagedPictureIsToldOnce()
    {
        QTemporaryDir dir;
        const QString path
            = write(dir, QStringLiteral("damaged.png"), PictureBombs::png(6000, 6000).chopped(3000));
        CWQPictureGate* gate = CWQPictureGate::instance();
        QSignalSpy failed(gate, &CWQPictureGate::copyFailed);
        QSignalSpy ready(gate, &CWQPictureGate::copyReady);
        CWQPictureGate::Form form;
        QVERIFY(gate->shownPath(QStringLiteral("damaged_1"), path, &form).isEmpty());
        QCOMPARE(form, CWQPictureGate::Form::Pending);
        gate->shownPath(QStringLiteral("damaged_2"), path, &form);
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, VkTest::kWaitLimitMs);
        QCOMPARE(QSet<QString>({ failed.at(0).at(0).toString(), failed.at(1).at(0).toString() }),
            QSet<QString>({ QStringLiteral("damaged_1"), QStringLiteral("damaged_2") }));
        // Known now: answered at once, nothing decoded.
        QVERIFY(gate->shownPath(QStringLiteral("damaged_3"), path, &form).isEmpty());
        QCOMPARE(form, CWQPictureGate::Form::Unreadable);
        CWQPictureGate::Verdict verdict;
        QVERIFY(CWQPictureGate::decodeFile(path, CWQPictureGate::inside(QSize(100, 100)), &verdict).isNull());
        QCOMPARE(verdict, CWQPictureGate::Verdict::Unreadable);
        QVERIFY(ready.isEmpty());
        // Written again whole, it is another picture.
        write(dir, QStringLiteral("damaged.png"), PictureBombs::png(6000, 6000));
        QVERIFY(gate->shownPath(QStringLiteral("damaged_4"), path, &form).isEmpty());
        QCOMPARE(form, CWQPictureGate::Form::Pending);
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, VkTest::kWaitLimitMs);
        QCOMPARE(failed.count(), 2);
    }

    // Decoded scaled to the size asked, whatever the format; refused unread otherwise.
    void decodesAreScaled_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("png fitted") << encoded(4000, 3000, "PNG") << QSize(1024, 1024) << QSize(1024, 768);
        QTest::newRow("small png as it is")
            << encoded(300, 200, "PNG") << QSize(1024, 1024) << QSize(300, 200);
        QTest::newRow("lying jpeg") << PictureBombs::jpeg(30000, 15000) << QSize(1024, 1024)
                                    << QSize(1024, 512);
        QTest::newRow("gif of many frames")
            << PictureBombs::gif(100, 100, 10000) << QSize(50, 50) << QSize(50, 50);
        QTest::newRow("png bomb") << PictureBombs::png(16000, 16000) << QSize(100, 100) << QSize(0, 0);
        QTest::newRow("webp") << PictureBombs::webp(64, 64) << QSize(100, 100) << QSize(0, 0);
    }
    void decodesAreScaled()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        QTemporaryDir dir;
        const QString path = write(dir, QStringLiteral("picture"), bytes);
        QCOMPARE(CWQPictureGate::decodeFile(path, CWQPictureGate::inside(box)).size(), decoded);
    }

    // What a page is handed: the original only when it decodes no more than is shown, a copy the
    // gate made, or nothing.
    void aPageGetsOnlyWhatTheGateChecked_data()
    {
        using F = CWQPictureGate::Form;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<CWQPictureGate::Form>("form");
        QTest::newRow("small png") << encoded(300, 200, "PNG") << F::Picture;
        QTest::newRow("small webp") << PictureBombs::webp(640, 480) << F::Picture;
        QTest::newRow("large png") << encoded(3000, 1500, "PNG") << F::Pending;
        QTest::newRow("gif of 10000 frames") << PictureBombs::gif(100, 100, 10000) << F::Pending;
        QTest::newRow("lying jpeg") << PictureBombs::jpeg(20000, 20000) << F::Pending;
        QTest::newRow("jpeg naming 50000 x 50000") << PictureBombs::jpeg(50000, 50000) << F::TooLarge;
        QTest::newRow("webp of 11000 x 11000") << PictureBombs::webp(11000, 11000) << F::TooLarge;
        QTest::newRow("png bomb") << PictureBombs::png(16000, 16000) << F::TooLarge;
        QTest::newRow("not a picture") << QByteArray("<html></html>") << F::Unreadable;
    }
    void aPageGetsOnlyWhatTheGateChecked()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(CWQPictureGate::Form, form);
        QTemporaryDir dir;
        const QString path = write(dir, QStringLiteral("picture.png"), bytes);
        CWQPictureGate* gate = CWQPictureGate::instance();
        QSignalSpy ready(gate, &CWQPictureGate::copyReady);
        CWQPictureGate::Form shown;
        const QString url = QUrl::fromLocalFile(path).toString();
        const QString first = gate->shownPath(QStringLiteral("img_1"), url, &shown);
        QCOMPARE(shown, form);
        if (form == CWQPictureGate::Form::Picture) {
            QCOMPARE(first, url);
            return;
        }
        QVERIFY(first.isEmpty());
        if (form != CWQPictureGate::Form::Pending)
            return;
        // A second view waits for the same copy, or has it at once when it is made already.
        const QString second = gate->shownPath(QStringLiteral("img_2"), path, &shown);
        auto copyFor = [&ready](const QString& imageId) {
            for (const QList<QVariant>& signal : ready)
                if (signal.at(0).toString() == imageId)
                    return signal.at(1).toString();
            return QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!copyFor(QStringLiteral("img_1")).isEmpty(), VkTest::kWaitLimitMs);
        const QString copy = copyFor(QStringLiteral("img_1"));
        if (shown == CWQPictureGate::Form::Pending)
            QTRY_COMPARE_WITH_TIMEOUT(copyFor(QStringLiteral("img_2")), copy, VkTest::kWaitLimitMs);
        else
            QCOMPARE(second, copy);
        QVERIFY(isInResFolder(copy));
        const QSize copySize = QImageReader(copy).size();
        QVERIFY2(
            copySize.width() <= CWQPictureGate::kShownSide && copySize.height() <= CWQPictureGate::kShownSide,
            qPrintable(copy));
        QCOMPARE(QFile(copy).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // Asked again, the copy is the answer at once.
        QCOMPARE(gate->shownPath(QStringLiteral("img_3"), path, &shown), copy);
        QCOMPARE(shown, CWQPictureGate::Form::Picture);
    }

    // A picture read from a pipe is judged like a file.
    void aPipeIsReadOnce()
    {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe"));
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const QByteArray bytes = encoded(50, 40, "PNG");
        std::thread writer([&] {
            QFile end(pipe);
            if (end.open(QIODevice::WriteOnly))
                end.write(bytes);
        });
        const QImage image = CWQPictureGate::decodeFile(pipe, CWQPictureGate::inside(QSize(25, 25)));
        writer.join();
        QCOMPARE(image.size(), QSize(25, 20));
    }

private:
    static bool isInResFolder(const QString& path)
    {
        return QFileInfo(path).absolutePath()
            == QDir(CWQSettingsGlobal::instance()->getResPath()).absolutePath();
    }
};

VK_TEST_MAIN(TestPictureGate)
#include "tst_picturegate.moc"
