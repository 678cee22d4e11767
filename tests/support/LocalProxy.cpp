/*
 * Runs microsocks or tinyproxy as a child process on a loopback port, with a relay server of its
 * own in front. A client connects to the relay's port; each connection is counted, paired with a
 * new socket to the program's current port, and piped both ways. Because clients only ever learn
 * the relay's port, setCredentials can start the program again on another port behind it. The
 * relay works by signals, so it passes bytes only while its thread handles events.
 */
#include "support/LocalProxy.h"

#include "support/VkTest.h"

#include <QFile>
#include <QHostInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

// A port that was free a moment ago: the programs take a port number, not a bound socket.
quint16 freePort()
{
    // Port 0 makes the system pick one, and the probe gives it up on return. The result 0 means
    // nothing could be bound and costs startOnFreePort one attempt.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// Debian puts tinyproxy in /usr/sbin, which a user's PATH may lack.
QString programPath(const QString& program)
{
    const QString onPath = QStandardPaths::findExecutable(program);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(program, { QStringLiteral("/usr/sbin") })
                            : onPath;
}

// Pipes bytes from one socket to the other, each held delayMs, and the hang-up after them.
void pipe(QTcpSocket* from, QTcpSocket* to, int delayMs)
{
    // The receiving socket is the context of the connections and timers: once it is destroyed they
    // lapse, so no held bytes are written to a freed socket.
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to, delayMs] {
        const QByteArray bytes = from->readAll();
        if (delayMs <= 0)
            to->write(bytes);
        else
            QTimer::singleShot(delayMs, to, [to, bytes] { to->write(bytes); });
    });
    // The hang-up is held as long as the bytes, or it would overtake them: at 200 ms, bytes read
    // at 0 go out at 200 and a hang-up at 50 follows at 250.
    QObject::connect(from, &QTcpSocket::disconnected, to, [to, delayMs] {
        QTimer::singleShot(qMax(delayMs, 0), to, [to] { to->disconnectFromHost(); });
    });
    QObject::connect(from, &QTcpSocket::disconnected, from, &QObject::deleteLater);
}

// Pipes bytes both ways until either side hangs up.
void join(QTcpSocket* a, QTcpSocket* b, int delayMs)
{
    pipe(a, b, delayMs);
    pipe(b, a, delayMs);
}

} // namespace

LocalProxy::LocalProxy(Kind kind, const QString& user, const QString& password)
    : m_kind(kind)
    , m_user(user)
    , m_password(password)
    , m_relay(new QTcpServer(this))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(m_relay, &QTcpServer::newConnection, this, &LocalProxy::relay);
}

LocalProxy::~LocalProxy()
{
    m_relay->close();
    stopProgram();
}

void LocalProxy::stopProgram()
{
    // Asks first and kills after five seconds. When the program ended by itself, the last wait
    // returns at once.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LocalProxy::setCredentials(const QString& user, const QString& password)
{
    // The old program must be gone first: startProgram uses the same QProcess, which cannot start
    // while it runs.
    stopProgram();
    m_user = user;
    m_password = password;
    return startOnFreePort();
}

bool LocalProxy::start()
{
    // The program comes before the relay, so that no client is accepted before m_programPort is
    // known.
    if (!startOnFreePort())
        return false;
    if (m_relay->listen(QHostAddress::LocalHost, 0))
        return true;
    m_error = m_relay->errorString();
    return false;
}

bool LocalProxy::startOnFreePort()
{
    // Another process may take the port between the look-up and the program's bind: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freePort();
        if (port && startProgram(port)) {
            m_programPort = port;
            return true;
        }
    }
    return false;
}

bool LocalProxy::startProgram(quint16 port)
{
    const QString program = m_kind == Socks5 ? QStringLiteral("microsocks") : QStringLiteral("tinyproxy");
    const QString path = programPath(program);
    if (path.isEmpty()) {
        m_error = program + QStringLiteral(" is not installed (scripts/setup --tests installs it)");
        return false;
    }
    QStringList arguments;
    if (m_kind == Socks5) {
        arguments = QStringList { QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
            QString::number(port), QStringLiteral("-u"), m_user, QStringLiteral("-P"), m_password };
    } else {
        // Written afresh at each start, which is how a new port and new credentials reach
        // tinyproxy.
        const QString config = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = file.errorString();
            return false;
        }
        // The three strings go in by one arg call, so a "%1" inside a password is not taken for a
        // placeholder.
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nMaxClients 100\nLogLevel Connect\n"
                                  "LogFile \"%2\"\nBasicAuth %3 %4\n")
                       .arg(port)
                       .arg(m_dir.filePath(QStringLiteral("tinyproxy.log")), m_user, m_password)
                       .toUtf8());
        file.close();
        // With -d tinyproxy stays in the foreground, so m_process watches the proxy itself.
        arguments = QStringList { QStringLiteral("-d"), QStringLiteral("-c"), config };
    }
    m_process.start(path, arguments);
    if (!m_process.waitForStarted(VkTest::kWaitLimitMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // Listening once a connection is taken; a program that could not bind ends.
    const bool listening = VkTest::waitUntil([&] {
        // A program that ended also stops the wait, hence the second look at its state below.
        if (m_process.state() != QProcess::Running)
            return true;
        // The probe goes straight to the program, past the relay, and so is not counted in
        // connections().
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    });
    if (listening && m_process.state() == QProcess::Running)
        return true;
    m_error = program + QStringLiteral(" did not listen: ") + QString::fromLocal8Bit(m_process.readAll());
    m_process.kill();
    m_process.waitForFinished(5000);
    return false;
}

QNetworkProxy LocalProxy::proxy(const QString& user, const QString& password) const
{
    // The port is the relay's, so this is of use only after start().
    QNetworkProxy proxy(m_kind == Socks5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
        QStringLiteral("127.0.0.1"), m_relay->serverPort());
    if (!user.isEmpty())
        proxy.setUser(user);
    if (!password.isEmpty())
        proxy.setPassword(password);
    return proxy;
}

void LocalProxy::relay()
{
    while (QTcpSocket* client = m_relay->nextPendingConnection()) {
        ++m_connections;
        // Both ends go with the relay at the latest.
        client->setParent(this);
        auto* upstream = new QTcpSocket(this);
        // Otherwise the socket would follow an application-wide proxy, which could be this very
        // relay.
        upstream->setProxy(QNetworkProxy::NoProxy);
        join(client, upstream, m_delayMs);
        // The pipes are joined already; what the client sends while this connects waits in the
        // socket's write buffer.
        upstream->connectToHost(QHostAddress::LocalHost, m_programPort);
    }
}

void LocalProxy::addKinds()
{
    // The kind travels as a plain int; VK_LOCAL_PROXY casts it back.
    QTest::addColumn<int>("kind");
    QTest::newRow("SOCKS5") << int(Socks5);
    QTest::newRow("HTTP") << int(Http);
}

QString LocalProxy::loopbackHostName()
{
    const QString name = QHostInfo::localHostName();
    if (name.isEmpty() || name == QLatin1String("localhost") || name.startsWith(QLatin1String("localhost.")))
        return QString();
    for (const QHostAddress& address : QHostInfo::fromName(name).addresses()) {
        if (address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return name;
    }
    return QString();
}
