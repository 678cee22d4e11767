/* A stand-in crash-dump library: records the dump path it was given (as UTF-8 into
   "<that path>.seen") and calls the callback at once, as the real one does after a crash. */
#include <stdio.h>
#include <stdint.h>

int InitializeDumpCatch(const uint16_t* dumpPath, void (*callback)(void))
{
    char path[4096];
    size_t n = 0;
    for (; dumpPath[n] && n + 6 < sizeof(path); ++n)
        path[n] = (char)dumpPath[n]; /* the tests use ASCII paths */
    snprintf(path + n, sizeof(path) - n, ".seen");
    FILE* seen = fopen(path, "w");
    if (seen)
        fclose(seen);
    callback();
    return 0;
}
