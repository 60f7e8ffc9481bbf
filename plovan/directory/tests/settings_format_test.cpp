// The text forms of numbers, colours, fonts and the PIN.
#include "directory/settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(SettingsFormat, Numbers)
{
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"42", 42},          {"-7", -7},         {"+5", 5},
        {"12abc", 12},       {"abc", 0},         {"", 0},
        {"-", 0},            {"  9", 9},         {"3.9", 3},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"0x10", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(settings_parse_number(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(settings_parse_number(nullptr), 0);
}

TEST(SettingsFormat, Colours)
{
    struct Case {
        const char *text;
        int r, g, b;
    } cases[] = {
        {"0,0,255", 0, 0, 255},   {"255,255,0", 255, 255, 0}, {"12,34", 12, 34, 0},
        {"7", 7, 0, 0},           {"", 0, 0, 0},              {"red", 0, 0, 0},
        {"300,-5,20", 255, 0, 20}, {"1, 2, 3", 1, 2, 3},      {"1,,3", 1, 0, 0},
    };
    for (const Case &c : cases) {
        COLORREF colour = settings_parse_colour(c.text);
        EXPECT_EQ(colour, RGB(c.r, c.g, c.b)) << '"' << c.text << '"';
        char text[16];
        settings_format_colour(colour, text, sizeof text);
        EXPECT_EQ(settings_parse_colour(text), colour) << text;
    }
    char text[16];
    settings_format_colour(RGB(1, 128, 255), text, sizeof text);
    EXPECT_STREQ(text, "1,128,255");
}

TEST(SettingsFormat, FontRoundTrip)
{
    LOGFONT font;
    ASSERT_TRUE(settings_parse_font("16,8,0,0,400,0,0,0,255,0,0,0,49[Courier New]", &font));
    EXPECT_EQ(font.lfHeight, 16);
    EXPECT_EQ(font.lfWidth, 8);
    EXPECT_EQ(font.lfWeight, 400);
    EXPECT_EQ(font.lfCharSet, 255);
    EXPECT_EQ(font.lfPitchAndFamily, 49);
    EXPECT_STREQ(font.lfFaceName, "Courier New");

    font.lfOrientation = 900; // never written
    font.lfItalic = 1;
    char text[FONT_TEXT_MAX];
    ASSERT_GT(settings_format_font(&font, text, sizeof text), 0);
    EXPECT_STREQ(text, "16,8,0,0,400,1,0,0,255,0,0,0,49[Courier New]");
    LOGFONT back;
    ASSERT_TRUE(settings_parse_font(text, &back));
    EXPECT_EQ(std::memcmp(&back, &font, offsetof(LOGFONT, lfOrientation)), 0);
    EXPECT_EQ(back.lfOrientation, 0);
    EXPECT_STREQ(back.lfFaceName, "Courier New");

    // The face ends at a comma as well as at the bracket.
    ASSERT_TRUE(settings_parse_font("-12,0,0,0,700,0,0,0,0,0,0,0,1[qrx_vga,extra]", &font));
    EXPECT_EQ(font.lfHeight, -12);
    EXPECT_STREQ(font.lfFaceName, "qrx_vga");

    // Too small a buffer gives 0 and an empty text, never a cut description.
    char small[10];
    EXPECT_EQ(settings_format_font(&font, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

TEST(SettingsFormat, MalformedFontsAreRefusedAndLeaveTheFontAlone)
{
    const char *bad[] = {
        "",
        "16,0,0,0,400[Arial]",                                // twelve numbers missing
        "16,0,0,0,400,0,0,0,0,0,0,0,1",                       // no face
        "16,0,0,0,400,0,0,0,0,0,0,0,x[Arial]",                 // not a number
        "16,0,0,0,400,0,0,0,256,0,0,0,1[Arial]",               // a byte field out of range
        "16,0,0,0,400,-1,0,0,0,0,0,0,1[Arial]",
        "99999999999,0,0,0,400,0,0,0,0,0,0,0,1[Arial]",        // beyond int
        "16,0,0,0,400,0,0,0,0,0,0,0,1[ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456]", // face longer than 31
    };
    for (const char *text : bad) {
        LOGFONT font;
        settings_default_font(&font);
        EXPECT_FALSE(settings_parse_font(text, &font)) << text;
        EXPECT_STREQ(font.lfFaceName, "qrx_oem") << text;
        EXPECT_EQ(font.lfHeight, 12) << text;
    }
}

TEST(SettingsFormat, DefaultFonts)
{
    LOGFONT font, font132;
    settings_default_font(&font);
    settings_default_font132(&font132);
    char text[FONT_TEXT_MAX];
    settings_format_font(&font, text, sizeof text);
    EXPECT_STREQ(text, "12,0,0,0,0,0,0,0,1,0,0,0,1[qrx_oem]");
    settings_format_font(&font132, text, sizeof text);
    EXPECT_STREQ(text, "12,0,0,0,0,0,0,0,1,0,0,0,1[qrx_132]");
}

TEST(SettingsFormat, PinRoundTripAndUnstorablePins)
{
    const char *pins[] = {"", "1234", "0000#*99", "abc,;=[]"};
    for (const char *pin : pins) {
        char stored[PIN_MAX + 1], back[PIN_MAX + 1];
        ASSERT_TRUE(settings_scramble_pin(pin, stored, sizeof stored)) << pin;
        EXPECT_EQ(std::strlen(stored), std::strlen(pin));
        if (pin[0]) {
            EXPECT_STRNE(stored, pin); // not kept in the clear
        }
        settings_unscramble_pin(stored, back, sizeof back);
        EXPECT_STREQ(back, pin);
    }
    // Bytes that would scramble into a zero, a blank, a line end or a quote
    // are refused rather than saved in a form that reads back differently.
    const char unstorable[] = {(char)(PIN_SCRAMBLE_MASK ^ ' '), (char)(PIN_SCRAMBLE_MASK ^ '\n'),
                               (char)(PIN_SCRAMBLE_MASK ^ '"')};
    for (char c : unstorable) {
        char pin[3] = {'1', c, '\0'}, stored[PIN_MAX + 1] = "x";
        EXPECT_FALSE(settings_scramble_pin(pin, stored, sizeof stored));
        EXPECT_STREQ(stored, "");
    }
    // Longer than the field: refused.
    std::string longPin(PIN_MAX + 1, '1');
    char stored[PIN_MAX + 1];
    EXPECT_FALSE(settings_scramble_pin(longPin.c_str(), stored, sizeof stored));
}

} // namespace
