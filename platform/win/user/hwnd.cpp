// Window handles: the process id above, a per-process index in the low 16
// bits, so that Windows 3.1's "window in the low word" keeps working and a
// handle names one window among all processes of the user.
#include "userstate.h"

#include <pthread.h>
#include <unistd.h>

namespace {

// Every handle check compares process ids; getpid() is a system call, so the
// id is kept, and taken again in a forked child.
struct ProcessId {
    uintptr_t pid = 0;
};

ProcessId &process_id()
{
    static ProcessId id;
    return id;
}

void refresh_pid() { process_id().pid = (uintptr_t)getpid(); }

uintptr_t self_pid()
{
    ProcessId &id = process_id();
    if (!id.pid) {
        refresh_pid();
        pthread_atfork(nullptr, nullptr, refresh_pid);
    }
    return id.pid;
}

} // namespace

int LayerWindowProcess(HWND hwnd) { return int((uintptr_t)hwnd >> 16); }

HWND LayerWindowFromWord(WORD w)
{
    if (w == 0)
        return nullptr;
    return (HWND)((self_pid() << 16) | w);
}

// Never destroyed: windows and classes live until the process ends (as in
// Windows, where the system frees them at exit), and Qt objects behind them
// must not be torn down by static destructors after Qt itself is gone.
UserState &user()
{
    static UserState *state = new UserState;
    if (state->table.empty())
        state->table.assign(0x10000, nullptr);
    return *state;
}

Window *win_get(HWND hwnd)
{
    uintptr_t h = (uintptr_t)hwnd;
    if ((h >> 16) != self_pid())
        return nullptr;
    Window *w = user().table[h & 0xFFFF];
    return (w && w->hwnd == hwnd) ? w : nullptr;
}

bool win_is_remote(HWND hwnd)
{
    uintptr_t h = (uintptr_t)hwnd;
    return (h & 0xFFFF) != 0 && (h >> 16) != 0 && (h >> 16) != self_pid();
}

// Indices go round before one is used again, so a stale handle stays invalid
// for as long as possible.
HWND win_new_handle()
{
    UserState &s = user();
    for (unsigned tries = 0; tries < 0xFFFF; ++tries) {
        unsigned index = s.next_index;
        s.next_index = index >= 0xFFFF ? 1 : index + 1;
        if (!s.table[index])
            return (HWND)((self_pid() << 16) | index);
    }
    return nullptr; // 65535 windows alive
}
