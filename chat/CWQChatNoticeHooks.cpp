/*
 * Keeps one process-wide set of hooks; all() must name any hook added later.
 */
#include "chat/CWQChatNoticeHooks.h"

CWQChatNoticeHooks& CWQChatNoticeHooks::instance()
{
    static CWQChatNoticeHooks hooks;
    return hooks;
}

QList<const CWQHookBase*> CWQChatNoticeHooks::all() const
{
    return { &createNoticeChat, &openNotice, &markNoticeRead };
}
