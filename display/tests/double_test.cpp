// Double-width and double-size lines: every cell covers two screen columns,
// and a double-size line shows the top or the bottom half of its text at
// twice the height, pixel for pixel the normal text stretched.
#include "terminal_fixture.h"

namespace {

const std::string kText = "AbQ#g";
const DWORD kColours = 0x1E; // yellow on blue

struct Line {
    int row;
    DWORD bits;
    const char *what;
};

// The source row of the normal-size text that screen row y of the line shows.
int source_y(const Line &l, int y, int ch)
{
    if (!(l.bits & ATTR_DOUBLE_SIZE))
        return y;
    return (l.bits & ATTR_DOUBLE_BOTTOM ? ch - ch / 2 : 0) + y / 2;
}

TEST(DoubleLines, CellsAreTheNormalTextStretched)
{
    Terminal t;
    const Line lines[] = {{2, ATTR_DOUBLE_WIDTH, "double width"},
                          {4, ATTR_DOUBLE_SIZE, "double size, top half"},
                          {5, ATTR_DOUBLE_SIZE | ATTR_DOUBLE_BOTTOM, "double size, bottom half"}};
    t.put(0, 0, kText, kColours); // the text at normal size
    for (const Line &l : lines)
        t.put(l.row, 0, kText, kColours | l.bits);
    // Cells after the text are blanks: they must not cover the doubled text.
    t.put(2, int(kText.size()), "  ", 0x07);
    // A cell written later without the bits is drawn as its line is.
    t.put(5, 1, "b", kColours);
    t.paint();
    t.save_png("display_double_lines.png");

    const int cw = t.tty->cell_width, ch = t.tty->cell_height;
    ASSERT_EQ(ch % 2, 0) << "the halves are exact with an even cell height";
    HDC dc = GetDC(t.hwnd);
    for (const Line &l : lines) {
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < 2 * int(kText.size()) * cw; ++x) {
                COLORREF want = GetPixel(dc, x / 2, source_y(l, y, ch));
                if (GetPixel(dc, x, l.row * ch + y) != want && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << l.what << ": first wrong pixel at x " << firstX << ", y " << firstY;
    }
    ReleaseDC(t.hwnd, dc);
    // Past the doubled text the line is blank (the blanks doubled too).
    EXPECT_TRUE(t.cell_is(2, 2 * int(kText.size()) + 1, test_palette(0)));
}

TEST(DoubleLines, RepaintingScreenColumnsRepaintsTheCellsCoveringThem)
{
    Terminal t;
    t.put(0, 0, "xy", 0x07 | ATTR_DOUBLE_WIDTH);
    t.paint();
    // Screen column 3 is the right half of cell 1.
    t.put(0, 1, "#", 0x70 | ATTR_DOUBLE_WIDTH);
    DOREFRESH(t.tty, 0, 1, 3, 4);
    EXPECT_TRUE(t.cell_has(0, 2, test_palette(7))) << "the left half of the new cell";
    EXPECT_TRUE(t.cell_has(0, 3, test_palette(7)));
    EXPECT_FALSE(t.cell_has(0, 4, test_palette(7)));
}

// The ANSI type has no double lines: the bits are drawn as normal text.
TEST(DoubleLines, AnsiTypeIgnoresTheBits)
{
    TerminalOptions o;
    o.emulation = EMU_ANSI;
    Terminal t(o);
    t.put(0, 0, "A", 0x70 | ATTR_DOUBLE_WIDTH);
    t.paint();
    EXPECT_TRUE(t.cell_has(0, 0, test_palette(7)));
    EXPECT_FALSE(t.cell_has(0, 1, test_palette(7)));
}

} // namespace
