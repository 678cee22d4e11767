// The gate every fetch a message causes goes through: threads of its own, one fetch per
// address, and a memory of the addresses that failed.
#include "core/CWQFetchGate.h"
#include "support/VkTest.h"

#include <QSemaphore>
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
            QVERIFY(gate->start(QStringLiteral("http://held.example/%1").arg(i), [&] {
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
