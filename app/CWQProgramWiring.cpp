#include "app/CWQProgramWiring.h"

#include "chat/CWQChatSubsystem.h"
#include "contacts/CWQContactsSubsystem.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/tab/CWQDocumentsTabSubsystem.h"
#include "groups/CWQGroupsSubsystem.h"
#include "modules/CWQServiceStartup.h"
#include "notices/CWQNoticesSubsystem.h"
#include "platform/DesktopShell.h"
#include "shell/CWQShellWidgetServices.h"

void CWQProgramWiring::install()
{
    // The service layer first: the registry and the store answer the seams of every layer
    // below it (directory, protocol link, resource store, web fetch, store look-up).
    CWQServiceStartup::install([](const QUrl& url) { DesktopShell::openUrl(url); });
    // The shell: the controller and the resource module behind the common widgets.
    CWQShellWidgetServices::install();
    // The conversations: the chat pane, message views and conversation list services, and
    // their shell hooks.
    CWQChatSubsystem::install();
    // The viewers, then the windows that open them: contacts and organisation, groups and
    // conferences (which wrap hooks the conversations set), the notices (which open the
    // member picker) and the documents tab.
    CWQDocumentsSubsystem::install();
    CWQContactsSubsystem::install();
    CWQGroupsSubsystem::install();
    CWQNoticesSubsystem::install();
    CWQDocumentsTabSubsystem::install();
}

QStringList CWQProgramWiring::hooksNotBuiltYet()
{
    return {};
}
