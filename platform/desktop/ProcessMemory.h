#pragma once

#include <cstddef>
#include <cstdint>

// The process's memory counters from /proc/self/status. Every function here uses only
// async-signal-safe calls and no heap, so the crash handler may call them.
namespace ProcessMemory {

struct Counters {
    uint64_t workingSetBytes = 0; // VmRSS: resident set
    uint64_t pagefileBytes = 0; // VmSwap: what lies in the swap area
    bool valid = false;
};

// Parses the text of a status file ("VmRSS:   1234 kB" lines).
Counters parseStatus(const char* text, size_t length);
// Reads /proc/self/status; valid false when it cannot be read.
Counters read();

} // namespace ProcessMemory
