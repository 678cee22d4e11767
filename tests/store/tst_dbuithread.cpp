// The local-query thread: queued tasks run in order, with their arguments as queued; a burst
// runs without pauses and repeated keyed reads are answered once.
#include "store/CWQDBUIThread.h"
#include "support/VkTest.h"

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>

namespace {

// Shared between the test and the thread under test. The mutex guards entries and times, which
// grow together under one lock, so once a test has seen n entries it may read times up to index n
// - 1. The atomic started counter is changed and polled without the mutex.
struct Log {
    QMutex mutex;
    QStringList entries;
    QList<qint64> times;
    QElapsedTimer clock;
    std::atomic<int> started { 0 };
};

void record(Log* log, quint64 plat, const QString& text, int sleepMs, QVariantMap extra)
{
    // Counted before the sleep, so started tells that a task has begun while an entry tells that
    // it has finished.
    ++log->started;
    QThread::msleep(ulong(sleepMs));
    QMutexLocker locker(&log->mutex);
    // An entry reads plat:text:n. A map without n yields 0, as in "4:slow:0".
    log->entries
        << QStringLiteral("%1:%2:%3").arg(plat).arg(text).arg(extra.value(QStringLiteral("n")).toInt());
    log->times << log->clock.elapsed();
}

// Holds the thread until the test opens it.
void gate(Log* log, QSemaphore* open)
{
    // Raised before blocking, so a test that sees started at 1 knows the gate has left the queue
    // and holds the thread.
    ++log->started;
    open->acquire();
    QMutexLocker locker(&log->mutex);
    log->entries << QStringLiteral("6:gate:0");
    log->times << log->clock.elapsed();
}

QStringList entries(Log& log)
{
    QMutexLocker locker(&log.mutex);
    return log.entries;
}

// Waits until the log holds count entries.
bool hasEntries(Log& log, int count)
{
    // Tests for equality, so a log that already holds more than count entries does not pass.
    return VkTest::waitUntil([&] { return entries(log).size() == count; });
}

} // namespace

class TestDBUIThread : public QObject {
    Q_OBJECT
private slots:
    void waitingTasksRunInQueueOrderWithoutAPause()
    {
        Log log;
        log.clock.start();
        CWQDBUIThread thread(3);
        // Long enough that a pause between the queued tasks could not go unseen.
        thread.setPauseMs(3000);
        QString text = QStringLiteral("a");
        thread.addTask(&record, &log, quint64(3), text, 0, QVariantMap { { QStringLiteral("n"), 1 } });
        // The first task must still log "3:a:1", which holds only if the queue keeps its own copy
        // of the text.
        text = QStringLiteral("changed after queueing");
        thread.addTask(
            &record, &log, quint64(3), QStringLiteral("b"), 0, QVariantMap { { QStringLiteral("n"), 2 } });
        thread.addTask(
            &record, &log, quint64(3), QStringLiteral("c"), 0, QVariantMap { { QStringLiteral("n"), 3 } });
        // Started only now, so that all three tasks are already waiting and form one burst.
        thread.start();
        QVERIFY(hasEntries(log, 3));
        QCOMPARE(entries(log), (QStringList { "3:a:1", "3:b:2", "3:c:3" }));
        // A single pause of 3000 ms between the tasks would already push the first and last time
        // too far apart.
        QVERIFY(log.times.at(2) - log.times.at(0) < 3000);
        thread.stop();
        QVERIFY(thread.wait(10000));
    }

    void aTaskAfterTheQueueRanEmptyWaitsForThePause()
    {
        Log log;
        log.clock.start();
        CWQDBUIThread thread(3);
        thread.setPauseMs(30);
        thread.start();
        thread.addTask(&record, &log, quint64(3), QStringLiteral("a"), 0, QVariantMap());
        QVERIFY(hasEntries(log, 1));
        thread.addTask(&record, &log, quint64(3), QStringLiteral("b"), 0, QVariantMap());
        QVERIFY(hasEntries(log, 2));
        // The second task was queued after the first had been logged, so the pause of 30 ms lies
        // between them. The bound of 25 leaves some room for timer rounding.
        QVERIFY(log.times.at(1) - log.times.at(0) >= 25);

        // A task queued while the thread waits runs at once.
        thread.addTask(&record, &log, quint64(3), QStringLiteral("d"), 0, QVariantMap());
        QVERIFY(hasEntries(log, 3));
        thread.stop();
        QVERIFY(thread.wait(2000));
    }

    void aKeyedTaskStillWaitingAnswersForItsRepeats()
    {
        Log log;
        log.clock.start();
        CWQDBUIThread thread(6);
        thread.setPauseMs(0);
        QSemaphore open;
        // Queued ahead of the keyed tasks to hold the thread, so that they pile up and their keys
        // stay in use.
        thread.addTask(&gate, &log, &open);
        thread.start();
        // Without this wait the gate could still be in the queue and be counted below.
        QVERIFY(VkTest::waitUntil([&] { return log.started.load() == 1; }));
        for (int n : { 1, 2, 3 })
            thread.addKeyedTask(QStringLiteral("row/x"), &record, &log, quint64(6), QStringLiteral("x"), 0,
                QVariantMap { { QStringLiteral("n"), n } });
        thread.addKeyedTask(QStringLiteral("row/y"), &record, &log, quint64(6), QStringLiteral("y"), 0,
            QVariantMap { { QStringLiteral("n"), 4 } });
        // The three row/x requests share one place and row/y takes another. The running gate is
        // not counted.
        QCOMPARE(thread.queuedCount(), 2);
        open.release();
        QVERIFY(hasEntries(log, 3));
        // The first request for a key wins: x is logged with n = 1, and the repeats with 2 and 3
        // leave no entry.
        QCOMPARE(entries(log), (QStringList { "6:gate:0", "6:x:1", "6:y:4" }));
        // Once taken, the key is free again.
        thread.addKeyedTask(QStringLiteral("row/x"), &record, &log, quint64(6), QStringLiteral("x"), 0,
            QVariantMap { { QStringLiteral("n"), 5 } });
        QVERIFY(hasEntries(log, 4));
        thread.stop();
        QVERIFY(thread.wait(2000));
    }

    void stopLetsTheRunningTaskFinishAndDropsTheRest()
    {
        Log log;
        log.clock.start();
        CWQDBUIThread thread(4);
        thread.setPauseMs(10);
        // The 400 ms sleep keeps this task running while stop() is called, with the second one
        // still queued behind it.
        thread.addTask(&record, &log, quint64(4), QStringLiteral("slow"), 400, QVariantMap());
        thread.addTask(&record, &log, quint64(4), QStringLiteral("never"), 0, QVariantMap());
        thread.start();
        // Stop only once the first task runs, however loaded the machine is.
        QVERIFY(VkTest::waitUntil([&] { return log.started.load() == 1; }));
        thread.stop();
        QVERIFY(thread.wait(2000));
        // The entry is written after the sleep, so finding it proves that the task was not cut
        // short.
        QCOMPARE(entries(log), QStringList { "4:slow:0" });
    }

    void stopWhileWaitingRunsNothing()
    {
        CWQDBUIThread thread(5);
        thread.start();
        // Gives the thread time to start and settle with an empty queue, so that stop() has to end
        // a waiting thread.
        QThread::msleep(20);
        thread.stop();
        QVERIFY(thread.wait(2000));
    }
};

VK_TEST_MAIN(TestDBUIThread)
#include "tst_dbuithread.moc"
