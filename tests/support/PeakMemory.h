#pragma once

#include <QByteArray>
#include <QFile>

// The resident memory the test's own process reached above where it stood when made: the
// kernel's high-water mark, reset for the process first. What a decode really held at its
// peak, whatever its allocator reports.
class PeakMemory {
public:
    PeakMemory()
    {
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        m_reset = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
        refs.close();
        m_start = field("VmRSS:");
    }
    // False where the mark cannot be reset: a figure would then be stale.
    bool measures() const { return m_reset; }
    qint64 aboveStart() const { return field("VmHWM:") - m_start; }

private:
    static qint64 field(const char* name)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    bool m_reset = false;
    qint64 m_start = 0;
};
