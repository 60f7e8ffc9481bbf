// The library's millisecond clock: monotonic, so a changed wall clock never
// fires or stalls a protocol timeout.
#include <time.h>

#include "qrx500.h"

DWORD ELAPSEDTIME(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (DWORD)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}
