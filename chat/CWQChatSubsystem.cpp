#include "chat/CWQChatSubsystem.h"

#include "chat/CWQChatModuleServices.h"
#include "chat/CWQChatPaneServices.h"
#include "chat/CWQChatlistTab.h"
#include "chat/MsgHtml.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QPushButton>

void CWQChatSubsystem::install()
{
    CWQShellHooks::instance().initWebSettings = &MsgHtml::initWebSettings;
    static CWQChatModuleServices paneServices;
    CWQChatPaneServices::install(&paneServices);
    CWQShellHooks::instance().createChatTab = [] { return new CWQChatlistTab; };
    CWQShellHooks::instance().chatTabParts = [](QWidget* page) {
        CWQShellHooks::ChatTabParts parts;
        auto* tab = qobject_cast<CWQChatlistTab*>(page);
        if (!tab)
            return parts;
        parts.unreadBadge = tab->unreadBadge();
        parts.invitationBadge = tab->invitationBadge();
        parts.switchOrg = tab->orgSwitchButton();
        parts.switchOrgBadge = tab->otherPlatBadge();
        parts.orgName = tab->orgLabel();
        parts.scrollToNextUnread = [tab] { tab->scrollToNextUnread(); };
        return parts;
    };
}
