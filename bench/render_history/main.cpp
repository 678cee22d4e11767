// A conversation of 10 000 stored messages: the newest 50 read from the store and rendered
// into a message view, then 1 000 further messages appended one by one. Prints the
// milliseconds of each step and the resident memory.
#include "bench/BenchHome.h"

#include "chat/MsgHtml.h"
#include "chat/MsgShowWidget.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQResUIThread.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"

#include "records/CWQModelUserMessage.h"
#include "records/ConversationRecords.h"
#include "store/CKLUserMessageDB.h"
#include "store/CWQDbContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QWebFrame>
#include <QWebView>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Fills a fresh database with generated messages, reads the newest page back through the
// notification centre and renders it, then appends new messages that are never stored. Both phases
// use makeMessage() for the data, prepare() to build the view item and layoutHeight() to force the
// layout inside the timed span. The view items point at messages owned by a vector in main, which
// has to keep them alive while the view uses them. Resident memory is sampled between the phases,
// so the order of the steps decides what each figure covers.
const int kStored = 10000;
const int kPage = 50;
const int kAppended = 1000;
const QString kDialog = QStringLiteral("Qun-4242");
const qint64 kBaseTime = 1700000000000LL;

// A mix like a busy group: mostly text, some pictures, files, voice clips, link previews and cards.
CWQModelUserMessage makeMessage(int i)
{
    // The content depends only on i, so every run measures the same messages. Each block of 50
    // holds 4 pictures, 2 files, 2 voice clips, 1 link, 1 card and 40 texts. The first page (i
    // from 9950 to 9999) is exactly one such block, and the first and last 100 appends are two
    // blocks each, which keeps their costs comparable.
    CWQModelUserMessage m;
    m.serverId = i + 1;
    m.clientRecordId = QStringLiteral("bench-%1").arg(i);
    m.dialogId = kDialog;
    m.messageType = 2;
    m.direction = i % 3 == 0 ? 1 : 2;
    m.sender = QStringLiteral("user%1@bench").arg(i % 12);
    // The cast makes the product 64-bit; as an int it would overflow from i = 47722 on.
    m.sendTime = kBaseTime + qint64(i) * 45000;
    m.recordDomain = QStringLiteral("bench");
    const int kind = i % 50;
    if (kind < 4) {
        m.mimeType = QStringLiteral("image/png");
        // One arg() call replaces every %1, so i = 52 gives both pic52a_1 and pic52b_1.
        m.extraContent = QStringLiteral("[{\"resourceId\":\"pic%1a_1\",\"mimeType\":\"image/png\"},"
                                        "{\"resourceId\":\"pic%1b_1\",\"mimeType\":\"image/png\"}]")
                             .arg(i);
    } else if (kind < 6) {
        m.contentType = WQ::MESSAGE_CONTENTTYPE_MULTIMEDIA;
        m.mimeType = QStringLiteral("application/pdf");
        m.attachmentResId = QStringLiteral("doc%1_1").arg(i);
        m.attachmentName = QStringLiteral("report-%1.pdf, 1.20 MB").arg(i);
    } else if (kind < 8) {
        m.mimeType = QStringLiteral("voice");
        m.attachmentResId = QStringLiteral("clip%1").arg(i);
    } else if (kind == 8) {
        m.contentType = WQ::MESSAGE_CONTENTTYPE_HTML;
        m.message = QStringLiteral("https://news.example.com/item/%1").arg(i);
        m.cache = QStringLiteral("{\"title\":\"Item %1\",\"link\":\"https://news.example.com/item/%1\","
                                 "\"summary\":\"A short summary of the linked page.\",\"img\":\"\"}")
                      .arg(i);
    } else if (kind == 9) {
        m.contentType = WQ::MESSAGE_CONTENTTYPE_TARNCARD;
        m.extraContent
            = QStringLiteral("{\"name\":\"Person %1\",\"orgName\":\"Bench\",\"branchPath\":\"Bench/Sales\","
                             "\"position\":\"Lead\",\"userUniId\":\"p%1@bench\"}")
                  .arg(i);
    } else {
        // The first arg() fills both %1 places and the second fills %2 with 0 to 6 repeated words,
        // so text lengths vary: i = 10 gives three, i = 14 none.
        m.message
            = QStringLiteral("Message %1: 今天的进度已更新，请查看 https://docs.example.com/p/%1 [微笑] %2")
                  .arg(i)
                  .arg(QString(QStringLiteral("detail ")).repeated(i % 7));
    }
    return m;
}

// VmRSS is the present size and can fall again, which the idle measurement at the end relies on.
// The result is -1 if it cannot be read.
qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The pane's preparation of one message, then nothing else: the caller inserts it.
MsgShowItem prepare(MsgShowWidget& view, CWQModelUserMessage* msg)
{
    MsgShowItem item;
    // The item keeps only the pointer, so the caller must store the message where it neither moves
    // nor goes away.
    item.message = msg;
    item.showSendTime = true;
    // Six characters are enough to tell the twelve senders apart: "user7@bench" gives "user7@" and
    // "user10@bench" gives "user10".
    MsgHtml::resolveHeadIcon(QStringLiteral("head%1_200").arg(msg->sender.left(6)), item, msg->sender);
    view.parseMsgResource(0, item, msg);
    return item;
}

// Makes the page lay itself out, as the next paint would.
int layoutHeight(MsgShowWidget& view)
{
    // Reading scrollHeight makes the engine finish any pending layout before it answers. The timed
    // steps call this for that effect and ignore the value.
    return view.mainFrame()->evaluateJavaScript(QStringLiteral("document.body.scrollHeight")).toInt();
}

// Takes a copy, because sorting must not disturb the caller's arrival order. For 1000 values, p =
// 0.5 picks index 500 and p = 0.95 index 950; p = 1.0 would give 1000 and is clamped to 999, the
// maximum. The empty case is tested first, as size() - 1 would wrap around.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, size_t(p * values.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last, after the view and the application; the database file
    // lies inside it.
    const BenchHome home;
    QApplication app(argc, argv);
    CWQSettingsGlobal::instance()->load();
    CWQModelUserMessage::installTextConverters();
    QTextStream out(stdout);

    const quint64 plat = 1;
    const auto opened
        = CWQDbContext::open(plat, home.path() + QStringLiteral("/bench.db"), QStringLiteral("bench-key"));
    if (!opened.ok()) {
        QTextStream(stderr) << "open failed: " << opened.text << "\n";
        return 1;
    }
    CKLUserMessageDB table;
    table.checkTable(plat);
    // One transaction around all the inserts avoids a commit for each of the 10 000 rows. The
    // filling is not timed.
    CWQBaseDB::beginTransaction(plat);
    for (int i = 0; i < kStored; ++i) {
        CWQModelUserMessage m = makeMessage(i);
        CKLUserMessageDB::addMessage(plat, &m);
    }
    CWQBaseDB::commitTransaction(plat);

    QElapsedTimer timer;
    timer.start();
    MsgHtml::initWebSettings();
    const double warmUpMs = timer.nsecsElapsed() / 1e6;

    MsgShowWidget view(nullptr, 0);
    view.resize(800, 700);
    view.show();
    timer.restart();
    QEventLoop loaded;
    // Connected before loading starts so the signal cannot be missed. It has to arrive while
    // exec() is running, since quit() has no effect on a loop that has not started.
    QObject::connect(&view, &WebkitWidget::signalWebkitInitFinished, &loaded, &QEventLoop::quit);
    view.loadIndex();
    loaded.exec();
    const double pageLoadMs = timer.nsecsElapsed() / 1e6;
    CWQModelChatItem chat;
    chat.dialogType = WQ::WQDILAOG_TYPE_CONVGROUP;
    // Held through unique_ptr so that the messages keep their addresses when the vector grows; the
    // view items point at them.
    std::vector<std::unique_ptr<CWQModelUserMessage>> shown;
    const qint64 rssBefore = residentKiB();

    // First page: store read, item preparation, html, one insertion, layout.
    timer.restart();
    QVariantList page;
    // The page comes back through a notification, not a return value. Without a receiver object
    // the lambda runs directly in the emitting thread, and it is disconnected right after the
    // call, so the answer must be emitted before getHistoryMsgs() returns. Any other notice in
    // between would overwrite page, hence the short connection.
    const auto answer = QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh,
        [&page](qulonglong, WQNR::NOTIFY_TYPE, int, const QString&, const QVariantMap& data) {
            page = data.value(QStringLiteral("msgs")).toList();
        });
    // The time limit lies one 45000 step after the last stored message, i = 9999, so none is too
    // new for the page.
    CKLUserMessageDB::getHistoryMsgs(&table, plat, kDialog, kBaseTime + qint64(kStored) * 45000, kPage);
    QObject::disconnect(answer);
    const double readMs = timer.nsecsElapsed() / 1e6;
    QVector<MsgShowItem> batch;
    // Walks the answer backwards, so the batch is in the reverse of the order the store delivered.
    for (auto it = page.crbegin(); it != page.crend(); ++it) {
        shown.push_back(std::make_unique<CWQModelUserMessage>(it->value<CWQModelUserMessage>()));
        batch.append(prepare(view, shown.back().get()));
    }
    view.prependMsgs(batch, &chat);
    view.scrollToEnd(true);
    layoutHeight(view);
    // The timer has been running since before the read, so this figure includes readMs.
    const double firstPageMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    // grab() paints into a pixmap before it returns, so the paint can be timed without waiting for
    // the event loop.
    view.view()->grab();
    const double firstPaintMs = timer.nsecsElapsed() / 1e6;
    const qint64 rssAfterPage = residentKiB();

    // Appends: each message prepared, inserted at the end and scrolled to, one at a time.
    std::vector<double> appendMs;
    appendMs.reserve(kAppended);
    double prepareMs = 0;
    double firstHundredMs = 0;
    double lastHundredMs = 0;
    // Takes the 800 samples between the first and last hundred, because the conditional sum in the
    // loop needs a target for them too. It is not printed.
    double mean0 = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < kAppended; ++i) {
        // Between two arrivals the window paints and handles its events, as it would live.
        QCoreApplication::processEvents();
        CWQModelUserMessage m = makeMessage(kStored + i);
        // These messages never pass through the store, so the id is set here; it equals the
        // serverId, 10001 for the first.
        m.id = kStored + 1 + i;
        shown.push_back(std::make_unique<CWQModelUserMessage>(m));
        // Restarted after the event handling and the copy, so neither counts towards the sample.
        // The total timer does include them, which makes the total larger than the sum of the
        // samples.
        timer.restart();
        MsgShowItem item = prepare(view, shown.back().get());
        // A running share of the same sample: the timer goes on, so the value stored after the
        // layout covers preparation as well.
        prepareMs += timer.nsecsElapsed() / 1e6;
        view.insertMsgBefore(0, item, &chat, true);
        layoutHeight(view);
        appendMs.push_back(timer.nsecsElapsed() / 1e6);
        (i < 100 ? firstHundredMs : i >= kAppended - 100 ? lastHundredMs : mean0) += appendMs.back();
    }
    const double appendTotalMs = total.nsecsElapsed() / 1e6;
    timer.restart();
    view.view()->grab();
    const double lastPaintMs = timer.nsecsElapsed() / 1e6;
    const qint64 rssAfterAppends = residentKiB();
    // What stays once the burst is over: the engine collects and hands freed pages back when idle.
    QElapsedTimer idle;
    idle.start();
    // processEvents() returns as soon as nothing is pending, so the clock, not the event queue,
    // ends the three seconds.
    while (idle.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 rssIdle = residentKiB();

    double mean = 0;
    for (double v : appendMs)
        mean += v;
    mean /= appendMs.size();
    out << "render_history: " << kStored << " stored messages, newest " << page.size() << " rendered, then "
        << kAppended << " appended\n";
    out << QStringLiteral("  warm-up (start-up, not counted)   %1 ms\n").arg(warmUpMs, 0, 'f', 1);
    out << QStringLiteral("  index page load                   %1 ms\n").arg(pageLoadMs, 0, 'f', 1);
    out << QStringLiteral("  first page: store read            %1 ms\n").arg(readMs, 0, 'f', 2);
    out << QStringLiteral("  first page: read+render+layout    %1 ms   (goal < 150)\n")
               .arg(firstPageMs, 0, 'f', 1);
    out << QStringLiteral("  first page: first paint           %1 ms\n").arg(firstPaintMs, 0, 'f', 1);
    out << QStringLiteral("  append: mean %1 ms, median %2, p95 %3, max %4   (goal < 2)\n")
               .arg(mean, 0, 'f', 3)
               .arg(percentile(appendMs, 0.5), 0, 'f', 3)
               .arg(percentile(appendMs, 0.95), 0, 'f', 3)
               .arg(percentile(appendMs, 1.0), 0, 'f', 3);
    out << QStringLiteral("  append: preparation (resources, head photo, text to html) mean %1 ms\n")
               .arg(prepareMs / kAppended, 0, 'f', 3);
    // The ratio shows whether an append gets dearer as the page grows: 100 ms for the first
    // hundred and 120 ms for the last give 1.20, just at the goal.
    out << QStringLiteral(
        "  append: mean of the first 100 %1 ms, of the last 100 %2 ms, ratio %3   (goal <= 1.2)\n")
               .arg(firstHundredMs / 100, 0, 'f', 3)
               .arg(lastHundredMs / 100, 0, 'f', 3)
               .arg(lastHundredMs / firstHundredMs, 0, 'f', 2);
    out << QStringLiteral("  append: total %1 ms; paint of the final page %2 ms\n")
               .arg(appendTotalMs, 0, 'f', 1)
               .arg(lastPaintMs, 0, 'f', 1);
    out << QStringLiteral("  resident memory: before %1 MiB, after first page %2 MiB, after appends %3 MiB\n")
               .arg(rssBefore / 1024.0, 0, 'f', 1)
               .arg(rssAfterPage / 1024.0, 0, 'f', 1)
               .arg(rssAfterAppends / 1024.0, 0, 'f', 1);
    // Both figures count from the size after the first page: 180 MiB then, 204 after the appends
    // and 195 when idle give 24 and 15.
    out << QStringLiteral("  memory growth for the appends     %1 MiB   (goal < 30); after 3 s idle %2 MiB\n")
               .arg((rssAfterAppends - rssAfterPage) / 1024.0, 0, 'f', 1)
               .arg((rssIdle - rssAfterPage) / 1024.0, 0, 'f', 1);
    out << QStringLiteral("  page height %1 px, bubbles %2\n")
               .arg(layoutHeight(view))
               .arg(view.mainFrame()
                        ->evaluateJavaScript(
                            QStringLiteral("document.getElementById('id_body').children.length"))
                        .toInt());
    CWQDbContext::remove(plat);
    // The picture loader stops before the application object goes.
    if (CWQResUIThread* loader = CWQResUIThread::instance()) {
        // stop() has to come before wait(), which blocks until the thread has ended.
        loader->clearData();
        loader->stop();
        loader->wait();
    }
    return 0;
}
