/*
 * Reads the process's own counters from /proc/self on each call, keeping nothing between calls,
 * and waits by running short nested event loops.
 */
#include "bench/hostile_content/Probes.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

qint64 procField(const char* file, const QByteArray& field)
{
    QFile proc(QStringLiteral("/proc/self/") + QLatin1String(file));
    if (!proc.open(QIODevice::ReadOnly))
        return 0;
    // The first line with this prefix wins, so the colon belongs in field: "VmHWM:   1234 kB"
    // trims to "1234 kB" and gives 1234.
    for (const QByteArray& line : proc.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

long peakKilobytes()
{
    return procField("status", "VmHWM:");
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // If this fails, the old peak stays and a smaller case after it shows no growth.
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool runUntil(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // done is asked before the clock, so a condition already met returns true even with limitMs 0.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return true;
}
