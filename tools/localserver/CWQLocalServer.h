#pragma once

#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalResourceServer.h"
#include "tools/localserver/CWQLocalServerData.h"

#include <QHash>
#include <QObject>
#include <QSet>

class CWQLocalSession;
class QTcpServer;

// A stand-in platform server on loopback: speaks the frame protocol, signs the
// demo accounts in, keeps their sessions and sends pushes.
class CWQLocalServer : public QObject {
    Q_OBJECT
public:
    // A signed-in session, kept across connections so a reconnect can resume it.
    struct Session {
        QString mobile;
        QByteArray sessionKey;
    };

    explicit CWQLocalServer(const CWQLocalServerData& data, QObject* parent = nullptr);
    ~CWQLocalServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port, QString* error = nullptr);
    // Stops listening and drops every connection; the signed-in sessions are kept.
    void close();
    // Drops every connection but keeps listening.
    void dropConnections();
    bool isListening() const;
    quint16 port() const;
    const CWQLocalServerData& data() const { return m_data; }
    CWQLocalHandlers& handlers() { return m_handlers; }
    int connectionCount() const { return m_connections.size(); }
    // Connections open at the same time, at most, and accepted in all.
    int peakConnections() const { return m_peak; }
    int acceptedConnections() const { return m_accepted; }
    // The resource commands, which resource connections send to this same port.
    CWQLocalResourceServer& resources() { return m_resources; }

    // Sends a push to every signed-in connection; returns how many got it.
    int push(quint32 command, const QVariantMap& body);
    // Writes raw bytes to every connection (to test how clients take broken streams).
    void sendRawToAll(const QByteArray& bytes);
    // Receives a command but leaves it unanswered (to test time-outs and resending).
    void setSilent(quint32 command, bool silent);
    bool isSilent(quint32 command) const { return m_silent.contains(command); }

    QString createSession(const QString& mobile, const QByteArray& sessionKey);
    const Session* session(const QString& sessionId) const;
    void endSession(const QString& sessionId);
    quint16 nextPushSeq() { return ++m_pushSeq; }
    // Opens the client's RSA-sealed connection seed with the server's private key.
    bool openSeed(const QString& sealedBase64, QString* seed) const;

signals:
    void requestReceived(quint32 command, quint16 seq, const QVariantMap& body);
    void ackReceived(quint32 command, quint16 seq, const QVariantMap& body);
    void heartbeatReceived();
    void connectionCountChanged(int count);

private:
    void onNewConnection();

    CWQLocalServerData m_data;
    CWQLocalHandlers m_handlers;
    CWQLocalResourceServer m_resources;
    QTcpServer* m_server;
    QSet<CWQLocalSession*> m_connections;
    QHash<QString, Session> m_sessions;
    QSet<quint32> m_silent;
    quint16 m_pushSeq = 0;
    int m_peak = 0;
    int m_accepted = 0;
    QByteArray m_privateKeyPem;
};
