// rlogin handshake bytes, the server's zero byte and the urgent control bytes.
#include "rlogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string &s)
{
    return Bytes(s.begin(), s.end());
}

TEST(RloginHandshake, Bytes)
{
    uint8_t out[RLOGIN_HANDSHAKE_MAX];
    int n = rloginBuildHandshake("joe", "jo", "vt100", RLOGIN_SPEED, out, sizeof out);
    EXPECT_EQ(Bytes(out, out + n), text(std::string("\0joe\0jo\0vt100/9600\0", 19)));
}

TEST(RloginHandshake, RefusesEmptyUsersAndWhatDoesNotFit)
{
    uint8_t out[RLOGIN_HANDSHAKE_MAX];
    EXPECT_EQ(rloginBuildHandshake("", "jo", "vt100", "9600", out, sizeof out), -1);
    EXPECT_EQ(rloginBuildHandshake("jo", "", "vt100", "9600", out, sizeof out), -1);
    std::string tooLong(RLOGIN_FIELD_MAX + 1, 'x');
    EXPECT_EQ(rloginBuildHandshake("jo", tooLong.c_str(), "vt100", "9600", out, sizeof out), -1);
    // Exactly the needed size fits, one less does not.
    EXPECT_EQ(rloginBuildHandshake("a", "b", "t", "1", out, 9), 9);
    EXPECT_EQ(rloginBuildHandshake("a", "b", "t", "1", out, 8), -1);
}

TEST(RloginWindowSize, NetworkOrder)
{
    uint8_t out[RLOGIN_WINDOW_SIZE_BYTES];
    rloginWindowSize(25, 80, 640, 0x1a2b, out);
    EXPECT_EQ(Bytes(out, out + sizeof out), (Bytes{0xff, 0xff, 's', 's', 0, 25, 0, 80, 2, 128, 0x1a, 0x2b}));
}

TEST(RloginReceive, ServerZeroByteThenData)
{
    RloginState state;
    rloginInit(&state);
    EXPECT_EQ(rloginReceive(&state, nullptr, 0), 0);
    EXPECT_EQ(state.phase, RLOGIN_AWAIT_ZERO);
    const uint8_t first[] = {0, 'P', 'a'};
    EXPECT_EQ(rloginReceive(&state, first, 3), 1);
    EXPECT_EQ(state.phase, RLOGIN_OPEN);
    // Later zero bytes are the session's own.
    const uint8_t later[] = {0, 'x'};
    EXPECT_EQ(rloginReceive(&state, later, 2), 0);

    rloginInit(&state);
    const uint8_t refused[] = {1, 'n', 'o'};
    EXPECT_EQ(rloginReceive(&state, refused, 3), 0);
    EXPECT_EQ(state.phase, RLOGIN_REFUSED);
}

TEST(RloginUrgent, ControlBytes)
{
    struct Case {
        Bytes urgent;
        int actions;
        int localFlowControl;
    };
    const Case cases[] = {
        {{0x80}, RLOGIN_DO_SEND_WINDOW_SIZE, 1},
        {{0x02}, RLOGIN_DO_FLUSH, 1},
        {{0x10}, RLOGIN_DO_RAW, 0},
        {{0x20}, RLOGIN_DO_COOKED, 1},
        {{0x10, 0x20}, RLOGIN_DO_COOKED, 1},             // the last mode wins
        {{0x82}, RLOGIN_DO_SEND_WINDOW_SIZE | RLOGIN_DO_FLUSH, 1},
        {{0x80, 0x80}, RLOGIN_DO_SEND_WINDOW_SIZE, 1},   // rlogind sends it twice
        {{0x01, 0x40}, 0, 1},                            // no meaning: ignored
        {{}, 0, 1},
    };
    for (const Case &c : cases) {
        RloginState state;
        rloginInit(&state);
        EXPECT_EQ(rloginUrgent(&state, c.urgent.data(), int(c.urgent.size())), c.actions) << int(c.urgent.size());
        EXPECT_EQ(state.localFlowControl, c.localFlowControl);
        EXPECT_EQ(state.windowSizeWanted, (c.actions & RLOGIN_DO_SEND_WINDOW_SIZE) ? 1 : 0);
    }
}

} // namespace
