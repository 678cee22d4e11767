/*
 * Tests the background loader thread and the resource lookup that feeds it. A fake store supplies
 * the resource rows; getResPixmap() then answers at once or queues a task for the loader, whose
 * result arrives through notifyResource. A resource that is absent, or whose file differs in size
 * from its row, goes to the fake directory, which notes the fetch. The queue tests make their own
 * thread, while the lookup tests share the one CWQUtil starts.
 */
#include "core/CWQCommonCrypto.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQResUIThread.h"
#include "core/CWQRunFunctionTask.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQStoreLookup.h"
#include "core/CWQUtil.h"
#include "support/NotifySpy.h"
#include "support/PictureBombs.h"
#include "support/VkTest.h"

#include <QBuffer>
#include <QImage>
#include <QMutex>
#include <QPixmap>
#include <QSet>

#include <atomic>

namespace {

// Serves rows by resource id whatever the platform. An unknown id gives an empty map, which is
// what a missing resource looks like to the lookup.
class FakeStore : public CWQStoreLookup {
public:
    QVariantMap getResource(quint64, const QString& resId) const override
    {
        return resources.value(resId).toMap();
    }
    QVariantMap resources;
};

// Notes fetch requests instead of carrying them out. The overridden methods are const, so the
// members they write to are mutable.
class FakeDirectory : public CWQPlatformDirectory {
public:
    QString getDecFilePath(const QString& resId, const QString& fileName) const override
    {
        // The three-argument arg() replaces all markers in one pass, so a "%1" inside an id or
        // file name is not taken for a marker.
        return QStringLiteral("%1/%2_%3").arg(CWQSettingsGlobal::instance()->getDecPath(), resId, fileName);
    }
    bool isQuitStatus() const override { return quitting; }
    void getResource(quint64, const QString& resId, const QString&, bool, const QVariantMap& options,
        const QVariantMap&, bool) const override
    {
        fetched << resId;
        fetchOptions = options;
    }
    // While this is true the lookup must not ask for a fetch; missingResourceIsFetched() turns it
    // on for a single call.
    bool quitting = false;
    mutable QStringList fetched;
    mutable QVariantMap fetchOptions;
};

// Tasks append to the list from a loader thread while the test thread reads it, so record() and
// runs() take the lock. The tests clear the list without it, before their own thread has started.
QMutex g_runLock;
QStringList g_runs;

// The four unused integers give storedCallKeepsItsArguments() a call with several arguments to
// bind.
int record(const QString& name, int, int, int, int)
{
    QMutexLocker locker(&g_runLock);
    g_runs << name;
    return 0;
}

CWQRunFunctionTask recordTask(const QString& key, const QString& name)
{
    // The name is captured by value because the task runs later on another thread, when the
    // caller's string may be gone.
    return CWQRunFunctionTask([name] { record(name, 0, 0, 0, 0); }, key);
}

QStringList runs()
{
    QMutexLocker locker(&g_runLock);
    // The copy is made while the lock is still held, so the caller can compare it at leisure.
    return g_runs;
}

QByteArray pngBytes(int w, int h)
{
    // Noise, so the file stays larger than one cipher block.
    QImage image(w, h, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run.
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps at 2^32, which this generator relies on. Its low bits
            // repeat after short periods, so the pixel takes the bits above the lowest eight.
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Stored resources are enciphered per 2048-byte block, each from a fresh key state.
QByteArray encipherBlocks(const QByteArray& plain, const QByteArray& key)
{
    QByteArray out;
    // 5000 bytes make blocks of 2048, 2048 and 904; mid() shortens the last one by itself.
    for (int at = 0; at < plain.size(); at += 2048) {
        QByteArray block = plain.mid(at, 2048);
        // The state is made inside the loop: carried over from block to block, it would continue
        // the key stream and only the first block would decipher.
        CWQCommon::StreamCipherState state;
        CWQCommon::streamCipherSetKey(&state, key);
        CWQCommon::streamCipherApply(&state, block);
        out += block;
    }
    return out;
}

// Returns the path on success and an empty string when the file cannot be opened or is written
// short. The file is closed on return, so its bytes can be read by path at once.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The size is that of the plain content, which must equal the file's size for the local copy to be
// used. The key is the one the tests pass to encipherBlocks().
QVariantMap resourceRow(const QString& localPath, qint64 size, int encrypted, const QString& fileName)
{
    return QVariantMap { { "localPath", localPath }, { "size", size }, { "fileSize", size },
        { "isEncrypted", encrypted }, { "cipherKey", QStringLiteral("secret-key") },
        { "fileName", fileName } };
}

} // namespace

class TestResUIThread : public QObject {
    Q_OBJECT

    FakeStore m_store;
    // Installed by address like the store, so both stay members of the test object and are
    // uninstalled in cleanupTestCase().
    FakeDirectory m_directory;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // The fake directory builds its paths from getDecPath(), so the settings are loaded before
        // it is used.
        CWQSettingsGlobal::instance()->load();
        CWQStoreLookup::install(&m_store);
        CWQPlatformDirectory::install(&m_directory);
    }
    void cleanupTestCase()
    {
        CWQStoreLookup::install(nullptr);
        CWQPlatformDirectory::install(nullptr);
    }

    void queueRefusesDuplicatesAndRunsInOrder()
    {
        g_runs.clear();
        CWQResUIThread thread;
        QVERIFY(thread.addTask(recordTask("a", QStringLiteral("a"))));
        // The thread has not been started, so the first "a" is certainly still queued and its key
        // is refused.
        QVERIFY(!thread.addTask(recordTask("a", QStringLiteral("a again"))));
        QVERIFY(thread.addTask(recordTask("b", QStringLiteral("b"))));
        QCOMPARE(thread.queuedCount(), 2);
        thread.start();
        QVERIFY(VkTest::waitUntil([] { return runs().size() == 2; }));
        QCOMPARE(runs(), QStringList({ "a", "b" }));
        // Once taken from the queue, the key may be queued again.
        QVERIFY(thread.addTask(recordTask("a", QStringLiteral("a later"))));
        QVERIFY(VkTest::waitUntil([] { return runs().size() == 3; }));
        thread.stop();
        // The thread has to end before its object goes out of scope here.
        QVERIFY(thread.wait(5000));
    }

    void clearDataDropsQueuedTasks()
    {
        g_runs.clear();
        CWQResUIThread thread;
        thread.addTask(recordTask("x", QStringLiteral("x")));
        thread.addTask(recordTask("y", QStringLiteral("y")));
        thread.clearData();
        QCOMPARE(thread.queuedCount(), 0);
        thread.start();
        thread.stop();
        // Once the thread has ended nothing can be added to the list, so an empty list here is
        // final.
        QVERIFY(thread.wait(5000));
        QVERIFY(runs().isEmpty());
    }

    void storedCallKeepsItsArguments()
    {
        g_runs.clear();
        QString name = QStringLiteral("before");
        const CWQRunFunctionTask task = CWQRunFunctionTask::bind(&record, name, 1, 2, 3, 4);
        name = QStringLiteral("after");
        // bind() gives a task without a key, unlike recordTask().
        QVERIFY(task.taskKey().isEmpty());
        task.run();
        QCOMPARE(runs(), QStringList({ "before" }));
    }

    void loaderDeliversAPlainPicture()
    {
        const QByteArray png = pngBytes(30, 20);
        const QString path = writeFile(m_dir.filePath("plain.png"), png);
        m_store.resources.insert("plain", resourceRow(path, png.size(), 0, "plain.png"));

        NotifySpy spy(&CWQNotifyCenter::notifyResource);
        QString pathOut;
        // The eighth argument sends the work to the loader: the call returns a null pixmap at once
        // and the picture comes with the notification.
        QVERIFY(CWQUtil::getResPixmap(5, "plain", &pathOut, false, false, QString(), false, true, false)
                    .isNull());
        QVERIFY(spy.wait(VkTest::kWaitLimitMs));
        QCOMPARE(spy.at(0).at(0).toULongLong(), 5ULL);
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("plain"));
        QCOMPARE(spy.at(0).at(2).toInt(), 0);
        const QVariantMap payload = spy.at(0).at(3).toMap();
        QCOMPARE(payload.value("lpixmap").value<QPixmap>().size(), QSize(30, 20));
        QCOMPARE(payload.value("localPath").toString(), path);
        QVERIFY(pathOut.isEmpty()); // the background path reports, never writes the caller's text
    }

    // What a message bubble asks: the path alone, in the background, without a path output.
    void pathOnlyRequestReportsAPictureOnDisk()
    {
        const QByteArray png = pngBytes(24, 16);
        const QString path = writeFile(m_dir.filePath("shown.png"), png);
        // The file is there with the recorded size, so the answer needs no fetch.
        m_store.resources.insert("shown_200", resourceRow(path, png.size(), 0, "shown.png"));
        NotifySpy spy(&CWQNotifyCenter::notifyResource);
        CWQUtil::getResPixmap(5, "shown_200", nullptr, true, false, QString(), false, true, false);
        QVERIFY(spy.wait(VkTest::kWaitLimitMs));
        QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("shown_200"));
        const QVariantMap payload = spy.at(0).at(3).toMap();
        QCOMPARE(payload.value("localPath").toString(), path);
        // The fourth argument asks for the path alone, so no picture is put in the payload.
        QVERIFY(!payload.contains("lpixmap"));
    }

    void loaderDeciphersToAFileOnly()
    {
        // Two full cipher blocks and a short one of 904 bytes, so the end of the file is covered
        // as well.
        QByteArray plain(5000, '\0');
        // The pattern repeats every 251 bytes, which does not divide 2048, so a block that was
        // repeated or put in the wrong place would differ from the original.
        for (int i = 0; i < plain.size(); ++i)
            plain[i] = char(i * 31 % 251);
        const QString stored = writeFile(m_dir.filePath("enc.bin"), encipherBlocks(plain, "secret-key"));
        m_store.resources.insert("enc", resourceRow(stored, plain.size(), 1, "doc.bin"));

        NotifySpy spy(&CWQNotifyCenter::notifyResource);
        QString pathOut;
        CWQUtil::getResPixmap(5, "enc", &pathOut, true, false, QString(), false, true, false);
        QVERIFY(spy.wait(VkTest::kWaitLimitMs));
        const QVariantMap payload = spy.at(0).at(3).toMap();
        QVERIFY(!payload.contains("lpixmap"));
        const QString decPath = payload.value("localPath").toString();
        // The name is the one getDecFilePath() of the fake makes: id, underscore, file name.
        QCOMPARE(decPath, CWQSettingsGlobal::instance()->getDecPath() + "/enc_doc.bin");
        QFile deciphered(decPath);
        QVERIFY(deciphered.open(QIODevice::ReadOnly));
        QCOMPARE(deciphered.readAll(), plain);
    }

    void decipheredPictureInMemory()
    {
        const QByteArray png = pngBytes(64, 48);
        // A file of a single block would not show whether the key state starts anew at the second
        // one.
        QVERIFY(png.size() > 2048);
        const QString stored = writeFile(m_dir.filePath("encpic.bin"), encipherBlocks(png, "secret-key"));
        m_store.resources.insert("encpic", resourceRow(stored, png.size(), 1, "pic.png"));
        // Filled beforehand, so the later check proves that the call overwrites the text.
        QString pathOut = QStringLiteral("stale");
        // Without a path output the deciphered bytes stay in memory, and the check below finds no
        // file in the folder.
        const QPixmap pixmap
            = CWQUtil::getResPixmap(5, "encpic", nullptr, false, false, QString(), false, false, false);
        QCOMPARE(pixmap.size(), QSize(64, 48));
        QVERIFY(!QFile::exists(CWQSettingsGlobal::instance()->getDecPath() + "/encpic_pic.png"));
        // With a path output the deciphered copy is written and used from then on.
        CWQUtil::getResPixmap(5, "encpic", &pathOut, false, false, QString(), false, false, false);
        QCOMPARE(pathOut, CWQSettingsGlobal::instance()->getDecPath() + "/encpic_pic.png");
        QCOMPARE(QFileInfo(pathOut).size(), qint64(png.size()));
    }

    // An enciphered picture whose header names 16000 x 16000 pixels is deciphered in memory
    // but never decoded.
    void decipheredPictureBombIsNotDecoded()
    {
        const QByteArray png = PictureBombs::png(16000, 16000);
        const QString stored = writeFile(m_dir.filePath("encbomb.bin"), encipherBlocks(png, "secret-key"));
        m_store.resources.insert("encbomb", resourceRow(stored, png.size(), 1, "bomb.png"));
        QVERIFY(CWQUtil::getResPixmap(5, "encbomb", nullptr, false, false, QString(), false, false, false)
                    .isNull());
    }

    void serverFileNameCannotLeaveTheFolder()
    {
        const QByteArray png = pngBytes(16, 16);
        const QString stored = writeFile(m_dir.filePath("evil.bin"), encipherBlocks(png, "secret-key"));
        m_store.resources.insert("evil", resourceRow(stored, png.size(), 1, "../../escaped.png"));
        const QString outside
            = QDir::cleanPath(CWQSettingsGlobal::instance()->getDecPath() + "/evil_../../escaped.png");
        QString pathOut;
        const QPixmap pixmap
            = CWQUtil::getResPixmap(5, "evil", &pathOut, false, false, QString(), false, false, false);
        // The file name is refused but the picture is not: it is deciphered in memory and
        // returned, while no path is reported.
        QCOMPARE(pixmap.size(), QSize(16, 16));
        QVERIFY(pathOut.isEmpty());
        QVERIFY(!QFile::exists(outside));
    }

    // Two signed-in platforms that show the same person ask for the same picture id.
    void eachPlatformsRequestIsAnswered()
    {
        const QByteArray png = pngBytes(12, 12);
        const QString path = writeFile(m_dir.filePath("shared_96.png"), png);
        m_store.resources.insert("shared_96", resourceRow(path, png.size(), 0, "shared_96.png"));

        // The loader is held busy so that both requests are queued at once.
        QMutex hold;
        QMutexLocker holding(&hold); // let go on any exit, or the loader would wait for good
        CWQResUIThread* loader = CWQUtil::startResUIThread();
        std::atomic<bool> held { false };
        QVERIFY(loader->addTask(CWQRunFunctionTask(
            [&] {
                held = true;
                QMutexLocker wait(&hold);
            },
            "hold")));
        // The task sets the flag once it is running, so it has already left the queue when the
        // requests are counted.
        QVERIFY(VkTest::waitUntil([&] { return held.load(); }));
        NotifySpy spy(&CWQNotifyCenter::notifyResource);
        CWQUtil::getResPixmap(7, "shared_96", nullptr, false, false, QString(), true, true, true);
        CWQUtil::getResPixmap(8, "shared_96", nullptr, false, false, QString(), true, true, true);
        // The same platform's second request is answered by its first.
        CWQUtil::getResPixmap(8, "shared_96", nullptr, false, false, QString(), true, true, true);
        // One entry for platform 7 and one for platform 8; the repeated request of 8 was merged
        // into its first.
        QCOMPARE(loader->queuedCount(), 2);
        // Released before the wait below, since the loader cannot reach the two requests while its
        // task blocks on this lock.
        holding.unlock();
        QVERIFY(VkTest::waitUntil([&] { return spy.size() == 2; }));
        // A set, because the order in which the two platforms are answered does not matter.
        QSet<qulonglong> answered;
        for (const QList<QVariant>& call : spy) {
            QCOMPARE(call.at(1).toString(), QStringLiteral("shared_96"));
            QVERIFY(!call.at(3).toMap().value("lpixmap").value<QPixmap>().isNull());
            answered.insert(call.at(0).toULongLong());
        }
        QCOMPARE(answered, (QSet<qulonglong> { 7, 8 }));
    }

    // A new head picture written where the former one was is shown, not the cached former.
    void aFileWrittenAgainIsReadAgain()
    {
        const QString path = m_dir.filePath("capturedPhoto.png");
        const auto save = [&](const QSize& size, Qt::GlobalColor colour) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(colour);
            return image.save(path, "PNG");
        };
        QVERIFY(save(QSize(20, 20), Qt::red));
        QCOMPARE(CWQUtil::getPixmap(path, true, 0, 0, false).toImage().pixelColor(5, 5), QColor(Qt::red));
        QVERIFY(save(QSize(24, 24), Qt::darkMagenta));
        // Kept for the last check: copies of one pixmap share a cacheKey(), while a second decode
        // would get a new one.
        const QPixmap again = CWQUtil::getPixmap(path, true, 0, 0, false);
        QCOMPARE(again.size(), QSize(24, 24));
        QCOMPARE(again.toImage().pixelColor(5, 5), QColor(Qt::darkMagenta));
        // Unchanged, the file is taken from the cache.
        QCOMPARE(CWQUtil::getPixmap(path, true, 0, 0, false).cacheKey(), again.cacheKey());
    }

    void missingResourceIsFetched()
    {
        m_directory.fetched.clear();
        // Filled beforehand, so the check below proves that a missing resource empties the text.
        QString pathOut = QStringLiteral("stale");
        QVERIFY(CWQUtil::getResPixmap(5, "absent", &pathOut, false, true, QString(), false, false, true)
                    .isNull());
        QCOMPARE(m_directory.fetched, QStringList { "absent" });
        QVERIFY(m_directory.fetchOptions.value("deleteResInfo").toBool());
        QVERIFY(m_directory.fetchOptions.value("decryptAtOnce").toBool());
        QVERIFY(pathOut.isEmpty());

        // A local copy whose size differs from the record is fetched again.
        const QString path = writeFile(m_dir.filePath("short.png"), pngBytes(8, 8));
        // The file exists, but the row claims 99999 bytes, far more than an 8 x 8 picture takes,
        // so the local copy is not used.
        m_store.resources.insert("short", resourceRow(path, 99999, 0, "short.png"));
        QVERIFY(CWQUtil::getResPixmap(5, "short", nullptr, false, false, QString(), false, false, false)
                    .isNull());
        // The list still holds "absent" from above, so only its last entry is compared.
        QCOMPARE(m_directory.fetched.last(), QStringLiteral("short"));

        m_directory.quitting = true;
        CWQUtil::getResPixmap(5, "absent2", nullptr, false, false, QString(), false, false, false);
        // Reset at once, because the directory is shared by the whole test object.
        m_directory.quitting = false;
        QVERIFY(!m_directory.fetched.contains("absent2"));
        QVERIFY(CWQUtil::getResPixmap(5, QString(), nullptr, false, false, QString(), false, true, false)
                    .isNull());
    }
};

VK_TEST_MAIN(TestResUIThread)
#include "tst_resuithread.moc"
