#pragma once

#include "tools/localserver/CWQLocalHttpServer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QVariantMap>

class CWQLocalServer;

// The HTTP services of an account's servers on the local HTTP server: the document
// library, the work-bench list, public-account menus and their click events, and the
// crash-log upload. Requests the client signs are checked against the session they name.
class CWQLocalWebServices {
public:
    // A log upload as it arrived.
    struct Upload {
        QVariantMap query;
        QByteArray contentType;
        QByteArray body;
    };

    explicit CWQLocalWebServices(CWQLocalServer& server);
    void install(CWQLocalHttpServer& http);
    QList<Upload> uploads() const;
    // The access token the upload service hands out.
    static QString uploadToken() { return QStringLiteral("local-upload-token"); }

private:
    using Response = CWQLocalHttpServer::Response;
    using Request = CWQLocalHttpServer::Request;
    // The query values, decoded.
    static QVariantMap query(const Request& request);
    // True when "signature" matches the values the client signs: the session key (and, when
    // asked, the session id), the timestamp and the nonce.
    bool signedBySession(const QVariantMap& query, bool withSessionId) const;
    QString skeyOf(const QString& sessionId) const;
    bool validSkey(const QVariantMap& query) const;

    Response library(const QString& path, const QVariantMap& query);
    Response workbench(const QVariantMap& query);
    Response menu(const QVariantMap& query);
    Response clickEvent(const QVariantMap& query);
    static Response json(const QVariantMap& body, int status = 200);
    static Response libraryAnswer(const QString& state, const QString& description, const QVariantList& cells,
        const QVariantMap& extra = QVariantMap());

    CWQLocalServer& m_server;
    struct File {
        qint64 id = 0;
        qint64 folderId = 0;
        QString title;
        QString fileType;
        QString fileSize;
        QString resourceId;
        QStringList tags;
    };
    QMap<qint64, QVariantMap> m_folders;
    QMap<qint64, File> m_files;
    // The service numbers its files beyond 32 bits, as the real library does.
    qint64 m_nextFileId = 4294968296;
    mutable QMutex m_mutex;
    QList<Upload> m_uploads;
};
