#include "protocol/CWQNetworkProxy.h"

#include "core/CWQProxySecrets.h"
#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"

#include <QAbstractSocket>

#include <atomic>

CWQProxyNotifier* CWQProxyNotifier::instance()
{
    static CWQProxyNotifier notifier;
    return &notifier;
}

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
    return make(type, settings->getProxyAddress(type), ok && port <= 65535 ? quint16(port) : 0,
        settings->getProxyUserName(type), settings->getProxyPassword(type));
}

void setApplicationProxy(const QNetworkProxy& proxy)
{
    QNetworkProxy::setApplicationProxy(proxy);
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
    CWQProxySecrets* secrets = g_followed;
    const int type = g_appliedType;
    if (secrets && (type == WQ::Socks5Proxy || type == WQ::HttpProxy))
        secrets->waitForStore(type);
}

} // namespace CWQNetworkProxy

bool CWQNetworkProxy::credentialsRefused(const QAbstractSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return true;
    case QAbstractSocket::ProxyProtocolError: {
        // An HTTP proxy that answers the credentials with "unauthorized" instead of asking
        // again (tinyproxy does) is reported so.
        const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
        return proxy.type() == QNetworkProxy::HttpProxy && !proxy.user().isEmpty();
    }
    default:
        return false;
    }
}
