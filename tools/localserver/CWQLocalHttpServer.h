#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;
class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on loopback: files of a folder with byte ranges, fixed
// pages and redirects, multipart posts, and faults a test can switch on per path.
// Its sockets live on a thread of its own, so blocking clients may run anywhere.
class CWQLocalHttpServer : public QObject {
    Q_OBJECT
public:
    enum Fault {
        NoFault,
        IgnoreRange, // answers a ranged request with 200 and the whole file
        WrongRange, // answers 206 with a range that starts one byte late
        Stall, // sends the header, then nothing
        Slow, // sends the body in small pieces with pauses
        ExtraBytes, // sends 50 bytes more than the range
        LowerCaseHeaders,
        SplitHeader, // writes the header in pieces with pauses between them
        DropAfterHeader, // closes the connection right after the header
    };

    // What the server received, for tests.
    struct Request {
        QByteArray method;
        QByteArray target;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // The answer of a route.
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json; charset=utf-8";
    };
    // Runs on the server's own thread for every request to its path.
    using Route = std::function<Response(const Request& request)>;

    explicit CWQLocalHttpServer(const QString& rootPath, QObject* parent = nullptr);
    ~CWQLocalHttpServer() override;

    // Listens on 127.0.0.1; port 0 picks a free one.
    bool listen(quint16 port = 0, QString* error = nullptr);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    void addRedirect(const QString& path, const QString& location, int status = 302);
    void addPage(const QString& path, const QByteArray& body, int status = 200);
    // Serves a file that lies outside the root under that path, ranges included.
    void addFile(const QString& path, const QString& filePath);
    void setFault(const QString& path, Fault fault);
    void addRoute(const QString& path, Route route);
    // For a route: runs work on the thread of context and answers with its result. A request
    // still waiting when the server stops is answered 503, so the stop never waits for a
    // thread that is itself waiting for it (the context is often the stopping thread).
    Response callOn(QObject* context, std::function<Response()> work) const;

    QList<Request> requests() const;
    int requestCount(const QString& path) const;
    void clearRequests();

private:
    struct Page {
        int status = 200;
        QByteArray body;
        QString location;
    };
    void onNewConnection();
    // Runs on the server thread.
    void answer(QTcpSocket* socket, const Request& request);
    // Serves the file at filePath, already resolved and checked.
    void serveFile(QTcpSocket* socket, const Request& request, const QString& filePath, Fault fault);
    static QByteArray makeHeader(int status, const QList<QPair<QByteArray, QByteArray>>& fields, Fault fault);
    static void sendInPieces(QTcpSocket* socket, QByteArray data, int pieceSize);
    static void streamFile(QTcpSocket* socket, const QString& path, qint64 from, qint64 length);

    QString m_root;
    QThread* m_thread;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
    std::atomic_bool m_stopping { false };
    mutable QMutex m_mutex;
    QHash<QString, Page> m_pages;
    QHash<QString, Fault> m_faults;
    QHash<QString, Route> m_routes;
    QHash<QString, QString> m_files;
    QList<Request> m_requests;
};
