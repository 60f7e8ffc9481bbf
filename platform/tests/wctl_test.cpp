// wctl: its argument language, and (with a helper program of the layer) its
// commands end to end.
#include "wctl.h"

#include <gtest/gtest.h>

using namespace wctl;

TEST(WctlParse, Numbers)
{
    struct Case {
        const char *text;
        bool ok;
        uint64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},       {"42", true, 42},          {"0x1F", true, 31},  {"0X1f", true, 31},
        {"-1", true, ~0ull},  {"-0x10", true, ~0ull - 15}, {"", false, 0},    {"0x", false, 0},
        {"12a", false, 0},    {"+5", false, 0},          {" 5", false, 0},    {"--5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const Case &c : cases) {
        uint64_t v = 12345;
        EXPECT_EQ(parse_number(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(WctlParse, MessagesAndKeys)
{
    struct Case {
        const char *text;
        bool ok;
        UINT value;
    };
    const Case messages[] = {
        {"WM_CLOSE", true, 0x10}, {"wm_command", true, 0x111}, {"WM_USER", true, 0x400}, {"WM_USER+2", true, 0x402},
        {"WM_USER+0x10", true, 0x410}, {"1026", true, 1026}, {"0x111", true, 0x111}, {"WM_NOPE", false, 0},
        {"WM_USER+", false, 0}, {"WM_USER+-1", false, 0}, {"0x100000000", false, 0},
    };
    for (const Case &c : messages) {
        UINT v = 0;
        EXPECT_EQ(parse_message(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    const Case keys[] = {
        {"VK_F1", true, 0x70}, {"F1", true, 0x70},      {"f12", true, 0x7B},   {"F24", true, 0x87},
        {"RETURN", true, 0x0D}, {"vk_return", true, 0x0D}, {"ENTER", true, 0x0D}, {"ESC", true, 0x1B},
        {"A", true, 'A'},      {"z", true, 'Z'},        {"7", true, '7'},      {"NUMPAD3", true, 0x63},
        {"0x2E", true, 0x2E},  {"13", true, 13},        {"F0", false, 0},      {"F25", false, 0},
        {"F01", false, 0},     {"VK_13", false, 0},     {"0", true, '0'},      {"0x1FF", false, 0},
        {"BOGUS", false, 0},
    };
    for (const Case &c : keys) {
        UINT v = 0;
        EXPECT_EQ(parse_vk(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(WctlParse, CaretNotation)
{
    struct Case {
        const char *text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"abc", true, "abc"},
        {"ls^M", true, "ls\r"},
        {"^m^j", true, "\r\n"},
        {"^^", true, "^"},
        {"a^^b", true, "a^b"},
        {"^@", true, std::string(1, '\0')},
        {"^[[A", true, "\x1b[A"},
        {"^?", true, "\x7f"},
        {"caf\xe9", true, "caf\xe9"},
        {"^", false, ""},
        {"end^", false, ""},
        {"^1", false, ""},
    };
    for (const Case &c : cases) {
        std::string out, error;
        EXPECT_EQ(parse_caret(c.text, &out, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        } else {
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
}

TEST(WctlParse, Targets)
{
    Target t = parse_target("\"Untitled - Notepad\"");
    EXPECT_EQ(t.kind, Target::TITLE);
    EXPECT_EQ(t.text, "Untitled - Notepad");
    t = parse_target("title=Plovan - host");
    EXPECT_EQ(t.kind, Target::TITLE);
    EXPECT_EQ(t.text, "Plovan - host");
    t = parse_target("PlovanClass");
    EXPECT_EQ(t.kind, Target::CLASS);
    EXPECT_EQ(t.text, "PlovanClass");
    t = parse_target("class=1234");
    EXPECT_EQ(t.kind, Target::CLASS);
    EXPECT_EQ(t.text, "1234");
    t = parse_target("0x1a2b0001");
    EXPECT_EQ(t.kind, Target::HANDLE);
    EXPECT_EQ(t.handle, 0x1a2b0001u);
    t = parse_target("65537");
    EXPECT_EQ(t.kind, Target::HANDLE);
    EXPECT_EQ(t.handle, 65537u);
    t = parse_target("\"");
    EXPECT_EQ(t.kind, Target::CLASS); // a lone quote is no title
}

TEST(WctlParse, KeyLParamAsWindowsBuildsIt)
{
    // Repeat count 1; release adds the previous-state and transition bits and
    // reads as a negative 32-bit LONG; the arrows are extended keys.
    LPARAM down = key_down_lparam(VK_LEFT);
    LPARAM up = key_up_lparam(VK_LEFT);
    EXPECT_EQ(LOWORD(down), 1);
    EXPECT_TRUE(down & (1 << 24));
    EXPECT_FALSE(down & (1 << 30));
    EXPECT_LT(up, 0);
    EXPECT_EQ(DWORD(up) & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ((DWORD(up) >> 16) & 0x1FF, (DWORD(down) >> 16) & 0x1FF);
    EXPECT_FALSE(key_down_lparam('A') & (1 << 24));
}
