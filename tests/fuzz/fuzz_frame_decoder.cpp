// libFuzzer target: a platform connection's received stream, decoded into its packets.
#include "FrameFuzz.h"
#include "FuzzEntry.h"

VK_FUZZ_TARGET(FrameFuzz::setUp, FrameFuzz::runOne)
