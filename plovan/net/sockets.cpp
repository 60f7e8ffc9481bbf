// Run-time binding of the sockets library.
#include "sockets.h"

#include <string.h>

namespace {

const char *const SOCKET_NAMES[SOCKETS_NAME_COUNT] = {
    "shutdown",    "socket",        "setsockopt",      "getsockname",     "getpeername",
    "connect",     "send",          "recv",            "select",          "inet_addr",
    "closesocket", "__WSAFDIsSet",  "WSAGetLastError", "WSASetLastError", "WSACleanup",
    "ioctlsocket", "WSAStartup",    "WSAAsyncSelect",  "gethostbyname",   "gethostbyaddr",
    "recvfrom",    "sendto",        "WSACancelBlockingCall", "WSAIsBlocking", "bind",
    "listen",      "accept",        "gethostname",     "WSACancelAsyncRequest", "WSAAsyncGetHostByName",
};

// The program's one binding.
struct SocketsBinding {
    SocketTable table;
};
SocketsBinding binding;

// The table's entries are all function pointers, in the order of the names.
static_assert(sizeof(SocketTable) == SOCKETS_NAME_COUNT * sizeof(void (*)()));

void setEntry(SocketTable *table, int index, FARPROC proc)
{
    // FARPROC stands for any procedure: the slot's own type is restored on use.
    memcpy(reinterpret_cast<char *>(table) + index * sizeof(FARPROC), &proc, sizeof proc);
}

void report(SocketsLoadInfo *info, int result, int startupError, const char *missing)
{
    if (!info)
        return;
    info->result = result;
    info->startupError = startupError;
    info->missingName = missing;
}

} // namespace

const SocketTable *socketTable(void)
{
    return &binding.table;
}

const char *socketName(int index)
{
    return index >= 0 && index < SOCKETS_NAME_COUNT ? SOCKET_NAMES[index] : nullptr;
}

int loadSockets(SettingsBlock *settings, SOCKET *telnetSocket, SocketsLoadInfo *info)
{
    if (settings->socketsLibrary) {
        report(info, SOCKETS_LOAD_ALREADY_BOUND, 0, nullptr);
        return 0;
    }
    if (telnetSocket)
        *telnetSocket = INVALID_SOCKET;
    // The layer's LoadLibrary raises no box for a missing file, so there is
    // no error mode to set.
    HINSTANCE lib = LoadLibrary(SOCKETS_LIBRARY_NAME);
    if (uintptr_t(lib) <= HINSTANCE_ERROR) {
        settings->socketsLibrary = nullptr;
        report(info, SOCKETS_LOAD_NO_LIBRARY, 0, nullptr);
        return 0;
    }
    SocketTable table;
    for (int i = 0; i < SOCKETS_NAME_COUNT; ++i) {
        FARPROC proc = GetProcAddress(lib, SOCKET_NAMES[i]);
        if (!proc) {
            // Refused as a whole and released, so a later attempt loads afresh.
            FreeLibrary(lib);
            settings->socketsLibrary = nullptr;
            report(info, SOCKETS_LOAD_MISSING_NAME, 0, SOCKET_NAMES[i]);
            return 0;
        }
        setEntry(&table, i, proc);
    }
    WSADATA data;
    int startup = table.WSAStartup(SOCKETS_VERSION, &data);
    if (startup != 0) {
        FreeLibrary(lib);
        settings->socketsLibrary = nullptr;
        report(info, SOCKETS_LOAD_STARTUP_FAILED, startup, nullptr);
        return 0;
    }
    binding.table = table;
    settings->socketsLibrary = lib;
    report(info, SOCKETS_LOAD_BOUND, 0, nullptr);
    return 1;
}

void unloadSockets(SettingsBlock *settings, SOCKET *telnetSocket)
{
    if (!settings->socketsLibrary)
        return;
    SocketTable &t = binding.table;
    if (telnetSocket && *telnetSocket != INVALID_SOCKET) {
        t.WSAAsyncSelect(*telnetSocket, nullptr, 0, 0);
        t.WSACancelBlockingCall();
        t.closesocket(*telnetSocket);
        *telnetSocket = INVALID_SOCKET;
    }
    t.WSACleanup();
    FreeLibrary(settings->socketsLibrary);
    settings->socketsLibrary = nullptr;
    binding.table = SocketTable{};
}
