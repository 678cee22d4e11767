// libFuzzer entry for the frame decoder (clang builds with VOKARA_BUILD_FUZZERS).
#include "FrameFuzz.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FrameFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FrameFuzz::runOne(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
