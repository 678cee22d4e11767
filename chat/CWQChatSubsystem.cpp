#include "chat/CWQChatSubsystem.h"

#include "chat/CWQChatlistTab.h"
#include "chat/MsgHtml.h"
#include "shell/CWQShellHooks.h"

void CWQChatSubsystem::install()
{
    CWQShellHooks::instance().initWebSettings = &MsgHtml::initWebSettings;
    CWQShellHooks::instance().createChatTab = [] { return new CWQChatlistTab; };
}
