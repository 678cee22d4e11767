/*
 * Plays three awkward hosts on loopback addresses and prints how the program's own fetches cope
 * with each. The bomb row tries a page fetch on a worker thread and then a picture; the other rows
 * time pictures only, through remotePicture, which asks the shared MsgRemoteImages and waits for
 * its imageReady signal. That object outlives the rows, so each host has its own address and each
 * picture its own path. Goals are printed beside the figures, not checked.
 */
#include "bench/hostile_content/FetchRows.h"

#include "bench/hostile_content/Probes.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/PlayedHost.h"

#include "chat/MsgRemoteImages.h"
#include "core/CWQWebFetch.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace {

// A gzip stream of inflated zero bytes, made a block at a time so the bench never holds them.
QByteArray gzipOfZeros(qint64 inflated)
{
    z_stream stream {};
    QByteArray out;
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    const QByteArray zeros(1 << 20, '\0');
    QByteArray buffer(1 << 16, '\0');
    for (qint64 left = inflated;;) {
        // For 1 GiB this makes 1024 turns of 1 MiB. The turn that brings left to 0 also finishes
        // the stream; a length of 0 finishes at once and gives a valid empty gzip.
        const int take = int(qMin<qint64>(left, zeros.size()));
        left -= take;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        stream.avail_in = uInt(take);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        // A full buffer means deflate may hold more output, so it is called again before new input
        // is set.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            result = deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
        if (flush == Z_FINISH || result == Z_STREAM_ERROR)
            break;
    }
    deflateEnd(&stream);
    return out;
}

// The address's picture through the rich-media road, from asking until it is kept and shown
// (imageReady), at most limitMs; -1 when it never came.
qint64 remotePicture(const QString& address, int limitMs)
{
    QString imageClass;
    bool ready = false;
    QObject context;
    // Connected before asking, so an early answer is not missed. The lambda refers to locals;
    // context ends the connection on return, so an answer after the limit cannot touch them.
    QObject::connect(MsgRemoteImages::instance(), &MsgRemoteImages::imageReady, &context,
        [&](const QString& readyClass, const QString&) { ready = ready || readyClass == imageClass; });
    QElapsedTimer clock;
    clock.start();
    MsgRemoteImages::instance()->source(address, &imageClass);
    return runUntil([&] { return ready; }, limitMs) ? clock.elapsed() : -1;
}

void compressedBomb()
{
    const QByteArray bomb = gzipOfZeros(1LL << 30);
    PlayedHost host(PlayedHost::Play::Gzip, bomb);
    host.listen(QHostAddress(QStringLiteral("127.0.0.21")));
    const QString page = host.url(QStringLiteral("/json/1"));
    const QString picture = host.url(QStringLiteral("/bomb.png"));
    // Reset once the bomb is built, so the peak covers the two fetches and not the making of it.
    resetPeak();
    const long before = peakKilobytes();
    QElapsedTimer clock;
    clock.start();
    QByteArray body;
    // getBytes returns the body itself and so holds its caller; a thread of its own leaves this
    // one free to wait in runUntil.
    std::unique_ptr<QThread> fetch(QThread::create(
        [&body, page] { body = CWQWebFetch::instance()->getBytes(page, CWQWebFetch::kMaxPageBytes); }));
    fetch->start();
    runUntil([&] { return fetch->isFinished(); }, 120000);
    const qint64 pageMs = clock.elapsed();
    // When no picture is kept, the hoped for result, this waits the full 30 seconds.
    const qint64 pictureMs = remotePicture(picture, 30000);
    std::printf(
        "gzip bomb (%.2f MB inflating to 1 GiB): the page fetch (bound %lld MB) got %lld bytes, %s, in %lld "
        "ms; the rich-media picture %s; peak +%.1f MB (goal: within 300 MB); asked for \"%s\"\n",
        bomb.size() / 1048576.0, CWQWebFetch::kMaxPageBytes / 1048576, qint64(body.size()),
        body == bomb ? "the compressed bytes as sent" : "not what was sent", pageMs,
        pictureMs < 0 ? "not kept (no picture)" : "KEPT", (peakKilobytes() - before) / 1024.0,
        host.acceptEncoding().constData());
}

void silentHostBeforeAGoodPicture()
{
    const QByteArray good = PictureBombs::png(64, 64);
    PlayedHost sound(PlayedHost::Play::Plain, good);
    sound.listen(QHostAddress(QStringLiteral("127.0.0.22")));
    PlayedHost silent(PlayedHost::Play::Silent, QByteArray());
    silent.listen(QHostAddress(QStringLiteral("127.0.0.23")));
    // The baseline. The later picture has another path, so a copy kept from this one cannot answer
    // it.
    const qint64 alone = remotePicture(sound.url(QStringLiteral("/alone.png")), 120000);
    QString imageClass;
    for (int i = 0; i < 6; ++i)
        MsgRemoteImages::instance()->source(silent.url(QStringLiteral("/%1.png").arg(i)), &imageClass);
    // Waits for a connection to the silent host, so that the good picture is asked for while that
    // host is already being tried.
    runUntil([&] { return silent.connections() >= 1; }, 10000);
    const qint64 after = remotePicture(sound.url(QStringLiteral("/after.png")), 120000);
    std::printf(
        "six silent addresses on one host, then a good picture of another: the good picture in %lld ms "
        "(alone: %lld ms; goal: within a second of it); %d connection(s) to the silent host\n",
        after, alone, silent.connections());
}

void bigPictureAtASlowPace()
{
    constexpr qint64 kBytes = 2 * 1000 * 1000;
    constexpr qint64 kPace = 8000;
    const QByteArray png = PictureBombs::png(256, 256);
    // Zeros after the end of the PNG bring the transfer to 2000000 bytes while the picture stays
    // 256 x 256.
    PlayedHost slow(PlayedHost::Play::Paced, png + QByteArray(int(kBytes - png.size()), '\0'), kPace);
    slow.listen(QHostAddress(QStringLiteral("127.0.0.24")));
    // Twice the time the pace needs: 250000 ms for the bytes alone, so 500000 ms. The product,
    // 4000000000, needs the 64-bit type before the division.
    const qint64 took = remotePicture(slow.url(QStringLiteral("/big.png")), int(2 * kBytes * 1000 / kPace));
    std::printf(
        "a 2 MB picture at 8000 B/s: arrives %s in %lld ms (the pace alone takes %lld ms; goal: arrives)\n",
        took < 0 ? "NO" : "yes", took, kBytes * 1000 / kPace);
}

} // namespace

// The last row alone takes over four minutes when its picture arrives.
void fetchRows()
{
    compressedBomb();
    silentHostBeforeAGoodPicture();
    bigPictureAtASlowPace();
}
