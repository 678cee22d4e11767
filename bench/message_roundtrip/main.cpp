// Two platforms signed in as the two demo users exchange messages through the local server
// (run as its own process): messages per second, the time from the send call to the
// receiver's notification (median, 99th percentile), and each process's peak memory.
//
//   message_roundtrip [--count 10000] [--window 8] [--one-by-one]
#include "MessageTestRig.h"

#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQModuleReqUserMessage.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQSettings.h"
#include "modules/CWQUniPlatManager.h"
#include "records/CWQModelRealServerInfo.h"
#include "records/CWQModelUserMessage.h"
#include "records/CWQRecordMetaTypes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const quint64 kPlatA = 7301;
const quint64 kPlatB = 7302;
const QString kUserB = QStringLiteral("10002@local.vokara");

// Peak resident memory of a process in KiB (VmHWM).
qint64 peakKiB(qint64 pid)
{
    // The figure comes from Linux's /proc; where the file cannot be opened, or has no such line,
    // the result is -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // For "VmHWM:   20480 kB" the label's six characters are cut, the blanks trimmed, and the
        // first word, 20480, is converted.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of 0. Events run between tests for at most about 5 ms at a time, since the condition may depend
// on them.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Listening on port 0 lets the system choose an unused port. The probe closes when the function
// returns, which leaves the port for the server to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application object exists and the settings load, so that paths derived from
    // HOME fall in the temporary directory, which is removed when main ends.
    qputenv("HOME", home.path().toUtf8());
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QCoreApplication app(argc, argv);
    int count = 10000;
    int window = 8;
    bool oneByOne = false;
    const QStringList args = app.arguments();
    oneByOne = args.contains(QStringLiteral("--one-by-one"));
    // Stops one short of the end so that a value follows each option looked at; an option given
    // last, without a value, is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--count"))
            count = args.at(i + 1).toInt();
        // A window of 0, which is also what text that is not a number converts to, would let no
        // message out, so the least is 1.
        if (args.at(i) == QLatin1String("--window"))
            window = qMax(1, args.at(i + 1).toInt());
    }
    CWQNotifyCenter::registerMetaTypes();
    CWQRecordMetaTypes::registerAll();
    CWQSettingsGlobal::instance()->load();

    const quint16 port = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setStandardOutputFile(QProcess::nullDevice());
    // A real server does not trace every frame: the stand-in's per-frame log would cost
    // more than its work.
    QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
    // Replaces, for the server alone, the rule it would inherit from the qputenv() above.
    serverEnvironment.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vokara.localserver.info=false"));
    server.setProcessEnvironment(serverEnvironment);
    server.start(QStringLiteral(VK_LOCALSERVER_PROGRAM),
        { QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
            QStringLiteral(VK_DEMO_DATA) });
    if (!server.waitForStarted(5000)) {
        std::fprintf(stderr, "cannot start the local server\n");
        return 1;
    }
    // waitForStarted() tells that the process runs, not that it listens yet; the pause gives it
    // time to open its port.
    QThread::msleep(500);

    CWQServiceStartup::install();
    MessageSignInLink link;
    link.addAccount(kPlatA, { QStringLiteral("13800138000"), QStringLiteral("demo1234") });
    link.addAccount(kPlatB, { QStringLiteral("13900139000"), QStringLiteral("demo5678") });
    CWQProtocolLink::install(&link);
    CWQBuilder* builder = CWQBuilder::instance();
    for (quint64 id : { kPlatA, kPlatB }) {
        // The server checks every request's record domain: the platform carries the demo one.
        CWQUniPlatManager* platform = builder->createPlat(MessageSignInLink::account(id, port));
        platform->_loginWhenConnected = true;
        platform->startUp();
    }
    // Signed in is not enough: both platforms must have the MessagesSynced flag, so that the
    // initial synchronisation does not fall into the measured time. Settings that do not exist yet
    // count as not ready.
    const bool ready = waitFor(
        [&] {
            for (quint64 id : { kPlatA, kPlatB }) {
                CWQSettings* settings = builder->getPlatSettings(id);
                if (!settings || !settings->hasFlag(CWQSettings::MessagesSynced))
                    return false;
            }
            return true;
        },
        20000);
    if (!ready) {
        std::fprintf(stderr, "the two platforms did not sign in\n");
        return 1;
    }

    // Send time by transaction id; latencies measured when B's notification is emitted.
    QMutex mutex;
    // The mutex guards sentAt and latencies, which the sending loop shares with the notification
    // handler; the condition tells the loop that a latency was added.
    QWaitCondition arrived;
    QHash<QString, qint64> sentAt;
    std::vector<double> latencies;
    latencies.reserve(size_t(count));
    QElapsedTimer clock;
    clock.start();
    // The connection is direct, so the handler runs in the thread that emits. The main thread
    // sleeps on the condition below without running its event loop, and a queued call to it would
    // not be delivered meanwhile.
    QObject::connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &app,
        [&](qulonglong uPlatId, WQNR::NOTIFY_TYPE type, int, const QString&, const QVariantMap& map) {
            if (uPlatId != kPlatB || type != WQNR::NOTIFY_USERMESSAGE_RECV)
                return;
            // Taken before the message is unpacked and the lock is waited for, so neither adds to
            // the latency.
            const qint64 now = clock.nsecsElapsed();
            const QString id
                = CWQModuleReqUserMessage::messageFromValue(map.value(QStringLiteral("msg"))).clientRecordId;
            QMutexLocker lock(&mutex);
            const auto it = sentAt.find(id);
            if (it == sentAt.end())
                return;
            latencies.push_back(double(now - it.value()) / 1e6);
            // Once its entry is gone, a repeated notification of the same message finds nothing
            // and is not counted twice.
            sentAt.erase(it);
            arrived.wakeAll();
        },
        Qt::DirectConnection);

    auto* module = builder->module<CWQModuleReqUserMessage>();
    const int kSendType = CWQModuleReqUserMessage::StoreMessage | CWQModuleReqUserMessage::SendNow
        | CWQModuleReqUserMessage::KeepDraft;
    int sent = 0;
    const qint64 start = clock.nsecsElapsed();
    // Takes the lock itself, so it must not be called with the mutex held: QMutex is not recursive
    // and the thread would block itself.
    auto received = [&] {
        QMutexLocker lock(&mutex);
        return int(latencies.size());
    };
    while (received() < count) {
        // The messages that fit the window are ready together: stored in one commit, as a
        // client sends what it has ready (--one-by-one: a store and commit for each).
        QList<CWQModelUserMessage*> ready;
        // Fills the room left in the window. With a window of 8, 20 sent and 15 received, 5 are
        // under way and 3 more are made. The arrivals are read again on each pass, so a batch can
        // grow while it is built.
        while (sent < count && sent - received() < window) {
            CWQModelUserMessage* message
                = CWQModelUserMessage::newOutgoingMessage(kUserB, WQ::WQDILAOG_TYPE_PERSONAL);
            message->message = QStringLiteral("benchmark message %1").arg(sent);
            {
                QMutexLocker lock(&mutex);
                // Recorded before the send call, because the notification can come from another
                // thread before that call returns. In a batch, the latency therefore includes
                // building the messages after this one.
                sentAt.insert(message->clientRecordId, clock.nsecsElapsed());
            }
            ready.append(message);
            ++sent;
            // Taking the message out leaves the list empty, so the batch call after the loop is
            // skipped.
            if (oneByOne)
                module->sendMessage(kPlatA, ready.takeFirst(), kSendType);
        }
        if (!ready.isEmpty())
            module->sendMessages(kPlatA, ready, kSendType);
        // Sleeps until the receiver's notification makes room in the window: a polling sender
        // would take the cores the client threads need. Arrivals while it was sending count.
        QMutexLocker lock(&mutex);
        // Runs with the mutex held and so reads the size directly, not through received(). Once
        // everything is sent, room in the window no longer counts: at 10 000 sent and 9 995
        // arrived it stays false until the last five are in.
        const auto mayGoOn = [&] {
            const int arrivals = int(latencies.size());
            return arrivals >= count || (sent < count && sent - arrivals < window);
        };
        bool stalled = false;
        // wait() releases the mutex while asleep and takes it back before returning. Each arrival
        // starts a new 10 s wait, so a stall means 10 s with no arrival; the condition is tested
        // once more in case the last one came just at the timeout.
        while (!stalled && !mayGoOn())
            stalled = !arrived.wait(&mutex, 10000) && !mayGoOn();
        if (stalled) {
            std::fprintf(stderr, "stalled after %d of %d messages\n", int(latencies.size()), count);
            // The messages that did arrive are still reported, and the exit code is then 1.
            break;
        }
    }
    const double seconds = double(clock.nsecsElapsed() - start) / 1e9;
    std::vector<double> sorted;
    {
        QMutexLocker lock(&mutex);
        // Copied under the lock because a late notification may still append after a stall.
        sorted = latencies;
    }
    std::sort(sorted.begin(), sorted.end());
    // Takes the sample at the truncated rank, without interpolating: of 10 000 samples the median
    // is index 4 999 and the 99th percentile index 9 899. No samples give 0.
    auto percentile = [&](double p) {
        return sorted.empty() ? 0.0
                              : sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1)))];
    };
    std::printf("message_roundtrip: %zu of %d messages, window %d%s\n", sorted.size(), count, window,
        oneByOne ? ", one by one" : "");
    std::printf("  throughput        %.0f messages/s (goal >= 2000)\n", double(sorted.size()) / seconds);
    std::printf("  send -> receiver  median %.2f ms (goal < 3), p99 %.2f ms (goal < 10)\n", percentile(0.5),
        percentile(0.99));
    // Read while the server still runs, since its /proc entry goes with the process. Both
    // platforms live in this process, so the clients' figure covers the two together.
    std::printf("  peak memory       clients %lld KiB, server %lld KiB\n",
        peakKiB(QCoreApplication::applicationPid()), peakKiB(server.processId()));
    std::fflush(stdout);
    // The platforms are torn down while the server and the sign-in link still exist.
    CWQBuilder::destroy();
    server.terminate();
    server.waitForFinished(5000);
    return sorted.size() == size_t(count) ? 0 : 1;
}
