#include "tools/localserver/CWQLocalHandlers.h"

void CWQLocalHandlers::add(quint32 command, Handler handler)
{
    addFrame(command,
        [handler = std::move(handler)](
            CWQLocalSession& session, const CWQLocalRequest& request) -> std::optional<CWQLocalReply> {
            const std::optional<QVariantMap> body = handler(session, request.body);
            if (!body)
                return std::nullopt;
            return CWQLocalReply { *body, QByteArray() };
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
