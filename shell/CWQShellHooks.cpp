#include "shell/CWQShellHooks.h"

CWQShellHooks& CWQShellHooks::instance()
{
    static CWQShellHooks hooks;
    return hooks;
}
