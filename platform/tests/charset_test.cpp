#include "windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

unsigned u(BYTE cs, int ch) { return LayerCharToUnicode(cs, static_cast<BYTE>(ch)); }

TEST(CharsetUnicode, AnsiAndOemBytesComeBackFromTheirCodePoints)
{
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(LayerUnicodeToChar(ANSI_CHARSET, u(ANSI_CHARSET, b)), b) << std::hex << b;
        EXPECT_EQ(LayerUnicodeToChar(DEFAULT_CHARSET, u(DEFAULT_CHARSET, b)), b) << std::hex << b;
        if (b != 0) {  // 0x00 shows as a blank, whose byte is the space
            EXPECT_EQ(LayerUnicodeToChar(OEM_CHARSET, u(OEM_CHARSET, b)), b) << std::hex << b;
        }
        // The line-drawing face shows some characters twice (the DEC letter
        // and the 128-153 layout); any byte that shows the character will do.
        int s = LayerUnicodeToChar(SYMBOL_CHARSET, u(SYMBOL_CHARSET, b));
        ASSERT_GE(s, 0) << std::hex << b;
        EXPECT_EQ(u(SYMBOL_CHARSET, s), u(SYMBOL_CHARSET, b)) << std::hex << b;
    }
}

TEST(CharsetUnicode, KnownBytes)
{
    struct Case {
        BYTE charset;
        int byte;
        unsigned codepoint;
    } cases[] = {
        {ANSI_CHARSET, 'A', 'A'},        {ANSI_CHARSET, 0x80, 0x20AC},    {ANSI_CHARSET, 0x81, 0x0081},
        {ANSI_CHARSET, 0x8D, 0x008D},    {ANSI_CHARSET, 0x8F, 0x008F},    {ANSI_CHARSET, 0x90, 0x0090},
        {ANSI_CHARSET, 0x9D, 0x009D},    {ANSI_CHARSET, 0x9F, 0x0178},    {ANSI_CHARSET, 0xE9, 0x00E9},
        {DEFAULT_CHARSET, 0x99, 0x2122}, {OEM_CHARSET, 0x00, 0x0020},     {OEM_CHARSET, 0x01, 0x263A},
        {OEM_CHARSET, 0x07, 0x2022},     {OEM_CHARSET, 0x0A, 0x25D9},     {OEM_CHARSET, 0x1F, 0x25BC},
        {OEM_CHARSET, 0x7F, 0x2302},     {OEM_CHARSET, 0x82, 0x00E9},     {OEM_CHARSET, 0xB3, 0x2502},
        {OEM_CHARSET, 0xC9, 0x2554},     {OEM_CHARSET, 0xDB, 0x2588},     {OEM_CHARSET, 0xE1, 0x00DF},
        {OEM_CHARSET, 0xFF, 0x00A0},     {SYMBOL_CHARSET, 'A', 'A'},      {SYMBOL_CHARSET, 0x5E, '^'},
        {SHIFTJIS_CHARSET, 0x80, 0x20AC},  // unknown sets read as ANSI
    };
    for (const Case &c : cases)
        EXPECT_EQ(u(c.charset, c.byte), c.codepoint) << int(c.charset) << " " << std::hex << c.byte;
}

TEST(CharsetUnicode, LineDrawingFaceLayout)
{
    // DEC special graphics at 0x5F-0x7E.
    const unsigned dec[32] = {0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0,
                              0x00B1, 0x2424, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C,
                              0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534,
                              0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(u(SYMBOL_CHARSET, 0x5F + i), dec[i]) << char(0x5F + i);

    // The own layout at 128-153 that the DEC letters translate to.
    struct {
        int byte;
        char letter;
    } layout[] = {{128, 'q'}, {129, 'x'}, {130, 'l'}, {131, 'k'}, {132, 'm'}, {133, 'j'}, {134, 't'},
                  {135, 'u'}, {136, 'w'}, {137, 'v'}, {138, 'n'}, {152, 'y'}, {153, 'z'}};
    for (const auto &l : layout)
        EXPECT_EQ(u(SYMBOL_CHARSET, l.byte), u(SYMBOL_CHARSET, l.letter)) << l.byte;

    // Reverse lookups give the DEC letter, the face's own form.
    EXPECT_EQ(LayerUnicodeToChar(SYMBOL_CHARSET, 0x2500), 'q');
    EXPECT_EQ(LayerUnicodeToChar(SYMBOL_CHARSET, 0x00A3), '}');
}

TEST(CharsetUnicode, CodePointsWithoutAByte)
{
    EXPECT_EQ(LayerUnicodeToChar(ANSI_CHARSET, 0x2500), -1);
    EXPECT_EQ(LayerUnicodeToChar(ANSI_CHARSET, 0x0080), -1);  // not one of 1252's holes
    EXPECT_EQ(LayerUnicodeToChar(OEM_CHARSET, 0x20AC), -1);
    EXPECT_EQ(LayerUnicodeToChar(SYMBOL_CHARSET, 0x2554), -1);
    EXPECT_EQ(LayerUnicodeToChar(ANSI_CHARSET, 0x1F600), -1);
    EXPECT_EQ(LayerUnicodeToChar(OEM_CHARSET, ' '), ' ');
}

std::string ansi_to_oem(const std::string &s)
{
    std::string out(s.size() + 1, 'X');
    AnsiToOem(s.c_str(), out.data());
    return out.substr(0, strlen(out.c_str()));
}

std::string oem_to_ansi(const std::string &s)
{
    std::string out(s.size() + 1, 'X');
    OemToAnsi(s.c_str(), out.data());
    return out.substr(0, strlen(out.c_str()));
}

TEST(CharsetConversion, BestFit)
{
    struct Case {
        const char *from;
        const char *to;
    };
    const Case to_oem[] = {
        {"plain ASCII ~!", "plain ASCII ~!"},
        {"\xC0\xC1\xC2\xC3", "AAAA"},   // capitals 437 lacks -> base letter
        {"\xC4\xC5\xC9\xD1", "\x8E\x8F\x90\xA5"},  // capitals it has
        {"\xE9\xE8\xFC\xDF", "\x82\x8A\x81\xE1"},
        {"\xE3\xF5\xFD", "aoy"},
        {"\x8A\x9E\x9F", "SzY"},
        {"\x93q\x94 \x91s\x92", "\"q\" 's'"},
        {"\x96\x97\x85", "--."},
        {"\xA9\xAE", "cR"},
        {"\x95\xA7\xB6", "\x07\x15\x14"},  // bullet, section, pilcrow glyphs
        {"\xB0\xB1\xB2\xBD", "\xF8\xF1\xFD\xAB"},
        {"\x80\x81\xBE\xDE", "????"},
    };
    for (const Case &c : to_oem)
        EXPECT_EQ(ansi_to_oem(c.from), c.to) << c.from;

    const Case to_ansi[] = {
        {"plain ASCII ~!", "plain ASCII ~!"},
        {"\x82\x80\x9A\xE1", "\xE9\xC7\xDC\xDF"},
        {"\xC4\xCD\xB3\xBA", "--\xA6\xA6"},  // lines
        {"\xDA\xBF\xC9\xC5\xCE", "+++++"},   // corners and crossings
        {"\xB0\xB1\xB2\xDB", "\xA6\xA6\xA6\xA6"},
        {"\xE0\xE3\xEA\xEC", "ap\x4F\x38"},  // alpha, pi, Omega, infinity
        {"\xF3\xF2\xF7", "==\x98"},
        {"\x9E\xA9", "P\xAC"},
    };
    for (const Case &c : to_ansi)
        EXPECT_EQ(oem_to_ansi(c.from), c.to) << c.from;
}

TEST(CharsetConversion, ExactMatchesRoundTrip)
{
    for (int b = 0x80; b < 256; ++b) {
        char o[2] = {static_cast<char>(b), 0}, a[2], back[2];
        OemToAnsi(o, a);
        if (u(ANSI_CHARSET, static_cast<BYTE>(a[0])) != u(OEM_CHARSET, b))
            continue;  // a best fit, not a match
        AnsiToOem(a, back);
        EXPECT_EQ(static_cast<BYTE>(back[0]), b) << std::hex << b;
    }
}

TEST(CharsetConversion, InPlaceAndBuffers)
{
    char buf[] = "\xC9t\xE9 \xC0";
    ASSERT_NE(AnsiToOem(buf, buf), FALSE);
    EXPECT_STREQ(buf, "\x90t\x82 A");
    ASSERT_NE(OemToAnsi(buf, buf), FALSE);
    EXPECT_STREQ(buf, "\xC9t\xE9 A");

    // The Buff forms convert exactly len bytes, zeros included, nothing after.
    char data[] = {'\xC4', '\0', '\xB3', '\xC4', 'Z'};
    OemToAnsiBuff(data, data, 4);
    EXPECT_EQ(std::string(data, 5), std::string("-\0\xA6-Z", 5));
    AnsiToOemBuff(data, data, 0);
    EXPECT_EQ(data[0], '-');
    char out[3] = {'x', 'x', 'x'};
    AnsiToOemBuff("\xC0\xC1", out, 2);
    EXPECT_EQ(std::string(out, 3), "AAx");

    EXPECT_EQ(AnsiToOem(nullptr, buf), FALSE);
    EXPECT_EQ(OemToAnsi(buf, nullptr), FALSE);
    AnsiToOemBuff(nullptr, buf, 4);  // no crash
}

}  // namespace
