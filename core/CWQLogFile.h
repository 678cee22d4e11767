#pragma once

#include <QtGlobal>

#include <cstddef>

// Appending to a log file that never grows past a bound: before an entry would take the file
// past it, the file becomes its one previous copy (the name with ".1") and a new file starts.
// Only system calls, so a fatal signal's handler may use it too.
namespace CWQLogFile {

// How large each of the client's logs grows before it is rotated.
constexpr qint64 kMaxBytes = 4 << 20;

// Appends count whole entries to the file at path (created 0600): entry i ends at byte ends[i]
// of data, the entries lie back to back. An entry never straddles a rotation; one larger than
// maxBytes gets a file of its own. A file that cannot be opened is skipped quietly.
void appendBounded(const char* path, const char* previousPath, const char* data, const int* ends,
    size_t count, qint64 maxBytes);

} // namespace CWQLogFile
