// The colour rules of a cell and lightening.
#include "terminal_fixture.h"
#include "video_internal.h"

namespace {

struct ColourCase {
    const char *what;
    SHORT type, ansiFlags, boldOverride, lineOverride;
    DWORD attr;
    COLORREF fg, bg;
};

class Colours : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 24; ++i)
            tty.palette[i] = test_palette(i);
        tty.linedraw_fg = RGB(0, 200, 100);
        tty.linedraw_bg = RGB(100, 0, 200);
        tty.emulator_state = &st;
    }
    TtyInfo tty{};
    EmulatorState st{};
};

COLORREF P(int i) { return test_palette(i); }

TEST_F(Colours, RulesByCase)
{
    const COLORREF ldFg = RGB(0, 200, 100), ldBg = RGB(100, 0, 200);
    const ColourCase cases[] = {
        {"plain", 11, 0, 0, 0, 0x42, P(2), P(4)},
        {"bold dark blue is bright blue", 11, 0, 0, 0, ATTR_BOLD | 0x01, P(17), P(0)},
        {"bold with the override keeps its colour", 11, 0, 1, 0, ATTR_BOLD | 0x01, P(1), P(0)},
        {"bold of a near-white settings colour is the bold colour", 11, 0, 0, 0, ATTR_BOLD | 0x09, P(10), P(0)},
        {"TVI bold of a settings colour is half intensity", EMU_TVI925, 0, 0, 0, ATTR_BOLD | 0x09,
         video::lighten_colour(P(15), true), P(0)},
        {"blinking shows in colour 12", 11, 0, 0, 0, ATTR_BLINK | 0x07, P(12), P(0)},
        {"blinking in QNX keeps its colour", 6, 0, 0, 0, ATTR_BLINK | 0x07, P(7), P(0)},
        {"reverse", 11, 0, 0, 0, ATTR_REVERSE | 0x70, P(0), P(7)},
        {"reverse bold", 11, 0, 0, 0, ATTR_REVERSE | ATTR_BOLD | 0x03, P(19), P(0)},
        {"reverse bold settings colour", 11, 0, 0, 0, ATTR_REVERSE | ATTR_BOLD | 0x0A, video::lighten_colour(P(8), false),
         P(0)},
        {"line drawing", 11, 0, 0, 0, ATTR_LINEDRAW | 0x12, P(2), P(1)},
        {"line drawing, override", 11, 0, 0, 1, ATTR_LINEDRAW | 0x12, ldFg, ldBg},
        {"line drawing, override, ANSI", 3, 0, 0, 1, ATTR_LINEDRAW | 0x12, ldFg, ldBg},
        {"line drawing, ANSI flags win over the override", 3, 0x30, 0, 1, ATTR_LINEDRAW | 0x9A000012u, P(18), P(17)},
        {"line drawing blinking", 11, 0, 0, 0, ATTR_LINEDRAW | ATTR_BLINK | 0x02, P(12), P(0)},
        {"ANSI bold", 3, 0, 0, 0, ATTR_BOLD | 0x04, P(20), P(0)},
        {"ANSI reverse from the second byte", 3, 0x04, 0, 0, ATTR_REVERSE | 0x00A20000u, P(2), P(18)},
        {"ANSI reverse bold", 3, 0x08, 0, 0, ATTR_REVERSE | ATTR_BOLD | 0x00020000u, P(18), P(0)},
        {"ANSI bright foreground", 3, 0x01, 0, 0, 0x0A, P(18), P(0)},
        {"ANSI bright foreground, bold", 11, 0x01, 0, 0, ATTR_BOLD | 0x02, P(18), P(0)},
        {"ANSI bright background", 11, 0x02, 0, 0, 0xA0, P(0), P(18)},
    };
    for (const ColourCase &c : cases) {
        st.emulation_type = c.type;
        st.ansi_flags = c.ansiFlags;
        st.bold_override = c.boldOverride;
        st.line_override = c.lineOverride;
        video::CellColours got = video::cell_colours(&tty, st, c.attr);
        EXPECT_EQ(got.fg, c.fg) << c.what;
        EXPECT_EQ(got.bg, c.bg) << c.what;
    }
}

TEST(Lighten, ByLightness)
{
    // Black becomes middle grey; dark colours double their lightness;
    // light ones gain half; past white it stops at 220 of 240, and a colour
    // lighter than that is left as it is, never darkened.
    EXPECT_EQ(video::lighten_colour(RGB(0, 0, 0), false), RGB(127, 127, 127));
    EXPECT_EQ(video::lighten_colour(RGB(255, 255, 255), false), RGB(255, 255, 255));
    EXPECT_EQ(video::lighten_colour(RGB(245, 245, 245), false), RGB(245, 245, 245));
    EXPECT_EQ(video::lighten_colour(RGB(0, 0, 128), false), RGB(0, 0, 255));
    EXPECT_EQ(video::lighten_colour(RGB(192, 192, 192), false), RGB(233, 233, 233));
    EXPECT_EQ(video::lighten_colour(RGB(128, 128, 128), false), RGB(191, 191, 191));
    // Half intensity for the TVI/Wyse types.
    EXPECT_EQ(video::lighten_colour(RGB(255, 255, 255), true), RGB(127, 127, 127));
    // Hue survives a round trip.
    COLORREF c = video::lighten_colour(RGB(128, 0, 0), false);
    EXPECT_GT(GetRValue(c), 200);
    EXPECT_EQ(GetGValue(c), GetBValue(c));
}

} // namespace
