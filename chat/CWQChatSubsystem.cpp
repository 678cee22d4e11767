#include "chat/CWQChatSubsystem.h"

#include "chat/CWQChatModuleServices.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/MsgHtml.h"
#include "shell/CWQShellHooks.h"

void CWQChatSubsystem::install()
{
    CWQShellHooks::instance().initWebSettings = &MsgHtml::initWebSettings;
    static CWQChatModuleServices paneServices;
    CWQChatPaneServices::install(&paneServices);
}
