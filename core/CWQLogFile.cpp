#include "core/CWQLogFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file and gives its size; a path that is not a plain file (a log sent to /dev/null)
// is never rotated.
int openForAppend(const char* path, qint64* size, bool* rotates)
{
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    struct stat info { };
    const bool known = fd >= 0 && ::fstat(fd, &info) == 0;
    *size = known ? qint64(info.st_size) : 0;
    *rotates = known && S_ISREG(info.st_mode);
    return fd;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

} // namespace

void CWQLogFile::appendBounded(const char* path, const char* previousPath, const char* data, const int* ends,
    size_t count, qint64 maxBytes)
{
    qint64 size = 0;
    bool rotates = false;
    int fd = openForAppend(path, &size, &rotates);
    if (fd < 0)
        return;
    int begin = 0;
    size_t next = 0;
    // An empty file, or the one a rotation left (even when the rename failed), takes at least
    // one entry, so every entry is written once.
    bool fresh = size == 0;
    while (next < count) {
        auto fits = [&](size_t entry) {
            return !rotates || size + (ends[entry] - begin) <= maxBytes || (fresh && entry == next);
        };
        size_t last = next;
        while (last < count && fits(last))
            ++last;
        if (last == next) {
            ::close(fd);
            ::rename(path, previousPath);
            fd = openForAppend(path, &size, &rotates);
            if (fd < 0)
                return;
            fresh = true;
            continue;
        }
        fresh = false;
        const int end = ends[last - 1];
        if (!writeAll(fd, data + begin, size_t(end - begin)))
            break;
        size += end - begin;
        begin = end;
        next = last;
    }
    ::close(fd);
}
