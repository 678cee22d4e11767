#include "protocol/CWQTcpTestConnect.h"

#include "core/CWQNotifyCenter.h"
#include "core/CWQPlatformDirectory.h"
#include "core/WQNR.h"
#include "protocol/CWQNetworkProxy.h"
#include "protocol/ProtocolLog.h"

#include <QCoreApplication>
#include <QTcpSocket>
#include <QThreadPool>

CWQTcpTestConnect::CWQTcpTestConnect(const QNetworkProxy& proxy, const QString& server, quint16 port)
    : proxy(proxy)
    , server(server)
    , port(port)
{
    setAutoDelete(true);
}

void CWQTcpTestConnect::start(const QNetworkProxy& proxy, const QString& server, quint16 port)
{
    QThreadPool::globalInstance()->start(new CWQTcpTestConnect(proxy, server, port), 0);
}

void CWQTcpTestConnect::run()
{
    QTcpSocket socket;
    socket.setProxy(proxy);
    socket.connectToHost(server, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    const bool connected = socket.waitForConnected(kConnectWaitMs);
    // The system's reason travels with a failure, for the user to read; Qt's reads the same for
    // a refusal of an HTTP proxy as for any other of its answers.
    QString reason;
    if (!connected) {
        reason = CWQNetworkProxy::credentialsRefused(socket, server, port)
            ? QCoreApplication::translate("CWQTcpTestConnect", "The proxy refused the user name or password.")
            : socket.errorString();
    }
    if (!connected)
        qCDebug(lcProtocol) << "proxy test failed:" << reason << server << port;
    socket.abort();
    emit CWQNotifyCenter::instance()->notifyRefresh(CWQPlatformDirectory::instance()->getCurrentPlatId(),
        WQNR::NOTIFY_PROXY_TEST, connected ? 0 : -1, reason, QVariantMap());
}
