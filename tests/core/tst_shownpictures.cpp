// Heads and pictures from outside as views ask for them: never decoded on the window thread,
// never kept above the box they are drawn in, refused ones told once, and what is kept held in
// the one picture cache alone.
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQShownPictures.h"
#include "core/CWQStoreLookup.h"
#include "core/QPMCache.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

class FakeStore : public CWQStoreLookup {
public:
    QVariantMap getResource(quint64, const QString& resId) const override
    {
        ++lookups[resId];
        return resources.value(resId).toMap();
    }
    QVariantMap resources;
    mutable QHash<QString, int> lookups;
};

class FakeDirectory : public CWQPlatformDirectory {
public:
    quint64 getCurrentPlatId() const override { return 7; }
    void getResource(quint64, const QString& resId, const QString&, bool, const QVariantMap&,
        const QVariantMap&, bool) const override
    {
        fetched << resId;
    }
    mutable QStringList fetched;
};

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class TestShownPictures : public QObject {
    Q_OBJECT

    FakeStore m_store;
    FakeDirectory m_directory;
    QTemporaryDir m_dir;
    int m_serial = 0;

    QString resourceFile(const QByteArray& bytes, QString* resId)
    {
        *resId = QStringLiteral("head%1_96").arg(++m_serial);
        const QString path = writeFile(m_dir.filePath(*resId), bytes);
        m_store.resources.insert(
            *resId, QVariantMap { { "localPath", path }, { "size", bytes.size() }, { "isEncrypted", 0 } });
        return path;
    }

private slots:
    void initTestCase()
    {
        CWQSettingsGlobal::instance()->load();
        CWQNotifyCenter::registerMetaTypes();
        CWQStoreLookup::install(&m_store);
        CWQPlatformDirectory::install(&m_directory);
    }
    void cleanupTestCase()
    {
        CWQStoreLookup::install(nullptr);
        CWQPlatformDirectory::install(nullptr);
    }
    void init() { QPMCache::instance()->clear(); }

    void headsFromOutsideCostOnlyWhatTheyShow_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("shows");
        QTest::newRow("JPEG header naming 20000 x 20000") << PictureBombs::jpeg(20000, 20000) << true;
        QTest::newRow("real 6000 x 6000 PNG") << PictureBombs::png(6000, 6000) << true;
        QTest::newRow("6000 x 6000 PNG cut short") << PictureBombs::png(6000, 6000).left(60) << false;
        QTest::newRow("10000 x 1 PNG") << PictureBombs::png(10000, 1) << true;
        QTest::newRow("PNG naming 50000 x 50000") << PictureBombs::png(50000, 50000) << false;
        QTest::newRow("not a picture") << QByteArray("<html>not a picture</html>") << false;
        QTest::newRow("ordinary 300 x 200 JPEG") << encoded(filled(300, 200, Qt::red), "JPEG") << true;
    }

    void headsFromOutsideCostOnlyWhatTheyShow()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, shows);
        CWQShownPictures* pictures = CWQShownPictures::instance();
        const QSize box = CWQShownPictures::headBox();
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            QString id;
            resourceFile(bytes, &id);
            ids << id;
        }
        QSet<QString> answered;
        QObject context;
        connect(
            pictures, &CWQShownPictures::shown, &context, [&](const QString& source) { answered << source; });
        for (const QString& id : qAsConst(ids))
            // The window thread only asks: nothing is decoded before it returns.
            QVERIFY(pictures->head(m_directory.getCurrentPlatId(), id).isNull());
        QVERIFY(VkTest::waitUntil([&] { return answered.size() == ids.size(); }));

        for (const QString& id : qAsConst(ids)) {
            const QPixmap shown = pictures->head(m_directory.getCurrentPlatId(), id);
            QCOMPARE(!shown.isNull(), shows);
            if (shows) {
                QVERIFY2(shown.width() <= box.width() && shown.height() <= box.height(),
                    qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
            }
            // Asked again at every paint, it is looked up once and decoded once.
            QCOMPARE(m_store.lookups.value(id), 1);
        }
        QVERIFY(QPMCache::instance()->totalCost() <= ids.size() * box.width() * box.height() * 4);
        QVERIFY(m_directory.fetched.isEmpty());
    }

    void aHeadTheServerCannotGiveIsAskedOnce()
    {
        CWQShownPictures* pictures = CWQShownPictures::instance();
        const QString id = QStringLiteral("gone_96");
        QVERIFY(pictures->head(m_directory.getCurrentPlatId(), id).isNull());
        QVERIFY(VkTest::waitUntil([&] { return m_directory.fetched.contains(id); }));
        // A fetch that will be tried again is waited for; one given up is the default head.
        CWQNotifyCenter::instance()->wqNotifyResource(
            m_directory.getCurrentPlatId(), id, -1, { { QStringLiteral("reqKeep"), true } });
        QVERIFY(pictures->head(m_directory.getCurrentPlatId(), id).isNull());
        QSignalSpy told(pictures, &CWQShownPictures::shown);
        CWQNotifyCenter::instance()->wqNotifyResource(m_directory.getCurrentPlatId(), id, -1, {});
        QCOMPARE(told.size(), 1);
        for (int i = 0; i < 5; ++i)
            QVERIFY(pictures->head(m_directory.getCurrentPlatId(), id).isNull());
        QCOMPARE(m_store.lookups.value(id), 1);
        m_directory.fetched.clear();
    }

    // Another asker's answer carries a decoded picture and no file: the head asks for its file.
    void anAnswerWithoutAFileIsAskedAgain()
    {
        CWQShownPictures* pictures = CWQShownPictures::instance();
        const quint64 plat = m_directory.getCurrentPlatId();
        const QString id = QStringLiteral("late_96");
        QVERIFY(pictures->head(plat, id).isNull());
        QVERIFY(VkTest::waitUntil([&] { return m_directory.fetched.contains(id); }));
        // The fetch ends; the first answer heard is another asker's.
        const QByteArray bytes = encoded(filled(300, 300, Qt::cyan), "PNG");
        const QString path = writeFile(m_dir.filePath(id), bytes);
        m_store.resources.insert(
            id, QVariantMap { { "localPath", path }, { "size", bytes.size() }, { "isEncrypted", 0 } });
        CWQNotifyCenter::instance()->wqNotifyResource(
            plat, id, 0, { { QStringLiteral("lpixmap"), QPixmap::fromImage(filled(4000, 4000, Qt::red)) } });
        QVERIFY(VkTest::waitUntil([&] {
            const QPixmap shown = pictures->head(plat, id);
            return !shown.isNull() && shown.toImage().pixelColor(5, 5) == QColor(Qt::cyan);
        }));
        QVERIFY(pictures->head(plat, id).width() <= CWQShownPictures::headBox().width());
        m_directory.fetched.clear();
    }

    void aFileWrittenAgainReplacesItsEntry()
    {
        CWQShownPictures* pictures = CWQShownPictures::instance();
        const QString path = writeFile(
            m_dir.filePath(QStringLiteral("crop.png")), encoded(filled(400, 400, Qt::green), "PNG"));
        const QSize box(50, 50);
        QVERIFY(pictures->file(path, box).isNull());
        QVERIFY(VkTest::waitUntil([&] { return !pictures->file(path, box).isNull(); }));
        const int entries = QPMCache::instance()->count();
        QCOMPARE(pictures->file(path, box).toImage().pixelColor(10, 10), QColor(Qt::green));

        writeFile(path, encoded(filled(300, 600, Qt::blue), "PNG"));
        QVERIFY(VkTest::waitUntil([&] {
            const QPixmap now = pictures->file(path, box);
            return !now.isNull() && now.toImage().pixelColor(10, 10) == QColor(Qt::blue);
        }));
        QCOMPARE(pictures->file(path, box).size(), QSize(25, 50));
        QCOMPARE(QPMCache::instance()->count(), entries);

        // Written again as something that is no picture: refused until it changes once more.
        writeFile(path, QByteArray("garbage"));
        QVERIFY(VkTest::waitUntil(
            [&] { return pictures->file(path, box).isNull() && pictures->isRefused(path, box); }));
    }

    void freshIdsKeepNoMoreThanTheBudget()
    {
        CWQShownPictures* pictures = CWQShownPictures::instance();
        const QByteArray picture = encoded(filled(1200, 1200, Qt::darkYellow), "PNG");
        const QSize box(600, 600); // 1.4 MB each decoded
        QSet<QString> answered;
        QObject context;
        connect(
            pictures, &CWQShownPictures::shown, &context, [&](const QString& source) { answered << source; });
        QStringList paths;
        for (int i = 0; i < 60; ++i)
            paths << writeFile(m_dir.filePath(QStringLiteral("fresh%1.png").arg(i)), picture);
        for (const QString& path : qAsConst(paths))
            pictures->file(path, box);
        QVERIFY(VkTest::waitUntil([&] { return answered.size() == paths.size(); }));
        QVERIFY(QPMCache::instance()->totalCost() <= QPMCache::kCostLimit);
        QVERIFY(QPMCache::instance()->count() < paths.size());
        // The latest is kept; the oldest went to make room.
        QVERIFY(!pictures->file(paths.last(), box).isNull());
    }
};

VK_TEST_MAIN(TestShownPictures)
#include "tst_shownpictures.moc"
