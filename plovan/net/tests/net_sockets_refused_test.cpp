// A sockets library that lacks one name (beside this test as "winsock.dll")
// is refused as a whole and released; with none beside it the binding fails
// silently. Either way the next attempt loads afresh.
#include "sockets.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void expectUnboundTwice(int result, const char *missingName)
{
    auto settings = std::make_unique<SettingsBlock>();
    for (int attempt = 0; attempt < 2; ++attempt) {
        SOCKET telnet = 3;
        SocketsLoadInfo info;
        EXPECT_EQ(loadSockets(settings.get(), &telnet, &info), 0);
        EXPECT_EQ(info.result, result);
        if (missingName) {
            EXPECT_STREQ(info.missingName, missingName);
        }
        EXPECT_EQ(telnet, INVALID_SOCKET);
        EXPECT_EQ(settings->socketsLibrary, nullptr);
        EXPECT_EQ(socketTable()->socket, nullptr);
        EXPECT_EQ(GetModuleHandle(SOCKETS_LIBRARY_NAME), nullptr);
    }
}

#if NET_LIBRARY_LACKING
TEST(SocketsLackingName, RefusedReleasedAndRetried)
{
    expectUnboundTwice(SOCKETS_LOAD_MISSING_NAME, "listen");
}
#else
TEST(SocketsAbsent, SilentAndRetried)
{
    expectUnboundTwice(SOCKETS_LOAD_NO_LIBRARY, nullptr);
}
#endif

} // namespace
