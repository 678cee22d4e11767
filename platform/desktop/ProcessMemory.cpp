/*
 * Reads the process's resident and swapped memory from /proc/self/status. read() fills a stack
 * buffer with plain system calls, and parseStatus walks it line by line, so nothing is allocated;
 * CrashCapture relies on that when it calls read() from its signal handler.
 */
#include "platform/desktop/ProcessMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool startsWith(const char* text, size_t length, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        // The length is tested first because the text has no terminating zero.
        if (i >= length || text[i] != prefix[i])
            return false;
    }
    return true;
}

// The number of kibibytes after the field name, in bytes.
uint64_t kibibytes(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] < '0' || text[i] > '9') && text[i] != '\n')
        ++i;
    uint64_t value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + uint64_t(text[i] - '0');
        ++i;
    }
    // "VmRSS:  1234 kB" gives 1234 * 1024 = 1263616; a line without digits gives 0.
    return value * 1024;
}

} // namespace

ProcessMemory::Counters ProcessMemory::parseStatus(const char* text, size_t length)
{
    Counters counters;
    size_t line = 0;
    while (line < length) {
        size_t end = line;
        while (end < length && text[end] != '\n')
            ++end;
        const char* start = text + line;
        const size_t size = end - line;
        if (startsWith(start, size, "VmRSS:")) {
            counters.workingSetBytes = kibibytes(start + 6, size - 6);
            // Only VmRSS makes the counters valid; VmSwap alone does not.
            counters.valid = true;
        } else if (startsWith(start, size, "VmSwap:")) {
            counters.pagefileBytes = kibibytes(start + 7, size - 7);
        }
        line = end + 1;
    }
    return counters;
}

ProcessMemory::Counters ProcessMemory::read()
{
    char buffer[4096];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Counters();
    size_t length = 0;
    // One read may return only part of the text, so it repeats until the end, an error or a full
    // buffer.
    while (length < sizeof(buffer)) {
        const ssize_t got = ::read(fd, buffer + length, sizeof(buffer) - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += size_t(got);
    }
    ::close(fd);
    return parseStatus(buffer, length);
}
