#include "chat/CWQChatSubsystem.h"
#include "shell/CWQStartup.h"

int main(int argc, char** argv)
{
    CWQChatSubsystem::install();
    return CWQStartup::run(argc, argv);
}
