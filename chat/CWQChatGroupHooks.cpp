#include "chat/CWQChatGroupHooks.h"

#include "chat/ChatLog.h"

#include <QSet>

CWQChatGroupHooks& CWQChatGroupHooks::instance()
{
    static CWQChatGroupHooks hooks;
    return hooks;
}

void CWQChatGroupHooks::reportMissing(const char* hook)
{
    static QSet<QByteArray> reported;
    if (reported.contains(hook))
        return;
    reported.insert(hook);
    qCWarning(lcChat) << "no groups subsystem installed for" << hook;
}
