// The library as the terminal program binds it: loaded by its Windows name,
// every entry point found by name, and the C library's calls of the same
// names left in place for the rest of the process.
#include "windows.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The names in the order the terminal program looks them up.
const char *const BOUND_NAMES[] = {
    "shutdown",    "socket",        "setsockopt",      "getsockname",   "getpeername",
    "connect",     "send",          "recv",            "select",        "inet_addr",
    "closesocket", "__WSAFDIsSet",  "WSAGetLastError", "WSASetLastError", "WSACleanup",
    "ioctlsocket", "WSAStartup",    "WSAAsyncSelect",  "gethostbyname", "gethostbyaddr",
    "recvfrom",    "sendto",        "WSACancelBlockingCall", "WSAIsBlocking", "bind",
    "listen",      "accept",        "gethostname",     "WSACancelAsyncRequest", "WSAAsyncGetHostByName",
};

TEST(WinsockLoad, AllThirtyNamesByWindowsName)
{
    static_assert(sizeof BOUND_NAMES / sizeof BOUND_NAMES[0] == 30);
    HINSTANCE lib = LoadLibrary("winsock.dll");
    ASSERT_GT(uintptr_t(lib), uintptr_t(HINSTANCE_ERROR));
    for (const char *name : BOUND_NAMES)
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
    EXPECT_EQ(GetProcAddress(lib, "NoSuchCall"), nullptr);
    // Upper case is another name, as in Windows.
    EXPECT_EQ(GetProcAddress(lib, "SOCKET"), nullptr);

    // The table works: start, make a socket, close it, clean up.
    using Startup = int (*)(WORD, void *);
    using Socket = unsigned (*)(int, int, int);
    using Close = int (*)(unsigned);
    using Cleanup = int (*)();
    // FARPROC stands for any procedure; the real type is the entry's own.
    auto entry = [&](const char *name) { return reinterpret_cast<void *>(GetProcAddress(lib, name)); };
    char data[512];
    auto startup = reinterpret_cast<Startup>(entry("WSAStartup"));
    auto make = reinterpret_cast<Socket>(entry("socket"));
    auto close_socket = reinterpret_cast<Close>(entry("closesocket"));
    auto cleanup = reinterpret_cast<Cleanup>(entry("WSACleanup"));
    ASSERT_EQ(startup(0x0101, data), 0);
    unsigned s = make(2, 1, 0);
    EXPECT_NE(s, ~0u);
    EXPECT_EQ(close_socket(s), 0);
    EXPECT_EQ(cleanup(), 0);
    FreeLibrary(lib);
}

TEST(WinsockLoad, TheCLibraryKeepsItsOwnNames)
{
    HINSTANCE lib = LoadLibrary("winsock.dll");
    ASSERT_GT(uintptr_t(lib), uintptr_t(HINSTANCE_ERROR));
    void *ours = reinterpret_cast<void *>(GetProcAddress(lib, "socket"));
    ASSERT_NE(ours, nullptr);
    EXPECT_NE(ours, dlsym(RTLD_DEFAULT, "socket"));
    // POSIX socket() still makes a Unix-domain socket here.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        ::close(fd);
    FreeLibrary(lib);
}

} // namespace
