// The hand-over queue the worker threads share.
#include "core/CWQTaskQueue.h"
#include "support/VkTest.h"

#include <QThread>

#include <atomic>

// Checks the order in which CWQTaskQueue hands out items, how it refuses a key whose item is still
// queued, and how a blocked take() ends. The single-threaded cases fill a local queue and empty it
// on the test thread; the last two run take() on a QThread while the test thread stops or feeds
// the queue.
class TestTaskQueue : public QObject {
    Q_OBJECT
private slots:
    void firstInFirstOut()
    {
        CWQTaskQueue<int> queue;
        for (int i = 1; i <= 3; ++i)
            queue.push(i);
        int out = 0;
        QList<int> taken;
        while (queue.tryTake(out))
            taken << out;
        QCOMPARE(taken, (QList<int> { 1, 2, 3 }));
        QVERIFY(!queue.tryTake(out));
    }

    void aKeyIsRefusedUntilItsItemIsTaken()
    {
        CWQTaskQueue<int> queue;
        QVERIFY(queue.pushUnique(QStringLiteral("a"), 1));
        QVERIFY(!queue.pushUnique(QStringLiteral("a"), 2));
        QVERIFY(queue.pushUnique(QStringLiteral("b"), 3));
        queue.push(4); // unkeyed items never block a key
        QCOMPARE(queue.size(), 3);
        int out = 0;
        QVERIFY(queue.take(out));
        QCOMPARE(out, 1);
        QVERIFY(queue.pushUnique(QStringLiteral("a"), 5));
        queue.clear();
        // Clearing must forget the keys too: "b" was still queued, so otherwise this push would be
        // refused.
        QVERIFY(queue.pushUnique(QStringLiteral("b"), 6));
    }

    void stopHandsOutNothingMore()
    {
        CWQTaskQueue<int> queue;
        queue.push(1);
        queue.stop();
        int out = 0;
        QVERIFY(!queue.take(out));
        QVERIFY(queue.isStopped());
        QCOMPARE(queue.size(), 1);
    }

    void stopWakesAWaitingWorker()
    {
        CWQTaskQueue<int> queue;
        std::atomic<int> result { -1 };
        std::atomic<bool> waiting { false };
        QThread* worker = QThread::create([&] {
            int out = 0;
            waiting = true;
            // A false take() is stored as 0, unlike the initial -1, so the check can tell a worker
            // that came back empty-handed from one that never returned.
            result = queue.take(out) ? out : 0;
        });
        worker->start();
        QVERIFY(VkTest::waitUntil([&] { return waiting.load(); }));
        queue.stop();
        QVERIFY(worker->wait(5000));
        QCOMPARE(result.load(), 0);
        delete worker;
    }

    void aPushWakesAWaitingWorker()
    {
        CWQTaskQueue<QString> queue;
        QString result;
        QThread* worker = QThread::create([&] {
            QString out;
            if (queue.take(out))
                result = out;
        });
        worker->start();
        queue.push(QStringLiteral("frame"));
        // The result is a plain QString, so it is read only after wait() has seen the thread end.
        QVERIFY(worker->wait(5000));
        QCOMPARE(result, QStringLiteral("frame"));
        delete worker;
    }
};

VK_TEST_MAIN(TestTaskQueue)
#include "tst_taskqueue.moc"
