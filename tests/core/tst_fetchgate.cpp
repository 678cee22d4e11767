// The gate every fetch a message causes goes through: threads of its own, one fetch per
// address and per host, a bounded queue, and a memory of the addresses and hosts that failed.
#include "core/CWQFetchGate.h"
#include "support/VkTest.h"

#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QThreadPool>

#include <atomic>

class TestFetchGate : public QObject {
    Q_OBJECT
private slots:
    // Fetches held by hosts that never finish take the gate's few threads and no others: a job of
    // the global pool (a voice clip, a read mark) still runs at once.
    void heldFetchesLeaveTheGlobalPoolFree()
    {
        CWQFetchGate* gate = CWQFetchGate::instance();
        QSemaphore release;
        std::atomic<int> running { 0 };
        std::atomic<int> most { 0 };
        const int held = CWQFetchGate::kThreads * 4;
        for (int i = 0; i < held; ++i)
            QVERIFY(gate->start(QStringLiteral("http://held%1.example/a").arg(i), [&] {
                const int now = ++running;
                for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);)
                    ;
                release.acquire();
                --running;
            }));
        QVERIFY(VkTest::waitUntil([&] { return running == CWQFetchGate::kThreads; }));
        QSemaphore voiceClip;
        QThreadPool::globalInstance()->start([&voiceClip] { voiceClip.release(); });
        QVERIFY(voiceClip.tryAcquire(1, VkTest::kWaitLimitMs));
        release.release(held);
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QCOMPARE(most.load(), CWQFetchGate::kThreads);
    }

    // An address has one fetch at a time; once it is done the address may be fetched again,
    // unless its fetch was refused, which is remembered.
    void oneFetchPerAddressAndRefusalsRemembered()
    {
        CWQFetchGate* gate = CWQFetchGate::instance();
        const QString address = QStringLiteral("http://once.example/a");
        QSemaphore release;
        std::atomic<int> runs { 0 };
        auto job = [&] {
            ++runs;
            release.acquire();
        };
        QVERIFY(gate->start(address, job));
        QVERIFY(!gate->start(address, job));
        QVERIFY(gate->start(QStringLiteral("http://once.example/b"), job));
        release.release(2);
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QCOMPARE(runs.load(), 2);

        release.release(1);
        QVERIFY(gate->start(address, [&] {
            job();
            gate->refuse(address);
        }));
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QCOMPARE(runs.load(), 3);
        QVERIFY(gate->isRefused(address));
        QVERIFY(!gate->start(address, job));
        QVERIFY(!gate->isRefused(QStringLiteral("http://once.example/b")));
        QCOMPARE(runs.load(), 3);
    }

    // A host whose fetch is held gets no second thread: its other addresses wait their turn while
    // another host's fetch runs at once, and they run once the host is free.
    void oneFetchPerHost()
    {
        CWQFetchGate* gate = CWQFetchGate::instance();
        QSemaphore release;
        QMutex lock;
        QStringList ran;
        auto job = [&](const QString& name, bool hold) {
            return [&, name, hold] {
                {
                    QMutexLocker locker(&lock);
                    ran << name;
                }
                if (hold)
                    release.acquire();
            };
        };
        QVERIFY(gate->start(QStringLiteral("http://silent.example/1"), job(QStringLiteral("s1"), true)));
        // Another port of the same machine is the same host.
        QVERIFY(gate->start(QStringLiteral("http://silent.example:8080/2"), job(QStringLiteral("s2"), true)));
        QVERIFY(
            gate->start(QStringLiteral("http://sound.example/p.png"), job(QStringLiteral("good"), false)));
        QVERIFY(VkTest::waitUntil([&] {
            QMutexLocker locker(&lock);
            return ran.contains(QStringLiteral("good"));
        }));
        {
            QMutexLocker locker(&lock);
            QCOMPARE(ran.contains(QStringLiteral("s2")), false);
        }
        QVERIFY(gate->isPending(QStringLiteral("http://silent.example:8080/2")));
        release.release(2);
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QCOMPARE(ran.size(), 3);
        QVERIFY(!gate->isPending(QStringLiteral("http://silent.example:8080/2")));
    }

    // A host that gave no answer is refused as a host: its waiting fetches are dropped (each told
    // through its own callback), none of its addresses is taken while the refusal lasts, and
    // other hosts are not touched.
    void aFailedHostIsRefusedAsAHost()
    {
        CWQFetchGate* gate = CWQFetchGate::instance();
        QSemaphore release;
        std::atomic<int> runs { 0 };
        std::atomic<int> dropped { 0 };
        QVERIFY(gate->start(QStringLiteral("http://dead.example/0"), [&] {
            ++runs;
            release.acquire();
            CWQFetchGate::instance()->refuseHost(QStringLiteral("http://dead.example/0"));
        }));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(gate->start(
                QStringLiteral("http://dead.example/%1").arg(i), [&] { ++runs; }, [&] { ++dropped; }));
        QVERIFY(VkTest::waitUntil([&] { return runs == 1; }));
        release.release();
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QCOMPARE(runs.load(), 1);
        QCOMPARE(dropped.load(), 5);
        QVERIFY(gate->isRefused(QStringLiteral("http://DEAD.example:81/new")));
        QVERIFY(!gate->start(QStringLiteral("http://dead.example/new"), [&] { ++runs; }));
        QVERIFY(!gate->isRefused(QStringLiteral("http://alive.example/0")));
        QVERIFY(gate->start(QStringLiteral("http://alive.example/0"), [&] { ++runs; }));
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QCOMPARE(runs.load(), 2);
    }

    // The queue is bounded for a host and in all: a sender who names ever more addresses of
    // hosts that hold their fetches is turned away, and the queue takes fetches again once the
    // hosts are free.
    void theQueueIsBounded()
    {
        CWQFetchGate* gate = CWQFetchGate::instance();
        QSemaphore release;
        auto held = [&] { release.acquire(); };
        int hosts = 0;
        int taken = 0;
        const auto address
            = [](int host, int i) { return QStringLiteral("http://q%1.example/%2").arg(host).arg(i); };
        // One running and kMaxWaitingPerHost waiting on each host, until the whole queue is full.
        for (; taken < CWQFetchGate::kThreads + CWQFetchGate::kMaxWaiting; ++hosts) {
            int onHost = 0;
            while (gate->start(address(hosts, onHost), held))
                ++onHost;
            QVERIFY(onHost > 0 || taken == CWQFetchGate::kThreads + CWQFetchGate::kMaxWaiting);
            QVERIFY(onHost <= 1 + CWQFetchGate::kMaxWaitingPerHost);
            taken += onHost;
            if (onHost == 0)
                break;
        }
        QCOMPARE(taken, CWQFetchGate::kThreads + CWQFetchGate::kMaxWaiting);
        QVERIFY(!gate->start(QStringLiteral("http://one-more.example/a"), held));
        release.release(taken);
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
        QVERIFY(gate->start(QStringLiteral("http://one-more.example/a"), [] {}));
        QVERIFY(gate->waitForDone(VkTest::kWaitLimitMs));
    }

    // A sender who writes ever new addresses cannot grow the memory without end.
    void theMemoryIsBounded()
    {
        CWQFetchGate* gate = CWQFetchGate::instance();
        const int written = CWQFetchGate::kMaxRemembered + 100;
        for (int i = 0; i < written; ++i)
            gate->refuse(QStringLiteral("http://many.example/%1").arg(i));
        int remembered = 0;
        for (int i = 0; i < written; ++i)
            remembered += gate->isRefused(QStringLiteral("http://many.example/%1").arg(i)) ? 1 : 0;
        QVERIFY(remembered <= CWQFetchGate::kMaxRemembered);
        QVERIFY(gate->isRefused(QStringLiteral("http://many.example/%1").arg(written - 1)));
    }
};

VK_TEST_MAIN(TestFetchGate)
#include "tst_fetchgate.moc"
