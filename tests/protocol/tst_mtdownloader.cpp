// The multi-block downloader against the local HTTP server.
#include "protocol/MTDownloader.h"
#include "support/VkTest.h"
#include "tools/localserver/CWQLocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

// Runs MTDownloader against an HTTP server in the same process and judges it by three things: the
// bytes that arrive, the Range headers the server logged, and what is left in the target
// directory. The tests share one server and one published root, while the target directory and the
// request log start fresh for each test. A typical test publishes a file, may set a fault on its
// path, starts the download and waits for the done signal. Faults sit on the shared server, so a
// test that sets one also takes it back.
Q_DECLARE_METATYPE(CWQLocalHttpServer::Fault)

namespace {

// The i / 509 term stops the bytes from repeating every 256, so misplaced blocks show up in a
// comparison. With seed 0, byte 0 is 0, while byte 262144, the start of the second quarter of a 1
// MiB file, is 515 & 0xff = 3.
QByteArray pattern(int size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 13 + seed + i / 509) & 0xff);
    return data;
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty data also
// covers a missing file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMTDownloader : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    // Serves the files below m_root. It is declared after m_root and so destroyed before it, which
    // means the directory outlives the server.
    std::unique_ptr<CWQLocalHttpServer> m_server;
    // Replaced by init() before each test and each data row; dropping the old object deletes its
    // directory with whatever a download left there.
    std::unique_ptr<QTemporaryDir> m_target;

    // The root is shared by the whole run, so tests use distinct names to keep their files, faults
    // and logged requests apart.
    QString publish(const QString& name, const QByteArray& data)
    {
        QFile file(m_root.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        // The file is flushed and closed when it goes out of scope on return, before the caller
        // can request the URL.
        return m_server->baseUrl() + QLatin1Char('/') + name;
    }

    // Blocks are fetched in parallel and may arrive in any order, so the headers are sorted as
    // text. Expected lists must be in text order too, not in numeric order. Requests without a
    // Range header are left out.
    QStringList ranges(const QString& name) const
    {
        QStringList out;
        for (const auto& r : m_server->requests()) {
            if (r.target == "/" + name.toLatin1() && r.headers.contains("range"))
                out << QString::fromLatin1(r.headers.value("range"));
        }
        out.sort();
        return out;
    }

    // Runs one download to its done signal.
    QList<QVariant> run(MTDownloader& downloader, const QUrl& url, bool resume = false)
    {
        // The spy has to exist before the start, or an early signal would be lost.
        QSignalSpy done(&downloader, &MTDownloader::done);
        // A refused start and a timeout both give an empty list. Callers read it with value(),
        // which then yields false and an empty string instead of going out of bounds. The url is
        // not used when resuming.
        if (!(resume ? downloader.continueDownload() : downloader.begin(url)))
            return {};
        // wait() counts only signals that arrive while it runs, so this relies on done coming from
        // the event loop and not from inside begin() or continueDownload().
        if (!done.wait(10000))
            return {};
        return done.takeFirst();
    }

    // Lists every subdirectory of the target, sorted by name; an empty list means that no download
    // state is left.
    QStringList stateFolders() const
    {
        return QDir(m_target->path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_server = std::make_unique<CWQLocalHttpServer>(m_root.path());
        QVERIFY(m_server->listen());
    }

    // Clearing the log keeps requests of an earlier row or test out of ranges().
    void init()
    {
        m_target = std::make_unique<QTemporaryDir>();
        m_server->clearRequests();
    }

    void blocks_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("threads");
        QTest::addColumn<QStringList>("expected");
        // One byte short of 1 MiB, the four threads asked for are not used. The single block still
        // goes out with a Range header.
        QTest::newRow("below 1 MiB is one block") << 1048575 << 4 << QStringList { "bytes=0-1048574" };
        // 1048576 / 4 = 262144 bytes a block. Range ends are inclusive, so the first block ends at
        // 262143.
        QTest::newRow("1 MiB in four") << 1048576 << 4
                                       << QStringList { "bytes=0-262143", "bytes=262144-524287",
                                              "bytes=524288-786431", "bytes=786432-1048575" };
        // 3N + 1 bytes: the last block takes the remainder.
        QTest::newRow("remainder to the last") << 3 * 400000
                + 1 << 3 << QStringList { "bytes=0-399999", "bytes=400000-799999", "bytes=800000-1200000" };
        QTest::newRow("thread count 0 gives 1") << 1048576 << 0 << QStringList { "bytes=0-1048575" };
    }

    void blocks()
    {
        QFETCH(int, size);
        QFETCH(int, threads);
        QFETCH(QStringList, expected);
        // The thread count is also the seed, so the two files of 1048576 bytes differ in content.
        const QByteArray data = pattern(size, threads);
        const QString name = QStringLiteral("blocks_%1_%2.bin").arg(size).arg(threads);
        const QUrl url(publish(name, data));
        MTDownloader downloader;
        QVERIFY(downloader.setDownloadDirectory(m_target->path()));
        downloader.setThreadCount(threads);
        QSignalSpy progress(&downloader, &MTDownloader::progressChanged);
        const QList<QVariant> done = run(downloader, url);
        QCOMPARE(done.value(0).toBool(), true);
        const QString path = m_target->filePath(name);
        QCOMPARE(done.value(1).toString(), path);
        QVERIFY(readFile(path) == data);
        QCOMPARE(ranges(name), expected);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        // Only the target is left: no state folder, no merge file.
        QCOMPARE(
            QDir(m_target->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { name });
    }

    // A target of the right size counts as finished. Both files have 2000 bytes but different
    // content, so the success shows that the content is not compared. Progress is reported once
    // and no block is requested.
    void presentTargetEndsAtOnce()
    {
        const QByteArray data = pattern(2000);
        const QUrl url(publish(QStringLiteral("present.bin"), data));
        QFile existing(m_target->filePath(QStringLiteral("present.bin")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(2000, 'z'));
        existing.close();
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        QSignalSpy progress(&downloader, &MTDownloader::progressChanged);
        const QList<QVariant> done = run(downloader, url);
        QCOMPARE(done.value(0).toBool(), true);
        QCOMPARE(progress.size(), 1);
        QCOMPARE(ranges(QStringLiteral("present.bin")), QStringList());
    }

    // In both rows the answer does not match the range asked for. Storing a whole-file answer as
    // the second part would put the file's first bytes at offset 400000.
    void refusedBlocksFail_data()
    {
        QTest::addColumn<CWQLocalHttpServer::Fault>("fault");
        QTest::newRow("200 to ranged blocks") << CWQLocalHttpServer::IgnoreRange;
        QTest::newRow("wrong Content-Range") << CWQLocalHttpServer::WrongRange;
    }

    void refusedBlocksFail()
    {
        QFETCH(CWQLocalHttpServer::Fault, fault);
        const QByteArray data = pattern(1200000);
        const QUrl url(publish(QStringLiteral("corrupt.bin"), data));
        m_server->setFault(QStringLiteral("/corrupt.bin"), fault);
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        downloader.setThreadCount(3);
        const QList<QVariant> done = run(downloader, url);
        // Cleared before the checks, because a failing QCOMPARE returns at once and would leave
        // the fault on the shared server. The resumed run below needs it gone as well.
        m_server->setFault(QStringLiteral("/corrupt.bin"), CWQLocalHttpServer::NoFault);
        QCOMPARE(done.value(0).toBool(), false);
        QCOMPARE(done.value(1).toString(), QString());
        QVERIFY(!QFile::exists(m_target->filePath(QStringLiteral("corrupt.bin"))));
        QVERIFY(!QFile::exists(m_target->filePath(QStringLiteral("corrupt.bin.tmp"))));
        // Nothing of the refused answers reached the parts.
        const QString folder = m_target->filePath(QStringLiteral("corrupt.bin.download"));
        // QFileInfo gives size 0 for a missing file too, so this holds whether or not the part
        // files were created.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(QFileInfo(QStringLiteral("%1/corrupt.bin.download.part%2").arg(folder).arg(i)).size(),
                qint64(0));

        // The same state continues once the server answers properly.
        const QList<QVariant> again = run(downloader, url, true);
        QCOMPARE(again.value(0).toBool(), true);
        QVERIFY(readFile(m_target->filePath(QStringLiteral("corrupt.bin"))) == data);
    }

    // Two blocks of 750000 bytes are interrupted midway. The pause has to end in done(false) with
    // the state folder kept, and the resumed run may ask only for the missing bytes.
    void pauseAndContinue()
    {
        const QByteArray data = pattern(1500000, 5);
        const QUrl url(publish(QStringLiteral("slow.bin"), data));
        m_server->setFault(QStringLiteral("/slow.bin"), CWQLocalHttpServer::Slow);
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        downloader.setThreadCount(2);
        QSignalSpy done(&downloader, &MTDownloader::done);
        QSignalSpy progress(&downloader, &MTDownloader::progressChanged);
        QVERIFY(downloader.begin(url));
        QVERIFY(!downloader.begin(url)); // one download at a time
        // Waiting for 5 percent gives the parts some content before the pause; the slow answer
        // leaves time to stop before the end.
        QVERIFY(VkTest::waitUntil(
            [&] { return !progress.isEmpty() && progress.last().at(0).toInt() >= 5; }, 10000));
        QVERIFY(downloader.pause());
        QVERIFY(downloader.isPaused());
        QVERIFY(done.wait(10000));
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(stateFolders(), QStringList { QStringLiteral("slow.bin.download") });

        const QString folder = m_target->filePath(QStringLiteral("slow.bin.download"));
        // Measured after done has arrived, since the expected ranges below are computed from these
        // sizes.
        const qint64 part0 = QFileInfo(folder + QStringLiteral("/slow.bin.download.part0")).size();
        const qint64 part1 = QFileInfo(folder + QStringLiteral("/slow.bin.download.part1")).size();
        QVERIFY(part0 + part1 > 0);
        QVERIFY(part0 + part1 < data.size());

        m_server->setFault(QStringLiteral("/slow.bin"), CWQLocalHttpServer::NoFault);
        // Without this the full ranges of the first run would be listed beside the resumed ones.
        m_server->clearRequests();
        const QList<QVariant> resumed = run(downloader, url, true);
        QCOMPARE(resumed.value(0).toBool(), true);
        QVERIFY(readFile(m_target->filePath(QStringLiteral("slow.bin"))) == data);
        // The blocks went on from the sizes of their parts.
        QStringList expected;
        // A block whose part is already full sends no request. With part0 at 90000 the first range
        // is 90000-749999; with part1 at 90000 the second starts at 750000 + 90000 = 840000.
        if (part0 < 750000)
            expected << QStringLiteral("bytes=%1-749999").arg(part0);
        if (part1 < 750000)
            expected << QStringLiteral("bytes=%1-1499999").arg(750000 + part1);
        // Text order can differ from block order: "bytes=840000-" sorts before "bytes=90000-".
        expected.sort();
        QCOMPARE(ranges(QStringLiteral("slow.bin")), expected);
        QCOMPARE(stateFolders(), QStringList());
    }

    void cancelRemovesTheState()
    {
        const QByteArray data = pattern(1200000, 9);
        const QUrl url(publish(QStringLiteral("cancel.bin"), data));
        m_server->setFault(QStringLiteral("/cancel.bin"), CWQLocalHttpServer::Slow);
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        QSignalSpy done(&downloader, &MTDownloader::done);
        QSignalSpy progress(&downloader, &MTDownloader::progressChanged);
        QVERIFY(downloader.begin(url));
        // The first progress signal shows that the transfer is under way, so the cancel hits a
        // running download.
        QVERIFY(progress.wait(10000));
        QVERIFY(downloader.cancel());
        // cancel() only starts the stop. The folder is checked after done, when the state must
        // already be removed.
        QVERIFY(done.wait(10000));
        m_server->setFault(QStringLiteral("/cancel.bin"), CWQLocalHttpServer::NoFault);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(stateFolders(), QStringList());
        // Idle, with nothing left to remove.
        QVERIFY(downloader.cancel());
    }

    // A failed download from another URL with the same file name must leave this folder alone. A
    // later begin() with the URL stored in it takes the folder over and removes it on success.
    void cancelWhileIdleRemovesEarlierState()
    {
        const QUrl url(publish(QStringLiteral("idle.bin"), pattern(100)));
        const QString folder = m_target->filePath(QStringLiteral("idle.bin.download"));
        QDir().mkpath(folder);
        {
            // The inner scope matters: QSettings writes the ini file at the latest when it is
            // destroyed, and the downloader has to find it on disk.
            QSettings state(folder + QStringLiteral("/idle.bin.download.ini"), QSettings::IniFormat);
            state.setValue(QStringLiteral("URL"), url);
        }
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        QSignalSpy done(&downloader, &MTDownloader::done);
        QVERIFY(
            downloader.begin(QUrl(QStringLiteral("http://127.0.0.1:%1/idle.bin").arg(VkTest::freePort()))));
        QVERIFY(done.wait(10000)); // no length: fails
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QVERIFY(QFileInfo::exists(folder));
        QVERIFY(downloader.begin(url));
        QVERIFY(done.wait(10000));
        // The spy covers both runs, so index 1 is the second one. It also shows that the same
        // object can start again after a failure.
        QCOMPARE(done.at(1).at(0).toBool(), true);
        QVERIFY(!QFileInfo::exists(folder)); // continued the earlier state, then removed it
    }

    // The stored layout has two blocks of 550000 bytes. Part 0 holds 1000 good bytes and goes on
    // at offset 1000; part 1 is 50000 bytes too long, so it is dropped and fetched from 550000
    // again.
    void staleOrLongPartsAreFetchedAgain()
    {
        const QByteArray data = pattern(1100000, 3);
        const QUrl url(publish(QStringLiteral("stale.bin"), data));
        const QString folder = m_target->filePath(QStringLiteral("stale.bin.download"));
        QDir().mkpath(folder);
        {
            QSettings state(folder + QStringLiteral("/stale.bin.download.ini"), QSettings::IniFormat);
            state.setValue(QStringLiteral("URL"), url);
            state.setValue(QStringLiteral("TotalLength"), 1100000);
            state.setValue(QStringLiteral("BlockCount"), 2);
            state.setValue(QStringLiteral("Block0/BeginAt"), 0);
            state.setValue(QStringLiteral("Block0/Size"), 550000);
            state.setValue(QStringLiteral("Block1/BeginAt"), 550000);
            state.setValue(QStringLiteral("Block1/Size"), 550000);
        }
        QFile part0(folder + QStringLiteral("/stale.bin.download.part0"));
        part0.open(QIODevice::WriteOnly);
        part0.write(data.left(1000));
        part0.close();
        QFile part1(folder + QStringLiteral("/stale.bin.download.part1"));
        part1.open(QIODevice::WriteOnly);
        part1.write(QByteArray(600000, 'x')); // longer than its block
        part1.close();
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        const QList<QVariant> done = run(downloader, url);
        QCOMPARE(done.value(0).toBool(), true);
        QVERIFY(readFile(m_target->filePath(QStringLiteral("stale.bin"))) == data);
        QCOMPARE(ranges(QStringLiteral("stale.bin")),
            (QStringList { QStringLiteral("bytes=1000-549999"), QStringLiteral("bytes=550000-1099999") }));
    }

    // A state made for another length, and an old target of another size, give way.
    void changedFileStartsAnew()
    {
        const QByteArray data = pattern(4000, 7);
        const QUrl url(publish(QStringLiteral("changed.bin"), data));
        const QString folder = m_target->filePath(QStringLiteral("changed.bin.download"));
        QDir().mkpath(folder);
        {
            QSettings state(folder + QStringLiteral("/changed.bin.download.ini"), QSettings::IniFormat);
            state.setValue(QStringLiteral("URL"), url);
            // The server's file has 4000 bytes, so the stored 3000 makes the state useless. Had
            // the part been kept, the request would start at 2000 and the 'o' bytes would end up
            // in the result.
            state.setValue(QStringLiteral("TotalLength"), 3000);
            state.setValue(QStringLiteral("BlockCount"), 1);
            state.setValue(QStringLiteral("Block0/BeginAt"), 0);
            state.setValue(QStringLiteral("Block0/Size"), 3000);
        }
        QFile part(folder + QStringLiteral("/changed.bin.download.part0"));
        part.open(QIODevice::WriteOnly);
        part.write(QByteArray(2000, 'o'));
        part.close();
        // These 11 bytes do not match the 4000 on the server, so the file is replaced and not
        // taken as a finished download.
        QFile old(m_target->filePath(QStringLiteral("changed.bin")));
        old.open(QIODevice::WriteOnly);
        old.write("old version");
        old.close();
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        const QList<QVariant> done = run(downloader, url);
        QCOMPARE(done.value(0).toBool(), true);
        QVERIFY(readFile(m_target->filePath(QStringLiteral("changed.bin"))) == data);
        QCOMPARE(ranges(QStringLiteral("changed.bin")), QStringList { QStringLiteral("bytes=0-3999") });
        QCOMPARE(stateFolders(), QStringList());
    }

    void stateFolderNames()
    {
        // Another URL with the same file name gets its own folder, numbered before the last dot.
        const QString folder = m_target->filePath(QStringLiteral("same.bin.download"));
        QDir().mkpath(folder);
        // Neither folder holds an ini file that names this URL, so both names count as taken and
        // the next free number is 2.
        QDir().mkpath(m_target->filePath(QStringLiteral("same.bin(1).download")));
        const QByteArray data = pattern(3000);
        const QUrl url(publish(QStringLiteral("same.bin"), data));
        // A stalled answer keeps the download open while its state folder is inspected.
        m_server->setFault(QStringLiteral("/same.bin"), CWQLocalHttpServer::Stall);
        MTDownloader downloader;
        downloader.setDownloadDirectory(m_target->path());
        QVERIFY(downloader.begin(url));
        QVERIFY(VkTest::waitUntil([&] { return downloader.isDownloading(); }, 5000));
        QVERIFY(QFileInfo(m_target->filePath(QStringLiteral("same.bin(2).download/same.bin(2).download.ini")))
                    .isFile());
        QSignalSpy done(&downloader, &MTDownloader::done);
        // The running download is ended and done awaited before the downloader goes out of scope.
        QVERIFY(downloader.cancel());
        QVERIFY(done.wait(15000));
        m_server->setFault(QStringLiteral("/same.bin"), CWQLocalHttpServer::NoFault);
    }

    // The result is joined to the download directory, so it must be a plain file name that cannot
    // lead out of it. The query is not part of it.
    void localFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "http://h/a/setup-3.9.exe?x=1"
                               << "setup-3.9.exe";
        // %2F is decoded before the last path part is taken, so only the text after the final
        // slash remains.
        QTest::newRow("encoded separators") << "http://h/a/..%2F..%2Fetc%2Fpasswd"
                                            << "passwd";
        // Backslashes do not split the name; each becomes an underscore, and the dots stay.
        QTest::newRow("backslashes") << "http://h/a/..%5C..%5Cevil.exe"
                                     << ".._.._evil.exe";
        // A name of dots alone would mean the parent directory, so the fallback name is used, as
        // for an empty one.
        QTest::newRow("dot dot") << "http://h/a/.."
                                 << "download";
        QTest::newRow("no name") << "http://h/"
                                 << "download";
        // The decoded line feed and the colon are each replaced by one underscore.
        QTest::newRow("control characters") << "http://h/a%0Ab%3A.bin"
                                            << "a_b_.bin";
    }

    void localFileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(MTDownloader::localFileName(QUrl(url)), name);
    }

    void setters()
    {
        MTDownloader downloader;
        // A missing directory is refused, not created.
        QVERIFY(!downloader.setDownloadDirectory(m_target->filePath(QStringLiteral("missing"))));
        QVERIFY(downloader.setDownloadDirectory(m_target->path()));
        // With nothing running pause() reports false, whereas cancel() on an idle downloader
        // reports true.
        QVERIFY(!downloader.pause());
        QVERIFY(!downloader.isDownloading());
    }
};

VK_TEST_MAIN(TestMTDownloader)
#include "tst_mtdownloader.moc"
