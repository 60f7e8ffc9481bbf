// Start-up, the error value, the socket table and blocking calls.
#include "ws_state.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "ws_posix.h"

namespace ws {

namespace {

constexpr WORD VERSION_1_1 = 0x0101;
// How long a blocking call waits in the system before it runs the hook again.
constexpr int BLOCK_SLICE_MS = 10;
// Messages the default hook may dispatch in one turn before looking again.
constexpr int HOOK_TURNS = 32;
constexpr int MAX_SOCKETS = 0x7FFF;
constexpr int MAX_UDP_DATAGRAM = 65467;
constexpr const char *FAIL_VARIABLE = "PLOVAN_WINSOCK_FAIL";

// Windows' default blocking hook: one message, if there is one. WM_QUIT is
// left in the queue for the program's own loop, which it would otherwise
// never see, and ends the blocking call (WSAEINTR): the program is leaving.
LRESULT default_hook()
{
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        return FALSE;
    if (msg.message == WM_QUIT) {
        process().cancel = true;
        return FALSE;
    }
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        return FALSE;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    return TRUE;
}

void run_hook(Process &p)
{
    for (int i = 0; i < HOOK_TURNS && !p.cancel; i++) {
        // A hook is a BOOL procedure called through FARPROC: its low 32 bits count.
        BOOL more = BOOL(p.hook ? p.hook() : default_hook());
        if (!more)
            break;
    }
}

int elapsed_ms(std::chrono::steady_clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

} // namespace

Process &process()
{
    static Process p;
    return p;
}

int fail(int code)
{
    process().last_error = code;
    return SOCKET_ERROR;
}

bool started()
{
    if (process().startups > 0)
        return true;
    fail(WSANOTINITIALISED);
    return false;
}

Socket *find(SOCKET s)
{
    if (!started())
        return nullptr;
    auto it = process().sockets.find(int(s));
    if (s == INVALID_SOCKET || it == process().sockets.end()) {
        fail(WSAENOTSOCK);
        return nullptr;
    }
    return &it->second;
}

bool blocking_busy() { return process().blocking; }

// timeout_ms < 0 waits for ever. Returns poll's count, 0 at the timeout.
int block_poll(wsx::PollItem *items, int n, int timeout_ms)
{
    Process &p = process();
    if (p.blocking)
        return -WSAEINPROGRESS;
    p.blocking = true;
    p.cancel = false;
    auto start = std::chrono::steady_clock::now();
    int result = 0;
    for (;;) {
        int slice = BLOCK_SLICE_MS;
        if (timeout_ms >= 0) {
            int left = timeout_ms - elapsed_ms(start);
            slice = left < 0 ? 0 : (left < slice ? left : slice);
        }
        result = wsx::poll_items(items, n, slice);
        if (result != 0)
            break;
        if (timeout_ms >= 0 && elapsed_ms(start) >= timeout_ms)
            break;
        run_hook(p);
        if (p.cancel) {
            result = -WSAEINTR;
            break;
        }
    }
    p.blocking = false;
    p.cancel = false;
    return result;
}

int block_on(int fd, unsigned want)
{
    wsx::PollItem item = {fd, want, 0};
    int r = block_poll(&item, 1, -1);
    return r < 0 ? r : 0;
}

} // namespace ws

using namespace ws;

int WSAStartup(WORD wVersionRequired, LPWSADATA lpWSAData)
{
    // Requested for tests: the library "is not ready".
    if (const char *f = getenv(FAIL_VARIABLE); f && *f) {
        int code = atoi(f);
        if (code != 0)
            return code;
    }
    BYTE major = LOBYTE(wVersionRequired), minor = HIBYTE(wVersionRequired);
    // Only 1.1 here; a higher request gets 1.1 and the caller decides.
    if (major < 1 || (major == 1 && minor < 1))
        return WSAVERNOTSUPPORTED;
    if (!lpWSAData)
        return WSAEFAULT;
    memset(lpWSAData, 0, sizeof *lpWSAData);
    lpWSAData->wVersion = VERSION_1_1;
    lpWSAData->wHighVersion = VERSION_1_1;
    strcpy(lpWSAData->szDescription, "Plovan Windows Sockets 1.1 over POSIX sockets");
    strcpy(lpWSAData->szSystemStatus, "Running");
    lpWSAData->iMaxSockets = MAX_SOCKETS;
    lpWSAData->iMaxUdpDg = MAX_UDP_DATAGRAM;
    process().startups++;
    return 0;
}

int WSACleanup(void)
{
    Process &p = process();
    if (p.startups <= 0)
        return fail(WSANOTINITIALISED);
    if (p.blocking)
        return fail(WSAEINPROGRESS);
    if (--p.startups > 0)
        return 0;
    // The last cleanup ends the sockets and lookups the caller left behind.
    lookups_cancel_all();
    for (auto &[fd, k] : p.sockets) {
        async_forget(fd);
        wsx::sock_close(fd);
    }
    p.sockets.clear();
    return 0;
}

void WSASetLastError(int iError) { process().last_error = iError; }

int WSAGetLastError(void) { return process().last_error; }

BOOL WSAIsBlocking(void) { return process().blocking; }

FARPROC WSASetBlockingHook(FARPROC lpBlockFunc)
{
    if (!started())
        return nullptr;
    Process &p = process();
    if (p.blocking) {
        fail(WSAEINPROGRESS);
        return nullptr;
    }
    if (!lpBlockFunc) {
        fail(WSAEFAULT);
        return nullptr;
    }
    // The default hook is given back as a procedure too.
    FARPROC previous = p.hook ? p.hook : reinterpret_cast<FARPROC>(&default_hook);
    p.hook = lpBlockFunc == reinterpret_cast<FARPROC>(&default_hook) ? nullptr : lpBlockFunc;
    return previous;
}

int WSAUnhookBlockingHook(void)
{
    if (!started())
        return SOCKET_ERROR;
    if (process().blocking)
        return fail(WSAEINPROGRESS);
    process().hook = nullptr;
    return 0;
}

int WSACancelBlockingCall(void)
{
    if (!started())
        return SOCKET_ERROR;
    if (!process().blocking)
        return fail(WSAEINVAL);
    process().cancel = true;
    return 0;
}
