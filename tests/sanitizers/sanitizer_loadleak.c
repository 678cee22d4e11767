/* A library that, as some system libraries do, allocates a block while it is loaded and
   keeps no pointer to it: the shape of a leak that is the library's, not ours. */
#include <stdlib.h>

static void* volatile g_kept;

__attribute__((constructor)) static void onLoad(void)
{
    g_kept = malloc(16384);
    g_kept = 0;
}
