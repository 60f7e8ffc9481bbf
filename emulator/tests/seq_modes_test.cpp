// Modes whose effect is a field of the records rather than something the
// screen shows: each sequence sets the field, its reset clears it again.
#include <gtest/gtest.h>

#include "emufixture.h"

namespace {

struct Mode {
    const char *set, *reset;
    SHORT (*field)(const EmuFixture &);
    const char *name;
};

SHORT keys_app(const EmuFixture &f) { return f.st->cursor_keys_app; }
SHORT vt52(const EmuFixture &f) { return (SHORT)!f.st->vt52_mode; }
SHORT smooth(const EmuFixture &f) { return f.st->smooth_scroll; }
SHORT repeat(const EmuFixture &f) { return f.st->autorepeat; }
SHORT newline(const EmuFixture &f) { return f.st->ansi_mode_20; }
SHORT caret(const EmuFixture &f) { return f.tty->cursor_on; }
SHORT duplex(const EmuFixture &f) { return f.tty->duplex; }
SHORT force_cr(const EmuFixture &f) { return f.st->force_cr; }
SHORT bell(const EmuFixture &f) { return f.tty->bell_enabled; }
SHORT insert(const EmuFixture &f) { return f.st->insert_mode; }
SHORT locked(const EmuFixture &f) { return f.st->keyboard_locked; }
SHORT keypad(const EmuFixture &f) { return f.st->keypad_app; }

TEST(Modes, EachSetsItsFieldAndResetClearsIt)
{
    const Mode modes[] = {
        {"\x1b[?1h", "\x1b[?1l", keys_app, "DECCKM"},
        {"\x1b<", "\x1b[?2l", vt52, "DECANM (set again by ESC <)"},
        {"\x1b[?4h", "\x1b[?4l", smooth, "DECSCLM"},
        {"\x1b[?8h", "\x1b[?8l", repeat, "DECARM"},
        {"\x1b[?20h", "\x1b[?20l", newline, "DEC mode 20"},
        {"\x1b[20h", "\x1b[20l", newline, "LNM"},
        {"\x1b[?25h", "\x1b[?25l", caret, "DECTCEM"},
        {"\x1b[?63h", "\x1b[?63l", duplex, "local echo"},
        {"\x1b[?65h", "\x1b[?65l", force_cr, "LF also returns the carriage"},
        {"\x1b[?67h", "\x1b[?67l", bell, "bell on"},
        {"\x1b[4h", "\x1b[4l", insert, "IRM"},
        {"\x1b[2h", "\x1b[2l", locked, "KAM"},
        {"\x1b=", "\x1b>", keypad, "application keypad"},
        // Several modes in one sequence each apply.
        {"\x1b[?4;63h", "\x1b[?63;4l", duplex, "a list of DEC modes"},
        {"\x1b[2;4h", "\x1b[4;2l", insert, "a list of ANSI modes"},
    };
    for (const Mode &m : modes) {
        EmuFixture f(EMU_VT102, 4, 10);
        f.feed(m.set);
        EXPECT_EQ(m.field(f), 1) << m.name << " set";
        f.feed(m.reset);
        EXPECT_EQ(m.field(f), 0) << m.name << " reset";
    }
}

TEST(Modes, CursorShapeAndMarkers)
{
    EmuFixture f(EMU_VT102, 4, 10);
    // Mode 62 takes the shape from the parameter after it: 2 or more is a
    // block ("?" counts as the first parameter).
    f.feed("\x1b[?62;2h");
    EXPECT_EQ(f.tty->block_cursor, 1);
    EXPECT_EQ(f.tty->cursor_on, 1);
    f.feed("\x1b[?62;1h");
    EXPECT_EQ(f.tty->block_cursor, 0);
    f.feed("\x1b[?62l");
    EXPECT_EQ(f.tty->cursor_on, 0);
    // ">" marks a private sequence the modes do not know: nothing changes.
    f.feed("\x1b[>4h");
    EXPECT_EQ(f.st->insert_mode, 0);
}

// DECSCNM shows the screen colour in the reverse colour and gives it back.
TEST(Modes, ReverseScreenSwapsThePaletteEntry)
{
    EmuFixture f(EMU_VT102, 2, 4);
    f.tty->palette[14] = RGB(1, 2, 3);
    f.tty->palette[9] = RGB(200, 100, 50);
    f.st->dec_screen_colour_saved = 0;
    f.feed("\x1b[?5h");
    EXPECT_EQ(f.tty->palette[14], RGB(200, 100, 50));
    EXPECT_TRUE(f.st->current_attr & ATTR_REVERSE);
    f.feed("\x1b[?5l");
    EXPECT_EQ(f.tty->palette[14], RGB(1, 2, 3));
    EXPECT_FALSE(f.st->current_attr & ATTR_REVERSE);
}

// The TVI/Wyse cursor-shape byte (ESC . x, and ESC A FF x of the Wyse).
TEST(Modes, TviCursorShape)
{
    struct Shape {
        int type;
        const char *in;
        SHORT on, block;
    } shapes[] = {
        {EMU_TVI925, "\x1b.0", 0, 0}, {EMU_TVI925, "\x1b.1", 1, 1}, {EMU_TVI925, "\x1b.2", 1, 1},
        {EMU_TVI925, "\x1b.3", 1, 0}, {EMU_WYSE50, "\x1b.4", 1, 0}, {EMU_WYSE50, "\x1b`1", 1, 1},
        {EMU_WYSE50, "\x1b`0", 0, 0}, {EMU_WYSE50, "\x1b" "A\xff" "2", 1, 1}, {EMU_WYSE50, "\x1b" "Ax2", 1, 0},
    };
    for (const Shape &s : shapes) {
        EmuFixture f(s.type, 2, 4);
        f.tty->cursor_on = 1;
        f.tty->block_cursor = 0;
        f.feed(s.in);
        EXPECT_EQ(f.tty->cursor_on, s.on) << s.in + 1;
        EXPECT_EQ(f.tty->block_cursor, s.block) << s.in + 1;
    }
}

} // namespace
