#pragma once

#include "protocol/CWQFrameCodec.h"
#include "support/VkTest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpSocket>
#include <QVariantMap>

#include <memory>

class CWQPtclBase;

// A bare packet-level client of the local server for tests: it sets the connection up,
// signs in exactly as the account module does, sends packet bodies and reads replies and
// pushes by frame, several of them in one process. Pushes are acknowledged as the
// client's frame-processing thread acknowledges them.
class LocalTestClient {
public:
    struct Frame {
        quint32 command = 0;
        quint16 seq = 0;
        QVariantMap body;
    };

    LocalTestClient(quint16 port, bool enciphered);
    // An enciphered client signed in as demo account 0 (13800138000) or 1 (13900139000) of
    // tools/localserver/demo.json; null when that fails.
    static std::unique_ptr<LocalTestClient> demoUser(quint16 port, int account);

    // Connects and, on an enciphered connection, sends the RSA-sealed seed (7108).
    bool connectToServer(int timeoutMs = VkTest::kWaitLimitMs);
    void disconnectFromServer();
    // The password road: 7101 for the server value, then 3106 with the token. Returns the
    // reply's state code (-1: no reply).
    int login(const QString& mobile, const QString& typedPassword);
    // Sends the body under the command and waits for its reply (empty map: none came).
    QVariantMap request(quint32 command, const QVariantMap& body, int timeoutMs = VkTest::kWaitLimitMs);
    // Builds the request of a real client packet, sends it and parses the reply into it;
    // false when no reply came.
    bool request(CWQPtclBase& packet, int timeoutMs = VkTest::kWaitLimitMs);

    // Writes the last request again under its sequence number, as a client resends one that
    // is not answered yet; repliesTo counts the replies that came under a sequence number.
    void repeatLastRequest();
    int repliesTo(quint16 seq) const;
    quint16 lastSeq() const { return m_last.seq; }

    // Waits for a push of the command that arrived after the last one taken; returns it.
    bool waitPush(quint32 command, Frame* push, int timeoutMs = VkTest::kWaitLimitMs);
    QList<Frame> pushes() const { return m_pushes; }
    int pushCount(quint32 command) const;
    void setAcknowledge(bool acknowledge) { m_acknowledge = acknowledge; }
    // Acknowledges in clear even on a keyed connection, as a faulty client would.
    void setAcknowledgeInClear(bool inClear) { m_ackInClear = inClear; }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    QString sessionId;
    QString userUniId;
    // Every request carries the platform's domain, as the server list gives it (the demo data's).
    QString recordDomain = QStringLiteral("local.vokara");
    QByteArray sessionKey;

private:
    void send(quint32 command, quint16 seq, quint8 action, const QVariantMap& body, bool encipher);
    void read();

    quint16 m_port;
    bool m_enciphered;
    QByteArray m_cryptKey;
    QTcpSocket m_socket;
    CWQFrameCodec::Splitter m_splitter;
    quint16 m_seq = 100;
    QList<Frame> m_replies;
    QList<quint16> m_answeredSeqs;
    Frame m_last;
    QList<Frame> m_pushes;
    QHash<quint32, int> m_taken;
    bool m_acknowledge = true;
    bool m_ackInClear = false;
};
