#include "tools/localserver/CWQLocalHandlers.h"

const CWQLocalHandlers::Handler* CWQLocalHandlers::find(quint32 command) const
{
    auto it = m_handlers.constFind(command);
    return it == m_handlers.constEnd() ? nullptr : &it.value();
}

QVariantMap localReply(int stateCode, const QString& stateDesc)
{
    return QVariantMap { { QStringLiteral("stateCode"), stateCode },
        { QStringLiteral("stateDesc"), stateDesc } };
}
