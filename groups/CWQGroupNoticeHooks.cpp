/*
 * Builds the shared hooks object on first use and lists its hook.
 */
#include "groups/CWQGroupNoticeHooks.h"

CWQGroupNoticeHooks& CWQGroupNoticeHooks::instance()
{
    static CWQGroupNoticeHooks hooks;
    return hooks;
}

QList<const CWQHookBase*> CWQGroupNoticeHooks::all() const
{
    return { &openNoticeComposer };
}
