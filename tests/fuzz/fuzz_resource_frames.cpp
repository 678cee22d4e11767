// libFuzzer target: a resource connection's received stream, decoded into its replies.
#include "FrameFuzz.h"
#include "FuzzEntry.h"

VK_FUZZ_TARGET(FrameFuzz::setUp, FrameFuzz::runResourceOne)
