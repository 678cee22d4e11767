/*
 * Answers HTTP requests on loopback from a thread of its own and records them for tests to
 * inspect. The bytes of a connection gather in a buffer until a request is whole; answer() then
 * looks its path up among routes, pages and mounted files, and serveFile() sends a file from disk,
 * bent by the fault set for that path. The setup and query methods run on the caller's thread and
 * share the tables and the request list with the server thread under m_mutex. baseUrl() is usable
 * only after listen() has succeeded, since that sets the port.
 */
#include "tools/localserver/CWQLocalHttpServer.h"
#include "tools/localserver/CWQLocalLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

constexpr int kMaxRequestHead = 65536;
// Larger bodies are read from the file as the socket drains.
constexpr qint64 kMaxBufferedBody = 16 * 1024 * 1024;
constexpr qint64 kStreamChunk = 256 * 1024;

QPair<QByteArray, QByteArray> field(const QByteArray& name, const QByteArray& value)
{
    return qMakePair(name, value);
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Status";
    }
}

// "bytes=a-b" or "bytes=a-"; false when the value is not one such range.
bool parseRange(const QByteArray& value, qint64 size, qint64* first, qint64* last)
{
    if (!value.startsWith("bytes="))
        return false;
    const QByteArray spec = value.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    // A dash at position 0 means a suffix range such as "bytes=-500", which is refused like a
    // missing dash.
    if (dash <= 0)
        return false;
    bool ok = false;
    *first = spec.left(dash).toLongLong(&ok);
    if (!ok)
        return false;
    // With size 1000, "900-" gives 900 to 999, and "900-5000" is cut to the same. A list such as
    // "0-99,200-299" fails, because "99,200-299" is not a number.
    const QByteArray end = spec.mid(dash + 1);
    *last = end.isEmpty() ? size - 1 : end.toLongLong(&ok);
    // The order is checked before the cut to size, so "1000-2000" of a 1000-byte file returns true
    // with first 1000 and last 999. The caller has to compare first with size itself.
    if (!ok || *last < *first)
        return false;
    *last = qMin(*last, size - 1);
    return true;
}

} // namespace

CWQLocalHttpServer::CWQLocalHttpServer(const QString& rootPath, QObject* parent)
    : QObject(parent)
    , m_root(QDir(rootPath).absolutePath())
    , m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("localhttp"));
    m_thread->start();
}

CWQLocalHttpServer::~CWQLocalHttpServer()
{
    // Set first: a route waiting in callOn() sees it within about 20 ms and returns, which frees
    // the server thread for the blocking delete below. Otherwise both threads could wait for each
    // other.
    m_stopping = true;
    // Deleted on its own thread, as Qt requires for an object with live sockets; the accepted
    // sockets are its children and go with it.
    if (m_server)
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

// Each object gets one try: m_server is kept even when listening fails, so the destructor can
// delete it on its thread, and a second call returns false with error untouched.
bool CWQLocalHttpServer::listen(quint16 port, QString* error)
{
    if (m_server)
        return false;
    bool ok = false;
    QString reason;
    auto* server = new QTcpServer;
    server->moveToThread(m_thread);
    // Blocking, so the lambda may write to the locals of this frame by reference. Calling listen()
    // from the server thread itself would deadlock here.
    QMetaObject::invokeMethod(
        server,
        [&] {
            ok = server->listen(QHostAddress::LocalHost, port);
            reason = server->errorString();
            connect(server, &QTcpServer::newConnection, server, [this] { onNewConnection(); });
        },
        Qt::BlockingQueuedConnection);
    m_server = server;
    if (!ok) {
        if (error)
            *error = reason;
        return false;
    }
    m_port = server->serverPort();
    qCInfo(lcLocalServer) << "localserver: http on 127.0.0.1:" << m_port << "root:" << m_root;
    return true;
}

// Blocks the calling thread until the work has run, so context must live on a different thread
// with a running event loop. Meanwhile the server thread handles no other connection.
CWQLocalHttpServer::Response CWQLocalHttpServer::callOn(
    QObject* context, std::function<Response()> work) const
{
    struct Call {
        QSemaphore done;
        Response response;
    };
    // Shared with the queued lambda: after an early 503 the work may still run, and it needs a
    // place to store its result.
    auto call = std::make_shared<Call>();
    QMetaObject::invokeMethod(
        context,
        [call, work = std::move(work)] {
            call->response = work();
            call->done.release();
        },
        Qt::QueuedConnection);
    while (!call->done.tryAcquire(1, 20)) {
        if (m_stopping)
            return Response { 503, QByteArray("stopping"), "text/plain" };
    }
    return call->response;
}

QString CWQLocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void CWQLocalHttpServer::addRedirect(const QString& path, const QString& location, int status)
{
    QMutexLocker lock(&m_mutex);
    m_pages.insert(path, Page { status, QByteArray("redirect"), location });
}

void CWQLocalHttpServer::addPage(const QString& path, const QByteArray& body, int status)
{
    QMutexLocker lock(&m_mutex);
    m_pages.insert(path, Page { status, body, QString() });
}

void CWQLocalHttpServer::addFile(const QString& path, const QString& filePath)
{
    QMutexLocker lock(&m_mutex);
    m_files.insert(path, filePath);
}

void CWQLocalHttpServer::setFault(const QString& path, Fault fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults.insert(path, fault);
}

void CWQLocalHttpServer::addRoute(const QString& path, Route route)
{
    QMutexLocker lock(&m_mutex);
    m_routes.insert(path, std::move(route));
}

QList<CWQLocalHttpServer::Request> CWQLocalHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

int CWQLocalHttpServer::requestCount(const QString& path) const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    for (const Request& r : m_requests) {
        // The query does not count: a request for "/a?x=1" is one for "/a".
        if (QUrl(QString::fromLatin1(r.target)).path() == path)
            ++n;
    }
    return n;
}

void CWQLocalHttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

void CWQLocalHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // One read may hold several requests or only part of one; what is left over stays in
            // the buffer for the next readyRead.
            for (;;) {
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0) {
                    if (buffer->size() > kMaxRequestHead)
                        socket->abort();
                    return;
                }
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                Request request;
                request.method = first.value(0);
                request.target = first.value(1);
                for (int i = 1; i < lines.size(); ++i) {
                    const int colon = lines.at(i).indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                            lines.at(i).mid(colon + 1).trimmed());
                }
                // A missing length counts as 0. With the blank line found at 60 and a length of
                // 10, the request is whole at 74 bytes; until then nothing is removed from the
                // buffer.
                const int length = request.headers.value("content-length").toInt();
                if (buffer->size() < end + 4 + length)
                    return;
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                {
                    // Recorded before the answer goes out, so a client that has its answer can
                    // count on finding the request in requests().
                    QMutexLocker lock(&m_mutex);
                    m_requests.append(request);
                }
                answer(socket, request);
            }
        });
    }
}

// A route wins over a page, a page over the plain "OK" for a POST, and a mounted file over the
// root folder. The first three hand the fault to makeHeader() only, so just LowerCaseHeaders
// changes them.
void CWQLocalHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    const QUrl url(QString::fromLatin1(request.target));
    const QString path = url.path(QUrl::FullyDecoded);
    Page page;
    bool hasPage = false;
    Fault fault = NoFault;
    Route route;
    QString mounted;
    {
        // Copies are taken so that the lock is free before the route runs: a route may call
        // methods that take m_mutex, which is not recursive, or wait for a thread that does.
        QMutexLocker lock(&m_mutex);
        mounted = m_files.value(path);
        hasPage = m_pages.contains(path);
        page = m_pages.value(path);
        fault = m_faults.value(path, NoFault);
        route = m_routes.value(path);
    }
    QList<QPair<QByteArray, QByteArray>> fields;
    if (route) {
        const Response response = route(request);
        fields.append(field("Content-Type", response.contentType));
        fields.append(field("Content-Length", QByteArray::number(response.body.size())));
        socket->write(makeHeader(response.status, fields, fault));
        socket->write(response.body);
        return;
    }
    if (hasPage) {
        if (!page.location.isEmpty())
            fields.append(field("Location", page.location.toUtf8()));
        fields.append(field("Content-Length", QByteArray::number(page.body.size())));
        socket->write(makeHeader(page.status, fields, fault));
        socket->write(page.body);
        return;
    }
    if (request.method == "POST") {
        fields.append(field("Content-Length", "2"));
        socket->write(makeHeader(200, fields, fault));
        socket->write("OK");
        return;
    }
    if (!mounted.isEmpty()) {
        serveFile(socket, request, mounted, fault);
        return;
    }
    // cleanPath() resolves ".." before the prefix test. With root "/srv/w", "/../w2/a" becomes
    // "/srv/w2/a", which fails to match because of the slash after the root; the empty path then
    // gives a 404.
    const QString filePath = QDir::cleanPath(m_root + QLatin1Char('/') + path);
    // Only files inside the root are served.
    serveFile(socket, request, filePath.startsWith(m_root + QLatin1Char('/')) ? filePath : QString(), fault);
}

void CWQLocalHttpServer::serveFile(
    QTcpSocket* socket, const Request& request, const QString& filePath, Fault fault)
{
    QFile file(filePath);
    QList<QPair<QByteArray, QByteArray>> fields;
    if (filePath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        fields.append(field("Content-Length", "9"));
        socket->write(makeHeader(404, fields, fault));
        socket->write("not found");
        return;
    }
    const qint64 size = file.size();
    // An empty file gives last -1 and so a length of 0; a range such as "bytes=0-" on it is
    // answered 416.
    qint64 first = 0;
    qint64 last = size - 1;
    int status = 200;
    const QByteArray range = request.headers.value("range");
    if (!range.isEmpty() && fault != IgnoreRange) {
        if (!parseRange(range, size, &first, &last) || first >= size) {
            fields.append(field("Content-Range", "bytes */" + QByteArray::number(size)));
            fields.append(field("Content-Length", "0"));
            socket->write(makeHeader(416, fields, fault));
            return;
        }
        status = 206;
        // 10-19 becomes 11-19, and Content-Range and Content-Length follow; a one-byte range
        // cannot shift and stays as asked.
        if (fault == WrongRange)
            first = qMin(first + 1, last);
        fields.append(field("Content-Range",
            "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                + QByteArray::number(size)));
    }
    fields.append(field("Accept-Ranges", "bytes"));
    fields.append(field("Content-Length", QByteArray::number(last - first + 1)));
    const QByteArray head = makeHeader(status, fields, fault);
    // The header already announces the full length, so the client is left waiting on an open
    // connection with Stall and is cut off with DropAfterHeader.
    if (fault == Stall || fault == DropAfterHeader) {
        socket->write(head);
        if (fault == DropAfterHeader) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    // Decided before the faults below, so ExtraBytes, Slow and SplitHeader act only on bodies of
    // up to 16 MiB.
    if (last - first + 1 > kMaxBufferedBody) {
        socket->write(head);
        streamFile(socket, filePath, first, last - first + 1);
        return;
    }
    file.seek(first);
    QByteArray body = file.read(last - first + 1);
    // Content-Length was fixed earlier, so these bytes go beyond what the header announces.
    if (fault == ExtraBytes)
        body.append(QByteArray(50, 'x'));

    switch (fault) {
    case Slow:
        socket->write(head);
        // About 200 KB/s: slow enough that a test's pause or stop comes first, even on a busy machine.
        sendInPieces(socket, body, 2048);
        return;
    case SplitHeader:
        sendInPieces(socket, head + body, 7);
        return;
    default:
        socket->write(head + body);
    }
}

// The callers put a Content-Length into fields each time, because on a kept-alive connection the
// client finds the end of a body by it.
QByteArray CWQLocalHttpServer::makeHeader(
    int status, const QList<QPair<QByteArray, QByteArray>>& fields, Fault fault)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& field : fields)
        head += (fault == LowerCaseHeaders ? field.first.toLower() : field.first) + ": " + field.second
            + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    return head;
}

// Returns at once and sends from the event loop. The timer is a child of the socket and dies with
// it, or removes itself on the first tick that finds no data left or no open connection.
void CWQLocalHttpServer::sendInPieces(QTcpSocket* socket, QByteArray data, int pieceSize)
{
    // One piece every 10 ms: a header arrives split, a body slowly enough to pause it.
    auto* timer = new QTimer(socket);
    auto rest = std::make_shared<QByteArray>(std::move(data));
    connect(timer, &QTimer::timeout, socket, [socket, timer, rest, pieceSize] {
        if (rest->isEmpty() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->deleteLater();
            return;
        }
        socket->write(rest->left(pieceSize));
        socket->flush();
        rest->remove(0, pieceSize);
    });
    timer->start(10);
}

void CWQLocalHttpServer::streamFile(QTcpSocket* socket, const QString& path, qint64 from, qint64 length)
{
    // Opened anew, because the QFile in serveFile() closes when that returns. The header is
    // already written, so a failure can only abort the connection, not become a 404.
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || !file->seek(from)) {
        socket->abort();
        return;
    }
    auto left = std::make_shared<qint64>(length);
    auto feed = [socket, file, left] {
        // Runs once directly and then after each bytesWritten, so reading keeps pace with the
        // client and less than 512 KiB waits in the socket. When left reaches 0, later calls do
        // nothing.
        while (*left > 0 && socket->bytesToWrite() < kStreamChunk) {
            const QByteArray chunk = file->read(qMin(*left, kStreamChunk));
            // Nothing more can be read although bytes are still owed, for example because the file
            // was shortened, so the announced length cannot be met.
            if (chunk.isEmpty()) {
                socket->abort();
                return;
            }
            socket->write(chunk);
            *left -= chunk.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, feed);
    feed();
}
