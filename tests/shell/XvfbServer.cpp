/*
 * Runs an X server as a child process and learns from the server itself which display it took.
 * Each way of starting puts together its own arguments and goes through one launch, which waits
 * for the display number on the child's standard output. The display name is set only once that
 * number has arrived whole. The destructor ends the child, so the object has to outlive the
 * clients of its server.
 */
#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

XvfbServer::~XvfbServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        // Reaps the child after a kill; returns at once if it has already ended.
        m_process.waitForFinished(2000);
    }
}

bool XvfbServer::start(const QString& screen, int dpi)
{
    QStringList arguments { QStringLiteral("-screen"), QStringLiteral("0"), screen };
    if (dpi > 0)
        arguments << QStringLiteral("-dpi") << QString::number(dpi);
    return launch(QStringLiteral("Xvfb"), arguments);
}

bool XvfbServer::startNested(const QString& host, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), host);
    // DISPLAY names the host for the child alone; this process keeps its own.
    m_process.setProcessEnvironment(environment);
    return launch(QStringLiteral("Xephyr"), arguments);
}

bool XvfbServer::launch(const QString& name, const QStringList& serverArguments)
{
    const QString program = QStandardPaths::findExecutable(name);
    if (program.isEmpty())
        return false;
    // The server picks a free display itself and writes its number once it accepts clients, so
    // tests running side by side never meet on one server.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    const QStringList arguments = QStringList {
        QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")
    } + serverArguments;
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray number;
    const QDeadlineTimer deadline(20000);
    // The number may come in pieces: "9" and then "9\n" make ":99". A server that dies ends the
    // wait before the 20 seconds are over.
    while (!number.endsWith('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            number += m_process.readAllStandardOutput();
    }
    if (!number.endsWith('\n'))
        return false;
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

bool XvfbServer::startForThisProcess(const QString& screen)
{
    if (!start(screen))
        return false;
    qputenv("DISPLAY", m_display.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return true;
}
