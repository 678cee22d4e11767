/*
 * Fetches a whole file or one byte range over plain HTTP, blocking on a socket that may stay open
 * between requests. request() repeats requestOnce() over redirects; requestOnce() gets a
 * connection from ensureConnected(), sends the GET, lets readHeader() stop exactly where the body
 * starts and checks the answer. get() then copies the body from the same socket. m_bodyLeft ties
 * these steps together: the answer's header sets it, get() counts it down, and ensureConnected()
 * reuses the socket only when it is 0.
 */
#include "protocol/CWQHttp.h"

#include "core/CWQUtil.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/ProtocolLog.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QTcpSocket>

namespace {

constexpr int kWaitSliceMs = 100;
// get() looks at the stop flags after each chunk, so this also bounds how much is still copied
// once a stop is requested.
constexpr int kChunk = 1024;

const char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/33.0.1750.146 Safari/537.36";

// The value of a header field, names compared without case; null when missing.
QByteArray headerValue(const QByteArray& header, const QByteArray& name)
{
    const QList<QByteArray> lines = header.split('\n');
    // Starts at 1 to skip the status line. The first field with a matching name wins, and trimming
    // drops the '\r' that the split leaves.
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const int colon = line.indexOf(':');
        // Passes over the blank line that ends the header and lines without a field name.
        if (colon <= 0)
            continue;
        if (line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

CWQHttp::CWQHttp(QObject* parent)
    : QObject(parent)
{
}

CWQHttp::~CWQHttp()
{
    if (m_socket) {
        m_socket->abort();
        delete m_socket;
    }
}

void CWQHttp::close()
{
    if (!m_socket)
        return;
    m_socket->close();
    // Deleted at once: the worker threads that use this client run no event loop.
    delete m_socket;
    m_socket = nullptr;
    m_connectedHost.clear();
    m_connectedPort = -1;
    // Leaves no remainder of the old answer to be counted against the next connection.
    m_bodyLeft = 0;
}

bool CWQHttp::stopRequested() const
{
    return m_stopped.load() || (m_externalStop && m_externalStop->load());
}

CWQHttp::WaitResult CWQHttp::waitForData(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Short slices, so that a stop request is seen within a tenth of a second.
    while (timer.elapsed() < timeoutMs) {
        if (stopRequested())
            return WaitStopped;
        if (m_socket->waitForReadyRead(kWaitSliceMs))
            return WaitData;
        // Bytes can be buffered although the wait failed, for instance when the peer sent its last
        // data and closed. Testing this before the state lets them be read before the close is
        // reported.
        if (m_socket->bytesAvailable() > 0)
            return WaitData;
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return WaitClosed;
    }
    return WaitTimeout;
}

int CWQHttp::request(qint64 from, qint64 to)
{
    // A setStopped(true) made before this call is therefore lost, while the external flag still
    // counts.
    m_stopped.store(false);
    // Hops 0 to 5 allow six GETs. A redirect in the sixth answer still changes url but is not
    // requested.
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        const int result = requestOnce(from, to);
        if (result != 1)
            return result;
        // Location may be relative, so it is resolved against the address that sent it. url keeps
        // the final target, and later requests start there.
        QUrl target = url.resolved(QUrl(location));
        location.clear();
        // The redirect's own body is unread and m_bodyLeft does not count it, so ensureConnected()
        // could not tell that this socket is out of step.
        close();
        url = target;
        qCDebug(lcProtocol) << "_url:" << CWQUtil::addressForLog(url) << ", nFrom:" << from << ", nTo:" << to
                            << ", nStateNumber:" << m_status;
    }
    qCDebug(lcProtocol) << "CWQHttp: more than" << kMaxRedirects << "redirects, giving up at"
                        << CWQUtil::addressForLog(url);
    return -1;
}

bool CWQHttp::ensureConnected()
{
    const QString host = url.host(QUrl::FullyEncoded);
    const int port = url.port(80);
    // An answer whose body was not read to its end leaves the stream out of step.
    if (m_socket
        && (m_socket->state() != QAbstractSocket::ConnectedState || m_bodyLeft != 0 || host != m_connectedHost
            || port != m_connectedPort))
        close();
    if (m_socket)
        return true;
    m_socket = new QTcpSocket;
    CWQNetworkProxy::awaitStoredPassword();
    m_socket->connectToHost(host, quint16(port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!m_socket->waitForConnected(kWaitMs)) {
        if (m_socket->error() == QAbstractSocket::SocketTimeoutError)
            qCDebug(lcProtocol) << "waitForConnected time out";
        else
            qCDebug(lcProtocol) << "CWQHttp connect failed:" << m_socket->errorString()
                                << CWQUtil::addressForLog(url);
        close();
        return false;
    }
    // Recorded only after success, since these two decide whether a later request may reuse the
    // socket.
    m_connectedHost = host;
    m_connectedPort = port;
    return true;
}

// 0: usable answer, 1: redirect to follow (location set), -1: failure.
int CWQHttp::requestOnce(qint64 from, qint64 to)
{
    m_status = 0;
    m_totalLength = -1;
    contentLength = 0;
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.path().isEmpty())
        return -1;
    if (from >= 0 && to < from)
        return -1;

    QByteArray text = "GET "
        + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment) + " HTTP/1.1\r\n";
    text += "Host:" + url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port(80) != 80)
        text += ':' + QByteArray::number(url.port());
    text += "\r\nAccept:*/*\r\nUser-Agent:";
    text += kUserAgent;
    text += "\r\nConnection:Keep-Alive\r\n";
    // Both ends are inclusive: 0-1023 asks for 1024 bytes.
    if (from >= 0)
        text += "Range: bytes=" + QByteArray::number(from) + '-' + QByteArray::number(to) + "\r\n";
    text += "\r\n";

    if (!ensureConnected())
        return -1;
    if (m_socket->write(text) != text.size() || !m_socket->waitForBytesWritten(kWaitMs)) {
        qCDebug(lcProtocol) << "socket write size error";
        close();
        return -1;
    }

    // A failed read gives -1, which matches neither branch below and ends in the close at the
    // bottom.
    m_status = readHeader();
    if (m_status >= 200 && m_status < 300) {
        const QByteArray encoding = headerValue(m_header, "Transfer-Encoding");
        bool lengthOk = false;
        const QByteArray lengthText = headerValue(m_header, "Content-Length");
        const qint64 length = lengthText.toLongLong(&lengthOk);
        contentLength = lengthOk && length >= 0 ? length : 0;
        // -1 keeps an unknown length apart from an announced empty body, which contentLength shows
        // as 0 in both cases.
        m_bodyLeft = lengthOk && length >= 0 ? length : -1;
        // get() copies raw bytes, so a chunked body would put its chunk sizes into the output.
        if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) {
            qCDebug(lcProtocol) << "CWQHttp: body encoding not supported:" << encoding;
        } else if (from < 0 || acceptRange(headerValue(m_header, "Content-Range"), from, to)) {
            return 0;
        }
    } else if (isRedirect(m_status)) {
        location = QString::fromUtf8(headerValue(m_header, "Location"));
        if (!location.isEmpty())
            return 1;
    }
    close();
    logAnswer(from, to);
    return -1;
}

bool CWQHttp::acceptRange(const QByteArray& contentRange, qint64 from, qint64 to)
{
    if (m_status == 200) {
        // A server without ranges answers with the whole file: usable only when that
        // file is exactly the range asked for, never for a block in the middle.
        if (from == 0 && contentLength == to + 1 && m_bodyLeft >= 0)
            return true;
        qCDebug(lcProtocol) << "CWQHttp: 200 to a ranged request refused, range:" << from << to
                            << "length:" << contentLength;
        return false;
    }
    if (m_status != 206) {
        qCDebug(lcProtocol) << "CWQHttp: status" << m_status << "to a ranged request refused";
        return false;
    }
    // "bytes first-last/total", total may be "*".
    QByteArray value = contentRange.trimmed();
    bool ok = value.toLower().startsWith("bytes ");
    value = value.mid(6).trimmed();
    const int dash = value.indexOf('-');
    const int slash = value.indexOf('/');
    qint64 first = -1, last = -1, total = -1;
    if (ok && dash > 0 && slash > dash) {
        // c starts true so that a total of "*" passes and leaves total at -1.
        bool a = false, b = false, c = true;
        first = value.left(dash).trimmed().toLongLong(&a);
        last = value.mid(dash + 1, slash - dash - 1).trimmed().toLongLong(&b);
        const QByteArray totalText = value.mid(slash + 1).trimmed();
        if (totalText != "*")
            total = totalText.toLongLong(&c);
        ok = a && b && c;
    } else {
        ok = false;
    }
    // The end may fall short of to only where the file itself ends.
    const bool endOk = last == to || (last < to && total > 0 && last == total - 1);
    if (!ok || first != from || !endOk || last < first) {
        qCDebug(lcProtocol) << "CWQHttp: Content-Range does not match the request:" << contentRange
                            << "asked:" << from << to;
        return false;
    }
    const qint64 rangeLength = last - first + 1;
    if (m_bodyLeft >= 0 && m_bodyLeft != rangeLength) {
        qCDebug(lcProtocol) << "CWQHttp: Content-Length" << m_bodyLeft << "differs from the range"
                            << contentRange;
        return false;
    }
    // Without a Content-Length this gives get() an exact end, 500 bytes for 1000-1499, and keeps
    // the connection reusable.
    m_bodyLeft = rangeLength;
    contentLength = rangeLength;
    m_totalLength = total;
    return true;
}

int CWQHttp::readHeader()
{
    m_header.clear();
    for (;;) {
        // Waits only when nothing is buffered, because waitForReadyRead() waits for new data and
        // would ignore bytes already here.
        if (m_socket->bytesAvailable() == 0) {
            const WaitResult wait = waitForData(kWaitMs);
            if (wait == WaitTimeout)
                qCDebug(lcProtocol) << "waitForReadyRead time out";
            if (wait != WaitData)
                return -1;
        }
        char c;
        // Read byte by byte so that nothing after the blank line is taken from the body.
        while (m_socket->getChar(&c)) {
            m_header.append(c);
            if (m_header.endsWith("\r\n\r\n")) {
                // "HTTP/1.1 206 Partial Content"
                if (!m_header.startsWith("HTTP/") || m_header.size() < 12)
                    return -1;
                bool ok = false;
                // In "HTTP/1.1 206" the code occupies positions 9 to 11, hence the minimum of 12
                // bytes above.
                const int status = m_header.mid(9, 3).toInt(&ok);
                return ok ? status : -1;
            }
            if (m_header.size() >= kMaxHeaderBytes) {
                qCDebug(lcProtocol) << "CWQHttp: response header too long";
                return -1;
            }
        }
    }
}

qint64 CWQHttp::get(QIODevice* out, qint64 size)
{
    if (!m_socket || !out)
        return -1;
    // With 1000 bytes left, a size of 4096 becomes 1000. Without a known length, reading goes on
    // until size is reached or the peer closes.
    const qint64 wanted = m_bodyLeft >= 0 ? qMin(size, m_bodyLeft) : size;
    char buffer[kChunk];
    qint64 total = 0;
    qint64 sinceSignal = 0;
    while (total < wanted) {
        if (m_socket->bytesAvailable() == 0) {
            // Progress is reported in batches, when the socket runs dry and once at the end, as
            // increments rather than a running total.
            if (sinceSignal > 0)
                emit updateDownloaded(sinceSignal);
            sinceSignal = 0;
            const WaitResult wait = waitForData(kWaitMs);
            if (wait == WaitTimeout) {
                qCDebug(lcProtocol) << "error:" << m_socket->errorString();
                // out may already hold part of the body when this returns -1.
                close();
                return -1;
            }
            // A close or a stop is no error here: the caller gets the short count and must compare
            // it with what it expected.
            if (wait != WaitData)
                break;
        }
        const qint64 read = m_socket->read(buffer, qMin<qint64>(kChunk, wanted - total));
        if (read <= 0)
            break;
        if (out->write(buffer, read) != read) {
            qCDebug(lcProtocol) << "CWQHttp: cannot write the body:" << out->errorString();
            close();
            return -1;
        }
        total += read;
        sinceSignal += read;
        if (stopRequested())
            break;
    }
    if (sinceSignal > 0)
        emit updateDownloaded(sinceSignal);
    // Lets a body be fetched by several get() calls. A remainder left by a stop makes the next
    // request reconnect.
    if (m_bodyLeft >= 0)
        m_bodyLeft -= total;
    // Extra bytes would be taken for the start of the next answer's header, so the connection is
    // dropped. The bytes already copied still count.
    if (m_socket && total == wanted && m_bodyLeft <= 0 && m_socket->bytesAvailable() > 0) {
        qCDebug(lcProtocol) << "CWQHttp::get() error: received more than requested.";
        close();
    }
    return total;
}

void CWQHttp::logAnswer(qint64 from, qint64 to) const
{
    qCDebug(lcProtocol) << "_url:" << CWQUtil::addressForLog(url) << ", nFrom:" << from << ", nTo:" << to
                        << ", nStateNumber:" << m_status;
}
