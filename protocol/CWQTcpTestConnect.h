#pragma once

#include <QNetworkProxy>
#include <QRunnable>
#include <QString>

// The proxy test on the global thread pool: one connection attempt through the
// proxy, reported as NOTIFY_PROXY_TEST with status 0 (connected) or -1.
class CWQTcpTestConnect : public QRunnable {
public:
    static constexpr int kConnectWaitMs = 30000;

    static void start(const QNetworkProxy& proxy, const QString& server, quint16 port);
    void run() override;

private:
    CWQTcpTestConnect(const QNetworkProxy& proxy, const QString& server, quint16 port);

    QNetworkProxy proxy;
    QString server;
    quint16 port = 0;
};
