#include "groups/CWQGroupsSubsystem.h"

#include "groups/CWQAddGroupConfirmDialog.h"
#include "groups/CWQAudioConLauncher.h"
#include "groups/CWQGroupChat.h"
#include "groups/CWQGroupServices.h"
#include "groups/CWQGroupWindows.h"

#include "chat/CWQChatGroupHooks.h"
#include "modules/CWQModuleReqOrg.h"
#include "records/CKLModelConvGroup.h"
#include "records/ConversationRecords.h"
#include "shell/CWQShellHooks.h"
#include "shell/widgets/CWQAccountWindows.h"
#include "shell/widgets/CWQRetire.h"
#include "store/CKLConvGroupDB.h"

#include <QPointer>

namespace {

QPointer<CWQAddGroupConfirmDialog> g_inviteConfirm;

void openInviteConfirm(const QString& dialogId, const QString& name)
{
    CWQRetire::later(g_inviteConfirm.data());
    auto* dialog = new CWQAddGroupConfirmDialog(dialogId, name, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    CWQAccountWindows::add(dialog);
    g_inviteConfirm = dialog;
    dialog->showNormal();
}

void openPicker(int mode, const QStringList& members, const QVariantMap& extra)
{
    CWQGroupServices* services = CWQGroupServices::instance();
    if (mode == CWQGroupWindows::PickForward) {
        if (CWQModuleReqOrg* org = services->org())
            org->queryModifiedStruct(services->currentPlatId());
    }
    CWQGroupWindows::openMemberPicker(mode, members, QString(), extra, 0);
}

} // namespace

void CWQGroupsSubsystem::install()
{
    static CWQGroupServices services;
    CWQGroupServices::install(&services);
    CWQChatGroupHooks& chat = CWQChatGroupHooks::instance();
    chat.createGroupChat = [](CWQModelChatItem* row) -> CWQBaseChat* {
        auto* page = new CWQGroupChat(row);
        page->updateGroupInfo(nullptr);
        return page;
    };
    chat.openInviteConfirm = &openInviteConfirm;
    chat.openMemberPicker = &openPicker;

    CWQShellHooks& shell = CWQShellHooks::instance();
    // The conversations tab is made once the main window stands: the conference launcher
    // starts with it and looks for a conference the user still runs.
    const auto createChatTab = shell.createChatTab;
    shell.createChatTab = [createChatTab]() -> QWidget* {
        CWQAudioConLauncher::instance()->queryRunningConference();
        return createChatTab ? createChatTab() : nullptr;
    };
    // The create menu: new group and new conference here; the notice and contact entries
    // belong to their own subsystems.
    const auto runCreateEntry = shell.runCreateEntry;
    shell.runCreateEntry = [runCreateEntry](int entry) {
        if (entry == 0)
            CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickCreateGroup, {}, QString(), {}, 0);
        else if (entry == 2)
            CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickConference, {}, QString(), {}, 0);
        else if (runCreateEntry)
            runCreateEntry(entry);
    };
    // The forward dialog's "new conversation": a new group made to receive the message.
    shell.forwardToNewChat = [](const QVariantMap& payload) { openPicker(3, {}, payload); };
    shell.startAudioConference
        = [] { CWQGroupWindows::openMemberPicker(CWQGroupWindows::PickConference, {}, QString(), {}, 0); };
}
