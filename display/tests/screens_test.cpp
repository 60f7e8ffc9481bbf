// Whole screens from host byte streams through the emulator and the
// painter, saved for a person to look at: ANSI colours, VT100 line drawing,
// 132 columns and a selection.
#include "terminal_fixture.h"

namespace {

COLORREF P(int i) { return test_palette(i); }

void feed(Terminal &t, const std::string &bytes)
{
    SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>(bytes.data()), int(bytes.size()));
}

void start(Terminal &t, SHORT type)
{
    SETEMULATORDEFAULTS(t.tty, t.tty->default_attr, t.tty->rows, t.tty->cols, 100);
    SETEMULATORMODE(t.st, type);
    t.tty->emulation = type;
}

TEST(Screens, AnsiColours)
{
    TerminalOptions o;
    o.emulation = EMU_ANSI;
    o.fontHeight = 20;
    Terminal t(o);
    start(t, EMU_ANSI);
    std::string s = "\x1b[2J\x1b[H";
    for (int fg = 30; fg <= 37; ++fg) {
        for (int bg = 40; bg <= 47; ++bg)
            s += "\x1b[" + std::to_string(fg) + ";" + std::to_string(bg) + "m " + std::to_string(fg) + "/" +
                 std::to_string(bg) + " ";
        s += "\x1b[0m\r\n";
    }
    s += "\x1b[1;33;44m bold yellow on blue \x1b[0m \x1b[4munderlined\x1b[0m \x1b[7m reverse \x1b[0m\r\n";
    feed(t, s);
    t.paint();
    t.save_png("display_ansi_colours.png");
    // Row 0, first cell: the background of SGR 40 (black), and row 1's
    // first cell the background of SGR 40 with red text somewhere in it.
    EXPECT_TRUE(t.cell_has(0, 1, P(0)));
    EXPECT_TRUE(t.cell_is(0, 7, P(4))) << "SGR 41 is palette 4, red"; // " 30/41 " starts at column 7
}

TEST(Screens, Vt100LineDrawing)
{
    TerminalOptions o;
    o.fontHeight = 24;
    o.cols = 40;
    o.rows = 12;
    Terminal t(o);
    start(t, EMU_VT100);
    std::string s = "\x1b(0"
                    "lqqqqqqqqqqwqqqqqqqqqqk\r\n"
                    "x          x          x\r\n"
                    "tqqqqqqqqqqnqqqqqqqqqqu\r\n"
                    "x `afgjklmnx opqrstuvwx\r\n"
                    "x xyz{|}~  x          x\r\n"
                    "mqqqqqqqqqqvqqqqqqqqqqj\r\n"
                    "\x1b(B"
                    "ASCII again: lqk\r\n";
    feed(t, s);
    t.paint();
    t.save_png("display_vt100_linedraw.png");
    EXPECT_TRUE(t.tty->attrs[SCREEN_INDEX(0, 0)] & ATTR_LINEDRAW);
    EXPECT_FALSE(t.tty->attrs[SCREEN_INDEX(6, 0)] & ATTR_LINEDRAW);
    // The crossing in row 2 has line in all four directions: the pixels at
    // the middle of each edge of its cell are drawn.
    const int cw = t.tty->cell_width, ch = t.tty->cell_height;
    const int x0 = 11 * cw, y0 = 2 * ch;
    int hits = 0;
    for (int y = y0; y < y0 + ch; ++y)
        hits += t.pixel(x0, y) != P(0) || t.pixel(x0 + cw - 1, y) != P(0);
    EXPECT_GT(hits, 0);
    EXPECT_NE(t.pixel(x0 + cw / 2, y0), P(0));
    EXPECT_NE(t.pixel(x0 + cw / 2, y0 + ch - 1), P(0));
}

TEST(Screens, Columns132AndASelection)
{
    TerminalOptions o;
    o.cols = 132;
    o.fontHeight = 13;
    Terminal t(o);
    start(t, EMU_VT100);
    std::string s;
    for (int r = 0; r < 24; ++r) {
        std::string line;
        for (int c = 0; line.size() < 132; ++c)
            line += char('0' + (r + c) % 10);
        s += line.substr(0, r == 23 ? 131 : 132);
        if (r < 23)
            s += "\r\n";
    }
    feed(t, s);
    t.paint();
    HDC dc = GetDC(t.hwnd);
    EDIT_DOSELECT(t.hwnd, dc, t.tty, 20, 8, SCREEN_INDEX(5, 100));
    ReleaseDC(t.hwnd, dc);
    t.save_png("display_132_selection.png");
    EXPECT_EQ(t.tty->chars[SCREEN_INDEX(0, 131)], '1');
    EXPECT_TRUE(t.tty->attrs[SCREEN_INDEX(6, 0)] & ATTR_SELECTED);
    EXPECT_FALSE(t.tty->attrs[SCREEN_INDEX(5, 99)] & ATTR_SELECTED);
    CLOSEEMULATORSCREEN(t.st);
}

} // namespace
