// The frame-processing thread: pending requests, time-outs, replies and pushes.
#include "core/CWQPlatformDirectory.h"
#include "protocol/CWQDataProcessThread.h"
#include "protocol/CWQProtocolLink.h"
#include "protocol/CWQPtclBase.h"
#include "support/VkTest.h"

#include <QJsonDocument>

namespace {

// The only platform that Link reports as present. The sweep test uses the next number for a
// request that belongs elsewhere.
const quint64 kPlat = 11;

// Copies of what a handler was offered rather than the packet pointer, so a test can still read
// them after the packet is gone. Without a packet, seq and stateCode are 0.
struct Seen {
    int handler;
    bool hadPacket;
    quint16 seq;
    int stateCode;
    bool withoutFrame;
};

// The sequence number is left as the base class sets it; tests read it back from the header to
// address their replies.
class Request : public CWQPtclBase {
public:
    explicit Request(quint16 flags = MayEncrypt)
    {
        header.ptclType = 6103;
        uPlatId = kPlat;
        ptclFlags = flags;
    }
};

// A handler that records what it is offered; one may create packets for pushes.
class Recorder : public CWQPacketHandler {
public:
    // The log and the mutex are borrowed and must outlive the recorder. With creates it builds a
    // packet for push type 6201; with accepts it claims whatever it is offered.
    Recorder(int id, QList<Seen>* log, QMutex* mutex, bool creates = false, bool accepts = false)
        : m_id(id)
        , m_log(log)
        , m_mutex(mutex)
        , m_creates(creates)
        , m_accepts(accepts)
    {
    }
    bool handleResponse(CWQPtclBase* packet, const QByteArray& frame) override
    {
        // The processing thread can call this while the test thread reads the log, so both sides
        // take the same mutex.
        QMutexLocker locker(m_mutex);
        m_log->append({ m_id, packet != nullptr, packet ? packet->header.seq : quint16(0),
            packet ? packet->stateCode : 0, frame.isEmpty() });
        // Returning true ends the round, so handlers further down the list are not asked.
        return m_accepts;
    }
    CWQPtclBase* createNotifyPacket(int ptclType) override
    {
        if (!m_creates || ptclType != 6201)
            return nullptr;
        auto* push = new CWQPtclBase;
        push->header.ptclType = 6201;
        return push;
    }

private:
    int m_id;
    QList<Seen>* m_log;
    QMutex* m_mutex;
    bool m_creates;
    bool m_accepts;
};

// One object plays both the link and the platform directory, and is installed in both roles before
// each test.
class Link : public CWQProtocolLink, public CWQPlatformDirectory {
public:
    QList<CWQPacketHandler*> handlers;
    QMutex mutex;
    QList<quint16> acks;
    QList<CWQPacketHandler*> packetHandlers() const override { return handlers; }
    bool hasPlatform(quint64 id) const override { return id == kPlat; }
    bool sendResp(CWQPtclBase* packet) override
    {
        // Acknowledgements arrive from the processing thread, while tests poll the list from their
        // own.
        QMutexLocker locker(&mutex);
        acks.append(packet->header.seq);
        // The call takes ownership of the packet, so the sequence number is copied out before the
        // delete.
        delete packet;
        return true;
    }
};

QByteArray frameFor(quint8 action, quint16 seq, quint32 type, const QVariantMap& body)
{
    PackageHeader h;
    h.msgAction = action;
    h.seq = seq;
    h.ptclType = type;
    return CWQFrameCodec::buildFrame(h, QJsonDocument::fromVariant(body).toJson(QJsonDocument::Compact), {});
}

} // namespace

// Each test makes its own processing thread, which reaches the recorders through the installed
// link. Calls made directly, such as failTimedOut, give their result at once; frames go through
// pushFrame to the running thread, so those tests poll the log or the acknowledgements until the
// result shows.
class TestDataProcess : public QObject {
    Q_OBJECT
    Link m_link;
    QList<Seen> m_seen;
    QMutex m_mutex;
    std::unique_ptr<Recorder> m_first;
    std::unique_ptr<Recorder> m_second;
    std::unique_ptr<Recorder> m_third;

    QList<Seen> seen()
    {
        QMutexLocker locker(&m_mutex);
        // Returns a copy made under the lock, so callers can walk it while the thread keeps
        // appending.
        return m_seen;
    }

private slots:
    void init()
    {
        // Qt Test runs init before every test and every data row, so no offer or acknowledgement
        // carries over.
        m_seen.clear();
        m_link.acks.clear();
        m_first = std::make_unique<Recorder>(1, &m_seen, &m_mutex);
        m_second = std::make_unique<Recorder>(2, &m_seen, &m_mutex, true);
        m_third = std::make_unique<Recorder>(3, &m_seen, &m_mutex, false, true);
        // The null entry checks that the thread skips it. A full round therefore logs three
        // offers: recorders 1 and 2 decline, and 3, the last, accepts.
        m_link.handlers = { m_first.get(), nullptr, m_second.get(), m_third.get() };
        CWQProtocolLink::install(&m_link);
        CWQPlatformDirectory::install(&m_link);
    }
    void cleanup()
    {
        // Both registrations are withdrawn, so nothing global points at m_link once a test is
        // over.
        CWQProtocolLink::install(nullptr);
        CWQPlatformDirectory::install(nullptr);
    }

    void timeOutSweep_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("reconnecting");
        QTest::addColumn<QString>("outcome");
        // How long before the sweep the link last brought a frame the request waited behind (0:
        // one arrives now; -1: none): its age counts from then.
        QTest::addColumn<qint64>("waitedMs");
        const int resend = CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout;
        const int drop = CWQPtclBase::MayEncrypt | CWQPtclBase::DropOnReconnect;
        // The bound is inclusive: at exactly 10000 ms the request still waits, and at 10001 ms, in
        // the next row, it fails.
        QTest::newRow("fresh stays") << 1 << qint64(10000) << false << "pending" << qint64(-1);
        QTest::newRow("overdue fails offline") << 1 << qint64(10001) << false << "offline" << qint64(-1);
        QTest::newRow("overdue resendable is kept")
            << resend << qint64(10001) << false << "resend" << qint64(-1);
        // Age alone never turns a resendable request into a failure: even after 180001 ms it is
        // handed back for resending.
        QTest::newRow("resendable past the bound is still kept")
            << resend << qint64(180001) << false << "resend" << qint64(-1);
        QTest::newRow("droppable on reconnect vanishes")
            << drop << qint64(10001) << true << "dropped" << qint64(-1);
        // On a reconnect the drop bit decides without regard to age: 10 ms is enough, and no
        // handler is told.
        QTest::newRow("fresh droppable on reconnect vanishes too")
            << drop << qint64(10) << true << "dropped" << qint64(-1);
        QTest::newRow("fresh droppable outside a reconnect stays")
            << drop << qint64(10) << false << "pending" << qint64(-1);
        QTest::newRow("droppable outside a reconnect fails")
            << drop << qint64(10001) << false << "offline" << qint64(-1);
        QTest::newRow("overdue behind a frame that arrives stays")
            << 1 << qint64(10001) << false << "pending" << qint64(0);
        QTest::newRow("overdue resendable behind a frame that arrives stays")
            << resend << qint64(10001) << false << "pending" << qint64(0);
        // The age counts from the frame, so it is 5000 ms and not 60000 ms, which is within the
        // bound.
        QTest::newRow("overdue behind a frame that came 5 s ago stays")
            << 1 << qint64(60000) << false << "pending" << qint64(5000);
        QTest::newRow("overdue behind a frame that came long ago fails")
            << 1 << qint64(60000) << false << "offline" << qint64(10001);
        // The later of the two moments counts. The request was packed 100 ms ago, after the frame,
        // so its age is 100 ms even though the frame is overdue.
        QTest::newRow("fresh behind a frame that came long ago stays")
            << 1 << qint64(100) << false << "pending" << qint64(10001);
        QTest::newRow("a frame arriving keeps nothing on a reconnect")
            << drop << qint64(10) << true << "dropped" << qint64(0);
    }
    void timeOutSweep()
    {
        QFETCH(int, flags);
        QFETCH(qint64, age);
        QFETCH(bool, reconnecting);
        QFETCH(QString, outcome);
        QFETCH(qint64, waitedMs);
        // The thread is never started: the sweep runs in the test's own thread and its effects can
        // be checked straight away.
        CWQDataProcessThread thread(kPlat);
        auto* request = new Request(quint16(flags));
        const qint64 now = 2000000000000;
        request->packedAt = now - age;
        request->createTime = now - age;
        thread.addPendingRequest(request);
        // Another platform's entry is neither counted nor touched.
        auto* other = new Request;
        other->uPlatId = kPlat + 1;
        // Packed at time 0, this request would be long overdue if the sweep looked at it, so its
        // survival shows that the platform filter works.
        other->packedAt = 0;
        thread.addPendingRequest(other);

        QList<CWQPtclBase*> resend;
        // With -1 the age base becomes 0, which is earlier than any packedAt here and so changes
        // nothing. With 5000 it is now - 5000.
        const qint64 ageFrom = waitedMs < 0 ? 0 : now - waitedMs;
        // The result is 1 in every row, including those where the request stays pending, so it
        // counts this platform's requests and not the failures.
        QCOMPARE(thread.failTimedOut(kPlat, now, reconnecting, &resend, CWQPtclTimings(), ageFrom), 1);
        QCOMPARE(thread.pendingCount(), outcome == "pending" ? 2 : 1);
        QCOMPARE(resend.size(), outcome == "resend" ? 1 : 0);
        // Requests put in the resend list have left the pending table and belong to the caller.
        qDeleteAll(resend);
        const QList<Seen> s = seen();
        if (outcome == "offline" || outcome == "limit") {
            // Offered in handler order until one accepts.
            QCOMPARE(s.size(), 3);
            QCOMPARE(s.last().stateCode, outcome == "offline" ? -12 : int(PTCL_RESEND_LIMIT));
            QVERIFY(s.last().withoutFrame);
        } else {
            QVERIFY(s.isEmpty());
        }
    }

    void everyRequestIsOverdueForThePreLoginPlatform()
    {
        CWQDataProcessThread thread(kPlat);
        auto* request = new Request(CWQPtclBase::MayEncrypt | CWQPtclBase::ResendOnTimeout);
        thread.addPendingRequest(request);
        QList<CWQPtclBase*> resend;
        // The request is brand new, yet kAllOverdue in place of a time makes it overdue. The
        // reconnect does not discard it, because it lacks DropOnReconnect.
        QCOMPARE(thread.failTimedOut(kPlat, CWQDataProcessThread::kAllOverdue, true, &resend), 1);
        QCOMPARE(resend.size(), 1);
        qDeleteAll(resend);
    }

    void reusedSequenceFailsTheOlderRequest()
    {
        CWQDataProcessThread thread(kPlat);
        auto* older = new Request;
        auto* newer = new Request;
        // Forces the clash. Adding the second request then evicts the first, which is offered to
        // the handlers with PTCL_SEQ_REUSED, while the newer one stays pending.
        newer->header.seq = older->header.seq;
        thread.addPendingRequest(older);
        thread.addPendingRequest(newer);
        QCOMPARE(thread.pendingCount(), 1);
        const QList<Seen> s = seen();
        QCOMPARE(s.size(), 3);
        QCOMPARE(s.last().stateCode, int(PTCL_SEQ_REUSED));
        // takeRequest removes the entry and hands it over, hence the delete below.
        QCOMPARE(thread.takeRequest(newer->header.seq), newer);
        delete newer;
    }

    void replyReachesItsRequest()
    {
        CWQDataProcessThread thread(kPlat);
        thread.start();
        auto* request = new Request;
        // Read before the request is handed over, since the thread may finish with the packet
        // after that.
        const quint16 seq = request->header.seq;
        thread.addPendingRequest(request);
        // Has to be registered before the frame that triggers it; Qt Test also fails the test if
        // the message never comes.
        QTest::ignoreMessage(QtDebugMsg, "error getReqPtcl is null type: 6103");
        // A reply nobody waits for, sent first and with code 1, so a wrong match would show up in
        // the code 4 checks below. The cast wraps 65535 + 1 to 0.
        thread.pushFrame(kPlat, frameFor(2, quint16(seq + 1), 6103, { { QStringLiteral("stateCode"), 1 } }));
        thread.pushFrame(kPlat, frameFor(2, seq, 6103, { { QStringLiteral("stateCode"), 4 } }));
        QVERIFY(VkTest::waitUntil([&] { return seen().size() == 3; }));
        QCOMPARE(thread.pendingCount(), 0);
        for (const Seen& s : seen()) {
            QVERIFY(s.hadPacket);
            QCOMPARE(s.seq, seq);
            QCOMPARE(s.stateCode, 4);
        }
        QVERIFY(m_link.acks.isEmpty());
        // The thread must have ended before its object goes out of scope, because destroying a
        // running QThread aborts the program.
        thread.stop();
        thread.wait();
    }

    void pushIsCreatedOfferedAndAcknowledged()
    {
        CWQDataProcessThread thread(kPlat);
        thread.start();
        thread.pushFrame(kPlat, frameFor(1, 777, 6201, {}));
        QVERIFY(VkTest::waitUntil([&] { return seen().size() == 3; }));
        const QList<Seen> s = seen();
        QCOMPARE(s.at(0).handler, 1);
        // Recorder 1 is offered the push before any packet exists. Recorder 2 creates one, and
        // from then on the packet is passed along.
        QVERIFY(!s.at(0).hadPacket);
        QCOMPARE(s.at(1).handler, 2);
        QVERIFY(s.at(1).hadPacket);
        QCOMPARE(s.at(2).handler, 3);
        // createNotifyPacket sets only the type, so 777 must have been copied from the frame's
        // header.
        QCOMPARE(s.at(2).seq, quint16(777));
        // The acknowledgement follows the offers, so three log entries do not yet mean it was
        // sent; it needs a wait of its own.
        QVERIFY(VkTest::waitUntil([&] {
            QMutexLocker locker(&m_link.mutex);
            return m_link.acks == QList<quint16> { 777 };
        }));

        // A push nobody knows: every handler is asked, nothing is acknowledged. A known push
        // behind it is acknowledged after it, so its acknowledgement ends the wait.
        m_seen.clear();
        thread.pushFrame(kPlat, frameFor(1, 778, 9999, {}));
        QVERIFY(VkTest::waitUntil([&] { return seen().size() == 3; }));
        thread.pushFrame(kPlat, frameFor(1, 779, 6201, {}));
        QVERIFY(VkTest::waitUntil([&] {
            QMutexLocker locker(&m_link.mutex);
            return m_link.acks.size() >= 2;
        }));
        QCOMPARE(m_link.acks, (QList<quint16> { 777, 779 }));
        thread.stop();
        thread.wait();
    }

    void framesAfterStopAreNotProcessed()
    {
        CWQDataProcessThread thread(kPlat);
        // Stopping before the start checks that the request to stop is remembered and not reset
        // when the thread begins.
        thread.stop();
        thread.pushFrame(kPlat, frameFor(1, 5, 6201, {}));
        thread.start();
        // The time limit makes a thread that ignores the stop fail the test instead of hanging it.
        QVERIFY(thread.wait(2000));
        QVERIFY(seen().isEmpty());
    }
};

VK_TEST_MAIN(TestDataProcess)
#include "tst_dataprocess.moc"
