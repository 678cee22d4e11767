#pragma once

#include <QNetworkProxy>
#include <QString>

// The proxy that the settings describe, in the form the network classes take.
namespace CWQNetworkProxy {

// SOCKS5 for WQ::Socks5Proxy, HTTP for WQ::HttpProxy, no proxy for any other type;
// the user and password are set only when they are not empty.
QNetworkProxy make(int type, const QString& host, quint16 port, const QString& user, const QString& password);
// The proxy of the settings' current proxy type.
QNetworkProxy fromSettings();
// Makes the settings' proxy the application-wide one, which every socket and access
// manager of the protocol layer uses.
void applyFromSettings();

} // namespace CWQNetworkProxy
