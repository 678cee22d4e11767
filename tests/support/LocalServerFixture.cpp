/*
 * Holds the platform server's data and runs a server on it, either as an object inside the test or
 * as a separate process. In-process, start() comes first: it creates the server and records the
 * port that restart() and recreate() listen on again, and startWeb() attaches an HTTP server to
 * it. The static methods need no fixture object and serve the client's settings and the separate
 * program.
 */
#include "support/LocalServerFixture.h"

#include "core/CWQSettingsGlobal.h"
#include "support/VkTest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

LocalServerFixture::LocalServerFixture(const QString& dataFile, int encryptType)
{
    // A data file that fails to load only warns here; the reason stays in error() until a later
    // failure replaces it.
    if (!m_data.load(dataFile, &m_error))
        qWarning().noquote() << "LocalServerFixture:" << m_error;
    if (encryptType >= 0)
        m_data.encryptType = encryptType;
}

LocalServerFixture::~LocalServerFixture()
{
    // The web services call into the server: the HTTP side goes first.
    m_http.reset();
    stop();
}

bool LocalServerFixture::start(quint16 port)
{
    // Port 0: the server binds one the system picks, and restarts keep it.
    m_server = std::make_unique<CWQLocalServer>(m_data);
    if (!m_server->listen(port, &m_error))
        return false;
    m_port = m_server->port();
    return true;
}

void LocalServerFixture::stop()
{
    // The server object stays, which is what lets restart() listen again.
    if (m_server)
        m_server->close();
}

bool LocalServerFixture::restart()
{
    return m_server && m_server->listen(m_port, &m_error);
}

bool LocalServerFixture::recreate()
{
    // The old server is destroyed before the new one listens, as both use the same port. The web
    // side is not brought back: call startWeb() again.
    m_http.reset();
    m_server.reset();
    m_server = std::make_unique<CWQLocalServer>(m_data);
    return m_server->listen(m_port, &m_error);
}

bool LocalServerFixture::startWeb()
{
    if (!m_server)
        return false;
    m_http = std::make_unique<CWQLocalHttpServer>(m_httpRoot.path());
    if (!m_http->listen(0, &m_error))
        return false;
    m_server->attachWeb(*m_http);
    return true;
}

QString LocalServerFixture::demoDataPath()
{
    return VkTest::sourcePath(QStringLiteral("tools/localserver/demo.json"));
}

QString LocalServerFixture::publicKeyPem()
{
    QFile file(VkTest::sourcePath(QStringLiteral("tools/localserver/keys/localserver_rsa_pub.pem")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

void LocalServerFixture::prepareClientSettings()
{
    CWQSettingsGlobal::instance()->load();
    CWQSettingsGlobal::instance()->setRsaPublicKey(publicKeyPem());
}

QString LocalServerFixture::programPath()
{
    return qEnvironmentVariable("VK_BINARY_DIR") + QStringLiteral("/tools/localserver/vokara-localserver");
}

quint16 LocalServerFixture::startProcess(
    QProcess& process, quint16 port, const QString& dataFile, const QStringList& extraArguments)
{
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(programPath(),
        QStringList { QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"), dataFile }
            + extraArguments);
    if (!process.waitForStarted(VkTest::kWaitLimitMs))
        return 0;
    // Output gathers here across reads, for the search and for the warning if the start fails.
    QString log;
    quint16 listening = 0;
    VkTest::waitUntil([&] {
        log += QString::fromUtf8(process.readAll());
        listening = reportedPort(log);
        return listening != 0 || process.state() != QProcess::Running;
    });
    // A program that named its port and then ended counts as not started.
    if (!listening || process.state() != QProcess::Running) {
        qWarning().noquote() << "the local server did not start:" << log;
        return 0;
    }
    return listening;
}

quint16 LocalServerFixture::reportedPort(const QString& log)
{
    static const QRegularExpression line(
        QStringLiteral("localserver: listening on 127\\.\\d+\\.\\d+\\.\\d+: (\\d+)"));
    const QRegularExpressionMatch match = line.match(log);
    return match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}
