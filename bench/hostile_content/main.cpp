// What hostile content costs the client: a link whose answer never ends (bytes taken in, peak
// memory, time), a voice clip of one-byte frames (time to read and to refuse it, bytes written),
// a picture whose header names 16000 x 16000 pixels (time and peak memory to refuse it), each
// beside the ordinary case; and pictures shown in a message page as another person sends them
// (rich-media pictures whose headers lie, a WebP no reader of Qt's reads, a GIF of many frames),
// each with peak memory, bytes written and the longest time the window thread was held. Prints
// the figures; run by hand.
#include "tests/support/EndlessBody.h"
#include "tests/support/PictureBombs.h"

#include "chat/MsgShowWidget.h"
#include "core/CWQCommonVoice.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "protocol/CWQHttpSync.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The peak so far set back to what is in use now (Linux), so each case reads its own peak.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void endlessLink()
{
    EndlessBody endless(0, 800LL * 1024 * 1024);
    endless.listen();
    const QString address = endless.url();
    resetPeak();
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    QString text;
    std::unique_ptr<QThread> fetch(QThread::create(
        [&text, address] { text = CWQHttpSync::getText(address, CWQWebFetch::kMaxPageBytes); }));
    fetch->start();
    while (!fetch->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("link answering 800 MB: %lld ms, %.1f MB sent before the client stopped, peak +%.1f MB, "
                "text %s (bound %lld MB)\n",
        timer.elapsed(), endless.sent() / 1048576.0, (peakKilobytes() - before) / 1024.0,
        text.isEmpty() ? "refused" : "kept", CWQWebFetch::kMaxPageBytes / 1048576);
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

void voiceClip(const QString& folder, const char* label, const QByteArray& clip)
{
    const QString amr = writeFile(folder + QStringLiteral("/%1.amr").arg(QLatin1String(label)), clip);
    QElapsedTimer timer;
    timer.start();
    const int seconds = CWQCommon::getAmrDuration(amr);
    const qint64 measured = timer.elapsed();
    timer.restart();
    const QString wav = CWQCommon::amrToWav(amr);
    std::printf("%s (%.1f MB): length read in %lld ms (%d s), decode %lld ms, %lld bytes written\n", label,
        clip.size() / 1048576.0, measured, seconds, timer.elapsed(),
        wav.isEmpty() ? 0 : QFileInfo(wav).size());
}

void picture(const QString& folder, const char* label, const QByteArray& png)
{
    const QString path = writeFile(folder + QStringLiteral("/%1.png").arg(QLatin1String(label)), png);
    resetPeak();
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    const QImage image = CWQUtil::GetImageFromFile(path);
    std::printf("%s (%.0f KB file): %lld ms, peak +%.1f MB, %s\n", label, png.size() / 1024.0,
        timer.elapsed(), (peakKilobytes() - before) / 1024.0, image.isNull() ? "not decoded" : "decoded");
}

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Bytes the process handed to write calls so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return 0;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The window thread's longest stretch without running its event loop, from a timer that should
// fire every 2 ms.
class HoldMeter {
public:
    HoldMeter()
    {
        m_timer.setInterval(2);
        QObject::connect(
            &m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Runs the events until done says so or limitMs passes; false on the limit. Looks every 10 ms
// and sleeps in between, so the process's time is the page's and the gate's.
bool runUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return true;
}

// A message page as the chat pane shows it.
std::unique_ptr<MsgShowWidget> messagePage()
{
    auto view = std::make_unique<MsgShowWidget>(nullptr, 0);
    view->resize(800, 700);
    view->show();
    view->loadIndex();
    runUntil([&view] { return view->indexLoaded(); }, 30000);
    return view;
}

QString source(MsgShowWidget& view, const QString& selector)
{
    return view.mainFrame()
        ->evaluateJavaScript(QStringLiteral("document.querySelector('%1').getAttribute('src')").arg(selector))
        .toString();
}

// What one page row cost: the figures are taken from before the page gets the pictures to
// after showRun ends.
void pageRow(
    const char* label, const std::function<void()>& show, const std::function<bool()>& shown, int onScreenMs)
{
    resetPeak();
    const long start = residentKilobytes();
    const qint64 written = bytesWritten();
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    HoldMeter meter;
    show();
    const bool done = runUntil(shown, 120000);
    const qint64 shownMs = timer.elapsed();
    runUntil([] { return false; }, onScreenMs);
    std::printf("%s: %s in %lld ms, then %d ms on screen; window thread held at most %lld ms, "
                "peak +%.1f MB above start, %.1f MB written, %.0f %% of a core\n",
        label, done ? "shown" : "NOT shown", shownMs, onScreenMs, meter.longest(),
        (peakKilobytes() - start) / 1024.0, (bytesWritten() - written) / 1048576.0,
        100.0 * (cpuSeconds() - cpu) / (timer.elapsed() / 1000.0));
}

// Serves every rich-media picture address with a JPEG of a few hundred bytes naming side x side
// pixels.
class LyingPictures : public CWQWebFetch {
public:
    explicit LyingPictures(int side)
        : m_side(side)
    {
    }
    QByteArray getBytes(const QString&, qint64) override { return PictureBombs::jpeg(m_side, m_side); }

private:
    int m_side;
};

void richMediaPictures(const char* label, int side, const QString& expected)
{
    LyingPictures fetch(side);
    CWQWebFetch::install(&fetch);
    auto view = messagePage();
    const int count = 12;
    pageRow(
        label,
        [&] {
            // One message a turn of the event loop, as they arrive.
            for (int i = 1; i <= count; ++i)
                QTimer::singleShot(0, view.get(), [&view, i] {
                    view->appendHtml(QStringLiteral("<div id=\"Root_%1\" name=\"name_%1\"><div "
                                                    "class=\"httpContent\"></div></div>")
                                         .arg(i),
                        false);
                    view->updateLinkCache(
                        QVariantMap { { "title", "T" }, { "link", "https://news.example.com/p" },
                            { "img",
                                QStringLiteral("https://cdn.example.com/%1/%2.jpg")
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(i) } },
                        QString::number(i));
                });
        },
        [&] {
            if (QThreadPool::globalInstance()->activeThreadCount() > 0)
                return false;
            for (int i = 1; i <= count; ++i)
                if (!source(*view, QStringLiteral("#Root_%1 .httpContent img").arg(i)).contains(expected))
                    return false;
            return true;
        },
        2000);
    QThreadPool::globalInstance()->waitForDone();
    CWQWebFetch::install(nullptr);
}

void richMediaPicturesWithLyingHeaders()
{
    richMediaPictures("12 rich-media pictures naming 50000 x 50000", 50000, QStringLiteral("qrc:"));
    richMediaPictures("12 rich-media pictures naming 20000 x 20000", 20000, QStringLiteral("shown_"));
}

// Pictures in bubbles as their downloads finish: count of them, each holding bytes.
void bubblePictures(const char* label, const QByteArray& bytes, int count, const QString& expected)
{
    auto view = messagePage();
    const QDir res(CWQSettingsGlobal::instance()->getResPath());
    res.mkpath(QStringLiteral("."));
    QStringList paths;
    for (int i = 1; i <= count; ++i) {
        view->appendHtml(
            QStringLiteral(
                "<div id=\"Root_%1\"><img class=\"pic%1_200\" src=\"qrc:/images/picview_default.png\" "
                "/></div>")
                .arg(i),
            false);
        paths << writeFile(
            res.filePath(QStringLiteral("%1_%2").arg(QLatin1String(label).left(8)).arg(i)), bytes);
    }
    pageRow(
        label,
        [&] {
            for (int i = 1; i <= count; ++i)
                view->updateImageSrc(QStringLiteral("pic%1_200").arg(i), paths.at(i - 1), QVariantMap());
        },
        [&] {
            for (int i = 1; i <= count; ++i)
                if (!source(*view, QStringLiteral("#Root_%1 img").arg(i)).contains(expected))
                    return false;
            return true;
        },
        3000);
}

void formatWithoutAQtReader()
{
    bubblePictures("3 WebP pictures of 11000 x 11000 in bubbles", PictureBombs::webp(11000, 11000), 3,
        QStringLiteral("qrc:"));
}

void animatedPictureOfManyFrames()
{
    const QByteArray frames = PictureBombs::gif(400, 300, 10000);
    bubblePictures("a GIF of 10000 frames of 400 x 300 in a bubble", frames, 1, QStringLiteral("shown_"));
    // Beside it, what a web view of the same engine does with the file itself, as message pages
    // did before the gate.
    const QString path
        = writeFile(CWQSettingsGlobal::instance()->getResPath() + QStringLiteral("/frames.gif"), frames);
    QWebView plain;
    plain.resize(800, 700);
    plain.show();
    pageRow(
        "  the same GIF given to a web view as it is",
        [&] {
            plain.setHtml(QStringLiteral("<img src=\"%1\" />").arg(QUrl::fromLocalFile(path).toString()),
                QUrl::fromLocalFile(path));
        },
        [&] {
            return plain.page()
                ->mainFrame()
                ->evaluateJavaScript(QStringLiteral("document.images[0].complete"))
                .toBool();
        },
        3000);
}

// The first page and its first rich-media bubble, so no row pays for what every page pays once.
void warmUp()
{
    auto view = messagePage();
    view->appendHtml(
        QStringLiteral("<div id=\"Root_1\" name=\"name_1\"><div class=\"httpContent\"></div></div>"), false);
    view->updateLinkCache(
        QVariantMap { { "title", "T" }, { "link", "https://news.example.com/p" } }, QStringLiteral("1"));
    runUntil([] { return false; }, 500);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CWQSettingsGlobal::instance()->load();
    QTemporaryDir folder;
    endlessLink();
    voiceClip(folder.path(), "voice clip of 60 s", QByteArray("#!AMR\n") + QByteArray(3000 * 32, '\x3c'));
    voiceClip(
        folder.path(), "voice clip of one-byte frames", QByteArray("#!AMR\n") + QByteArray(13400000, '\x7c'));
    picture(folder.path(), "picture of 4000 x 3000", PictureBombs::png(4000, 3000));
    picture(folder.path(), "picture of 16000 x 16000", PictureBombs::png(16000, 16000));
    warmUp();
    richMediaPicturesWithLyingHeaders();
    formatWithoutAQtReader();
    animatedPictureOfManyFrames();
    return 0;
}
