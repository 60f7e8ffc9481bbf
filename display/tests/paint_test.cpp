// Painting checked on the window's pixels: colours of runs, blanks, the
// live width, blink phases, line drawing, WRITESCREEN and clearing.
#include "terminal_fixture.h"

namespace {

COLORREF P(int i) { return test_palette(i); }

TEST(Paint, RunsShowTheirColoursAndEmptyCellsTheBlankAttribute)
{
    TerminalOptions o;
    o.defaultAttr = 0x50; // blanks: black on magenta
    Terminal t(o);
    t.put(0, 0, "HH", 0x42);
    t.put(0, 2, "HH", ATTR_REVERSE | 0x70);
    t.put(0, 5, "H", ATTR_BOLD | 0x01);
    t.paint();
    for (int c : {0, 1}) {
        EXPECT_TRUE(t.cell_has(0, c, P(2))) << c;
        EXPECT_TRUE(t.cell_has(0, c, P(4))) << c;
    }
    EXPECT_TRUE(t.cell_has(0, 2, P(7)));   // reverse: background from bits 4-7
    EXPECT_TRUE(t.cell_has(0, 2, P(0)));
    EXPECT_TRUE(t.cell_is(0, 4, P(5)));    // character 0: a blank in default_attr
    EXPECT_TRUE(t.cell_has(0, 5, P(17)));  // bold dark blue is bright blue
    EXPECT_TRUE(t.cell_is(3, 10, P(5)));
    t.save_png("display_runs.png");
}

TEST(Paint, ColumnsPastTheLiveWidthAreBlank)
{
    TerminalOptions o;
    o.cols = 40;
    o.defaultAttr = 0x10;
    Terminal t(o);
    t.put(0, 0, std::string(60, 'H'), 0x42);
    t.st->h_offset = 10;
    t.paint();
    EXPECT_TRUE(t.cell_has(0, 29, P(4)));  // buffer column 39: live
    EXPECT_TRUE(t.cell_is(0, 30, P(1)));   // buffer column 40: past cols
    EXPECT_TRUE(t.cell_is(0, 39, P(1)));
    // Whatever the offset, nothing is read past the row.
    t.st->h_offset = 170;
    t.paint();
    EXPECT_TRUE(t.cell_is(0, 0, P(1)));
}

TEST(Paint, BlinkPhases)
{
    Terminal t;
    t.put(1, 0, "HHH", ATTR_BLINK | ATTR_UNDERLINE | 0x42);
    t.put(1, 3, "H", 0x42);
    t.paint();
    // DOBLINKING paints the current phase, then turns it over.
    EXPECT_EQ(t.st->blink_phase, 0);
    DOBLINKING(t.tty);
    EXPECT_EQ(t.st->blink_phase, 1);
    EXPECT_TRUE(t.cell_has(1, 0, P(12))); // visible: blinking shows in colour 12
    DOBLINKING(t.tty);
    EXPECT_EQ(t.st->blink_phase, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(t.cell_is(1, c, P(4))) << c; // invisible: background only, no underline
    EXPECT_TRUE(t.cell_has(1, 3, P(2)));       // non-blinking text untouched
    t.save_png("display_blink_off.png");
    DOBLINKING(t.tty);
    EXPECT_TRUE(t.cell_has(1, 1, P(12)));

    // The ANSI type's reversed blink hides in the second colour byte.
    t.st->emulation_type = EMU_ANSI;
    t.st->ansi_flags = 0x04;
    t.put(2, 0, "H", ATTR_BLINK | ATTR_REVERSE | 0x00530000u | 0x07);
    HDC dc = GetDC(t.hwnd);
    REFRESHSCREEN(t.hwnd, dc, t.tty, 2, 3, 0, 1, 1, 0);
    ReleaseDC(t.hwnd, dc);
    EXPECT_TRUE(t.cell_is(2, 0, P(5))) << "the reversed background, 5";
}

TEST(Paint, BlinkingDoesNothingWithoutBlinkingCells)
{
    Terminal t;
    t.put(0, 0, "H", 0x42);
    t.paint();
    HDC dc = GetDC(t.hwnd);
    RECT r{0, 0, t.tty->cell_width, t.tty->cell_height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, white); // a mark the painter would cover
    DeleteObject(white);
    ReleaseDC(t.hwnd, dc);
    DOBLINKING(t.tty);
    EXPECT_TRUE(t.cell_is(0, 0, RGB(255, 255, 255)));
}

TEST(Paint, LineDrawingJoinsAcrossCells)
{
    Terminal t;
    const DWORD ld = ATTR_LINEDRAW | 0x02;
    t.put(0, 0, "lqqk", ld);
    t.put(1, 0, "x", ld);
    t.put(1, 3, "x", ld);
    t.put(2, 0, "mqvj", ld);
    t.put(3, 0, "`afgjklmnopqrstuvwxyz{|}~", ld);
    t.put(4, 0, "5", ld); // no such glyph: drawn as text, bit dropped
    t.paint();
    t.save_png("display_linedraw.png");
    const int cw = t.tty->cell_width, ch = t.tty->cell_height;
    // A horizontal line through the middle of row 0, unbroken from the
    // corner's centre to the other corner's.
    int midY = -1;
    for (int y = 0; y < ch && midY < 0; ++y)
        if (t.pixel(cw + cw / 2, y) == P(2))
            midY = y;
    ASSERT_GE(midY, 0);
    for (int x = cw / 2 + 2; x < 3 * cw + cw / 2 - 1; ++x)
        EXPECT_EQ(t.pixel(x, midY), P(2)) << "x " << x;
    // A vertical line down column 0 from row 0's corner through row 1.
    int midX = -1;
    for (int x = 0; x < cw && midX < 0; ++x)
        if (t.pixel(x, ch + ch / 2) == P(2))
            midX = x;
    ASSERT_GE(midX, 0);
    for (int y = midY + 2; y < 2 * ch + ch / 2; ++y)
        EXPECT_EQ(t.pixel(midX, y), P(2)) << "y " << y;
    EXPECT_FALSE(t.tty->attrs[SCREEN_INDEX(4, 0)] & ATTR_LINEDRAW);
    EXPECT_TRUE(t.tty->attrs[SCREEN_INDEX(0, 0)] & ATTR_LINEDRAW);
}

TEST(Paint, LineOverrideColours)
{
    Terminal t;
    t.st->line_override = 1;
    t.put(0, 0, "q", ATTR_LINEDRAW | 0x42);
    t.put(0, 1, "H", 0x42);
    t.paint();
    EXPECT_TRUE(t.cell_has(0, 0, t.tty->linedraw_fg));
    EXPECT_TRUE(t.cell_has(0, 0, t.tty->linedraw_bg));
    EXPECT_TRUE(t.cell_has(0, 1, P(4)));
}

TEST(Paint, WriteScreenStoresAndDrawsTheCaretCell)
{
    Terminal t;
    t.tty->caret_row = 2;
    t.tty->caret_col = 5;
    EXPECT_EQ(WRITESCREEN('H', 0x42, t.tty), 1);
    EXPECT_EQ(t.tty->chars[SCREEN_INDEX(2, 5)], 'H');
    EXPECT_EQ(t.tty->attrs[SCREEN_INDEX(2, 5)], 0x42u);
    EXPECT_TRUE(t.cell_has(2, 5, P(2)));
    EXPECT_TRUE(t.cell_has(2, 5, P(4)));
    // A caret cell that was never placed writes nothing.
    t.tty->caret_row = t.tty->caret_col = -1;
    EXPECT_EQ(WRITESCREEN('H', 0x42, t.tty), 0);
}

TEST(Paint, ClearingTheScreen)
{
    Terminal t;
    t.put(0, 0, "HHHH", 0x42);
    t.paint();
    t.tty->default_attr = 0x30;
    EXPECT_EQ(CLEARTHESCREEN(t.tty), SCREEN_CELLS);
    EXPECT_TRUE(t.cell_is(0, 0, P(3)));
    EXPECT_TRUE(t.cell_is(t.tty->rows - 1, t.tty->cols - 1, P(3)));
    EXPECT_EQ(t.tty->chars[0], 0);
    EXPECT_EQ(t.tty->attrs[SCREEN_CELLS - 1], 0x30u);
    // The colour types blank with the emulator's current attribute.
    t.st->emulation_type = EMU_ANSI;
    t.st->current_attr = 0x61;
    CLEARSCREENHOLD(t.tty);
    EXPECT_EQ(t.tty->attrs[100], 0x61u);
}

TEST(Paint, BarsAboveMoveTheTextDown)
{
    Terminal t;
    t.tty->tool_bar_height = 7;
    t.tty->button_bar_height = 3;
    MoveWindow(t.hwnd, 0, 0, t.tty->text_width_px, t.tty->text_height_px + 10, FALSE);
    t.pump();
    t.put(0, 0, " ", 0x40);
    t.paint();
    EXPECT_EQ(t.pixel(1, 10), P(4));
    EXPECT_NE(t.pixel(1, 9), P(4));
}

} // namespace

namespace {

// Any buffer contents, any state and any rectangle paint without reading or
// writing outside the buffer (the sanitizer build checks the accesses).
TEST(Paint, AnyContentsAndRectanglesStayInTheBuffer)
{
    TerminalOptions o;
    o.rows = 64;
    o.cols = 180;
    o.fontHeight = 8;
    Terminal t(o);
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int i = 0; i < SCREEN_CELLS; ++i) {
        t.tty->chars[i] = BYTE(next());
        t.tty->attrs[i] = DWORD(next()) | (DWORD(next()) << 24);
    }
    const SHORT types[] = {1, 3, 6, 11, 20, 21};
    for (int round = 0; round < 200; ++round) {
        t.st->emulation_type = types[next() % 6];
        t.st->linedraw_type = SHORT(next() % 7);
        t.st->ansi_linedraw_type = SHORT(next() % 7);
        t.st->ansi_flags = SHORT(next() & 0x3F);
        t.st->oem_linedraw = SHORT(next() & 1);
        t.st->g0_uk = SHORT((next() & 7) == 0);
        t.st->h_offset = SHORT(int(next() % 400) - 100);
        t.tty->cols = SHORT(next() % 181);
        int r0 = int(next() % 80) - 8, r1 = int(next() % 80) - 8;
        int c0 = int(next() % 220) - 20, c1 = int(next() % 220) - 20;
        HDC dc = GetDC(t.hwnd);
        REFRESHSCREEN(t.hwnd, dc, t.tty, r0, r1, c0, c1, int(next() & 1), int(next() & 1));
        ReleaseDC(t.hwnd, dc);
        t.tty->caret_row = SHORT(int(next() % 80) - 8);
        t.tty->caret_col = SHORT(int(next() % 220) - 20);
        WRITESCREEN(int(next()), DWORD(next()), t.tty);
    }
    SUCCEED();
}

} // namespace
