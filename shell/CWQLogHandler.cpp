#include "shell/CWQLogHandler.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {
QString g_logPath;
QMutex g_logLock;
} // namespace

void CWQLogHandler::install(const QString& logPath)
{
    {
        QMutexLocker locker(&g_logLock);
        g_logPath = logPath;
    }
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
    QFile file(g_logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(entry);
}
