#include "chat/CWQChatSubsystem.h"

#include "chat/CWQChatListServices.h"
#include "chat/CWQChatModuleServices.h"
#include "chat/CWQChatlistTab.h"
#include "chat/CWQClipBoardInfo.h"
#include "chat/MsgHtml.h"
#include "chat/MsgViewModuleServices.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQUnReadLabel.h"

#include <QPushButton>

void CWQChatSubsystem::install()
{
    static CWQChatModuleServices paneServices;
    static MsgViewModuleServices viewServices;
    static CWQChatListServices listServices;
    CWQChatPaneServices::install(&paneServices);
    MsgViewServices::install(&viewServices);
    CWQChatListServices::install(&listServices);

    CWQShellHooks& hooks = CWQShellHooks::instance();
    hooks.initWebSettings = &MsgHtml::initWebSettings;
    hooks.createChatTab = [] { return new CWQChatlistTab; };
    hooks.chatTabParts = [](QWidget* page) {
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
        parts.unreadInvitationCount = [tab] { return tab->unreadInvitationCount(); };
        return parts;
    };
    hooks.openChatByDialogId = [](const QString& dialogId, int dialogType, const QString& name,
                                   const QString& photoResId) -> QWidget* {
        CWQChatlistTab* tab = CWQChatlistTab::ofMainWindow();
        return tab ? tab->openChatByDialogId(dialogId, qint8(dialogType), name, photoResId) : nullptr;
    };
    hooks.deleteClipBoardInfo = &CWQClipBoardInfo::release;
}
