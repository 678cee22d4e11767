// The picture gate: what a header says, read for every format a page or Qt decodes, the
// judgement on it, and what reaches a page; pictures are decoded only scaled.
#include "core/CWQPictureGate.h"
#include "core/CWQSettingsGlobal.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <thread>

Q_DECLARE_METATYPE(CWQPictureGate::Verdict)
Q_DECLARE_METATYPE(CWQPictureGate::Form)

namespace {

QByteArray encoded(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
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
    return QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) + QByteArray(length, 4) + payload;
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
    return bytes;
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
        QTest::newRow("webp of 10000 frames") << webpAnimated(100, 100, 10000) << QByteArray("webp")
                                              << QSize(100, 100) << 10000 << V::TooLarge << false;
        QTest::newRow("gif") << PictureBombs::gif(40, 30, 12) << QByteArray("gif") << QSize(40, 30) << 12
                             << V::Fits << true;
        // Shown as a still copy.
        QTest::newRow("gif of 10000 frames") << PictureBombs::gif(100, 100, 10000) << QByteArray("gif")
                                             << QSize(100, 100) << 10000 << V::Fits << false;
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
