#include "platform/desktop/CrashCapture.h"

#include "platform/desktop/ProcessMemory.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kPathCapacity = 4096;
constexpr int kMaxFrames = 128;

// Paths are encoded before any crash: the handler may not allocate.
char g_logPath[kPathCapacity];
char g_savedCopyPath[kPathCapacity];
std::atomic<bool> g_crashing { false };
std::atomic<void (*)()> g_beforeCrashFiles { nullptr };
// Room for the handler when the crash is a stack overflow.
char g_alternateStack[64 * 1024];

bool storePath(char* target, const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (encoded.size() >= kPathCapacity)
        return false;
    std::memcpy(target, encoded.constData(), size_t(encoded.size()) + 1);
    return true;
}

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, uint64_t value, unsigned base)
{
    char digits[24];
    int i = int(sizeof(digits));
    do {
        const unsigned digit = unsigned(value % base);
        digits[--i] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    writeAll(fd, digits + i, sizeof(digits) - size_t(i));
}

void copyFile(const char* from, const char* to)
{
    const int target = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (target < 0)
        return;
    const int source = ::open(from, O_RDONLY | O_CLOEXEC);
    if (source >= 0) {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(source, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            writeAll(target, buffer, size_t(got));
        }
        ::close(source);
    }
    ::close(target);
}

} // namespace

void CrashCapture::walkCrashStack(int fd)
{
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        writeText(fd, "0x");
        writeNumber(fd, address, 16);
        Dl_info info;
        if (::dladdr(frames[i], &info) && info.dli_sname) {
            writeText(fd, " ");
            writeText(fd, info.dli_sname);
            const uintptr_t offset = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
            if (offset != 0) {
                writeText(fd, "+0x");
                writeNumber(fd, offset, 16);
            }
        }
        writeText(fd, "\n");
    }
}

void CrashCapture::writeCrashFiles()
{
    const ProcessMemory::Counters memory = ProcessMemory::read();
    copyFile(g_logPath, g_savedCopyPath);
    const int fd = ::open(g_savedCopyPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
        return;
    writeText(fd, "\r\nWorkingset memory: ");
    writeNumber(fd, memory.workingSetBytes >> 20, 10);
    writeText(fd, " M.\r\nPagefile memory: ");
    writeNumber(fd, memory.pagefileBytes >> 20, 10);
    writeText(fd, " M.\r\n");
    writeText(fd, "\r\n\r\n Crash stack:\r\n");
    walkCrashStack(fd);
    writeText(fd, "\n");
    ::close(fd);
}

void CrashCapture::crashSignalHandler(int signalNumber)
{
    // A second crash while writing (another thread, or the writing itself) only ends.
    if (!g_crashing.exchange(true)) {
        if (void (*hook)() = g_beforeCrashFiles.load())
            hook();
        writeCrashFiles();
    }
    // The handler is reset to the default now; raised again, the signal is delivered when
    // the handler returns, also when it was raised by a call that would just go on.
    ::raise(signalNumber);
}

void CrashCapture::install(
    const QString& logPath, const QString& savedCopyPath, const QList<int>& signalNumbers)
{
    if (!storePath(g_logPath, logPath) || !storePath(g_savedCopyPath, savedCopyPath))
        return;
    // The first backtrace loads the unwinder (libgcc_s), which a signal handler must not do.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    ::sigaltstack(&stack, nullptr);
    struct sigaction action { };
    action.sa_handler = crashSignalHandler;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : signalNumbers)
        ::sigaction(signalNumber, &action, nullptr);
}

QList<int> CrashCapture::crashSignals()
{
    return { SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS };
}

void CrashCapture::setBeforeCrashFiles(void (*hook)())
{
    g_beforeCrashFiles.store(hook);
}

bool CrashCapture::bindDumpLibrary(const QString& libraryPath, const QString& dumpPath, DumpCallback callback)
{
    // The library's C interface takes the path as 16-bit units (uint16_t), the form QString keeps.
    using InitializeDumpCatch = int (*)(const uint16_t*, DumpCallback);
    void* library = ::dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    auto initialize = reinterpret_cast<InitializeDumpCatch>(::dlsym(library, "InitializeDumpCatch"));
    if (!initialize) {
        ::dlclose(library);
        return false;
    }
    // The library may keep the pointer until the crash, so the text lives until exit.
    static QString path;
    path = dumpPath;
    initialize(path.utf16(), callback);
    return true;
}
