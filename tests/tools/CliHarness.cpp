/*
 * Runs the local server and the command-line client as child processes and turns their output into
 * text and lines a test can wait on. Output is gathered by QProcess signal handlers, so the waits
 * go through VkTest::waitUntil, which keeps events moving. Both classes keep what was read across
 * restarts, with a cursor that a successful wait moves past its match. Tests therefore wait for
 * things in the order they are printed, while countLog() and matching() look at the whole record.
 */
#include "tools/CliHarness.h"

#include "core/CWQJsonReader.h"
#include "core/CWQJsonWriter.h"
#include "support/LocalServerFixture.h"
#include "support/VkTest.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <signal.h>

namespace {

QString binaryPath(const QString& relative)
{
    return qEnvironmentVariable("VK_BINARY_DIR") + QLatin1Char('/') + relative;
}

} // namespace

ServerProcess::ServerProcess()
{
    QDir().mkpath(statePath());
}

ServerProcess::~ServerProcess()
{
    if (m_process) {
        // A process held by SIGSTOP does not act on SIGTERM until it is continued, so without this
        // a paused server would sit out the 5 seconds and be killed.
        resume();
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(2000);
    }
}

bool ServerProcess::start(quint16 port)
{
    // Port 0 at the first start: the program binds one the system picks and names it in its
    // log; a restart asks for the same one again.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(
        m_process.get(), &QProcess::readyRead, [this] { m_log += QString::fromUtf8(m_process->readAll()); });
    QStringList arguments { QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
        VkTest::sourcePath(QStringLiteral("tools/localserver/demo.json")), QStringLiteral("--state"),
        statePath() };
    // m_log still holds earlier runs and the ports they reported; the search begins at this offset
    // so that a restart does not pick up an old one.
    const int logBefore = m_log.size();
    m_process->start(
        binaryPath(QStringLiteral("tools/localserver/vokara-localserver")), arguments + m_arguments);
    if (!m_process->waitForStarted(VkTest::kWaitLimitMs))
        return false;
    // The requested port is already in the arguments, so clearing the field loses nothing, and 0
    // can mean "not reported yet". The wait below also ends when the process exits, so a failed
    // start does not use up the whole limit.
    m_port = 0;
    VkTest::waitUntil([&] {
        m_port = LocalServerFixture::reportedPort(m_log.mid(logBefore));
        return m_port != 0 || m_process->state() != QProcess::Running;
    });
    return m_port != 0 && m_process->state() == QProcess::Running;
}

void ServerProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_log += QString::fromUtf8(m_process->readAll());
}

void ServerProcess::pause()
{
    if (m_process)
        ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void ServerProcess::resume()
{
    if (m_process)
        ::kill(pid_t(m_process->processId()), SIGCONT);
}

void ServerProcess::dropSessions()
{
    QFile::remove(statePath() + QStringLiteral("/sessions.json"));
}

void ServerProcess::control(const QString& line)
{
    if (m_process)
        m_process->write(line.toUtf8() + '\n');
}

bool ServerProcess::waitLog(const QString& text, int timeoutMs)
{
    int found = -1;
    const bool ok = VkTest::waitUntil(
        [&] {
            found = m_log.indexOf(text, m_logCursor);
            return found >= 0;
        },
        timeoutMs);
    // The cursor moves only on success: a 4-character text found at 10 sets it to 14, while a
    // time-out leaves it in place for the next search.
    if (ok)
        m_logCursor = found + text.size();
    return ok;
}

int ServerProcess::countLog(const QString& text) const
{
    return m_log.count(text);
}

CliProcess::CliProcess(const QString& name)
    : m_name(name)
{
}

CliProcess::~CliProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning)
        stop(5000);
}

bool CliProcess::start(quint16 serverPort, const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    // Kept apart from stdout, which is parsed as JSON lines, and appended so that a restart keeps
    // the earlier run's log.
    m_process->setStandardErrorFile(m_home.filePath(QStringLiteral("stderr.log")), QIODevice::Append);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { readLines(); });
    const QStringList common { QStringLiteral("--home"), m_home.path(), QStringLiteral("--server"),
        QStringLiteral("127.0.0.1:%1").arg(serverPort), QStringLiteral("--rsa-public-key"),
        VkTest::sourcePath(QStringLiteral("tools/localserver/keys/localserver_rsa_pub.pem")),
        QStringLiteral("--fast-timings") };
    m_process->start(programPath(), common + arguments);
    // Waiting for "ready" also moves the cursor past lines left unread from an earlier run in the
    // same home.
    return m_process->waitForStarted(5000) && !waitEvent(QStringLiteral("ready")).isEmpty();
}

QString CliProcess::programPath()
{
    return binaryPath(QStringLiteral("tools/vokara-cli/vokara-cli"));
}

void CliProcess::readLines()
{
    m_pending += m_process->readAllStandardOutput();
    // A read can end in the middle of a line. After {"a":1} with its newline and then {"b", one
    // line is parsed and {"b" stays in m_pending until the rest arrives.
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        QVariantMap map;
        if (CWQJsonReader::parseObject(line, &map))
            m_lines.append(map);
        else
            qWarning().noquote() << m_name << "printed a line that is no JSON object:" << line;
    }
}

void CliProcess::send(const QVariantMap& command)
{
    if (m_process)
        m_process->write(CWQJsonWriter::toJson(command) + '\n');
}

QVariantMap CliProcess::waitFor(const Match& match, int timeoutMs)
{
    QVariantMap found;
    VkTest::waitUntil(
        [&] {
            for (int i = m_cursor; i < m_lines.size(); ++i) {
                if (match(m_lines.at(i))) {
                    found = m_lines.at(i);
                    m_cursor = i + 1;
                    return true;
                }
            }
            // Gives up early once the program has ended and its output is read; the result is then
            // an empty map, as on a time-out.
            return m_process->state() == QProcess::NotRunning && m_process->bytesAvailable() == 0;
        },
        timeoutMs);
    return found;
}

CliProcess::Match CliProcess::event(const QString& name)
{
    // The name is captured by value because the returned matcher outlives this call.
    return [name](const QVariantMap& line) { return line.value(QStringLiteral("event")).toString() == name; };
}

QVariantMap CliProcess::waitEvent(const QString& name, int timeoutMs)
{
    return waitFor(event(name), timeoutMs);
}

QVariantMap CliProcess::waitUserStatus(int status, const QString& uPlatId, int timeoutMs)
{
    return waitFor(
        [&](const QVariantMap& line) {
            return line.value(QStringLiteral("event")).toString() == QLatin1String("user")
                && line.value(QStringLiteral("status")).toInt() == status
                && (uPlatId.isEmpty() || line.value(QStringLiteral("uPlatId")).toString() == uPlatId);
        },
        timeoutMs);
}

QVariantMap CliProcess::request(QVariantMap command, int timeoutMs)
{
    // Numbers run on across restarts, so a reply to an earlier command is not mistaken for this
    // one. They start at 1, as a reply without an id reads as 0.
    const int id = m_nextId++;
    command.insert(QStringLiteral("id"), id);
    send(command);
    return waitFor(
        [id](const QVariantMap& line) {
            return line.value(QStringLiteral("event")).toString() == QLatin1String("reply")
                && line.value(QStringLiteral("id")).toInt() == id;
        },
        timeoutMs);
}

QList<QVariantMap> CliProcess::matching(const Match& match) const
{
    // Processes no events, so it sees only what has been read in so far.
    QList<QVariantMap> out;
    for (const QVariantMap& line : m_lines) {
        if (match(line))
            out.append(line);
    }
    return out;
}

int CliProcess::stop(int timeoutMs)
{
    if (!m_process)
        return -1;
    send({ { QStringLiteral("cmd"), QStringLiteral("quit") } });
    // The program also sees the end of its input after the quit command.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(timeoutMs)) {
        m_process->kill();
        m_process->waitForFinished(2000);
        return -1;
    }
    // Takes in what was printed last, so matching() can still find it after the stop.
    readLines();
    return m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
}

QString CliProcess::errorLog() const
{
    QFile file(m_home.filePath(QStringLiteral("stderr.log")));
    // Only the last 4000 bytes, to keep a failure message short; empty when the file cannot be
    // opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}
