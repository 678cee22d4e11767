/*
 * Takes a short text message from a second start of the program over a local socket and hands it
 * on as a signal. listen() probes the name before taking it over; after that newConnection()
 * admits sockets, readyRead() gathers their bytes and finish() judges them once the sender has
 * hung up. m_pending ties these steps together: a socket listed there may still deliver, and a
 * refusal or a timeout takes it off the list first, so that finish() then merely disposes of it.
 */
#include "shell/CMyServer.h"

#include "shell/CWQShellLog.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {
const QString kPrefix = QStringLiteral("dialogId=");

// The kernel supplies the peer's credentials, so the answer does not rest on anything the peer
// sends. If they cannot be read, the connection counts as foreign.
bool fromSameUser(QLocalSocket* socket)
{
    ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}
} // namespace

CMyServer::CMyServer(QObject* parent)
    : QObject(parent)
{
}

CMyServer::~CMyServer()
{
    delete m_server;
}

QString CMyServer::socketPath(const QString& name)
{
    // Qt keeps the runtime folder private to the user (mode 0700); a name alone would
    // put the socket in the shared temporary folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + name;
}

bool CMyServer::isRunning(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(name));
    if (!socket.waitForConnected(kProbeWaitMs))
        return false;
    socket.disconnectFromServer();
    socket.close();
    return true;
}

bool CMyServer::listen(const QString& name)
{
    if (isRunning(name))
        return false;
    delete m_server;
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(name);
    // A process that ended without cleaning up leaves its socket file behind, and listen() would
    // fail on it. The isRunning() probe has to come first: without it this line could take the
    // file away from a live server.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path))
        qCWarning(lcShell) << "single-instance server cannot listen:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &CMyServer::newConnection);
    return true;
}

void CMyServer::close()
{
    // A message still arriving is dropped whole, never delivered in part.
    for (QLocalSocket* socket : m_pending.keys()) {
        // abort() can emit disconnected(), which would run finish() on the bytes received so far,
        // so the signals are cut first.
        socket->disconnect(this);
        socket->abort();
    }
    m_pending.clear();
    // Accepted sockets are children of the server and are deleted with it.
    delete m_server;
    m_server = nullptr;
}

bool CMyServer::isHandOverMessage(const QString& message)
{
    if (!message.startsWith(kPrefix))
        return false;
    // fromUtf8() turns invalid bytes into U+FFFD, so that character marks a damaged message. The
    // scan starts at index 9, just behind the prefix: "dialogId=a1" passes, the same text with a
    // line break at its end does not.
    for (int i = kPrefix.size(); i < message.size(); ++i) {
        if (message.at(i).category() == QChar::Other_Control || message.at(i) == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

void CMyServer::newConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!fromSameUser(socket)) {
            qCWarning(lcShell) << "single-instance server refused a connection of another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_pending.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, &CMyServer::readyRead);
        // One message per connection: it is complete when the sender hangs up.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        // The time runs from the acceptance, not from the last byte received. With the socket as
        // context the timer lapses if the socket is deleted earlier.
        QTimer::singleShot(kIdleConnectionMs, socket, [this, socket] {
            m_pending.remove(socket);
            socket->abort();
        });
    }
}

void CMyServer::readyRead()
{
    if (auto* socket = qobject_cast<QLocalSocket*>(sender()))
        append(socket);
}

bool CMyServer::append(QLocalSocket* socket)
{
    if (!m_pending.contains(socket))
        return false;
    QByteArray& data = m_pending[socket];
    // Reading one byte past the limit is what reveals an oversized message. With 1000 bytes held,
    // at most 25 more are read; a total of 1025 is refused, 1024 is still accepted.
    data += socket->read(kMaxMessageBytes + 1 - data.size());
    if (data.size() <= kMaxMessageBytes)
        return true;
    qCWarning(lcShell) << "single-instance server refused a message over" << kMaxMessageBytes << "bytes";
    m_pending.remove(socket);
    socket->abort();
    return false;
}

void CMyServer::finish(QLocalSocket* socket)
{
    // The sender hangs up right after writing; what is still buffered belongs to the message.
    if (append(socket)) {
        const QByteArray data = m_pending.take(socket);
        const QString message = QString::fromUtf8(data);
        // An empty connection is a probe and says nothing.
        if (!data.isEmpty() && isHandOverMessage(message))
            emit newMessage(message);
        else if (!data.isEmpty())
            qCWarning(lcShell) << "single-instance server refused a malformed message";
    }
    socket->deleteLater();
}
