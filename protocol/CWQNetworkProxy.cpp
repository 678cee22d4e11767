/*
 * Builds the application-wide QNetworkProxy from the settings and explains failed connections
 * through it. applyFromSettings() notes the secrets object and the proxy type in two atomics, sets
 * the proxy and emits applied(); a password read later for the current type runs the same step
 * again. awaitStoredPassword() and refusalText() read just those atomics. credentialsRefused()
 * judges a failed socket, and for an HTTP proxy's protocol error it asks the proxy again through
 * httpConnectStatus().
 */
#include "protocol/CWQNetworkProxy.h"

#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"
#include "protocol/CWQPtclBase.h"
#include "protocol/ProtocolLog.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>

#include <atomic>

CWQProxyNotifier* CWQProxyNotifier::instance()
{
    // Made at the first call, so the notifier belongs to whichever thread calls first.
    static CWQProxyNotifier notifier;
    return &notifier;
}

namespace {
// How long the proxy may take to say again what it answered.
const int kStatusWaitMs = 5000;

int remainingMs(const QDeadlineTimer& deadline)
{
    // Clamped at 0 because a time-out of -1 makes the socket's waits block without limit.
    return int(qMax<qint64>(0, deadline.remainingTime()));
}
} // namespace

namespace CWQNetworkProxy {

QNetworkProxy make(int type, const QString& host, quint16 port, const QString& user, const QString& password)
{
    QNetworkProxy proxy;
    switch (type) {
    case WQ::Socks5Proxy:
        proxy.setType(QNetworkProxy::Socks5Proxy);
        break;
    case WQ::HttpProxy:
        proxy.setType(QNetworkProxy::HttpProxy);
        break;
    default:
        // NoProxy is returned outright: the default-constructed object above has the type
        // DefaultProxy, which is not a promise of a direct connection.
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    proxy.setHostName(host);
    proxy.setPort(port);
    if (!user.isEmpty())
        proxy.setUser(user);
    if (!password.isEmpty())
        proxy.setPassword(password);
    return proxy;
}

QNetworkProxy fromSettings()
{
    const CWQSettingsGlobal* settings = CWQSettingsGlobal::instance();
    const int type = settings->getProxyType();
    bool ok = false;
    const uint port = settings->getProxyPort(type).toUInt(&ok);
    // Text that is no number, or one past 65535, becomes port 0: "1080" gives 1080, "70000" gives
    // 0 instead of wrapping to 4464.
    return make(type, settings->getProxyAddress(type), ok && port <= 65535 ? quint16(port) : 0,
        settings->getProxyUserName(type), settings->getProxyPassword(type));
}

void setApplicationProxy(const QNetworkProxy& proxy)
{
    QNetworkProxy::setApplicationProxy(proxy);
    // Emitted after the proxy is set, so a slot that reconnects at once already uses the new one.
    emit CWQProxyNotifier::instance()->applied();
}

namespace {
// The secrets of the settings whose proxy is applied, and its type: a connection on a worker
// thread reads these, never the settings' singleton, which start-up makes on the GUI thread.
std::atomic<CWQProxySecrets*> g_followed { nullptr };
std::atomic<int> g_appliedType { WQ::NoProxy };

void apply()
{
    const int type = CWQSettingsGlobal::instance()->getProxyType();
    g_appliedType = type;
    setApplicationProxy(fromSettings());
}
} // namespace

void applyFromSettings()
{
    CWQProxySecrets* secrets = CWQSettingsGlobal::instance()->proxySecrets();
    // exchange() returns the object followed before: applying the same settings again adds no
    // second connection, which would set the proxy twice for each password.
    if (g_followed.exchange(secrets) != secrets) {
        // Direct: the proxy is set again before waitForStore() lets a connection go.
        QObject::connect(secrets, &CWQProxySecrets::passwordRead, secrets, [](int type) {
            if (type == CWQSettingsGlobal::instance()->getProxyType())
                apply();
        });
    }
    apply();
}

void awaitStoredPassword()
{
    // Null until applyFromSettings() has run, in which case there is nothing to wait for.
    CWQProxySecrets* secrets = g_followed;
    const int type = g_appliedType;
    if (secrets && (type == WQ::Socks5Proxy || type == WQ::HttpProxy))
        secrets->waitForStore(type);
}

QString refusalText()
{
    CWQProxySecrets* secrets = g_followed;
    const int type = g_appliedType;
    if (secrets && (type == WQ::Socks5Proxy || type == WQ::HttpProxy) && secrets->isBeingRead(type))
        return CWQPtclBase::proxyPasswordAwaitedText();
    return CWQPtclBase::proxyRefusedText();
}

} // namespace CWQNetworkProxy

int CWQNetworkProxy::httpConnectStatus(
    const QNetworkProxy& proxy, const QString& host, quint16 port, int waitMs)
{
    // One deadline covers connecting and reading: of 5000 ms, a connect that takes 1200 leaves
    // 3800 for the answer.
    const QDeadlineTimer deadline(waitMs);
    QTcpSocket socket;
    // Without this the socket would take the application-wide proxy and try to reach the proxy
    // through itself.
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(proxy.hostName(), proxy.port());
    if (!socket.waitForConnected(remainingMs(deadline)))
        return 0;
    QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        name = host.toUtf8();
    // A colon marks an IPv6 literal, which needs brackets to stand apart from the port: ::1 and
    // 443 give [::1]:443.
    if (name.contains(':'))
        name = '[' + name + ']';
    const QByteArray target = name + ':' + QByteArray::number(port);
    QByteArray request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (!proxy.user().isEmpty()) {
        request += "Proxy-Authorization: Basic "
            + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n";
    }
    socket.write(request + "\r\n");
    QByteArray answer;
    // Just the status line is wanted; the size bound ends the loop for a peer that never sends a
    // line end.
    while (!answer.contains('\n') && answer.size() < 1024) {
        if (!socket.bytesAvailable() && !socket.waitForReadyRead(remainingMs(deadline)))
            break;
        answer += socket.readAll();
    }
    socket.abort();
    // "HTTP/1.1 401 Unauthorized"
    const QList<QByteArray> words = answer.left(answer.indexOf('\n')).simplified().split(' ');
    if (words.size() < 2 || !words.at(0).startsWith("HTTP/"))
        return 0;
    bool ok = false;
    const int status = words.at(1).toInt(&ok);
    // A status of 0 also makes credentialsRefused() answer false, so a silent proxy does not count
    // as a refusal.
    return ok && status >= 100 && status <= 999 ? status : 0;
}

bool CWQNetworkProxy::credentialsRefused(const QAbstractSocket& socket, const QString& host, quint16 port)
{
    switch (socket.error()) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return true;
    case QAbstractSocket::ProxyProtocolError: {
        // DefaultProxy carries no host or credentials of its own, so the application's proxy is
        // looked up in its place.
        const QNetworkProxy proxy
            = socket.proxy().type() == QNetworkProxy::DefaultProxy ? QNetworkProxy::applicationProxy() : socket.proxy();
        if (proxy.type() != QNetworkProxy::HttpProxy)
            return false;
        const int status = httpConnectStatus(proxy, host, port, kStatusWaitMs);
        qCDebug(lcProtocol) << "the HTTP proxy answers a tunnel with" << status;
        return status == 401 || status == 407;
    }
    default:
        return false;
    }
}
