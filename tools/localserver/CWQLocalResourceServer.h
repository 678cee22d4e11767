#pragma once

#include "protocol/CWQFrameCodec.h"
#include "tools/localserver/handlers/ResourceHandlers.h"

#include <QHash>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The resource side of the local server on loopback: resource connections key and bind
// themselves to a known session, then upload and download resources (binary parts included).
class CWQLocalResourceServer : public QObject {
    Q_OBJECT
public:
    // What a connection asked, for the tests to look at.
    struct Request {
        quint32 command = 0;
        bool enciphered = false;
        QString resourceId;
        qint64 position = -1;
    };

    explicit CWQLocalResourceServer(QObject* parent = nullptr);
    ~CWQLocalResourceServer() override;

    bool listen(quint16 port = 0);
    quint16 port() const;
    ResourceHandlers& resources() { return m_resources; }

    // A session resource connections may bind to.
    void addSession(const QString& sessionId, const QByteArray& sessionKey)
    {
        m_sessions.insert(sessionId, sessionKey);
    }
    // The body key that a connection set-up (7108) establishes.
    void setCryptKey(const QByteArray& key) { m_cryptKey = key; }
    // Drops the connection instead of answering the next count requests of that command.
    void dropOn(quint32 command, int count) { m_drops.insert(command, count); }
    // Closes every open resource connection.
    void dropAll();
    QList<Request> requests() const { return m_requests; }
    int bindCount() const { return m_binds; }
    // Connections open at the same time, at most.
    int peakConnections() const { return m_peak; }
    int acceptedConnections() const { return m_accepted; }

private:
    struct Connection {
        CWQFrameCodec::Splitter splitter;
        QByteArray key;
    };
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handleFrame(QTcpSocket* socket, Connection& connection, const QByteArray& frame);
    void writeReply(QTcpSocket* socket, const Connection& connection, PackageHeader header, bool encipher,
        const QVariantMap& body, const QByteArray& binary);

    QTcpServer* m_server;
    ResourceHandlers m_resources;
    QHash<QTcpSocket*, Connection> m_connections;
    QHash<QString, QByteArray> m_sessions;
    QHash<quint32, int> m_drops;
    QByteArray m_cryptKey;
    QList<Request> m_requests;
    int m_binds = 0;
    int m_peak = 0;
    int m_accepted = 0;
};
