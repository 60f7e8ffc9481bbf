// The rlogin client's local port: the first free one of 1010-1023, and a
// clear refusal when the user may not bind privileged ports.
#include "rlogin.h"

#include <gtest/gtest.h>

#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

class RloginPort : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<SettingsBlock>();
        ASSERT_EQ(loadSockets(settings.get(), nullptr, nullptr), 1);
        t = socketTable();
    }
    void TearDown() override { unloadSockets(settings.get(), nullptr); }
    std::unique_ptr<SettingsBlock> settings;
    const SocketTable *t = nullptr;
};

TEST_F(RloginPort, SkipsPortsInUseAndReportsWhenAllAre)
{
    ASSERT_EQ(geteuid(), 0u) << "privileged ports need root";
    std::vector<SOCKET> held;
    int expected = RLOGIN_LOCAL_PORT_FIRST;
    for (;;) {
        SOCKET s = t->socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(s, INVALID_SOCKET);
        int error = -1;
        int port = rloginBindLocalPort(t, s, &error);
        if (port < 0) {
            EXPECT_EQ(port, RLOGIN_BIND_NO_FREE_PORT);
            EXPECT_EQ(error, WSAEADDRINUSE);
            t->closesocket(s);
            break;
        }
        // Another program may hold one of them: the next free one is taken.
        EXPECT_GE(port, expected);
        EXPECT_LE(port, RLOGIN_LOCAL_PORT_LAST);
        EXPECT_EQ(error, 0);
        expected = port + 1;
        held.push_back(s);
    }
    EXPECT_FALSE(held.empty());
    for (SOCKET s : held)
        t->closesocket(s);
}

TEST_F(RloginPort, NotPermittedForAnOrdinaryUser)
{
    ASSERT_EQ(geteuid(), 0u) << "the test drops root in a child";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        SOCKET s = t->socket(AF_INET, SOCK_STREAM, 0);
        int error = 0;
        int port = rloginBindLocalPort(t, s, &error);
        _exit(port == RLOGIN_BIND_NOT_PERMITTED && error == WSAEACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
