// A day's load on an open chat: the conversation list signed in as one demo user, through the
// program's own wiring and log, with the chat of the other user open, while vokara-cli plays that
// user and sends a run of messages at a set rate through the local server (each its own
// process, their output to files, so only the client's work is counted here). Prints the
// resident memory growth per 1 000 messages after the first fifth, the CPU per message in the
// first and last fifth (of each busy thread too), the idle CPU over the minute afterwards, the
// log bytes per message, and whether a sound server answered the notification sound. With
// --page-up the conversation instead holds --count stored messages, and the open chat is paged up
// to the first with the wheel at its top: it prints the resident memory growth per 1 000 messages
// paged in after the first fifth, and how many bubbles the page holds at the end.
//
//   chat_soak [--count 3000] [--rate 3] [--idle 60] [--elsewhere | --page-up]
#include "bench/BenchHome.h"

#include "MessageTestRig.h"

#include "app/CWQProgramWiring.h"
#include "chat/CWQBaseChat.h"
#include "chat/CWQChatDetailView.h"
#include "chat/CWQChatItemModel.h"
#include "chat/CWQChatlistTab.h"
#include "chat/MsgShowWidget.h"
#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqAccount.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "platform/NotificationSound.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQModelUserMessage.h"
#include "shell/CWQLogHandler.h"
#include "store/CKLUserMessageDB.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QWheelEvent>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const quint64 kPlatId = 7301;
const QString kUserA = QStringLiteral("10001@local.vokara");
const QString kUserB = QStringLiteral("10002@local.vokara");

// Runs the event loop until done() holds, asking every 20 ms: no busy wait adds to the CPU figures.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A value of /proc/self/status in KiB.
qint64 statusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// User and system CPU of every thread of this process, in ms.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// User and system CPU of each named thread of this process, in ms (threads of one name summed).
QHash<QString, double> threadCpuMs()
{
    QHash<QString, double> byName;
    const double msPerTick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const QString& task :
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the name, which may hold spaces: state is the first, utime the 12th.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        byName[QString::fromUtf8(comm.readAll().trimmed())]
            += (fields.value(11).toDouble() + fields.value(12).toDouble()) * msPerTick;
    }
    return byName;
}

struct Sample {
    QHash<QString, double> threads;
    double cpu = 0;
    qint64 rss = 0;
    qint64 anon = 0;
    qint64 heap = 0;
    qint64 held = 0;
    qint64 logBytes = 0;
    qint64 traceBytes = 0;
};

int rowOf(const CWQChatlistTab& tab, const QString& dialogId)
{
    for (int row = 0; row < tab.model()->rowCount(); ++row)
        if (tab.model()->item(row)->dialogId == dialogId)
            return row;
    return -1;
}

// Signed in through the account module with the password road, current and synchronised.
quint64 signIn(quint16 port)
{
    // The demo organisation on the local server, its frames enciphered as a real server's.
    CWQModelRealServerInfo info = MessageSignInLink::account(kPlatId, port);
    info.serverAttr.encryptType = 2;
    CWQSettingsGlobal::instance()->setLoginMobile(QStringLiteral("13800138000"));
    CWQBuilder* builder = CWQBuilder::instance();
    CWQUniPlatManager* platform = builder->createPlat(info);
    const quint64 uPlatId = platform->uPlatId();
    builder->setPassword(uPlatId, QStringLiteral("demo1234"));
    platform->startUp();
    if (!waitUntil([&] { return builder->getNetStatus(uPlatId) == WQ::WQNetConnected; }, 20000))
        return 0;
    builder->module<CWQModuleReqAccount>()->loginWithPassword(uPlatId);
    if (!waitUntil([&] { return builder->getUserStatus(uPlatId) == WQ::WQUserOnline; }, 20000))
        return 0;
    builder->switchLoginedServer(uPlatId);
    const bool synced = waitUntil(
        [&] { return platform->settings() && platform->settings()->hasFlag(CWQSettings::MessagesSynced); },
        30000);
    return synced ? uPlatId : 0;
}

QString soundText(NotificationSound::Output output)
{
    switch (output) {
    case NotificationSound::Output::Available:
        return QStringLiteral("answers");
    case NotificationSound::Output::Missing:
        return QStringLiteral("none");
    default:
        return QStringLiteral("not asked");
    }
}

// The conversation with the other user holds `count` stored messages, a day's worth; its chat,
// open at the newest, is paged up to the first by the wheel at the top of its page.
int pageUp(quint64 uPlatId, int count)
{
    const qint64 dayAgo = QDateTime::currentMSecsSinceEpoch() - 86400000;
    for (int i = 0; i < count; ++i) {
        CWQModelUserMessage msg;
        msg.dialogId = kUserB;
        msg.sender = kUserB;
        msg.direction = WQ::MESSAGEDIRECTION_RECEIVE;
        msg.messageType = WQ::MESSAGE_TYPE_KELVOR;
        msg.message = QStringLiteral("page %1 of a long day, a line as long as most").arg(i);
        msg.sendTime = dayAgo + i * 1000;
        CKLUserMessageDB::addMessage(uPlatId, &msg);
    }
    QHash<qint64, int> position; // of each stored message, oldest first
    for (const QVariantMap& row : CWQBuilder::instance()->querySql(uPlatId,
             QStringLiteral("select id from userMessage where dialogId='%1' order by sendTime, id")
                 .arg(kUserB)))
        position.insert(row.value(QStringLiteral("id")).toLongLong(), position.size());
    QWidget window;
    window.resize(900, 640);
    CWQChatlistTab tab(&window);
    window.show();
    if (!waitUntil([&] { return rowOf(tab, kUserB) >= 0; }, 30000)
        || !tab.openChatRow(rowOf(tab, kUserB), false) || !tab.currentChatPage()) {
        std::fprintf(stderr, "the conversation with the other user did not open\n");
        return 1;
    }
    CWQChatDetailView* pane = tab.currentChatPage()->findChild<CWQChatDetailView*>();
    MsgShowWidget* view = pane ? pane->view() : nullptr;
    auto first
        = [&] { return pane->messages().isEmpty() ? -1 : position.value(pane->messages().first()->id, -1); };
    if (!view || !waitUntil([&] { return first() >= 0; }, 30000)) {
        std::fprintf(stderr, "the chat showed no message\n");
        return 1;
    }
    std::printf("chat_soak: %d stored messages paged up to the first (QT_QPA_PLATFORM=%s)\n", count,
        qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    auto sample = [] {
        return Sample { {}, cpuMs(), statusKiB("VmRSS:"), statusKiB("RssAnon:"),
            qint64(mallinfo2().uordblks / 1024), qint64((mallinfo2().arena + mallinfo2().hblkhd) / 1024), 0,
            0 };
    };
    const int start = first();
    Sample fifth;
    bool fifthTaken = false;
    QElapsedTimer clock;
    clock.start();
    int pages = 0;
    while (first() > 0) {
        const int before = first();
        view->mainFrame()->evaluateJavaScript(QStringLiteral("document.body.scrollTop=0;"));
        for (int i = 0; i < 4; ++i) {
            QWheelEvent notch(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(view->view(), &notch);
        }
        if (!waitUntil([&] { return first() != before; }, 30000)) {
            std::fprintf(stderr, "paging stopped at message %d\n", before);
            return 1;
        }
        ++pages;
        if (!fifthTaken && start - first() >= count / 5) {
            fifth = sample();
            fifthTaken = true;
        }
    }
    const Sample end = sample();
    const double measured = start - count / 5;
    std::printf("  %d pages in %.1f s; %d bubbles on the page at the first message\n", pages,
        clock.elapsed() / 1000.0, view->mainFrame()->findAllElements(QStringLiteral("[id^=Root_]")).count());
    std::printf("  RSS growth after the first fifth: %.2f MB per 1000 messages paged in (anonymous %.2f MB; "
                "malloc in use %.2f MB, held %.2f MB); RSS %.1f MB at the end\n",
        (end.rss - fifth.rss) / 1024.0 / measured * 1000, (end.anon - fifth.anon) / 1024.0 / measured * 1000,
        (end.heap - fifth.heap) / 1024.0 / measured * 1000,
        (end.held - fifth.held) / 1024.0 / measured * 1000, end.rss / 1024.0);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Its display is the one it is run on (an X server for the soak's screenshots).
    const BenchHome home(false);
    QApplication app(argc, argv);
    int count = 3000;
    double rate = 3;
    int idleSeconds = 60;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--count"))
            count = qMax(5, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--rate"))
            rate = qMax(0.1, args.at(i + 1).toDouble());
        else if (args.at(i) == QLatin1String("--idle"))
            idleSeconds = qMax(1, args.at(i + 1).toInt());
    }
    CWQNotifyCenter::registerMetaTypes();
    CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    settings->load();
    const QString dataFolder = settings->getAppPath();
    QDir().mkpath(dataFolder);
    CWQLogHandler::install(dataFolder + QStringLiteral("/vokara.log"));
    const QString keyPath = QStringLiteral(VK_SOURCE_DIR "/tools/localserver/keys/localserver_rsa_pub.pem");
    QFile key(keyPath);
    if (!key.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(keyPath));
        return 1;
    }
    settings->setRsaPublicKey(QString::fromLatin1(key.readAll()));
    CWQProgramWiring::install();
    CWQBuilder::instance()->setMainWinShowed(true);

    const quint16 port = freePort();
    QProcess server;
    QProcessEnvironment quiet = QProcessEnvironment::systemEnvironment();
    quiet.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vokara.localserver.info=false"));
    server.setProcessEnvironment(quiet);
    server.setStandardOutputFile(home.filePath(QStringLiteral("server.log")));
    server.setStandardErrorFile(home.filePath(QStringLiteral("server.log")), QIODevice::Append);
    QDir().mkpath(home.filePath(QStringLiteral("server-state")));
    server.start(QStringLiteral(VK_LOCALSERVER_PROGRAM),
        { QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
            QStringLiteral(VK_SOURCE_DIR "/tools/localserver/demo.json"), QStringLiteral("--state"),
            home.filePath(QStringLiteral("server-state")) });
    if (!server.waitForStarted(5000)
        || !waitUntil(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            10000)) {
        std::fprintf(stderr, "cannot start the local server\n");
        return 1;
    }

    const quint64 uPlatId = signIn(port);
    if (!uPlatId) {
        std::fprintf(stderr, "the client did not sign in\n");
        return 1;
    }
    if (args.contains(QStringLiteral("--page-up"))) {
        const int status = pageUp(uPlatId, count);
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
        return status;
    }

    // The other user; what it prints goes to a file that only the wait for its sign-in reads.
    QProcess sender;
    const QString senderOut = home.filePath(QStringLiteral("sender.out"));
    sender.setProcessEnvironment(quiet);
    sender.setStandardOutputFile(senderOut);
    sender.setStandardErrorFile(home.filePath(QStringLiteral("sender.err")));
    QDir().mkpath(home.filePath(QStringLiteral("sender")));
    sender.start(QStringLiteral(VK_CLI_PROGRAM),
        { QStringLiteral("--home"), home.filePath(QStringLiteral("sender")), QStringLiteral("--server"),
            QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--rsa-public-key"), keyPath,
            QStringLiteral("--fast-timings"), QStringLiteral("--mobile"), QStringLiteral("13900139000"),
            QStringLiteral("--password"), QStringLiteral("demo5678") });
    auto senderSaid = [&](const char* event) {
        QFile out(senderOut);
        return out.open(QIODevice::ReadOnly)
            && out.readAll().contains(QByteArray("\"event\":\"") + event + '"');
    };
    if (!sender.waitForStarted(5000) || !waitUntil([&] { return senderSaid("signedin"); }, 30000)) {
        std::fprintf(stderr, "the sending user did not sign in\n");
        return 1;
    }

    QWidget window;
    window.resize(900, 640);
    CWQChatlistTab tab(&window);
    window.show();
    // --elsewhere: another conversation open, as the measure of what the open chat adds.
    const bool elsewhere = args.contains(QStringLiteral("--elsewhere"));
    auto shownRow = [&] {
        for (int row = 0; elsewhere && row < tab.model()->rowCount(); ++row)
            if (tab.model()->item(row)->dialogId != kUserB)
                return row;
        return elsewhere ? -1 : rowOf(tab, kUserB);
    };
    if (!waitUntil([&] { return rowOf(tab, kUserB) >= 0 && shownRow() >= 0; }, 30000)
        || !tab.openChatRow(shownRow(), false)) {
        std::fprintf(stderr, "the conversation with the other user did not open\n");
        return 1;
    }
    waitUntil([] { return false; }, 2000);

    const QString logPath = dataFolder + QStringLiteral("/vokara.log");
    const QString ptclPath = dataFolder + QStringLiteral("/ptcl.log");
    auto sample = [&] {
        return Sample { threadCpuMs(), cpuMs(), statusKiB("VmRSS:"), statusKiB("RssAnon:"),
            qint64(mallinfo2().uordblks / 1024), qint64((mallinfo2().arena + mallinfo2().hblkhd) / 1024),
            QFileInfo(logPath).size(), QFileInfo(ptclPath).size() };
    };
    int received = 0;
    Sample samples[4];
    const int fifth = count / 5;
    QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &app,
        [&](qulonglong plat, WQNR::NOTIFY_TYPE type, int code, const QString&, const QVariantMap& map) {
            if (plat != uPlatId || type != WQNR::NOTIFY_USERMESSAGE_RECV || code != 0
                || map.value(QStringLiteral("dialogId")).toString() != kUserB)
                return;
            ++received;
            if (received == fifth)
                samples[1] = sample();
            else if (received == count - fifth)
                samples[2] = sample();
        });

    std::printf("chat_soak: %d messages at %.1f a second to %s (QT_QPA_PLATFORM=%s)\n", count, rate,
        elsewhere ? "a chat not shown" : "an open chat", qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stdout);
    samples[0] = sample();
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        const int due = qMin(count, int(clock.elapsed() * rate / 1000.0) + 1);
        for (; sent < due; ++sent)
            sender.write(QStringLiteral("{\"cmd\":\"send\",\"id\":%1,\"to\":\"%2\",\"text\":\"soak %3\"}\n")
                             .arg(sent + 1)
                             .arg(kUserA)
                             .arg(sent + 1)
                             .toUtf8());
        if (sent == count)
            pace.stop();
    });
    pace.start(qMax(5, int(1000 / rate / 2)));
    const int limitMs = int(count / rate * 1000) + 120000;
    if (!waitUntil([&] { return received >= count; }, limitMs)) {
        std::fprintf(stderr, "only %d of %d messages arrived\n", received, count);
        return 1;
    }
    samples[3] = sample();
    const double runSeconds = clock.elapsed() / 1000.0;
    {
        QEventLoop idle;
        QTimer::singleShot(idleSeconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
    }
    const Sample after = sample();

    // Every message in the store, in the order sent.
    const QList<QVariantMap> stored = CWQBuilder::instance()->querySql(uPlatId,
        QStringLiteral("select message from userMessage where dialogId='%1' and message like 'soak %%' "
                       "order by sendTime, id")
            .arg(kUserB));
    bool inOrder = stored.size() == count;
    for (int i = 0; inOrder && i < stored.size(); ++i)
        inOrder = stored.at(i).value(QStringLiteral("message")).toString()
            == QStringLiteral("soak %1").arg(i + 1);
    // What the log lines are, their numbers taken out, most frequent first.
    QFile log(logPath);
    log.open(QIODevice::ReadOnly);
    const QByteArray logText = log.readAll();
    const int soundFailures = logText.count("pa_context_connect() failed");
    QHash<QByteArray, int> shapes;
    for (QByteArray line : logText.split('\n')) {
        for (char& c : line)
            if (c >= '0' && c <= '9')
                c = '#';
        if (!line.isEmpty())
            ++shapes[line.left(140)];
    }
    QList<QPair<int, QByteArray>> common;
    for (auto it = shapes.cbegin(); it != shapes.cend(); ++it)
        common.append(qMakePair(it.value(), it.key()));
    std::sort(common.begin(), common.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    const double measured = count - fifth;
    std::printf("  run: %.0f s; stored in order: %s; sound server: %s\n", runSeconds, inOrder ? "yes" : "NO",
        qPrintable(soundText(NotificationSound::instance()->output())));
    std::printf(
        "  RSS growth after the first fifth: %.2f MB per 1000 messages (anonymous %.2f MB; malloc in use "
        "%.2f MB, held %.2f MB); RSS %.1f -> %.1f MB, %.1f MB after the idle time\n",
        (samples[3].rss - samples[1].rss) / 1024.0 / measured * 1000,
        (samples[3].anon - samples[1].anon) / 1024.0 / measured * 1000,
        (samples[3].heap - samples[1].heap) / 1024.0 / measured * 1000,
        (samples[3].held - samples[1].held) / 1024.0 / measured * 1000, samples[0].rss / 1024.0,
        samples[3].rss / 1024.0, after.rss / 1024.0);
    const double first = (samples[1].cpu - samples[0].cpu) / fifth;
    const double last = (samples[3].cpu - samples[2].cpu) / fifth;
    std::printf(
        "  CPU per message: first fifth %.2f ms, last fifth %.2f ms (x%.2f)\n", first, last, last / first);
    // Where it goes: the threads that take a tenth of a millisecond a message or more.
    for (auto it = samples[3].threads.cbegin(); it != samples[3].threads.cend(); ++it) {
        const QString& name = it.key();
        const double threadFirst = (samples[1].threads.value(name) - samples[0].threads.value(name)) / fifth;
        const double threadLast = (it.value() - samples[2].threads.value(name)) / fifth;
        if (qMax(threadFirst, threadLast) >= 0.1)
            std::printf(
                "    thread %-16s %.2f ms, last fifth %.2f ms\n", qPrintable(name), threadFirst, threadLast);
    }
    std::printf("  idle CPU over %d s: %.3f %% of a core\n", idleSeconds,
        (after.cpu - samples[3].cpu) / (idleSeconds * 10.0));
    std::printf(
        "  log bytes per message: vokara.log %.1f, ptcl.log %.1f; in the idle time %lld and %lld bytes; "
        "%d sound-server failures logged\n",
        double(samples[3].logBytes - samples[0].logBytes) / count,
        double(samples[3].traceBytes - samples[0].traceBytes) / count, after.logBytes - samples[3].logBytes,
        after.traceBytes - samples[3].traceBytes, soundFailures);
    for (int i = 0; i < qMin(4, common.size()); ++i)
        std::printf("    %6d x %s\n", common.at(i).first, common.at(i).second.constData());
    std::fflush(stdout);
    sender.write("{\"cmd\":\"quit\"}\n");
    if (!sender.waitForFinished(10000))
        sender.kill();
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
    return 0;
}
