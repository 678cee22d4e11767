#pragma once

#include "protocol/CWQFrameCodec.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantMap>

class CWQLocalServer;
class CWQLocalWritePace;
class QTcpSocket;

// One client connection of the local server: cuts frames, opens bodies, runs the
// handlers and writes replies and pushes.
class CWQLocalSession : public QObject {
    Q_OBJECT
public:
    CWQLocalSession(QTcpSocket* socket, CWQLocalServer* server);
    ~CWQLocalSession() override;

    void sendPush(quint32 command, const QVariantMap& body);
    void closeConnection();
    void writeRaw(const QByteArray& bytes);
    // The server's write rate changed.
    void resumeWriting();

    CWQLocalServer& server() { return *m_server; }
    // Connection state the handlers keep.
    QByteArray cryptKey;
    QString svalue;
    QString sessionId;
    bool signedIn() const { return !sessionId.isEmpty(); }
    // The session a resource connection bound itself to (3105); such a connection gets no pushes.
    QString boundSessionId;
    // The session whose resources this connection may move.
    QString resourceSessionId() const { return signedIn() ? sessionId : boundSessionId; }
    // The user this connection is signed in as (empty when it is not).
    QString userUniId() const;
    int unacknowledgedPushes() const { return m_unacknowledged.size(); }

signals:
    void closed(CWQLocalSession* session);

private:
    void onReadyRead();
    void handleFrame(const QByteArray& frame);
    // The reply to a request, now or, for a held command, later.
    void answer(const PackageHeader& header, int status, const QVariantMap& body, const QByteArray& binary);
    void writeFrame(PackageHeader header, const QVariantMap& body, bool encipher, const QByteArray& binary);
    void writeJsonFrame(
        PackageHeader header, const QByteArray& json, bool encipher, const QByteArray& binary);
    void noteAnswered(quint16 seq);
    // The platform's domain, as a real server checks it; the pre-login exchange knows none yet.
    bool domainFits(quint32 command, const QVariantMap& body) const;

    QTcpSocket* m_socket;
    CWQLocalServer* m_server;
    CWQLocalWritePace* m_pace;
    CWQFrameCodec::Splitter m_splitter;
    QSet<quint16> m_unacknowledged;
    // The last requests answered, oldest first; sequence numbers wrap on a long connection.
    QList<quint16> m_answered;
};
