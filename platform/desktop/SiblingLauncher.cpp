/*
 * Runs one child process at a time and turns its QProcess signals into the launcher's own. start()
 * sets up the process and a one-shot timer; m_started then decides whether an error or a timeout
 * still counts as a failed launch. A non-null m_process means a launch is under way, and every
 * ending goes through release(), which clears it.
 */
#include "platform/desktop/SiblingLauncher.h"

#include <QFileInfo>
#include <QTimer>

SiblingLauncher::SiblingLauncher(QObject* parent)
    : QObject(parent)
{
}

SiblingLauncher::~SiblingLauncher()
{
    release();
}

bool SiblingLauncher::start(const QString& program, const QStringList& arguments, int startLimitMs)
{
    const QFileInfo info(program);
    if (m_process || !info.isFile() || !info.isExecutable())
        return false;
    m_started = false;
    m_process = new QProcess(this);
    m_process->setProgram(info.absoluteFilePath());
    m_process->setArguments(arguments);
    connect(m_process, &QProcess::started, this, [this] {
        m_started = true;
        m_startLimit->stop();
        emit started();
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (m_started) {
            emit errorOccurred(error);
            return;
        }
        // FailedToStart is not followed by finished(), so the cleanup has to happen here.
        if (error != QProcess::FailedToStart)
            return;
        // Releasing before the signal lets a connected slot call start() again at once.
        release();
        emit failed(error);
    });
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [this](int exitCode, QProcess::ExitStatus exitStatus) {
            release();
            emit finished(exitCode, exitStatus);
        });
    // The timer must exist before the process starts, because the started handler stops it.
    m_startLimit = new QTimer(this);
    m_startLimit->setSingleShot(true);
    connect(m_startLimit, &QTimer::timeout, this, &SiblingLauncher::onStartLimit);
    m_startLimit->start(startLimitMs);
    m_process->start(QIODevice::ReadWrite);
    return true;
}

bool SiblingLauncher::isRunning() const
{
    return m_process != nullptr;
}

qint64 SiblingLauncher::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void SiblingLauncher::kill(int waitMs)
{
    if (!m_process)
        return;
    // Disconnecting first keeps a requested end silent: neither finished() nor errorOccurred() is
    // emitted.
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(waitMs);
    release();
}

void SiblingLauncher::onStartLimit()
{
    if (!m_process || m_started)
        return;
    m_process->disconnect(this);
    m_process->kill();
    release();
    emit failed(QProcess::Timedout);
}

void SiblingLauncher::release()
{
    if (m_startLimit) {
        m_startLimit->deleteLater();
        m_startLimit = nullptr;
    }
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(100);
        }
        // Deletion is deferred because release() can run inside a signal of this very process.
        m_process->deleteLater();
        m_process = nullptr;
    }
}
