#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A web server on loopback whose every answer is a body of JSON-looking bytes, streamLimit
// long (announced as announcedBytes when that is set, else ended by closing the connection);
// it counts what it got out before the client closed the connection. It runs on the thread
// it lives on: the client runs on another.
class EndlessBody : public QObject {
public:
    EndlessBody(qint64 announcedBytes, qint64 streamLimit)
        : m_announced(announcedBytes)
        , m_limit(streamLimit)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n") || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
                header += m_announced > 0 ? "Content-Length: " + QByteArray::number(m_announced) + "\r\n"
                                          : QByteArray("Connection: close\r\n");
                socket->write(header + "\r\n[");
                more(socket);
            });
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { more(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/json/1").arg(m_server.serverPort()); }
    qint64 sent() const { return m_sent; }

private:
    void more(QTcpSocket* socket)
    {
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0
            || m_sent >= m_limit)
            return;
        static const QByteArray chunk = QByteArray(64 * 1024 - 2, '7') + ",0";
        m_sent += socket->write(chunk);
    }

    QTcpServer m_server;
    qint64 m_announced;
    qint64 m_limit;
    qint64 m_sent = 0;
};
