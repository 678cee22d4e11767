/*
 * Handlers of three shapes end up in one table by command id: addSignedIn() wraps its handler for
 * add(), which wraps it again for addFrame(). find() returns the frame handler, or null for an
 * unregistered command. The reply helpers build bodies with the state keys.
 */
#include "tools/localserver/CWQLocalHandlers.h"

#include "tools/localserver/CWQLocalSession.h"

void CWQLocalHandlers::add(quint32 command, Handler handler)
{
    addFrame(command,
        [handler = std::move(handler)](
            CWQLocalSession& session, const CWQLocalRequest& request) -> std::optional<CWQLocalReply> {
            const std::optional<QVariantMap> body = handler(session, request.body);
            // An empty result is passed on as it is, so the request stays unanswered instead of
            // getting an empty reply.
            if (!body)
                return std::nullopt;
            return CWQLocalReply { *body, QByteArray(), QByteArray() };
        });
}

const CWQLocalHandlers::FrameHandler* CWQLocalHandlers::find(quint32 command) const
{
    auto it = m_handlers.constFind(command);
    return it == m_handlers.constEnd() ? nullptr : &it.value();
}

QVariantMap localReply(int stateCode, const QString& stateDesc)
{
    return QVariantMap { { QStringLiteral("stateCode"), stateCode },
        { QStringLiteral("stateDesc"), stateDesc } };
}

QVariantMap localReply(const QString& key, const QVariant& value)
{
    QVariantMap reply = localReply();
    reply.insert(key, value);
    return reply;
}

QVariantMap notSignedInReply()
{
    return localReply(2, QStringLiteral("Not signed in"));
}

void CWQLocalHandlers::addSignedIn(quint32 command, UserHandler handler)
{
    add(command,
        [handler = std::move(handler)](
            CWQLocalSession& session, const QVariantMap& request) -> std::optional<QVariantMap> {
            // Read on each request, not at registration, so a connection that signs in later
            // passes from then on.
            const QString user = session.userUniId();
            if (user.isEmpty())
                return notSignedInReply();
            return handler(session, user, request);
        });
}
