/*
 * Writes Qt's messages to a log file whose paths and size bound are kept in globals behind one
 * mutex. install() sets them and hooks in logMessageHandler(), which formats each message and
 * appends it through CWQLogFile.
 */
#include "shell/CWQLogHandler.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {
QByteArray g_logPath;
QByteArray g_previousPath;
qint64 g_maxBytes = CWQLogFile::kMaxBytes;
// Not recursive: code that runs while it is held must not log through Qt, or the handler would
// wait for itself.
QMutex g_logLock;
} // namespace

void CWQLogHandler::install(const QString& logPath, qint64 maxBytes)
{
    {
        QMutexLocker locker(&g_logLock);
        g_logPath = QFile::encodeName(logPath);
        g_previousPath = QFile::encodeName(logPath + QStringLiteral(".1"));
        g_maxBytes = maxBytes;
    }
    // Hooked in only after the paths are set, so the first message already finds them.
    qInstallMessageHandler(logMessageHandler);
}

QString CWQLogHandler::formatEntry(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const char* format = nullptr;
    switch (type) {
    case QtDebugMsg:
        format = "Debug: %1 (%2:%3)\n";
        break;
    case QtWarningMsg:
        format = "Warning: %1 (%2:%3)\n";
        break;
    case QtCriticalMsg:
        format = "Critical: %1 (%2:%3)\n";
        break;
    case QtFatalMsg:
        format = "Fatal: %1 (%2:%3)\n";
        break;
    case QtInfoMsg:
        return QString();
    }
    return QString::fromLatin1(format).arg(text).arg(context.line).arg(QString::fromUtf8(context.function));
}

void CWQLogHandler::logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QByteArray entry = (formatEntry(type, context, text) + QLatin1Char('\n')).toUtf8();
    // Whole entries, one at a time, from every thread.
    QMutexLocker locker(&g_logLock);
    if (!g_logPath.isEmpty()) {
        const int end = entry.size();
        CWQLogFile::appendBounded(
            g_logPath.constData(), g_previousPath.constData(), entry.constData(), &end, 1, g_maxBytes);
    }
}
