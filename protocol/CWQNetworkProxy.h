#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QString>

class QAbstractSocket;

// Tells that the application-wide proxy was set again (other credentials, the password the
// secret store answered with): a connection whose credentials the proxy refused tries again.
class CWQProxyNotifier : public QObject {
    Q_OBJECT
public:
    static CWQProxyNotifier* instance();

signals:
    void applied();
};

// The proxy that the settings describe, in the form the network classes take.
namespace CWQNetworkProxy {

// SOCKS5 for WQ::Socks5Proxy, HTTP for WQ::HttpProxy, no proxy for any other type;
// the user and password are set only when they are not empty.
QNetworkProxy make(int type, const QString& host, quint16 port, const QString& user, const QString& password);
// The proxy of the settings' current proxy type.
QNetworkProxy fromSettings();
// Makes the proxy the application-wide one and tells the notifier.
void setApplicationProxy(const QNetworkProxy& proxy);
// Makes the settings' proxy the application-wide one, which every socket and access
// manager of the protocol layer uses, and sets it again whenever the secret store answers
// with the password of the settings' proxy type (it answers after start-up has applied it).
void applyFromSettings();
// Called by a connection before it connects: while the secret store is still being read for
// the proxy's password, waits (a few seconds at most) until the proxy carries it. Returns
// at once on the GUI thread and where no proxy is set.
void awaitStoredPassword();
// Why the proxy refused: the credentials, or (while the secret store has still not answered for
// the password of the proxy applied: a locked keyring answers at its unlock) the want of the
// password, which comes by itself once the keyring is unlocked.
QString refusalText();
// Whether the socket's failed connection attempt to host and port was the proxy refusing the
// credentials it was given: trying again with the same ones only repeats the refusal. Only
// what the proxy says is a refusal counts (SOCKS5's, an HTTP 401 or 407): Qt reports an HTTP
// proxy's other answers (a 500 for a server it cannot reach) as the same protocol error, so
// that one is asked of the proxy again and its status read here. Blocks up to a few seconds.
bool credentialsRefused(const QAbstractSocket& socket, const QString& host, quint16 port);
// The status an HTTP proxy answers a tunnel to host and port with, the proxy's credentials
// offered at once; 0 when it gives none within waitMs.
int httpConnectStatus(const QNetworkProxy& proxy, const QString& host, quint16 port, int waitMs);

} // namespace CWQNetworkProxy
