// What hostile content costs the client: a link whose answer never ends (bytes taken in, peak
// memory, time), a voice clip of one-byte frames (time to read and to refuse it, bytes written)
// and a picture whose header names 16000 x 16000 pixels (time and peak memory to refuse it),
// each beside the ordinary case. Prints the figures; run by hand.
#include "tests/support/EndlessBody.h"
#include "tests/support/PictureBombs.h"

#include "core/CWQCommonVoice.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "protocol/CWQHttpSync.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    endlessLink();
    voiceClip(folder.path(), "voice clip of 60 s", QByteArray("#!AMR\n") + QByteArray(3000 * 32, '\x3c'));
    voiceClip(
        folder.path(), "voice clip of one-byte frames", QByteArray("#!AMR\n") + QByteArray(13400000, '\x7c'));
    picture(folder.path(), "picture of 4000 x 3000", PictureBombs::png(4000, 3000));
    picture(folder.path(), "picture of 16000 x 16000", PictureBombs::png(16000, 16000));
    return 0;
}
