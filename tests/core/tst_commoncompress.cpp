/*
 * Checks the body compression and the QR code images of CWQCommon. Compression writes gzip, while
 * decompression also accepts zlib streams, stops at a size limit and answers broken input with an
 * empty array. The streams are kept per thread and reused, so their output is compared with that
 * of a new zlib stream and tried from several threads at once. The QR part reads single pixels to
 * pin down module size, margins and content.
 */
#include "core/CWQCommonCompress.h"
#include "support/VkTest.h"

#include <QImage>
#include <QThread>

#include <zlib.h>

namespace {

// Gives the same digits and commas on every run, beginning "0,919,838,". The loop may overshoot by
// part of a number, so the result is cut to the exact length.
QByteArray sampleBody(int length)
{
    QByteArray body;
    body.reserve(length);
    for (int i = 0; body.size() < length; ++i)
        body += QByteArray::number(i * 7919 % 1000) + ',';
    body.truncate(length);
    return body;
}

} // namespace

class TestCommonCompress : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("one byte") << QByteArray("x");
        QTest::newRow("seven bytes") << QByteArray("{\"a\":1}");
        QTest::newRow("frame body") << sampleBody(300);
        QTest::newRow("large") << sampleBody(200000);
        // Zero bytes in the data show that lengths are used and not C string ends.
        QTest::newRow("binary") << QByteArray::fromHex("00ff00ff10203040");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, data);
        // Only 8 of the 10 header bytes are compared below, as the last two, extra flags and
        // system, can differ between zlib builds.
        const QByteArray packed = CWQCommon::compress(data);
        // gzip magic, deflate method, no flags, modification time 0.
        QCOMPARE(packed.left(8).toHex(), QByteArray("1f8b080000000000"));
        QCOMPARE(CWQCommon::uncompress(packed), data);
    }

    // Empty is also the answer to a failure, so a caller can't tell the two apart by the result
    // alone.
    void emptyStaysEmpty()
    {
        QVERIFY(CWQCommon::compress(QByteArray()).isEmpty());
        QVERIFY(CWQCommon::uncompress(QByteArray()).isEmpty());
    }

    void zlibStreamIsDetected()
    {
        const QByteArray body = sampleBody(5000);
        // qCompress puts a 4-byte length before a plain zlib stream.
        const QByteArray zlibStream = qCompress(body).mid(4);
        // 0x78 is the usual first byte of a zlib stream, where gzip has 0x1f. uncompress() has to
        // tell the formats apart by itself.
        QCOMPARE(zlibStream.at(0), char(0x78));
        QCOMPARE(CWQCommon::uncompress(zlibStream), body);
    }

    void highRatioGrowsPastFirstBuffer()
    {
        const QByteArray zeros(1024 * 1024, '\0');
        const QByteArray packed = CWQCommon::compress(zeros);
        // Under 4096 bytes for 1 MiB is a ratio above 256, so an output buffer guessed from the
        // input size has to grow, more than once if need be.
        QVERIFY(packed.size() < 4096);
        QCOMPARE(CWQCommon::uncompress(packed), zeros);
    }

    void inflateIsBounded()
    {
        const QByteArray body(10000, 'a');
        const QByteArray packed = CWQCommon::compress(body);
        // The limit is inclusive: 10000 bytes pass with a limit of 10000. With 9999 the result is
        // empty, not the first 9999 bytes.
        QCOMPARE(CWQCommon::uncompress(packed, body.size()), body);
        // The expected message must be announced before the call, and the test fails if it does
        // not appear.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("exceeds 9999 bytes")));
        QVERIFY(CWQCommon::uncompress(packed, body.size() - 1).isEmpty());

        // The default bound: a 64 KiB frame may not inflate into more than 64 MiB.
        const QByteArray bomb = CWQCommon::compress(QByteArray(CWQCommon::kUncompressMaxSize + 1, '\0'));
        // Deflate reaches about 1030 to 1 at best, so 64 MiB of zeros still take some 64 KiB.
        QVERIFY(bomb.size() < 128 * 1024);
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("exceeds")));
        QVERIFY(CWQCommon::uncompress(bomb).isEmpty());
    }

    void corruptInputFails_data()
    {
        const QByteArray packed = CWQCommon::compress(sampleBody(3000));
        QByteArray flipped = packed;
        flipped[packed.size() / 2] = char(flipped.at(packed.size() / 2) ^ 0x5a);
        QByteArray badCrc = packed;
        // A gzip stream ends with 4 bytes of checksum and 4 of length, so the sixth byte from the
        // end lies in the checksum. The data itself inflates correctly and only the final check
        // can reject it.
        badCrc[packed.size() - 6] = char(badCrc.at(packed.size() - 6) ^ 0x01);
        QTest::addColumn<QByteArray>("data");
        // Ten bytes take away the whole 8-byte trailer and the last 2 bytes of the data.
        QTest::newRow("cut short") << packed.left(packed.size() - 10);
        QTest::newRow("header only") << packed.left(10);
        QTest::newRow("flipped byte") << flipped;
        QTest::newRow("wrong checksum") << badCrc;
        QTest::newRow("not compressed") << QByteArray("{\"stateCode\":0,\"stateDesc\":\"success\"}");
    }
    void corruptInputFails()
    {
        QFETCH(QByteArray, data);
        QVERIFY(CWQCommon::uncompress(data).isEmpty());
    }

    // Each thread keeps its streams and resets them per body: the bytes must be those of a
    // stream set up afresh, whatever ran on the stream before.
    void keptStreamWritesWhatAFreshOneWrites()
    {
        auto fresh = [](const QByteArray& in) {
            z_stream s {};
            // Adding 16 to the window bits of 15 asks zlib for a gzip wrapper. The bytes can match
            // only while compress() uses the same level, memory level and strategy as here.
            deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
            // deflateBound() gives the worst case, so one deflate() call with Z_FINISH completes
            // the stream.
            QByteArray out(int(deflateBound(&s, uLong(in.size()))), '\0');
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
            s.avail_in = uInt(in.size());
            s.next_out = reinterpret_cast<Bytef*>(out.data());
            s.avail_out = uInt(out.size());
            deflate(&s, Z_FINISH);
            out.resize(int(s.total_out));
            deflateEnd(&s);
            return out;
        };
        QByteArray big;
        // 10007 is prime and larger than 5000, so no number repeats and the text compresses less
        // easily than sampleBody().
        for (int i = 0; i < 5000; ++i)
            big += QByteArray::number(i * 7919 % 10007) + ',';
        // Large and small bodies alternate and the first comes back last, so anything left over
        // from one body would show in the next.
        const QList<QByteArray> inputs { big, "x", QByteArray(300, 'a'), big.left(1200), big };
        for (const QByteArray& input : inputs) {
            QCOMPARE(CWQCommon::compress(input), fresh(input));
            QCOMPARE(CWQCommon::uncompress(CWQCommon::compress(input)), input);
        }
        // A stream that failed half-way is sound for the next body.
        QVERIFY(CWQCommon::uncompress(CWQCommon::compress(big).left(100)).isEmpty());
        QVERIFY(CWQCommon::uncompress(QByteArray("not a stream")).isEmpty());
        QCOMPARE(CWQCommon::uncompress(CWQCommon::compress(big)), big);

        // Threads never share a stream.
        QList<QThread*> threads;
        // QVector<bool> keeps a separate bool per element, so each thread can write its own slot
        // without a lock.
        QVector<bool> same(4, false);
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop moves on while the thread runs. The rest is
            // by reference, so the threads must end before this function does.
            threads << QThread::create([&, t] {
                bool ok = true;
                for (int i = 0; i < 50; ++i) {
                    // Each thread and round takes a different slice, 2000 to 3813 bytes long, so a
                    // stream used by two threads would mix up their contents.
                    const QByteArray input = big.mid(t * 100 + i, 2000 + 37 * i);
                    ok = ok && CWQCommon::uncompress(CWQCommon::compress(input)) == input;
                }
                same[t] = ok;
            });
            threads.last()->start();
        }
        for (QThread* thread : threads) {
            // Waiting comes before reading the results, as the slots are complete only once the
            // threads have ended.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        QCOMPARE(same, QVector<bool>(4, true));
    }

    void qrCodeLayout()
    {
        QVERIFY(CWQCommon::createQRCodePixmap(QString(), 200).isNull());

        // "hello" fits version 1: 21 modules, no quiet zone.
        const QImage small = CWQCommon::createQRCodePixmap(QStringLiteral("hello"), 10).toImage();
        // 10 pixels can't hold 21 modules, so each module gets one pixel and the image is larger
        // than asked for.
        QCOMPARE(small.size(), QSize(21, 21));
        QCOMPARE(small.pixel(0, 0), qRgba(0, 0, 0, 255));
        QCOMPARE(small.pixel(1, 1), qRgba(255, 255, 255, 255));

        // 200 pixels: 9-pixel modules, 5 transparent pixels above and left, 6 below and right.
        const QImage image = CWQCommon::createQRCodePixmap(QStringLiteral("hello"), 200).toImage();
        QCOMPARE(image.size(), QSize(200, 200));
        QCOMPARE(qAlpha(image.pixel(4, 4)), 0);
        QCOMPARE(image.pixel(5, 5), qRgba(0, 0, 0, 255));
        // The centre of module (1, 1), in the white ring of the corner pattern: white modules are
        // painted, not left transparent.
        QCOMPARE(image.pixel(5 + 9 + 4, 5 + 9 + 4), qRgba(255, 255, 255, 255));
        // 21 modules of 9 pixels cover 189, from 5 to 193, so this is the last painted column and
        // 194 is already margin.
        QCOMPARE(image.pixel(193, 5), qRgba(0, 0, 0, 255));
        QCOMPARE(qAlpha(image.pixel(194, 100)), 0);
        QCOMPARE(qAlpha(image.pixel(100, 199)), 0);
        // Visits the first pixel of each of the 21 x 21 modules; black or white, all must be
        // opaque.
        for (int y = 5; y < 194; y += 9)
            for (int x = 5; x < 194; x += 9)
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
    }

    void qrCodeContent()
    {
        const QImage lower = CWQCommon::createQRCodePixmap(QStringLiteral("vokara-login:abc"), 100).toImage();
        const QImage upper = CWQCommon::createQRCodePixmap(QStringLiteral("VOKARA-LOGIN:ABC"), 100).toImage();
        // Both must exist, since one null image would also differ from a good one. If letter case
        // were folded, the two images would be the same.
        QVERIFY(!lower.isNull() && !upper.isNull());
        QVERIFY(lower != upper);
        // Longer than any symbol holds in 8-bit mode at level L.
        QVERIFY(CWQCommon::createQRCodePixmap(QString(3000, QLatin1Char('x')), 100).isNull());
    }
};

VK_TEST_MAIN(TestCommonCompress)
#include "tst_commoncompress.moc"
