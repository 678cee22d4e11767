/*
 * Holds the table of calls through which the shell reaches other subsystems, fills in the two the
 * shell provides itself, and can list those still unset.
 */
#include "shell/CWQShellHooks.h"

#include "shell/CWQSysSettingsDialog.h"
#include "shell/CWQWorkBenchTab.h"

CWQShellHooks::CWQShellHooks()
{
    // The settings window and the work bench are the shell's own.
    showSysSettingsDialog = [] { CWQSysSettingsDialog::showShared(); };
    createWorkBenchTab = [] { return new CWQWorkBenchTab; };
}

// The table is made on the first call and shared from then on.
CWQShellHooks& CWQShellHooks::instance()
{
    static CWQShellHooks hooks;
    return hooks;
}

// The list is kept by hand: a new hook must be added here too, or emptyHooks() will not report it.
// The pointers lead into this table and are valid only while it lives.
QList<const CWQHookBase*> CWQShellHooks::all() const
{
    return { &openChatByDialogId, &startAudioConference, &initWebSettings, &deleteContactHoverCard,
        &deleteClipBoardInfo, &releasePdfLibrary, &endPictureLoaders, &createPictureShowDialog, &showPictures,
        &createScreenCaptureWidget, &startCapture, &createQRCodeWidget, &showQRCode, &runSendInviteDialog,
        &createChatTab, &createContactsTab, &createDocumentsTab, &createWorkBenchTab, &chatTabParts,
        &showContactInvitations, &setUnreadInvitationCount, &showSysSettingsDialog, &runCreateEntry,
        &showPersonalCard, &showContactHoverCard, &forwardToNewChat };
}

QStringList CWQShellHooks::emptyHooks() const
{
    QStringList names;
    for (const CWQHookBase* hook : all())
        if (!hook->isSet())
            names << QString::fromLatin1(hook->name());
    return names;
}
