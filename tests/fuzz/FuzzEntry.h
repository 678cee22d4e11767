#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The libFuzzer entry points of one target: setUp runs once before the first input,
// runOne for every input and must never crash, leak or hang.
#define VK_FUZZ_TARGET(setUp, runOne)                                                                        \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                                       \
    {                                                                                                        \
        setUp();                                                                                             \
        return 0;                                                                                            \
    }                                                                                                        \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                  \
    {                                                                                                        \
        runOne(QByteArray(reinterpret_cast<const char*>(data), int(size)));                                  \
        return 0;                                                                                            \
    }
