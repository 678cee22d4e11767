#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A web server on loopback that plays one way a host answers a fetch: the body as it is, the
// body marked "Content-Encoding: gzip" whatever the request asked for (the body given is then
// already compressed), the body at a steady pace of bytesPerSecond, or silence after the
// connection was taken. It notes the Accept-Encoding of each request. It runs on the thread it
// lives on: the client runs on another.
class PlayedHost : public QObject {
public:
    enum class Play { Plain, Gzip, Paced, Silent };

    PlayedHost(Play play, const QByteArray& body, qint64 bytesPerSecond = 0)
        : m_play(play)
        , m_body(body)
        , m_bytesPerSecond(bytesPerSecond)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                ++m_connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRequest(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Another loopback address (127.0.0.2, ...) is another host to the client.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost) { return m_server.listen(address); }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort())
            .arg(path);
    }
    int connections() const { return m_connections; }
    QByteArray acceptEncoding() const
    {
        QMutexLocker locker(&m_lock);
        return m_acceptEncoding;
    }

private:
    void onRequest(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        {
            QMutexLocker locker(&m_lock);
            m_acceptEncoding.clear();
            for (const QByteArray& line : request.split('\n'))
                if (line.toLower().startsWith("accept-encoding:"))
                    m_acceptEncoding = line.mid(16).trimmed();
        }
        if (m_play == Play::Silent)
            return;
        QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
            + QByteArray::number(m_body.size()) + "\r\n";
        if (m_play == Play::Gzip)
            header += "Content-Encoding: gzip\r\n";
        socket->write(header + "\r\n");
        if (m_play != Play::Paced) {
            socket->write(m_body);
            return;
        }
        // What the pace allows since the answer began, sent every 50 ms: a slow, steady link
        // whatever the timer's lateness.
        auto* pace = new QTimer(socket);
        QElapsedTimer since;
        since.start();
        QPointer<QTcpSocket> guarded(socket);
        connect(pace, &QTimer::timeout, socket, [this, guarded, since, at = qint64(0)]() mutable {
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState)
                return;
            const qint64 due = qMin<qint64>(m_body.size(), since.elapsed() * m_bytesPerSecond / 1000);
            if (due > at)
                guarded->write(m_body.mid(int(at), int(due - at)));
            at = qMax(at, due);
        });
        pace->start(50);
    }

    const Play m_play;
    const QByteArray m_body;
    const qint64 m_bytesPerSecond;
    QTcpServer m_server;
    int m_connections = 0;
    mutable QMutex m_lock;
    QByteArray m_acceptEncoding;
};
