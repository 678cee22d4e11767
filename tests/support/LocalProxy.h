#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class QTcpServer;

// A real proxy of the system started for a test on a free loopback port: microsocks for
// SOCKS5, tinyproxy for HTTP CONNECT, each asking for a user name and password. Clients reach
// it through a relay of the test that counts their connections, refused ones included (the
// proxies log only those they let through).
class LocalProxy : public QObject {
    Q_OBJECT
public:
    enum Kind { Socks5, Http };

    LocalProxy(Kind kind, const QString& user, const QString& password);
    ~LocalProxy() override;

    // False with the reason in error() (the program is missing, or did not listen).
    bool start();
    QString error() const { return m_error; }
    // The proxy as the client is to use it, with these credentials (none when empty).
    QNetworkProxy proxy(const QString& user, const QString& password) const;
    // Connections clients have opened to the proxy so far.
    int connections() const { return m_connections; }
    // The proxy asks for other credentials from now on, as its administrator set them: it is
    // started again behind the same port, which ends the connections through it.
    bool setCredentials(const QString& user, const QString& password);
    // Every byte the relay passes, either way, is held that long first (a proxy far away or busy).
    void setDelay(int ms) { m_delayMs = ms; }

    // A name other than "localhost" that resolves to an IPv4 loopback address, empty when this
    // machine has none: a client leaves loopback addresses and "localhost" out of its proxy,
    // so a server behind a proxy must be named by such a name.
    static QString loopbackHostName();
    // The rows "SOCKS5" and "HTTP" of a data table, in its column "kind".
    static void addKinds();

private:
    bool startOnFreePort();
    bool startProgram(quint16 port);
    void stopProgram();
    void relay();

    Kind m_kind;
    QString m_user;
    QString m_password;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_programPort = 0;
    QTcpServer* m_relay;
    int m_connections = 0;
    int m_delayMs = 0;
    QString m_error;
};

// In a test function: name is this machine's loopback name (see loopbackHostName) and proxy a
// started proxy of the kind, asking for vokara / secret; the test is skipped where no such
// name resolves.
#define VK_LOCAL_PROXY(proxy, kind, name)                                                          \
    const QString name = LocalProxy::loopbackHostName();                                          \
    if (name.isEmpty())                                                                            \
        QSKIP("no name but localhost resolves to a loopback address here");                        \
    LocalProxy proxy(LocalProxy::Kind(kind), QStringLiteral("vokara"), QStringLiteral("secret"));  \
    QVERIFY2(proxy.start(), qPrintable(proxy.error()))
