// Tasks are processes.
#include "windows.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// A process that has ended but is not yet reaped still answers kill(); its
// state letter in /proc says it is a zombie.
bool is_zombie(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE *f = fopen(path, "r");
    if (!f)
        return false;
    char buf[512];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = '\0';
    // "pid (name) S ...": the name may hold blanks and parentheses.
    const char *close = strrchr(buf, ')');
    return close && close[1] == ' ' && close[2] == 'Z';
}

} // namespace

HTASK GetCurrentTask(void) { return reinterpret_cast<HTASK>(uintptr_t(getpid())); }

BOOL IsTask(HTASK htask)
{
    uintptr_t pid = reinterpret_cast<uintptr_t>(htask);
    if (pid == 0 || pid > uintptr_t(INT32_MAX))
        return FALSE;
    // EPERM: the process exists but belongs to someone else.
    if (kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return FALSE;
    return !is_zombie(pid_t(pid));
}

UINT GetNumTasks(void) { return 1; }
