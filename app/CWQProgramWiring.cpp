#include "app/CWQProgramWiring.h"

#include "chat/CWQChatSubsystem.h"
#include "contacts/CWQContactsSubsystem.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "documents/tab/CWQDocumentsTabSubsystem.h"
#include "groups/CWQGroupsSubsystem.h"
#include "notices/CWQNoticesSubsystem.h"

void CWQProgramWiring::install()
{
    installServices();
    installFeatures();
}

void CWQProgramWiring::installFeatures()
{
    // The conversations: the chat pane, message views and conversation list services, and
    // their shell hooks.
    CWQChatSubsystem::install();
    // The viewers, then the windows that open them: contacts and organisation, groups and
    // conferences (which wrap hooks the conversations set), the notices (which open the member
    // picker) and the documents tab.
    CWQDocumentsSubsystem::install();
    CWQContactsSubsystem::install();
    CWQGroupsSubsystem::install();
    CWQNoticesSubsystem::install();
    CWQDocumentsTabSubsystem::install();
}
