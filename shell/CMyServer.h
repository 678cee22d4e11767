#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The single-instance server: a local socket in the user's private runtime folder that
// a second start writes its hand-over message to. Only a connection from the same
// user, carrying one "dialogId=" message of bounded length, produces newMessage.
class CMyServer : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxMessageBytes = 1024;
    static constexpr int kProbeWaitMs = 1000;
    static constexpr int kIdleConnectionMs = 10000;

    explicit CMyServer(QObject* parent = nullptr);
    ~CMyServer() override;

    // False when another process serves the name; otherwise listens and returns true.
    bool listen(const QString& name);
    // Stops serving and removes the socket; pending connections are dropped.
    void close();
    // True when a connection to the name succeeds within kProbeWaitMs.
    static bool isRunning(const QString& name);
    // The socket of a name: "<runtime folder>/<name>".
    static QString socketPath(const QString& name);
    // A well-formed hand-over: "dialogId=" and an id without control characters.
    static bool isHandOverMessage(const QString& message);

signals:
    void newMessage(QString msg);

public slots:
    void newConnection();
    void readyRead();

private:
    // Reads what the socket holds, up to the limit; false (and the connection dropped)
    // past the limit or for a connection already dropped.
    bool append(QLocalSocket* socket);
    void finish(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    QHash<QLocalSocket*, QByteArray> m_pending;
};
