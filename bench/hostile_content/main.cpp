// What hostile content costs the client: a link whose answer never ends (bytes taken in, peak
// memory, time), a voice clip of one-byte frames (time to read and to refuse it, bytes written)
// and a picture whose header names 16000 x 16000 pixels (time and peak memory to refuse it),
// each beside the ordinary case; rich-media answers of many articles or a long summary, fetched
// and cached from before, shown in a bubble; and links that answer a byte at a time, many at
// once, with a voice clip after them. Rows print peak memory, disk written and the longest time
// the window thread was held. Prints the figures; run by hand.
#include "tests/support/EndlessBody.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/TrickleBody.h"

#include "chat/MsgShowWidget.h"
#include "chat/MsgVoiceClips.h"
#include "core/CWQCommonVoice.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "modules/CWQBuilderSeams.h"
#include "protocol/CWQHttpSync.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "tools/localserver/CWQLocalHttpServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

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

// The longest time the window thread went without running its timers, from start() on: what
// one message held it for.
class WindowThreadWatch {
public:
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_tick.start();
    }
    // Held until now counts too.
    qint64 longest()
    {
        QCoreApplication::processEvents();
        return qMax(m_longest, m_clock.elapsed() - m_last);
    }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

qint64 writtenBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    return 0;
}

void waitUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString emptyArticles(int count)
{
    QString list = QStringLiteral("[");
    for (int i = 0; i < count; ++i)
        list += QStringLiteral("{},");
    return list + QStringLiteral("{}]");
}

QString articlesOf(int count, int kilobytes)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral(
            "{\"title\":\"Article %1\",\"link\":\"https://pub.test/%1\",\"summary\":\"%2\"}")
                    .arg(i)
                    .arg(QString(kilobytes * 1024, QLatin1Char('s')));
    return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString longSummary(int kilobytes)
{
    return QStringLiteral("[{\"title\":\"T\",\"summary\":\"%1\"}]")
        .arg(QStringLiteral("<b>x</b> ").repeated(kilobytes * 1024 / 9));
}

// One rich-media answer, by both roads: fetched now (through the gate, then refilled into the
// bubble as the pane does on the notice) and cached from before (rendered with the bubble).
void richMediaRow(MsgShowWidget& view, const char* label, const QString& answer, qint64 id)
{
    CWQLocalHttpServer server(QDir::tempPath());
    server.listen();
    server.addPage(QStringLiteral("/rich/json/%1").arg(id), answer.toUtf8());
    CWQModelChatItem account;
    account.dialogType = WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION;

    resetPeak();
    const long before = peakKilobytes();
    const qint64 written = writtenBytes();
    WindowThreadWatch watch;
    watch.start();
    bool refilled = false;
    QObject context;
    QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &context,
        [&](qulonglong, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& data) {
            if (type != WQNR::NOTIFY_REFRESH_RESP_GETCACHE)
                return;
            view.updateRichMediaCache(
                CWQRichMediaBounds::articles(data.value(QStringLiteral("cache")).toString()),
                data.value(QStringLiteral("msgId")).toString());
            refilled = true;
        });
    CWQModelUserMessage fetched;
    fetched.id = id;
    fetched.direction = 2;
    fetched.contentType = WQ::MESSAGE_CONTENTTYPE_RICHMEDIA;
    fetched.message = server.baseUrl() + QStringLiteral("/rich/%1").arg(id);
    MsgShowItem item;
    item.message = &fetched;
    view.parseMsgResource(0, item, &fetched);
    view.insertMsgBefore(0, item, &account, false);
    waitUntil([&] { return refilled; }, 30000);
    const qint64 fetchedHeld = watch.longest();

    watch.start();
    CWQModelUserMessage cached = fetched;
    cached.id = id + 1;
    cached.cache = answer;
    MsgShowItem old;
    old.message = &cached;
    view.parseMsgResource(0, old, &cached);
    view.insertMsgBefore(0, old, &account, false);
    // A cache from before the bounds is fetched again; its answer is shown too.
    waitUntil([] { return CWQFetchGate::instance()->waitForDone(0); }, 30000);
    QCoreApplication::processEvents();
    const qint64 cachedHeld = watch.longest();
    std::printf("rich media, %s (%.0f KB): fetched %s, window thread held %lld ms; cached from before, "
                "held %lld ms; peak +%.1f MB, %.1f MB written\n",
        label, answer.toUtf8().size() / 1024.0, refilled ? "and shown" : "NOT shown", fetchedHeld, cachedHeld,
        (peakKilobytes() - before) / 1024.0, (writtenBytes() - written) / 1048576.0);
}

// Sixteen rich-media messages whose links answer Content-Length 1000000 and then a byte every
// 20 s, then a voice clip: its length is measured on the global pool as the bubble asks for it.
void tricklingLinksRow(MsgShowWidget& view)
{
    TrickleBody trickle(true, 1000000, 20000);
    trickle.listen();
    CWQModelChatItem account;
    account.dialogType = WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION;
    resetPeak();
    const long before = peakKilobytes();
    const qint64 written = writtenBytes();
    WindowThreadWatch watch;
    watch.start();
    std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
    for (int i = 0; i < 16; ++i) {
        auto message = std::make_unique<CWQModelUserMessage>();
        message->id = 9000 + i;
        message->direction = 2;
        message->contentType = WQ::MESSAGE_CONTENTTYPE_RICHMEDIA;
        message->message = trickle.url(QStringLiteral("/slow/%1").arg(i));
        MsgShowItem item;
        item.message = message.get();
        view.parseMsgResource(0, item, message.get());
        view.insertMsgBefore(0, item, &account, false);
        messages.push_back(std::move(message));
    }
    waitUntil([&] { return trickle.connections() >= CWQFetchGate::kThreads; }, 10000);
    QElapsedTimer timer;
    timer.start();
    bool known = false;
    QObject context;
    QObject::connect(MsgVoiceClips::instance(), &MsgVoiceClips::clipKnown, &context,
        [&known](const QString& resId, const QVariantMap&, bool) {
            known = known || resId == QLatin1String("clip_1");
        });
    MsgVoiceClips::instance()->request(
        1, QStringLiteral("clip_1"), QStringLiteral("2"), MsgVoiceClips::Step::Measure);
    waitUntil([&] { return known; }, 60000);
    const qint64 clipMs = timer.elapsed();
    waitUntil([] { return CWQFetchGate::instance()->waitForDone(0); }, 300000);
    std::printf("16 links trickling a byte every 20 s: voice clip's length known after %lld ms%s, all links "
                "let go after %lld ms (%d connections), window thread held %lld ms, peak +%.1f MB, %.1f MB "
                "written\n",
        clipMs, known ? "" : " (NEVER)", timer.elapsed(), trickle.connections(), watch.longest(),
        (peakKilobytes() - before) / 1024.0, (writtenBytes() - written) / 1048576.0);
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
    CWQModelUserMessage::installTextConverters();
    CWQNotifyCenter::registerMetaTypes();
    CWQBuilderSeams::install();
    QTemporaryDir folder;
    endlessLink();
    voiceClip(folder.path(), "voice clip of 60 s", QByteArray("#!AMR\n") + QByteArray(3000 * 32, '\x3c'));
    voiceClip(
        folder.path(), "voice clip of one-byte frames", QByteArray("#!AMR\n") + QByteArray(13400000, '\x7c'));
    picture(folder.path(), "picture of 4000 x 3000", PictureBombs::png(4000, 3000));
    picture(folder.path(), "picture of 16000 x 16000", PictureBombs::png(16000, 16000));

    MsgShowWidget view(nullptr, 0);
    view.resize(800, 700);
    view.show();
    QEventLoop loaded;
    QObject::connect(&view, &WebkitWidget::signalWebkitInitFinished, &loaded, &QEventLoop::quit);
    view.loadIndex();
    loaded.exec();
    // The first bubble's cost is the page's own warming up, not the message's.
    richMediaRow(view, "(warming up) 8 articles of 1 KB", articlesOf(8, 1), 50);
    richMediaRow(view, "8 articles of 1 KB", articlesOf(8, 1), 100);
    richMediaRow(view, "900 articles of 1 KB", articlesOf(900, 1), 150);
    richMediaRow(view, "300000 empty articles", emptyArticles(300000), 200);
    richMediaRow(view, "a summary of 300 KB", longSummary(300), 300);
    richMediaRow(view, "a summary of 900 KB", longSummary(900), 400);
    tricklingLinksRow(view);
    CWQFetchGate::instance()->stop();
    CWQBuilderSeams::uninstall();
    return 0;
}
