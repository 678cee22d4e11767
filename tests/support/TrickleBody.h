#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A web server on loopback that holds its clients as long as it may: with headerFirst, each
// answer announces announcedBytes and then sends one byte every intervalMs; without, it never
// answers at all. It runs on the thread it lives on: the client runs on another.
class TrickleBody : public QObject {
public:
    TrickleBody(bool headerFirst, qint64 announcedBytes, int intervalMs)
    {
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QTcpSocket* socket : findChildren<QTcpSocket*>())
                if (socket->property("answered").toBool()
                    && socket->state() == QAbstractSocket::ConnectedState)
                    socket->write("7");
        });
        m_timer.start();
        connect(&m_server, &QTcpServer::newConnection, this, [this, headerFirst, announcedBytes] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [socket, headerFirst, announcedBytes] {
                    if (!socket->readAll().contains("\r\n\r\n") || !headerFirst
                        || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                        + QByteArray::number(announcedBytes) + "\r\n\r\n[");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Another loopback address (127.0.0.2, ...) is another host to the client.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost) { return m_server.listen(address); }
    QString url(const QString& path = QStringLiteral("/a/1")) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort())
            .arg(path);
    }
    int connections() const { return m_connections; }

private:
    QTcpServer m_server;
    QTimer m_timer;
    int m_connections = 0;
};
