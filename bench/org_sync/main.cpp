// Times the organisation sync of a signed-in client against a local server holding a large
// generated organisation (50 000 members in 2 000 departments unless told otherwise), and
// prints the seconds, the client's peak resident memory and where the time went.
//
//   org_sync [--members N] [--departments M]
#include "ModuleTestClient.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQSettingsGlobal.h"
#include "modules/CWQBuilder.h"
#include "modules/CWQServiceStartup.h"
#include "modules/CWQUniPlatManager.h"
#include "protocol/packets/OrgPackets.h"
#include "support/VkTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

// Runs the server as a child process, signs in through a recording link and divides the time from
// sign-in to the directory notice on the main thread into parts. The link stamps the moment the
// reply is offered to the modules and keeps its frame; two notification handlers stamp when the
// notice is emitted and when it is received. The clock pointer, the link and both handlers must be
// in place before sign-in, because they share one clock that starts just before it. The kept frame
// is decoded again afterwards to estimate the decoding share.
const quint64 kPlat = 9301;

// The directory reply as it arrived, and when the modules were offered it.
class TimingLink : public ModuleTestClient::RecordingLink {
public:
    // Stamps the time before the base class passes the packet on, so whatever the modules do with
    // it falls after the stamp. The frame is kept under the mutex because main reads it later; a
    // later reply of this type replaces both values.
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override
    {
        if (packet && packet->header.ptclType == PTCL_QUERY_ORG_DEFAULT_DATA) {
            offered.store(clock->nsecsElapsed());
            QMutexLocker lock(&mutex);
            this->frame = frame;
        }
        return RecordingLink::handleResponse(packet, frame);
    }
    // Must be set before the link is installed, since handleResponse() uses it without a null
    // check.
    const QElapsedTimer* clock = nullptr;
    std::atomic<qint64> offered { 0 };
    QMutex mutex;
    QByteArray frame;
};

// VmHWM is the highest resident size so far, so it can only rise and has to be read at the right
// moment. "VmHWM:   204800 kB" gives 204800; -1 means that the file or the line was not found.
long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool waitForPort(quint16 port, QProcess& server)
{
    // A server that has exited also ends the wait, so a failed start does not cost the full two
    // minutes; the state check after it turns that case into false.
    return VkTest::waitUntil(
               [&] {
                   if (server.state() == QProcess::NotRunning)
                       return true;
                   QTcpSocket probe;
                   probe.connectToHost(QStringLiteral("127.0.0.1"), port);
                   return probe.waitForConnected(200);
               },
               120000)
        && server.state() == QProcess::Running;
}

int argValue(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    // The first occurrence wins. A name in last place has no value and gives the fallback, while a
    // value that is not a number gives 0.
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    VkTest::isolateHome();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int members = argValue(args, QStringLiteral("--members"), 50000);
    const int departments = argValue(args, QStringLiteral("--departments"), 2000);

    const quint16 port = VkTest::freePort();
    QProcess server;
    // Discarded output does not pile up in QProcess buffers, which would count towards the memory
    // measured here.
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral(VK_LOCALSERVER_PROGRAM),
        { "--data", VK_DEMO_DATA, "--port", QString::number(port), "--org-members", QString::number(members),
            "--org-departments", QString::number(departments) });
    if (!server.waitForStarted() || !waitForPort(port, server)) {
        std::fprintf(stderr, "org_sync: the local server did not start\n");
        return 1;
    }

    qputenv("QT_LOGGING_RULES", "vokara.*.debug=false");
    CWQSettingsGlobal::instance()->load();
    CWQServiceStartup::install();
    QElapsedTimer clock;
    TimingLink link;
    link.clock = &clock;
    CWQProtocolLink::install(&link);
    if (!ModuleTestClient::connect(kPlat, port, QStringLiteral("13800138000"), QStringLiteral("demo1234"))) {
        std::fprintf(stderr, "org_sync: no connection\n");
        return 1;
    }

    // Atomic because the direct handler below runs on whichever thread emits the notice.
    std::atomic<qint64> emitted { 0 };
    std::atomic<int> notices { 0 };
    qint64 received = 0;
    QObject receiver;
    QObject::connect(
        CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &receiver,
        [&](qulonglong uPlatId, WQNR::NOTIFY_TYPE type) {
            if (uPlatId != kPlat)
                return;
            ++notices;
            if (type == WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT)
                emitted.store(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    // Without Qt::DirectConnection the handler runs on the receiver's thread, the main one, and is
    // queued if another thread emits. That is why received needs no atomic, and why the wait below
    // has to process events. Zero means "not yet", so only the first directory notice is stamped.
    QObject::connect(CWQNotifyCenter::instance(), &CWQNotifyCenter::notifyRefresh, &receiver,
        [&](qulonglong uPlatId, WQNR::NOTIFY_TYPE type) {
            if (uPlatId == kPlat && type == WQNR::NOTIFY_REFRESH_ORG_QUERY_DEFAULT && received == 0)
                received = clock.nsecsElapsed();
        });

    // Signed in, online: the database opens, the tables are checked and the sign-in sync starts.
    clock.start();
    if (!ModuleTestClient::login(kPlat)) {
        std::fprintf(stderr, "org_sync: sign-in failed\n");
        return 1;
    }
    if (!VkTest::waitUntil([&] { return received != 0; }, 300000)) {
        std::fprintf(stderr, "org_sync: no directory within 300 s\n");
        return 1;
    }
    const double total = received / 1e9;
    // Before the decode below adds its own allocations.
    const long peakKiB = peakResidentKiB();

    // Decode: the same reply decoded again, as the frame-processing thread did.
    QByteArray frame;
    {
        QMutexLocker lock(&link.mutex);
        frame = link.frame;
    }
    // The best of three runs counts, as the one least disturbed by other load. Each run decodes
    // into a new packet, so no members carry over.
    double decode = 1e9;
    int stored = 0;
    for (int run = 0; run < 3; ++run) {
        CKLPtclQueryOrgDefaultData again;
        again.uPlatId = kPlat;
        QElapsedTimer t;
        t.start();
        again.decode(frame, nullptr);
        decode = std::min(decode, t.nsecsElapsed() / 1e9);
        stored = again.orgMembers.size();
    }
    // With the offer at 1.20 s, the emission at 2.00 s and the receipt at 2.05 s, store is 0.80 s
    // and notify 0.05 s. If decode is 0.30 s, the rest is 0.90 s; being a remainder, it also
    // absorbs any error in the decode estimate.
    const double store = (emitted.load() - link.offered.load()) / 1e9;
    const double notify = (received - emitted.load()) / 1e9;
    const QList<QVariantMap> rows
        = CWQBuilder::instance()->querySql(kPlat, "select count(*) as n from organizationMember");
    // -1 marks a query that returned no row, as distinct from an empty table's 0.
    const int inStore = rows.isEmpty() ? -1 : rows.first().value("n").toInt();

    std::printf(
        "org_sync: %d members in %d departments (reply %.1f MB, %d members decoded, %d rows stored)\n",
        members, departments, frame.size() / 1e6, stored, inStore);
    // The goals: 100 000 members in under 6 s and 350 MB, 50 000 in under 3 s.
    std::printf("  sync                 %.2f s   (goal < %d s)\n", total, members > 50000 ? 6 : 3);
    std::printf("  peak resident memory %.1f MB (goal < 350 MB)\n", peakKiB / 1024.0);
    std::printf("  decode               %.2f s   %4.1f %%\n", decode, 100 * decode / total);
    std::printf("  store                %.2f s   %4.1f %%\n", store, 100 * store / total);
    std::printf("  notify               %.3f s   %4.1f %%\n", notify, 100 * notify / total);
    std::printf("  rest (server, wire)  %.2f s   %4.1f %%\n", total - decode - store - notify,
        100 * (total - decode - store - notify) / total);
    std::printf("  notifications for the platform during the sync: %d\n", notices.load());

    CWQBuilder::destroy();
    server.terminate();
    server.waitForFinished(10000);
    // The goals are only printed; missing one does not change the exit code.
    return 0;
}
