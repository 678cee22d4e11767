#pragma once

#include <QObject>
#include <QUrl>

#include <atomic>

class QIODevice;
class QTcpSocket;

// A minimal HTTP/1.1 GET client over a blocking socket: an optional byte range,
// a bounded number of redirects, the length from the header and the body copied
// into a device. Lives and works on one thread; only the stop flags cross threads.
class CWQHttp : public QObject {
    Q_OBJECT
public:
    // Longest wait for the connection, the header or the next body bytes.
    static constexpr int kWaitMs = 10000;
    static constexpr int kMaxRedirects = 5;
    // Longest response header accepted.
    static constexpr int kMaxHeaderBytes = 16384;

    explicit CWQHttp(QObject* parent = nullptr);
    ~CWQHttp() override;

    // Sends the GET (with "Range: bytes=from-to" when from >= 0), reads the header and
    // follows redirects. 0 when the final answer can be read with get(), -1 otherwise.
    // A ranged request accepts only a 206 whose Content-Range starts at from and ends
    // at to (or at the file's last byte), or a 200 whose whole body is that range.
    int request(qint64 from, qint64 to);
    // Copies the body after a successful request into out, at most size bytes and never
    // more than the answer announced; ends early when the peer closes or a stop flag is
    // set. The bytes written, or -1 when the data stalled or out could not be written.
    qint64 get(QIODevice* out, qint64 size);
    void close();

    // Stops the running get() after its current chunk; cleared by the next request().
    void setStopped(bool value) { m_stopped.store(value); }
    bool isStopped() const { return m_stopped.load(); }
    // A further stop flag owned by the caller (the worker thread), never cleared here.
    void setStopFlag(const std::atomic<bool>* flag) { m_externalStop = flag; }

    // Status code of the last answer read, 0 when none.
    int statusCode() const { return m_status; }
    // The file's whole length as a 206 named it, else -1.
    qint64 totalLength() const { return m_totalLength; }

    QUrl url;
    // Value of the last Location header, emptied once followed.
    QString location;
    // Body length of the last 2xx answer (the range's length for a 206); 0 when unknown.
    qint64 contentLength = 0;

signals:
    void updateDownloaded(qlonglong nCount);

private:
    enum WaitResult { WaitData, WaitClosed, WaitTimeout, WaitStopped };

    int requestOnce(qint64 from, qint64 to);
    bool ensureConnected();
    int readHeader();
    bool acceptRange(const QByteArray& contentRange, qint64 from, qint64 to);
    WaitResult waitForData(int timeoutMs);
    bool stopRequested() const;
    void logAnswer(qint64 from, qint64 to) const;

    QTcpSocket* m_socket = nullptr;
    QString m_connectedHost;
    int m_connectedPort = -1;
    std::atomic<bool> m_stopped { false };
    const std::atomic<bool>* m_externalStop = nullptr;
    // Body bytes of the current answer not read yet; -1 when the answer gave no length.
    qint64 m_bodyLeft = 0;
    int m_status = 0;
    qint64 m_totalLength = -1;
    QByteArray m_header;
};
