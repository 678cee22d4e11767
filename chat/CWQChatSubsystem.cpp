#include "chat/CWQChatSubsystem.h"

#include "chat/MsgHtml.h"
#include "shell/CWQShellHooks.h"

void CWQChatSubsystem::install()
{
    CWQShellHooks::instance().initWebSettings = &MsgHtml::initWebSettings;
}
