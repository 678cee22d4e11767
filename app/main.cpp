#include "chat/CWQChatSubsystem.h"
#include "contacts/CWQContactsSubsystem.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "groups/CWQGroupsSubsystem.h"
#include "shell/CWQStartup.h"

int main(int argc, char** argv)
{
    CWQChatSubsystem::install();
    CWQDocumentsSubsystem::install();
    CWQContactsSubsystem::install();
    CWQGroupsSubsystem::install();
    return CWQStartup::run(argc, argv);
}
