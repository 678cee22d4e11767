#include "chat/CWQChatSubsystem.h"

#include "chat/CWQChatlistTab.h"
#include "chat/MsgHtml.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQUnReadLabel.h"

void CWQChatSubsystem::install()
{
    CWQShellHooks::instance().initWebSettings = &MsgHtml::initWebSettings;
    CWQShellHooks::instance().createChatTab = [] { return new CWQChatlistTab; };
    CWQShellHooks::instance().chatTabParts = [](QWidget* page) {
        CWQShellHooks::ChatTabParts parts;
        auto* tab = qobject_cast<CWQChatlistTab*>(page);
        if (!tab)
            return parts;
        parts.unreadBadge = tab->unreadBadge();
        parts.invitationBadge = tab->invitationBadge();
        parts.switchOrgBadge = tab->otherPlatBadge();
        parts.orgName = tab->orgLabel();
        parts.scrollToNextUnread = [tab] { tab->scrollToNextUnread(); };
        return parts;
    };
}
