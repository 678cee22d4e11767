/*
 * Answers the resource commands through one handler: binding a connection, moving resources and
 * asking for keys. A request is recorded first, may then be dropped, and only after that is a bind
 * checked or a session required. A successful bind leaves the session id on the connection;
 * requests that follow look the session up in the server again, so they are refused once it has
 * ended.
 */
#include "tools/localserver/CWQLocalResourceServer.h"
#include "tools/localserver/CWQLocalLog.h"

#include "core/CWQCommonCrypto.h"
#include "protocol/packets/ResourcePackets.h"
#include "tools/localserver/CWQLocalServer.h"
#include "tools/localserver/CWQLocalSession.h"

#include <QDebug>

namespace {

enum ResourceState {
    StateNotSignedIn = 2,
    StateSessionExpired = 5,
    StateNoKey = 404,
};

} // namespace

void CWQLocalResourceServer::registerHandlers(CWQLocalHandlers& handlers)
{
    const auto handler = [this](CWQLocalSession& session, const CWQLocalRequest& request) {
        return handle(session, request);
    };
    handlers.addFrame(PTCL_BIND_SESSION, handler);
    // Both ends of the range count, and a command number that m_files does not handle is left
    // unregistered here.
    for (quint32 command = PTCL_RESOURCE_POST; command <= PTCL_RESOURCE_QUERY_KEY; ++command) {
        if (m_files.handles(command))
            handlers.addFrame(command, handler);
    }
}

std::optional<CWQLocalReply> CWQLocalResourceServer::handle(
    CWQLocalSession& session, const CWQLocalRequest& request)
{
    // Recorded ahead of the drop below, so dropped requests show up too. A missing position
    // becomes -1, which keeps it apart from a real position 0.
    m_requests.append(Request { request.command, request.enciphered,
        request.body.value(QStringLiteral("resourceId")).toString(),
        request.body.value(QStringLiteral("position"), -1).toLongLong() });
    auto drop = m_drops.find(request.command);
    // After dropOn(command, 2) two requests lose their connection and the third is answered; the
    // entry stays behind at 0.
    if (drop != m_drops.end() && drop.value() > 0) {
        --drop.value();
        qCInfo(lcLocalServer) << "localserver: resource connection dropped on" << request.command;
        session.closeConnection();
        return std::nullopt;
    }
    // Comes before the session check, because a new connection has no session until it is bound.
    if (request.command == PTCL_BIND_SESSION)
        return CWQLocalReply { bind(session, request.body), QByteArray(), QByteArray() };
    // Resources move only for a signed-in session: on its own connection or on one bound to it.
    const CWQLocalServer::Session* owner = session.server().session(session.resourceSessionId());
    if (!owner)
        return CWQLocalReply { localReply(StateNotSignedIn, QStringLiteral("Not signed in")), QByteArray(),
            QByteArray() };
    if (request.command == PTCL_RESOURCE_QUERY_KEY)
        return CWQLocalReply { queryKey(owner->sessionKey, request.body), QByteArray(), QByteArray() };
    return m_files.handle(request.command, request.body, request.binary);
}

QVariantMap CWQLocalResourceServer::bind(CWQLocalSession& session, const QVariantMap& request)
{
    ++m_binds;
    const QString sessionId = request.value(QStringLiteral("sessionId")).toString();
    const CWQLocalServer::Session* known = session.server().session(sessionId);
    const QString expected = known
        ? CKLPtclBindSession::makeAuthToken(request.value(QStringLiteral("random")).toString(),
            request.value(QStringLiteral("timestamp")).toLongLong(), known->sessionKey)
        : QString();
    // An unknown session leaves expected empty. Without the first test a request that also lacks
    // its authToken would compare equal and be bound.
    if (expected.isEmpty() || expected != request.value(QStringLiteral("authToken")).toString()) {
        qCInfo(lcLocalServer) << "localserver: resource bind refused";
        return localReply(StateSessionExpired, QStringLiteral("The session has expired"));
    }
    session.boundSessionId = sessionId;
    return localReply();
}

QVariantMap CWQLocalResourceServer::queryKey(const QByteArray& sessionKey, const QVariantMap& request) const
{
    // The key travels sealed under the session key of the requesting session.
    const QString key = m_files.cipherKeyOf(request.value(QStringLiteral("resourceId")).toString());
    const QByteArray sealed
        = key.isEmpty() ? QByteArray() : CWQCommon::symmetricEncrypt(sessionKey, key.toUtf8());
    // A resource without a key and a sealing that yields nothing get the same answer.
    if (sealed.isEmpty())
        return localReply(StateNoKey, QStringLiteral("No key"));
    QVariantMap body = localReply();
    body.insert(QStringLiteral("cipherKey"), QString::fromLatin1(sealed.toBase64()));
    return body;
}
