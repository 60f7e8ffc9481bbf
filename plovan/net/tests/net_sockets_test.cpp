// Binding the real sockets library: all names, once only, WSAStartup
// refusing, and the release.
#include "sockets.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>

namespace {

std::unique_ptr<SettingsBlock> freshSettings()
{
    return std::make_unique<SettingsBlock>();
}

TEST(Sockets, BindsEveryNameOnceAndReleases)
{
    auto settings = freshSettings();
    SOCKET telnet = 7;
    SocketsLoadInfo info;
    ASSERT_EQ(loadSockets(settings.get(), &telnet, &info), 1);
    EXPECT_EQ(info.result, SOCKETS_LOAD_BOUND);
    EXPECT_EQ(telnet, INVALID_SOCKET);
    HMODULE lib = settings->socketsLibrary;
    ASSERT_NE(lib, nullptr);
    const void *const *entries = reinterpret_cast<const void *const *>(socketTable());
    for (int i = 0; i < SOCKETS_NAME_COUNT; ++i)
        EXPECT_NE(entries[i], nullptr) << socketName(i);
    EXPECT_EQ(socketName(SOCKETS_NAME_COUNT), nullptr);

    // A second call changes nothing: no second load, no second WSAStartup.
    telnet = 5;
    EXPECT_EQ(loadSockets(settings.get(), &telnet, &info), 0);
    EXPECT_EQ(info.result, SOCKETS_LOAD_ALREADY_BOUND);
    EXPECT_EQ(telnet, 5u);
    EXPECT_EQ(GetModuleUsage(lib), 1);

    // The table works, and unloading closes the connection socket first.
    const SocketTable *t = socketTable();
    telnet = t->socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(telnet, INVALID_SOCKET);
    SOCKET kept = telnet;
    unloadSockets(settings.get(), &telnet);
    EXPECT_EQ(telnet, INVALID_SOCKET);
    EXPECT_EQ(settings->socketsLibrary, nullptr);
    EXPECT_EQ(socketTable()->socket, nullptr);
    (void)kept;

    // Bound again afresh after the release.
    EXPECT_EQ(loadSockets(settings.get(), &telnet, &info), 1);
    unloadSockets(settings.get(), &telnet);
    unloadSockets(settings.get(), &telnet); // unbound: nothing to do
}

TEST(Sockets, StartupRefusedLeavesUnboundAndReleased)
{
    auto settings = freshSettings();
    setenv("PLOVAN_WINSOCK_FAIL", "10091", 1);
    SocketsLoadInfo info;
    EXPECT_EQ(loadSockets(settings.get(), nullptr, &info), 0);
    unsetenv("PLOVAN_WINSOCK_FAIL");
    EXPECT_EQ(info.result, SOCKETS_LOAD_STARTUP_FAILED);
    EXPECT_EQ(info.startupError, WSASYSNOTREADY);
    EXPECT_EQ(settings->socketsLibrary, nullptr);
    EXPECT_EQ(socketTable()->WSAStartup, nullptr);
    EXPECT_EQ(GetModuleHandle(SOCKETS_LIBRARY_NAME), nullptr);
    // The next attempt tries again, and now succeeds.
    EXPECT_EQ(loadSockets(settings.get(), nullptr, &info), 1);
    unloadSockets(settings.get(), nullptr);
}

} // namespace
