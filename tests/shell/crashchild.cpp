// Installs the crash capture for a log in the folder given, logs a line and crashes
// the way the second argument says (segv, abort, fpe, bus).
#include "platform/desktop/CrashCapture.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

extern "C" __attribute__((noinline)) void vkCrashInnermost(const char* how)
{
    if (std::strcmp(how, "abort") == 0)
        std::abort();
    if (std::strcmp(how, "fpe") == 0)
        std::raise(SIGFPE);
    if (std::strcmp(how, "bus") == 0) {
        // A mapped file cut short under the process, as a library replaced while it runs.
        char path[] = "/tmp/vkcrash-XXXXXX";
        const int fd = ::mkstemp(path);
        const long page = ::sysconf(_SC_PAGESIZE);
        if (fd >= 0 && ::ftruncate(fd, page) == 0) {
            auto* mapped
                = static_cast<volatile char*>(::mmap(nullptr, size_t(page), PROT_READ, MAP_SHARED, fd, 0));
            ::unlink(path);
            if (::ftruncate(fd, 0) == 0 && mapped != MAP_FAILED)
                std::printf("%d\n", mapped[0]);
        }
    }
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
    CrashCapture::install(log, log + QStringLiteral(".bak.sav"), CrashCapture::crashSignals());
    vkCrashOuter(argv[2]);
    return 0;
}
