#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;
class QTimer;

// The rate at which the local server writes to its clients, to try them over a slow or
// stalled link: 0 writes at once; paused writes nothing until resumed.
struct CWQLocalWriteRate {
    qint64 bytesPerSecond = 0;
    bool paused = false;
};

// Writes a connection's bytes at the server's rate, in ticks of a few milliseconds.
class CWQLocalWritePace : public QObject {
    Q_OBJECT
public:
    CWQLocalWritePace(QTcpSocket* socket, const CWQLocalWriteRate& rate, QObject* parent);

    void write(const QByteArray& bytes);
    // The rate changed: what waits goes on at the new one.
    void resume();

private:
    void tick();
    static constexpr int kTickMs = 20;

    QTcpSocket* m_socket;
    const CWQLocalWriteRate& m_rate;
    QByteArray m_waiting;
    QTimer* m_timer;
};
