#pragma once

#include "tools/localserver/CWQLocalHandlers.h"
#include "tools/localserver/handlers/ResourceHandlers.h"

#include <QHash>
#include <QList>

// The resource side of the local server, served on the platform port as the client's
// resource connections expect: binds a connection to a signed-in session, then uploads
// and downloads that session's resources (binary parts included).
class CWQLocalResourceServer {
public:
    // What a connection asked, for the tests to look at.
    struct Request {
        quint32 command = 0;
        bool enciphered = false;
        QString resourceId;
        qint64 position = -1;
    };

    void registerHandlers(CWQLocalHandlers& handlers);
    // The stored resources.
    ResourceHandlers& files() { return m_files; }

    // Drops the connection instead of answering the next count requests of that command.
    void dropOn(quint32 command, int count) { m_drops.insert(command, count); }
    QList<Request> requests() const { return m_requests; }
    int bindCount() const { return m_binds; }

private:
    std::optional<CWQLocalReply> handle(CWQLocalSession& session, const CWQLocalRequest& request);
    QVariantMap bind(CWQLocalSession& session, const QVariantMap& request);
    QVariantMap queryKey(const QByteArray& sessionKey, const QVariantMap& request) const;

    ResourceHandlers m_files;
    QHash<quint32, int> m_drops;
    QList<Request> m_requests;
    int m_binds = 0;
};
