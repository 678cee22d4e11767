#include "XvfbServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

XvfbServer::~XvfbServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool XvfbServer::start(const QString& screen, int dpi)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty())
        return false;
    // Xvfb picks a free display itself and writes its number once it accepts clients, so
    // tests running side by side never meet on one server.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen };
    if (dpi > 0)
        arguments << QStringLiteral("-dpi") << QString::number(dpi);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray number;
    const QDeadlineTimer deadline(20000);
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
