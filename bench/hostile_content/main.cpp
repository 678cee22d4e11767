// What hostile content costs the client: a link whose answer never ends (bytes taken in, peak
// memory, time), a voice clip of one-byte frames (time to read and to refuse it, bytes written)
// and a picture whose header names 16000 x 16000 pixels (time and peak memory to refuse it),
// each beside the ordinary case; then what other people send, shown in a message page:
// rich-media pictures whose headers lie, WebP pictures no reader of Qt's reads, a GIF of many
// frames, rich-media answers of many articles or a long summary (fetched, and cached from
// before), and links that answer a byte at a time, many at once, with a voice clip after them;
// then the fetch rows (FetchRows.h): a compressed bomb, a silent host, a slow link.
// Each page row prints the longest time the window thread was held, peak memory above its start
// and what it wrote to disk (the account's store included). Prints the figures; run by hand.
#include "bench/BenchHome.h"
#include "bench/hostile_content/FetchRows.h"
#include "bench/hostile_content/HeadRows.h"
#include "bench/hostile_content/Probes.h"

#include "tests/support/EndlessBody.h"
#include "tests/support/PictureBombs.h"
#include "tests/support/TrickleBody.h"

#include "chat/MsgShowWidget.h"
#include "chat/MsgViewServices.h"
#include "chat/MsgVoiceClips.h"
#include "core/CWQCommonVoice.h"
#include "core/CWQFetchGate.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/CWQRichMediaBounds.h"
#include "core/CWQSettingsGlobal.h"
#include "core/CWQUtil.h"
#include "core/CWQWebFetch.h"
#include "modules/CWQBuilderSeams.h"
#include "modules/CWQModuleReqResource.h"
#include "protocol/CWQHttpSync.h"
#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQDbContext.h"
#include "store/CWQDbSession.h"
#include "store/CWQStoreLookupImpl.h"
#include "tools/localserver/CWQLocalHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString kDialog = QStringLiteral("10086@hostile");

// Bytes the process has put to storage so far, as the kernel counts them when it dirties the
// pages: files and the store's database, not what goes to sockets (the served answers).
qint64 writtenBytes()
{
    return procField("io", "write_bytes:");
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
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

// The window thread's longest stretch without running its event loop since start(), from a
// timer that should fire every 2 ms; a stretch still running counts too.
class WindowThreadWatch {
public:
    WindowThreadWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = 0;
        m_clock.start();
        m_tick.start();
    }
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed() - m_last); }

private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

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

// What one page row cost: the figures are taken from before show runs to onScreenMs after shown
// says so (at most limitMs).
void pageRow(const QString& label, const std::function<void()>& show, const std::function<bool()>& shown,
    int onScreenMs, int limitMs = 120000)
{
    resetPeak();
    const long start = peakKilobytes();
    const qint64 written = writtenBytes();
    const double cpu = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    WindowThreadWatch watch;
    watch.start();
    show();
    const bool done = runUntil(shown, limitMs);
    const qint64 shownMs = timer.elapsed();
    runUntil([] { return false; }, onScreenMs);
    std::printf("%s: %s in %lld ms, then %d ms on screen; window thread held at most %lld ms, "
                "peak +%.1f MB above start, %.1f MB written, %.0f %% of a core\n",
        qPrintable(label), done ? "shown" : "NOT shown", shownMs, onScreenMs, watch.longest(),
        (peakKilobytes() - start) / 1024.0, (writtenBytes() - written) / 1048576.0,
        100.0 * (cpuSeconds() - cpu) / (timer.elapsed() / 1000.0));
}

// A rich-media message another person sent, stored in the account's store as received, so what
// the client keeps of its answer is written there, as the program writes it.
std::unique_ptr<CWQModelUserMessage> richMediaMessage(
    const QString& address, const QString& cache = QString())
{
    auto message = std::make_unique<CWQModelUserMessage>();
    message->dialogId = kDialog;
    message->direction = 2;
    message->contentType = WQ::MESSAGE_CONTENTTYPE_RICHMEDIA;
    message->message = address;
    message->cache = cache;
    const quint64 plat = CWQPlatformDirectory::instance()->getCurrentPlatId();
    CKLUserMessageDB::addMessage(plat, message.get());
    // The log copied into the file now, so no row counts what the messages before it wrote.
    CWQDbSession(plat).execText(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"), CWQDbSession::kErrorOnly);
    return message;
}

void showMessage(MsgShowWidget& view, CWQModelUserMessage* message)
{
    CWQModelChatItem account;
    account.dialogType = WQ::WQDILAOG_TYPE_GONGHAO_SUBSCRIPTION;
    MsgShowItem item;
    item.message = message;
    view.parseMsgResource(0, item, message);
    view.insertMsgBefore(0, item, &account, false);
}

// The pictures of a link preview, served as JPEG files of a few hundred bytes naming side x side
// pixels, as they arrive, a message a turn of the event loop.
void richMediaPictures(CWQLocalHttpServer& server, const char* label, int side, const QString& expected)
{
    const int count = 12;
    const QByteArray picture = PictureBombs::jpeg(side, side);
    QStringList addresses;
    for (int i = 1; i <= count; ++i) {
        const QString path = QStringLiteral("/cdn/%1/%2.jpg").arg(side).arg(i);
        server.addRoute(path, [picture](const CWQLocalHttpServer::Request&) {
            CWQLocalHttpServer::Response answer;
            answer.body = picture;
            answer.contentType = "image/jpeg";
            return answer;
        });
        addresses << server.baseUrl() + path;
    }
    auto view = messagePage();
    pageRow(
        QLatin1String(label),
        [&] {
            for (int i = 1; i <= count; ++i)
                QTimer::singleShot(0, view.get(), [&view, &addresses, i] {
                    view->appendHtml(QStringLiteral("<div id=\"Root_%1\" name=\"name_%1\"><div "
                                                    "class=\"httpContent\"></div></div>")
                                         .arg(i),
                        false);
                    view->updateLinkCache(
                        QVariantMap { { "title", "T" }, { "link", "https://news.example.com/p" },
                            { "img", addresses.at(i - 1) } },
                        QString::number(i));
                });
        },
        [&] {
            if (!CWQFetchGate::instance()->waitForDone(0))
                return false;
            for (int i = 1; i <= count; ++i)
                if (!source(*view, QStringLiteral("#Root_%1 .httpContent img").arg(i)).contains(expected))
                    return false;
            return true;
        },
        2000);
}

void richMediaPicturesWithLyingHeaders(CWQLocalHttpServer& server)
{
    richMediaPictures(server, "12 rich-media pictures naming 50000 x 50000", 50000, QStringLiteral("qrc:"));
    richMediaPictures(server, "12 rich-media pictures naming 20000 x 20000", 20000, QStringLiteral("shown_"));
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
        QLatin1String(label),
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
        QStringLiteral("  the same GIF given to a web view as it is"),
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

// One rich-media answer, by both roads: fetched now (through the gate, then put into the bubble
// as the chat pane does on the notice) and cached from before (rendered with the bubble; a cache
// over the bounds is fetched again, and its answer shown too).
void richMedia(CWQLocalHttpServer& server, const char* label, const QString& answer)
{
    static int serial = 0;
    QStringList addresses;
    for (int i = 0; i < 2; ++i) {
        ++serial;
        server.addPage(QStringLiteral("/rich/json/%1").arg(serial), answer.toUtf8());
        addresses << server.baseUrl() + QStringLiteral("/rich/%1").arg(serial);
    }
    const auto fetched = richMediaMessage(addresses.at(0));
    const auto cached = richMediaMessage(addresses.at(1), answer);
    const QString cachedAnswer = QStringLiteral("/rich/json/%1").arg(serial);
    auto view = messagePage();
    QSet<QString> refilled;
    QObject context;
    QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &context,
        [&](qulonglong, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& data) {
            if (type != WQNR::NOTIFY_REFRESH_RESP_GETCACHE)
                return;
            const QString msgId = data.value(QStringLiteral("msgId")).toString();
            view->updateRichMediaCache(
                CWQRichMediaBounds::articles(data.value(QStringLiteral("cache")).toString()), msgId);
            refilled.insert(msgId);
        });
    const QString title = QStringLiteral("rich media, %1 (%2 KB)")
                              .arg(QLatin1String(label))
                              .arg(answer.toUtf8().size() / 1024);
    pageRow(
        title + QStringLiteral(", fetched"), [&] { showMessage(*view, fetched.get()); },
        [&] { return refilled.contains(QString::number(fetched->id)); }, 500);
    pageRow(
        title + QStringLiteral(", cached from before"), [&] { showMessage(*view, cached.get()); },
        [&] {
            return CWQFetchGate::instance()->waitForDone(0)
                && (server.requestCount(cachedAnswer) == 0 || refilled.contains(QString::number(cached->id)));
        },
        500);
}

// The view services as far as a voice clip's length goes: read from a clip in the home, off the
// window thread as the program's are.
class ClipLength : public MsgViewServices {
public:
    explicit ClipLength(const QString& clip)
        : m_clip(clip)
    {
    }
    QMediaPlayer* mediaPlayer() override { return nullptr; }
    QVariantMap decryptResFile(quint64, const QString&) override { return QVariantMap(); }
    QVariantMap measureVoiceClip(quint64, const QString&) override
    {
        return { { QStringLiteral("duration"),
            CWQModuleReqResource::durationText(CWQCommon::getAmrDuration(m_clip)) } };
    }
    void queryHtmlMicroCard(quint64, const QString&, quint64, const QString&, int) override { }
    void showPictureViewer(const QString&, const QStringList&) override { }
    void showContactCard(const CWQModelMicroCard&) override { }
    void showMessageBox(const QString&) override { }

private:
    QString m_clip;
};

// Sixteen rich-media messages whose links answer Content-Length 1000000 and then a byte every
// 20 s, then a voice clip: its length is read on the global pool as its bubble asks for it. The
// row lasts until every link is let go.
void tricklingLinks(const QString& clip)
{
    TrickleBody trickle(true, 1000000, 20000);
    trickle.listen();
    ClipLength services(clip);
    MsgViewServices::install(&services);
    std::vector<std::unique_ptr<CWQModelUserMessage>> messages;
    for (int i = 0; i < 16; ++i)
        messages.push_back(richMediaMessage(trickle.url(QStringLiteral("/slow/%1").arg(i))));
    auto view = messagePage();
    QElapsedTimer asked;
    qint64 knownMs = -1;
    QString length;
    QObject context;
    QObject::connect(MsgVoiceClips::instance(), &MsgVoiceClips::clipKnown, &context,
        [&](const QString& resId, const QVariantMap& result, bool) {
            if (resId != QLatin1String("clip_1") || knownMs >= 0)
                return;
            knownMs = asked.elapsed();
            length = result.value(QStringLiteral("duration")).toString();
        });
    QElapsedTimer row;
    row.start();
    pageRow(
        QStringLiteral("16 links trickling a byte every 20 s, then a voice clip"),
        [&] {
            for (auto& message : messages)
                showMessage(*view, message.get());
            // One host holds one of the gate's threads at most.
            runUntil([&] { return trickle.connections() >= 1; }, 10000);
            asked.start();
            MsgVoiceClips::instance()->request(CWQPlatformDirectory::instance()->getCurrentPlatId(),
                QStringLiteral("clip_1"), QStringLiteral("2"), MsgVoiceClips::Step::Measure);
        },
        [&] { return knownMs >= 0 && CWQFetchGate::instance()->waitForDone(0); }, 0, 300000);
    std::printf("  the voice clip's length %s known %lld ms after it was asked; every link let go after "
                "%lld ms (%d connections)\n",
        length.isEmpty() ? "NEVER" : qPrintable(length), knownMs, row.elapsed(), trickle.connections());
    MsgViewServices::install(nullptr);
}

// The first page, a link preview and a rich-media answer in it, so no row pays for what every
// page pays once.
void warmUp()
{
    auto view = messagePage();
    view->appendHtml(
        QStringLiteral("<div id=\"Root_1\" name=\"name_1\"><div class=\"httpContent\"></div></div>"), false);
    view->updateLinkCache(
        QVariantMap { { "title", "T" }, { "link", "https://news.example.com/p" } }, QStringLiteral("1"));
    const auto cached = richMediaMessage(QStringLiteral("https://pub.test/rich/1"), articlesOf(8, 1));
    showMessage(*view, cached.get());
    runUntil([] { return false; }, 500);
}

} // namespace

int main(int argc, char** argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    CWQSettingsGlobal::instance()->load();
    CWQModelUserMessage::installTextConverters();
    CWQNotifyCenter::registerMetaTypes();
    CWQBuilderSeams::install();
    const quint64 plat = CWQPlatformDirectory::instance()->getCurrentPlatId();
    const auto store = CWQDbContext::open(
        plat, home.filePath(QStringLiteral("messages.db")), QStringLiteral("hostile-content-bench-key"));
    if (!store.ok()) {
        std::fprintf(stderr, "the store did not open: %s\n", qPrintable(store.text));
        return 1;
    }
    CKLUserMessageDB().checkTable(plat);
    CWQStoreLookupImpl::install();
    CWQLocalHttpServer server(home.path());
    server.listen();
    // "heads": the rows of heads and of pictures the user brings alone.
    const bool headsOnly = app.arguments().contains(QStringLiteral("heads"));

    if (!headsOnly) {
        endlessLink();
        voiceClip(home.path(), "voice clip of 60 s", QByteArray("#!AMR\n") + QByteArray(3000 * 32, '\x3c'));
        voiceClip(home.path(), "voice clip of one-byte frames",
            QByteArray("#!AMR\n") + QByteArray(13400000, '\x7c'));
        picture(home.path(), "picture of 4000 x 3000", PictureBombs::png(4000, 3000));
        picture(home.path(), "picture of 16000 x 16000", PictureBombs::png(16000, 16000));

        warmUp();
        richMediaPicturesWithLyingHeaders(server);
        formatWithoutAQtReader();
        animatedPictureOfManyFrames();
        richMedia(server, "8 articles of 1 KB", articlesOf(8, 1));
        richMedia(server, "900 articles of 1 KB", articlesOf(900, 1));
        richMedia(server, "300000 empty articles", emptyArticles(300000));
        richMedia(server, "a summary of 300 KB", longSummary(300));
        richMedia(server, "a summary of 900 KB", longSummary(900));
        tricklingLinks(home.filePath(QStringLiteral("voice clip of 60 s.amr")));
        fetchRows();
    }
    headRows(home.path());

    CWQFetchGate::instance()->stop();
    CWQStoreLookup::install(nullptr);
    CWQDbContext::remove(plat);
    CWQBuilderSeams::uninstall();
    return 0;
}
