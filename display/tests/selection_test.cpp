// The mouse selection: which cells a drag selects, the inverted look, and
// clearing it from the screen and the history.
#include "terminal_fixture.h"

namespace {

COLORREF P(int i) { return test_palette(i); }
COLORREF inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

bool selected(const Terminal &t, int row, int col)
{
    return (t.tty->attrs[SCREEN_INDEX(row, col)] & ATTR_SELECTED) != 0;
}

DWORD drag(Terminal &t, int anchor, int row, int col)
{
    HDC dc = GetDC(t.hwnd);
    DWORD end = EDIT_DOSELECT(t.hwnd, dc, t.tty, col, row, anchor);
    ReleaseDC(t.hwnd, dc);
    return end;
}

class Selection : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.put(0, 0, "first line", 0x42);
        t.put(1, 0, "second", 0x42);
        t.put(3, 0, "fourth", 0x00AA0000u | 0x42);
        t.paint();
    }
    Terminal t;
};

TEST_F(Selection, DragToTheSameCellSelectsNothing)
{
    EXPECT_EQ(drag(t, SCREEN_INDEX(0, 3), 0, 3), DWORD(SCREEN_INDEX(0, 3)));
    for (int c = 0; c < 20; ++c)
        EXPECT_FALSE(selected(t, 0, c)) << c;
}

TEST_F(Selection, ForwardOverRowsTakesTheTextAndOneCellOfEachFollowingRow)
{
    drag(t, SCREEN_INDEX(0, 6), 3, 2);
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(selected(t, 0, c), c >= 6 && c < 10) << c;
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(selected(t, 1, c), c < 6) << c;
    EXPECT_TRUE(selected(t, 2, 0)); // an empty row keeps its first cell
    EXPECT_FALSE(selected(t, 2, 1));
    EXPECT_TRUE(selected(t, 3, 0));
    EXPECT_TRUE(selected(t, 3, 1));
    EXPECT_FALSE(selected(t, 3, 2)); // the pointer's own cell is not taken
    // Shown inverted: the cell's background turns to its inverse.
    EXPECT_TRUE(t.cell_has(0, 7, inverted(P(4))));
    EXPECT_FALSE(t.cell_has(0, 7, P(4)));
    EXPECT_TRUE(t.cell_has(0, 5, P(4)));
    t.save_png("display_selection.png");
}

TEST_F(Selection, DraggingBackOverTheAnchorDeselects)
{
    drag(t, SCREEN_INDEX(0, 3), 1, 2);
    EXPECT_TRUE(selected(t, 0, 9));
    EXPECT_TRUE(selected(t, 1, 1));
    // Back before the anchor: the forward cells go, the ones before come.
    drag(t, SCREEN_INDEX(0, 3), 0, 1);
    EXPECT_FALSE(selected(t, 0, 9));
    EXPECT_FALSE(selected(t, 1, 1));
    EXPECT_FALSE(selected(t, 0, 3));
    EXPECT_TRUE(selected(t, 0, 0));
    EXPECT_TRUE(selected(t, 0, 2));
    // Deselected cells look as before and keep the rest of their attribute.
    EXPECT_TRUE(t.cell_has(0, 9, P(4)));
    EXPECT_FALSE(t.cell_has(0, 9, inverted(P(4))));
    EXPECT_EQ(t.tty->attrs[SCREEN_INDEX(0, 9)], 0x42u);
}

TEST_F(Selection, RepaintThenResetHighlightShowsItAgain)
{
    drag(t, SCREEN_INDEX(3, 0), 3, 4);
    t.paint();
    EXPECT_TRUE(t.cell_has(3, 1, P(4))); // a repaint draws cells plainly
    RESETHIGHLIGHT(t.hwnd, t.tty);
    EXPECT_TRUE(t.cell_has(3, 1, inverted(P(4))));
    // A refresh of the emulator's keeps the look of selected cells.
    DOREFRESH(t.tty, 3, 4, 0, 10);
    EXPECT_TRUE(t.cell_has(3, 1, inverted(P(4))));
    EXPECT_TRUE(t.cell_has(3, 5, P(4)));
}

TEST_F(Selection, HighlightOffClearsEveryCellAndItsLook)
{
    drag(t, SCREEN_INDEX(0, 0), 3, 4);
    HIGHLIGHTOFF(t.hwnd, t.tty);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < SCREEN_STRIDE; ++c)
            ASSERT_FALSE(selected(t, r, c)) << r << "," << c;
    EXPECT_TRUE(t.cell_has(0, 1, P(4)));
    EXPECT_EQ(t.tty->attrs[SCREEN_INDEX(3, 0)], 0x00AA0042u); // ANSI colour bits kept
}

TEST_F(Selection, HighlightTextMarksCellsOfOneRow)
{
    EXPECT_EQ(HIGHLIGHTTEXT(t.tty, 2, 1, 3), 1);
    EXPECT_FALSE(selected(t, 1, 1));
    EXPECT_TRUE(selected(t, 1, 2));
    EXPECT_TRUE(selected(t, 1, 4));
    EXPECT_FALSE(selected(t, 1, 5));
    EXPECT_TRUE(t.cell_has(1, 3, inverted(P(4))));
    EXPECT_EQ(HIGHLIGHTTEXT(t.tty, 178, 1, 3), 0); // would leave the row
}

// A cell of a double line covers two screen columns, and so does its
// inverted look.
TEST_F(Selection, ACellOfADoubleLineInvertsBothItsColumns)
{
    t.put(2, 0, "wide", 0x42 | ATTR_DOUBLE_WIDTH);
    t.paint();
    EXPECT_EQ(CELLSPAN(t.tty, 2), 2);
    EXPECT_EQ(CELLSPAN(t.tty, 0), 1);
    EXPECT_EQ(CELLSPAN(t.tty, 999), 0);
    ASSERT_EQ(HIGHLIGHTTEXT(t.tty, 1, 2, 1), 1);
    auto looks_selected_at = [&](int screenCol) { return t.cell_has(2, screenCol, inverted(P(4))); };
    const bool want[] = {false, false, true, true, false};
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(looks_selected_at(col), want[col]) << "screen column " << col;
    // A refresh of the screen columns 3-4 (cell 1's second half and cell 2)
    // keeps the whole cell's look.
    DOREFRESH(t.tty, 2, 3, 3, 5);
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ(looks_selected_at(col), want[col]) << "after a refresh, screen column " << col;
    t.save_png("display_selection_double.png");
}

TEST(SelectionHistory, ClearSelectionReachesTheHistory)
{
    Terminal t;
    SETEMULATORDEFAULTS(t.tty, 0x07, t.tty->rows, t.tty->cols, 100);
    SETEMULATORMODE(t.st, EMU_VT100);
    std::string lines;
    for (int i = 0; i < 40; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    SETEMULATORDATA(t.tty, reinterpret_cast<const BYTE *>(lines.data()), int(lines.size()));
    ASSERT_GT(t.st->history_count, 5);
    HistoryLine *old = GETSCREENLINEFROMY(t.st, 2);
    ASSERT_TRUE(old);
    old->attrs[0] |= ATTR_SELECTED;
    old->attrs[3] |= ATTR_SELECTED;
    HIGHLIGHTTEXT(t.tty, 0, 0, 2);
    EDIT_CLEARSELECTION(t.hwnd, t.tty);
    EXPECT_FALSE(old->attrs[0] & ATTR_SELECTED);
    EXPECT_FALSE(old->attrs[3] & ATTR_SELECTED);
    EXPECT_FALSE(t.tty->attrs[0] & ATTR_SELECTED);
    CLOSEEMULATORSCREEN(t.st);
}

} // namespace
