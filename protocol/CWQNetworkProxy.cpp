#include "protocol/CWQNetworkProxy.h"

#include "core/CWQSettingsGlobal.h"
#include "core/WQ.h"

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

void applyFromSettings()
{
    QNetworkProxy::setApplicationProxy(fromSettings());
}

} // namespace CWQNetworkProxy
