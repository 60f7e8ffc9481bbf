// The renditions that depend on the terminal's settings (BOLDOVERRIDE,
// blink shown as colour, COLOROVERRIDE), which the replay cases cannot set.
#include <gtest/gtest.h>

#include "emufixture.h"

namespace {

struct Row {
    int type;
    void (*setup)(EmulatorState *);
    const char *in;
    DWORD want; // attribute of the cell written after the input
    const char *why;
};

void none(EmulatorState *) {}
void bold_override(EmulatorState *st) { st->bold_override = 1; }
void no_blink(EmulatorState *st) { st->no_blink = 1; }
void colour_override(EmulatorState *st)
{
    st->colour_override = 1;
    st->ansi_base_attr = 0x1E; // yellow on blue as the ANSI base
}

TEST(Renditions, SettingsChangeTheRules)
{
    const Row rows[] = {
        {EMU_VT100, none, "\x1b[1m", 0x408, "bold without a colour SGR before: colour 8"},
        {EMU_VT100, none, "\x1b[32m\x1b[1m", 0x402, "bold takes the foreground of the last colour SGR"},
        {EMU_VT100, bold_override, "\x1b[32m\x1b[1m", 0x40A, "BOLDOVERRIDE: bold is palette 10 whatever the foreground"},
        {EMU_VT100, none, "\x1b[5m", 0x2007, "blink adds the blink bit"},
        {EMU_VT100, no_blink, "\x1b[5m", 0x000C, "blink shown as colour 12 instead"},
        {EMU_VT100, colour_override, "\x1b[31;44m\x1b[0m", 0x1E, "COLOROVERRIDE: SGR 0 returns to the ANSI base"},
        {EMU_VT100, none, "\x1b[31;44m\x1b[22m", 0x14, "without it SGR 22 returns to the colours last set"},
        {EMU_ANSI, none, "\x1b[=3F\x1b[4m", 0x1003, "ANSI type with its own foreground: underline keeps the colour"},
        {EMU_ANSI, none, "\x1b[4m", 0x100B, "ANSI type otherwise: underline is colour 11"},
        {EMU_VT100, none, "\x1b[1m\x1b[7m", 0x00700698, "reverse of bold: background 9 and the bold colour"},
    };
    for (const Row &r : rows) {
        EmuFixture f(r.type, 1, 8);
        r.setup(f.st.get());
        f.feed(std::string(r.in) + "x");
        EXPECT_EQ(f.attr(0, 0), r.want) << r.why;
    }
}

} // namespace
