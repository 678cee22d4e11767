// The local-query thread: queued tasks run in order, with their arguments as queued.
#include "store/CWQDBUIThread.h"
#include "support/VkTest.h"

#include <QElapsedTimer>

#include <atomic>

namespace {

struct Log {
    QMutex mutex;
    QStringList entries;
    QList<qint64> times;
    QElapsedTimer clock;
    std::atomic<int> started { 0 };
};

void record(Log* log, quint64 plat, const QString& text, int sleepMs, QVariantMap extra)
{
    ++log->started;
    QThread::msleep(ulong(sleepMs));
    QMutexLocker locker(&log->mutex);
    log->entries
        << QStringLiteral("%1:%2:%3").arg(plat).arg(text).arg(extra.value(QStringLiteral("n")).toInt());
    log->times << log->clock.elapsed();
}

QStringList entries(Log& log)
{
    QMutexLocker locker(&log.mutex);
    return log.entries;
}

} // namespace

class TestDBUIThread : public QObject {
    Q_OBJECT
private slots:
    void tasksRunInQueueOrderWithTheirPause()
    {
        Log log;
        log.clock.start();
        CWQDBUIThread thread(3);
        thread.setPauseMs(30);
        QString text = QStringLiteral("a");
        thread.addTask(&record, &log, quint64(3), text, 0, QVariantMap { { QStringLiteral("n"), 1 } });
        text = QStringLiteral("changed after queueing");
        thread.addTask(
            &record, &log, quint64(3), QStringLiteral("b"), 0, QVariantMap { { QStringLiteral("n"), 2 } });
        thread.addTask(
            &record, &log, quint64(3), QStringLiteral("c"), 0, QVariantMap { { QStringLiteral("n"), 3 } });
        thread.start();
        QVERIFY(VkTest::waitUntil([&] { return entries(log).size() == 3; }));
        QCOMPARE(entries(log), (QStringList { "3:a:1", "3:b:2", "3:c:3" }));
        QVERIFY(log.times.at(1) - log.times.at(0) >= 25);
        QVERIFY(log.times.at(2) - log.times.at(1) >= 25);

        // A task queued while the thread waits runs at once.
        thread.addTask(&record, &log, quint64(3), QStringLiteral("d"), 0, QVariantMap());
        QVERIFY(VkTest::waitUntil([&] { return entries(log).size() == 4; }));
        thread.stop();
        QVERIFY(thread.wait(2000));
    }

    void stopLetsTheRunningTaskFinishAndDropsTheRest()
    {
        Log log;
        log.clock.start();
        CWQDBUIThread thread(4);
        thread.setPauseMs(10);
        thread.addTask(&record, &log, quint64(4), QStringLiteral("slow"), 400, QVariantMap());
        thread.addTask(&record, &log, quint64(4), QStringLiteral("never"), 0, QVariantMap());
        thread.start();
        // Stop only once the first task runs, however loaded the machine is.
        QVERIFY(VkTest::waitUntil([&] { return log.started.load() == 1; }));
        thread.stop();
        QVERIFY(thread.wait(2000));
        QCOMPARE(entries(log), QStringList { "4:slow:0" });
    }

    void stopWhileWaitingRunsNothing()
    {
        CWQDBUIThread thread(5);
        thread.start();
        QThread::msleep(20);
        thread.stop();
        QVERIFY(thread.wait(2000));
    }
};

VK_TEST_MAIN(TestDBUIThread)
#include "tst_dbuithread.moc"
