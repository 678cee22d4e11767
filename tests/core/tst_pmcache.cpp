/*
 * Tests the shared pixmap cache and the file decoding built on it, from cost and eviction up to
 * the pixel bound that keeps a huge picture from being decoded. A decoded file is cached under its
 * local path followed by the box asked for, and a notification can carry the same picture to
 * listeners. The cache is one instance for the whole process, so init() empties it before the
 * tests count anything.
 */
#include "core/CWQNotifyCenter.h"
#include "core/CWQPictureGate.h"
#include "core/CWQUtil.h"
#include "core/QPMCache.h"
#include "support/NotifySpy.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QImage>
#include <QImageReader>

namespace {
QPixmap filled(int w, int h)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::red);
    return pixmap;
}
}

class TestPixmapCache : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init() before each test function and each data row.
    void init() { QPMCache::instance()->clear(); }

    void costIsBytesOfThePicture()
    {
        const QPixmap pixmap = filled(100, 50);
        // At a depth of 32 bits this is 100 * 50 * 32 / 8 = 20000 bytes. The depth is read from
        // the pixmap because it depends on the platform.
        QCOMPARE(QPMCache::cost(pixmap), 100 * 50 * pixmap.depth() / 8);
        QCOMPARE(QPMCache::cost(QPixmap()), 0);
    }

    void leastRecentlyUsedIsEvicted()
    {
        QPMCache* cache = QPMCache::instance();
        // The division rounds down, so three such entries fit within the limit and a fourth forces
        // one out.
        const int third = QPMCache::kCostLimit / 3;
        QVERIFY(cache->insert("a", filled(1, 1), third));
        QVERIFY(cache->insert("b", filled(2, 2), third));
        QVERIFY(cache->insert("c", filled(3, 3), third));
        QPixmap found;
        QVERIFY(cache->find("a", &found)); // "a" is now the most recent
        QCOMPARE(found.size(), QSize(1, 1));
        QVERIFY(cache->insert("d", filled(4, 4), third));
        // The lookup of "a" left "b" as the entry unused for longest. A null output asks for
        // presence alone.
        QVERIFY(!cache->find("b", nullptr));
        QVERIFY(cache->find("a", nullptr));
        QVERIFY(cache->find("c", nullptr));
        QVERIFY(cache->find("d", nullptr));
        QVERIFY(cache->totalCost() <= QPMCache::kCostLimit);
    }

    void replacingAndOversizedEntries()
    {
        QPMCache* cache = QPMCache::instance();
        QVERIFY(cache->insert("k", filled(1, 1), 10));
        QVERIFY(cache->insert("k", filled(2, 2), 20));
        QPixmap found;
        QVERIFY(cache->find("k", &found));
        QCOMPARE(found.size(), QSize(2, 2));
        QCOMPARE(cache->count(), 1);
        // Replacing takes off the old entry's cost: 20, not 10 + 20.
        QCOMPARE(cache->totalCost(), 20);
        // Too big alone: refused, and the old entry of the key is gone as well.
        QVERIFY(!cache->insert("k", filled(3, 3), QPMCache::kCostLimit + 1));
        QVERIFY(!cache->find("k", nullptr));
        QCOMPARE(cache->totalCost(), 0);
    }

    void clearMakesEveryFindMiss()
    {
        QPMCache::instance()->insert("x", filled(1, 1), 1);
        CWQUtil::clearPixmapCache();
        QVERIFY(!QPMCache::instance()->find("x", nullptr));
        QCOMPARE(QPMCache::instance()->count(), 0);
    }

    void decodeSize_data()
    {
        QTest::addColumn<QSize>("file");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");
        // The picture is scaled to cover the box: the larger of 100/400 and 100/200 is 0.5, which
        // gives 200 x 100.
        QTest::newRow("square box") << QSize(400, 200) << QSize(100, 100) << QSize(200, 100);
        // Covered, never past its own pixels.
        QTest::newRow("tall box") << QSize(400, 200) << QSize(100, 400) << QSize(400, 200);
        QTest::newRow("thin picture covering a square")
            << QSize(10000, 1) << QSize(100, 100) << QSize(10000, 1);
        QTest::newRow("tall thin picture covering a square")
            << QSize(1, 10000) << QSize(100, 100) << QSize(1, 10000);
        // The larger of 2000/10000 and 4/10 is 0.4, so the height just covers the box and the
        // width runs past it.
        QTest::newRow("thin picture covering a wide box")
            << QSize(10000, 10) << QSize(2000, 4) << QSize(4000, 4);
        QTest::newRow("wide box") << QSize(400, 200) << QSize(400, 100) << QSize(400, 200);
        // A box of 0 x 0 asks for no size, yet 24 million pixels still come down to about 21
        // million, with the proportions kept.
        QTest::newRow("large picture") << QSize(6000, 4000) << QSize(0, 0) << QSize(5609, 3740);
        QTest::newRow("small picture") << QSize(640, 480) << QSize(0, 0) << QSize(640, 480);
        // An invalid size comes back unchanged instead of being scaled.
        QTest::newRow("unreadable") << QSize(-1, -1) << QSize(100, 100) << QSize(-1, -1);
    }
    void decodeSize()
    {
        QFETCH(QSize, file);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        QCOMPARE(CWQUtil::decodeSize(file, box.width(), box.height()), decoded);
    }

    void cachedDecodeOfAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.png");
        QImage image(400, 200, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(path, "PNG"));

        NotifySpy spy(&CWQNotifyCenter::notifyResource);
        const QPixmap first
            = CWQUtil::getCachedUrlPixmap(QUrl::fromLocalFile(path).toString(), true, 100, 100, true);
        QCOMPARE(first.size(), QSize(200, 100));
        // Nothing waits in between, so the notification has already been sent when the call
        // returns.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).toString(), QUrl::fromLocalFile(path).toString());
        QCOMPARE(spy.at(0).at(3).toMap().value("lpixmap").value<QPixmap>().size(), QSize(200, 100));

        // Served from the cache under the local file, the box included.
        QVERIFY(QFile::remove(path));
        // The first call named the file by URL and this one by plain path; both lead to the same
        // cache entry.
        QCOMPARE(CWQUtil::getCachedUrlPixmap(path, true, 100, 100, false).size(), QSize(200, 100));
        // With the second argument false the cache is passed over, and the removed file can no
        // longer be read.
        QVERIFY(CWQUtil::getCachedUrlPixmap(path, false, 100, 100, false).isNull());
        // A failed decode is cached too.
        QVERIFY(CWQUtil::getCachedUrlPixmap(path, true, 0, 0, false).isNull());
        // The key is the path, then width and height, here "0" and "0". find() succeeds although
        // the cached pixmap is null, which tells a remembered failure from a miss.
        QVERIFY(QPMCache::instance()->find(path + "00", nullptr));
    }

    // A picture whose header names more pixels than it may cost is never decoded, whichever
    // way it is asked for; one within the bound still is.
    void picturesPastTheBoundAreNotDecoded_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("16000 x 16000") << QSize(16000, 16000) << false;
        // 8192 x 5120 is 41,943,040 pixels and still passes; one more row makes 41,951,232 and is
        // refused.
        QTest::newRow("just past the bound") << QSize(8192, 5121) << false;
        QTest::newRow("within the bound") << QSize(8192, 5120) << true;
        QTest::newRow("small") << QSize(300, 200) << true;
    }
    void picturesPastTheBoundAreNotDecoded()
    {
        QFETCH(QSize, size);
        QFETCH(bool, decoded);
        QTemporaryDir dir;
        const QString path = dir.filePath("bomb.png");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly)
            && file.write(PictureBombs::png(size.width(), size.height())) > 0);
        // QFile buffers its writes, so the file is closed before others open it by path.
        file.close();
        QCOMPARE(CWQPictureGate::judge(CWQPictureHeader::readFile(path)) == CWQPictureGate::Verdict::Fits,
            decoded);
        QCOMPARE(!CWQUtil::GetImageFromFile(path).isNull(), decoded);
        // The small box does not help a picture past the bound: the size in the header decides,
        // not the size it would be shown at.
        QCOMPARE(!CWQUtil::getCachedUrlPixmap(path, false, 100, 100, false).isNull(), decoded);
        QCOMPARE(
            !CWQUtil::getCachedUrlPixmap(QUrl::fromLocalFile(path).toString(), false, 0, 0, false).isNull(),
            decoded);
    }
};

VK_TEST_MAIN(TestPixmapCache)
#include "tst_pmcache.moc"
