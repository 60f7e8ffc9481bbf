// The emulator's exports outside the byte stream: colours, defaults, type,
// cursor moves, whole-screen erase, scroll limits, and bad arguments.
#include <gtest/gtest.h>

#include "emufixture.h"

TEST(Setup, ColoursGiveTheColourByteAndItsSwappedCopies)
{
    EmuFixture f;
    EXPECT_EQ(SETEMULATORCOLORS(f.tty.get(), 0x12345617), 1);
    EXPECT_EQ(f.st->current_attr, 0x17u);
    EXPECT_EQ(f.st->erase_attr, 0x17u);
    EXPECT_EQ(f.st->default_colour_attr, 0x17u);
    EXPECT_EQ(f.tty->default_attr, 0x17u);
    EXPECT_EQ(f.st->default_attr_reversed, 0x71u);
    EXPECT_EQ(f.st->default_attr_reversed2, 0x71u);
}

TEST(Setup, DefaultsResetTheMachineAndEmptyTheHistory)
{
    EmuFixture f(EMU_VT100, 24, 80, 100);
    f.feed("a\r\nb\r\n\x1b[5");
    ASSERT_EQ(f.st->history_count, 2);
    f.st->tab_stops[3] = TAB_STOP;
    ASSERT_EQ(SETEMULATORDEFAULTS(f.tty.get(), 0x1E, 10, 40, 5), 1);
    EXPECT_EQ(f.st->history_count, 0);
    EXPECT_EQ(f.st->history_index, nullptr);
    EXPECT_EQ(f.st->history_limit, 15);
    EXPECT_EQ(f.st->parse_state, PS_GROUND);
    EXPECT_EQ(f.st->screen_rows, 10);
    EXPECT_EQ(f.st->bottom_margin, 10);
    EXPECT_EQ(f.st->term_cols, 40);
    EXPECT_EQ(f.st->vt52_max_row, 10);
    EXPECT_EQ(f.cursor_row(), 0);
    EXPECT_EQ(f.cursor_col(), 0);
    EXPECT_EQ(f.st->current_attr, 0x1Eu);
    EXPECT_EQ(f.st->ansi_bright_attr, 0x07000000u);
    EXPECT_EQ(f.st->ansi_rev_attr, 0x00700000u);
    EXPECT_EQ(f.st->sgr_colour, 8);
    for (int c = 0; c < SCREEN_STRIDE; c++)
        EXPECT_EQ(f.st->tab_stops[c], c > 0 && c % 8 == 0 ? TAB_STOP : TAB_NONE) << c;
}

TEST(Setup, TypeDetailsOfTheReset)
{
    EmuFixture ansi(EMU_ANSI);
    EXPECT_EQ(ansi.st->auto_wrap, 1);
    EXPECT_EQ(ansi.st->sgr_colour, 7);
    EXPECT_EQ(ansi.tty->autowrap, 1);
    EmuFixture vt320(EMU_VT320);
    EXPECT_EQ(vt320.st->c1_controls, 1);
    EXPECT_EQ(vt320.st->auto_wrap, 0);
    EmuFixture vt100(EMU_VT100);
    EXPECT_EQ(vt100.st->c1_controls, 0);
}

TEST(Setup, UnknownTypesAreRefused)
{
    EmuFixture f;
    for (int type : {0, 7, 8, 9, 22, -1}) {
        EXPECT_EQ(SETEMULATORMODE(f.st.get(), type), 0) << type;
        EXPECT_EQ(f.st->emulation_type, EMU_VT100) << type;
    }
    EXPECT_EQ(SETEMULATORMODE(f.st.get(), EMU_WYSE50), 1);
    EXPECT_EQ(f.st->emulation_active, EMU_WYSE50);
}

TEST(Setup, MoveCursorClampsToTheScreen)
{
    EmuFixture f(EMU_VT100, 24, 80);
    const int moves[][4] = {{5, 7, 5, 7}, {-3, -9, 0, 0}, {24, 80, 23, 79}, {1000, 3, 23, 3}};
    for (const auto &m : moves) {
        MOVECURSOR(f.st.get(), f.tty.get(), m[0], m[1]);
        EXPECT_EQ(f.cursor_row(), m[2]) << m[0] << "," << m[1];
        EXPECT_EQ(f.cursor_col(), m[3]) << m[0] << "," << m[1];
        EXPECT_EQ(f.tty->caret_row, m[2]);
    }
}

TEST(Setup, EraseEntireScreenStopsAtTheRegionBottom)
{
    EmuFixture f(EMU_VT100, 4, 4);
    f.feed("1\r\n2\r\n3\r\n4");
    f.st->erase_attr = 0x42;
    f.st->bottom_margin = 3;
    EXPECT_EQ(ERASEENTIRESCREEN(f.st.get(), f.tty.get()), 1);
    EXPECT_EQ(f.row(0), "    ");
    EXPECT_EQ(f.row(2), "    ");
    EXPECT_EQ(f.attr(2, 3), 0x42u);
    EXPECT_EQ(f.row(3), "4...");
    EXPECT_EQ(f.cursor_row(), 0);
}

TEST(Setup, ScrollLimitsFollowTheRegion)
{
    EmuFixture f(EMU_VT100, 24, 80);
    f.tty->cell_height = 16;
    f.tty->tool_bar_height = 30;
    f.tty->button_bar_height = 10;
    f.st->top_margin = 2;
    f.st->bottom_margin = 20;
    SETSCROLLLIMITS(f.st.get(), f.tty.get());
    EXPECT_EQ(f.tty->scroll_rect_px.top, 40 + 2 * 16);
    EXPECT_EQ(f.tty->scroll_rect_px.bottom, 40 + 20 * 16);
}

TEST(Setup, MissingRecordsGiveZero)
{
    BYTE b = 'a';
    EXPECT_EQ(SETEMULATORDATA(nullptr, &b, 1), 0);
    EXPECT_EQ(SETEMULATORDEFAULTS(nullptr, 7, 24, 80, 10), 0);
    EXPECT_EQ(SETEMULATORCOLORS(nullptr, 7), 0);
    EXPECT_EQ(SETEMULATORMODE(nullptr, 11), 0);
    EXPECT_EQ(SETEMULATORCURSOR(nullptr, 0, 0), 0);
    EXPECT_EQ(CLOSEEMULATORSCREEN(nullptr), 0);
    EXPECT_EQ(GETSCREENLINEFROMY(nullptr, 0), nullptr);
    EXPECT_EQ(SCROLL_LINES(nullptr, nullptr, -1), 0);
    EXPECT_EQ(SETSCROLLLIMITS(nullptr, nullptr), 0);
    EXPECT_EQ(ERASEENTIRESCREEN(nullptr, nullptr), 0);
    EXPECT_EQ(DELETETOPLINE(nullptr), nullptr);
    EXPECT_EQ(MOVECURSOR(nullptr, nullptr, 0, 0), 0);
    TtyInfo empty = {};
    EXPECT_EQ(SETEMULATORDATA(&empty, &b, 1), 0); // no state, no buffers
    EmuFixture f;
    EXPECT_EQ(SETEMULATORDATA(f.tty.get(), nullptr, 5), 0);
    EXPECT_EQ(SETEMULATORDATA(f.tty.get(), &b, -1), 1); // nothing to do
}
