// Installs the crash capture for a log in the folder given, logs a line and crashes
// the way the second argument says (segv, abort, fpe).
#include "platform/desktop/CrashCapture.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <cstring>

extern "C" __attribute__((noinline)) void vkCrashInnermost(const char* how)
{
    if (std::strcmp(how, "abort") == 0)
        std::abort();
    if (std::strcmp(how, "fpe") == 0)
        std::raise(SIGFPE);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

extern "C" __attribute__((noinline)) void vkCrashOuter(const char* how)
{
    vkCrashInnermost(how);
    std::printf("unreachable\n");
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString log = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/vokara.log");
    QFile file(log);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return 3;
    file.write("Debug: before the crash (0:)\n\n");
    file.close();
    CrashCapture::install(log, log + QStringLiteral(".bak.sav"), { SIGABRT, SIGILL, SIGSEGV, SIGFPE });
    vkCrashOuter(argv[2]);
    return 0;
}
