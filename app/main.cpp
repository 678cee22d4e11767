#include "chat/CWQChatSubsystem.h"
#include "documents/CWQDocumentsSubsystem.h"
#include "shell/CWQStartup.h"

int main(int argc, char** argv)
{
    CWQChatSubsystem::install();
    CWQDocumentsSubsystem::install();
    return CWQStartup::run(argc, argv);
}
