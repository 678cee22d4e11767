/*
 * Routes Qt's messages through a handler that stores each text in one mutex-guarded list, which
 * counting and waiting search by substring.
 */
#include "support/LogWatch.h"

#include <QMutex>

namespace {

QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        // The lock ends with this block, so a slow previous handler holds up no reader of the
        // list.
        QMutexLocker lock(&g_mutex);
        g_lines.append(text);
    }
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

LogWatch::LogWatch()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
    g_previous = qInstallMessageHandler(collect);
}

LogWatch::~LogWatch()
{
    qInstallMessageHandler(g_previous);
    QMutexLocker lock(&g_mutex);
    g_previous = nullptr;
    g_lines.clear();
}

int LogWatch::count(const QStringList& parts) const
{
    QMutexLocker lock(&g_mutex);
    int n = 0;
    for (const QString& line : qAsConst(g_lines)) {
        // Stays true when parts is empty, so an empty list counts every line and waitFor succeeds
        // on the first one.
        bool all = true;
        for (const QString& part : parts)
            all = all && line.contains(part);
        n += all ? 1 : 0;
    }
    return n;
}

bool LogWatch::waitFor(const QStringList& parts, int timeoutMs) const
{
    return VkTest::waitUntil([&] { return count(parts) > 0; }, timeoutMs);
}
