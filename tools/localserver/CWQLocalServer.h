#pragma once

#include "tools/localserver/CWQLocalConferences.h"
#include "tools/localserver/CWQLocalDirectory.h"
#include "tools/localserver/CWQLocalGroups.h"
#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/CWQLocalMessageStore.h"
#include "tools/localserver/CWQLocalResourceServer.h"
#include "tools/localserver/CWQLocalServerData.h"
#include "tools/localserver/CWQLocalUpdateOffer.h"
#include "tools/localserver/CWQLocalWritePace.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class CWQLocalHttpServer;
class CWQLocalSession;
class CWQLocalWebServices;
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
        QString userUniId;
    };

    explicit CWQLocalServer(const CWQLocalServerData& data, QObject* parent = nullptr);
    ~CWQLocalServer() override;

    // Listens on 127.0.0.1, or on the loopback address of the data's host name; port 0 picks a
    // free one. The first call also opens the state folder and seeds a new one with the data
    // file's history.
    bool listen(quint16 port, QString* error = nullptr);
    // The first IPv4 loopback address the name resolves to; null when there is none.
    static QHostAddress loopbackAddressOf(const QString& hostName);
    // Stops listening and drops every connection; the signed-in sessions are kept.
    void close();
    // Drops every connection but keeps listening.
    void dropConnections();
    bool isListening() const;
    quint16 port() const;
    const CWQLocalServerData& data() const { return m_data; }
    QString domain() const { return m_data.recordDomain; }
    // The one platform this server stands for, as the directory lists it.
    QVariantMap ownServerInfo() const;
    CWQLocalDirectory& directory() { return m_directory; }
    CWQLocalGroups& groups() { return m_groups; }
    CWQLocalMessageStore& messages() { return m_messages; }
    CWQLocalConferences& conferences() { return m_conferences; }
    // The folder of one command family's state files (empty without a state folder).
    QString statePath(const QString& name) const;
    CWQLocalHandlers& handlers() { return m_handlers; }
    int connectionCount() const { return m_connections.size(); }
    // Connections open at the same time, at most, and accepted in all.
    int peakConnections() const { return m_peak; }
    int acceptedConnections() const { return m_accepted; }
    // The resource commands, which resource connections send to this same port.
    CWQLocalResourceServer& resources() { return m_resources; }

    // Sends a push to every signed-in connection; returns how many got it.
    int push(quint32 command, const QVariantMap& body);
    // Sends a push to every connection signed in as that user, but the one excepted.
    int pushTo(const QString& userUniId, quint32 command, const QVariantMap& body,
        const CWQLocalSession* except = nullptr);
    QList<CWQLocalSession*> connectionsOf(const QString& userUniId) const;
    // Pushes sent and not acknowledged yet, over all connections.
    int unacknowledgedPushes() const;

    // The QR road: a code handed to a waiting connection, "scanned" and confirmed for an
    // account (status pushes to that connection), then redeemed by the sign-in with it.
    QString createQRCode(CWQLocalSession* waiting);
    // Scans the code (the newest when empty) for the account; false when unknown.
    bool scanQRCode(const QString& code, const QString& mobile);
    // A new system message: kept for the query and pushed to every signed-in client.
    QVariantMap addSystemMessage(const QString& text);
    // Ends every session of the account with a forced-logout push carrying the reason.
    int forceLogout(const QString& mobile, const QString& reason);
    // Tells the waiting connection that the code expired (status 2) and forgets it.
    bool expireQRCode(const QString& code);
    // The account a confirmed code signs in, taken once.
    QString redeemQRCode(const QString& code);
    // Writes raw bytes to every connection (to test how clients take broken streams).
    void sendRawToAll(const QByteArray& bytes);
    // Writes to every connection at that rate (0: at once), or not at all while paused: a slow
    // or stalled link.
    void setWriteRate(const CWQLocalWriteRate& rate);
    const CWQLocalWriteRate& writeRate() const { return m_writeRate; }
    // Receives a command but leaves it unanswered (to test time-outs and resending).
    void setSilent(quint32 command, bool silent);
    bool isSilent(quint32 command) const { return m_silent.contains(command); }
    // Answers every request of the command with that state code and leaves what it would
    // change alone, as a server that refuses it does (0 lifts the refusal).
    void setRefused(quint32 command, int stateCode);
    int refusedState(quint32 command) const { return m_refused.value(command); }
    // Answers every request of the command that many ms late, as a busy server does (0: at once).
    void setHeld(quint32 command, int delayMs);
    int heldMs(quint32 command) const { return m_held.value(command); }

    // Signed-in sessions live in the state folder ("sessions.json") when there is one, so a
    // client whose connection came back after a restart resumes its session, as with the service.
    QString createSession(const QString& mobile, const QByteArray& sessionKey);
    const Session* sessionOf(const CWQLocalSession& connection) const;
    // Whether a live session's id passes the test.
    bool anySession(const std::function<bool(const QString& sessionId)>& test) const;

    // Serves the web services, the update installers and a few pages on the HTTP server,
    // and names it in the server information the directory hands out.
    void attachWeb(CWQLocalHttpServer& http);
    QString webBaseUrl() const { return m_webBaseUrl; }
    CWQLocalWebServices* webServices() const { return m_web.get(); }
    CWQLocalUpdateOffer& updateOffer() { return m_update; }
    // Replaces an account's stored password form, kept in the state folder.
    bool changePassword(const QString& mobile, const QString& storedPassword);
    // Feedback the users sent, kept in the state folder too.
    void addFeedback(const QVariantMap& feedback);
    QVariantList feedback() const { return m_feedback; }
    const Session* session(const QString& sessionId) const;
    void endSession(const QString& sessionId);
    quint16 nextPushSeq() { return ++m_pushSeq; }
    // Opens the client's RSA-sealed connection seed with the server's private key.
    bool openSeed(const QString& sealedBase64, QString* seed) const;

signals:
    void requestReceived(quint32 command, quint16 seq, const QVariantMap& body);
    void ackReceived(quint32 command, quint16 seq, const QVariantMap& body);
    void heartbeatReceived();
    // A frame whose body did not open as its header says, or came in clear on a keyed connection.
    void frameRefused(quint32 command, quint16 seq, int encrypt);
    void connectionCountChanged(int count);
    // A user's card changed what others see of them (the head picture).
    void cardChanged(const QString& userUniId);
    // The state folder is open (at the first listen): command families read their state back.
    void stateOpened();

private:
    void onNewConnection();
    bool openState(QString* error);
    void seedHistory();
    void loadSessions();
    void saveSessions() const;

    CWQLocalServerData m_data;
    CWQLocalHandlers m_handlers;
    CWQLocalResourceServer m_resources;
    QTcpServer* m_server;
    QSet<CWQLocalSession*> m_connections;
    QHash<QString, Session> m_sessions;
    QSet<quint32> m_silent;
    QHash<quint32, int> m_refused;
    QHash<quint32, int> m_held;
    CWQLocalWriteRate m_writeRate;
    quint16 m_pushSeq = 0;
    int m_peak = 0;
    int m_accepted = 0;
    QByteArray m_privateKeyPem;
    CWQLocalDirectory m_directory;
    CWQLocalGroups m_groups;
    CWQLocalMessageStore m_messages;
    CWQLocalConferences m_conferences { *this };
    bool m_stateOpen = false;
    // Where the changed passwords and the sessions are kept; empty when they are not.
    QString m_accountsFile;
    QString m_sessionsFile;
    QString m_webBaseUrl;
    std::unique_ptr<CWQLocalWebServices> m_web;
    CWQLocalUpdateOffer m_update;
    QVariantList m_feedback;
    struct QRCode {
        QPointer<CWQLocalSession> waiting;
        QString confirmedMobile;
    };
    QHash<QString, QRCode> m_qrCodes;
    QString m_lastQRCode;
};
