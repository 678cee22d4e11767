/*
 * Keeps one process-wide set of hooks, built on first use, and lists their addresses.
 */
#include "chat/CWQChatGroupHooks.h"

CWQChatGroupHooks& CWQChatGroupHooks::instance()
{
    static CWQChatGroupHooks hooks;
    return hooks;
}

QList<const CWQHookBase*> CWQChatGroupHooks::all() const
{
    return { &createGroupChat, &openInviteConfirm, &openMemberPicker };
}
