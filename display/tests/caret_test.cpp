// The caret: created with the focus while online, placed at the cursor
// cell, hidden around painting; and the message-pumping sleep.
#include "terminal_fixture.h"

namespace {

COLORREF P(int i) { return test_palette(i); }
COLORREF inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

class Caret : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCaretBlinkTime(60000); // no blinking while the test looks
        t.put(0, 0, std::string(20, ' '), 0x40);
        t.put(1, 0, std::string(20, ' '), 0x40);
        t.paint();
        t.tty->online = 1;
        t.tty->cursor_on = 1;
        t.st->caret_shown = 1;
    }
    Terminal t;
};

TEST_F(Caret, BlockCaretAtTheCursorCellWithTheFocus)
{
    t.tty->caret_row = 1;
    t.tty->caret_col = 3;
    SETTTYFOCUS(t.hwnd, t.tty);
    EXPECT_EQ(t.tty->has_focus, 1);
    EXPECT_TRUE(t.cell_is(1, 3, inverted(P(4))));
    EXPECT_TRUE(t.cell_is(1, 2, P(4)));
    // Moved, it leaves its old cell as it was.
    SETTHECURSOR(t.tty, MAKELONG(5, 0));
    EXPECT_EQ(t.tty->caret_row, 0);
    EXPECT_EQ(t.tty->caret_col, 5);
    EXPECT_TRUE(t.cell_is(1, 3, P(4)));
    EXPECT_TRUE(t.cell_is(0, 5, inverted(P(4))));
    // Painting under it keeps it shown, not painted over.
    DOREFRESH(t.tty, 0, 1, 0, 20);
    EXPECT_TRUE(t.cell_is(0, 5, inverted(P(4))));
    t.save_png("display_caret.png");
    // The host hides it, and a repaint does not bring it back.
    TOGGLECURSOR(t.tty, 0);
    EXPECT_TRUE(t.cell_is(0, 5, P(4)));
    DOREFRESH(t.tty, 0, 1, 0, 20);
    EXPECT_TRUE(t.cell_is(0, 5, P(4)));
    TOGGLECURSOR(t.tty, 1);
    EXPECT_TRUE(t.cell_is(0, 5, inverted(P(4))));
    // Rows past the screen go to the last row.
    SETTHECURSOR(t.tty, MAKELONG(0, 200));
    EXPECT_EQ(t.tty->caret_row, t.tty->rows - 1);
    KILLTTYFOCUS(t.hwnd, t.tty);
    EXPECT_EQ(t.tty->has_focus, 0);
    EXPECT_TRUE(t.cell_is(t.tty->rows - 1, 0, P(0)));
}

TEST_F(Caret, BarCaretSitsNearTheCellBottom)
{
    t.tty->block_cursor = 0;
    t.tty->caret_row = 0;
    t.tty->caret_col = 2;
    SETTTYFOCUS(t.hwnd, t.tty);
    const int ch = t.tty->cell_height;
    EXPECT_EQ(t.count_colour(0, 2, inverted(P(4))), 2 * t.tty->cell_width);
    EXPECT_EQ(t.pixel(2 * t.tty->cell_width, ch - 4), inverted(P(4)));
    EXPECT_EQ(t.pixel(2 * t.tty->cell_width, ch - 5), P(4));
    KILLTTYFOCUS(t.hwnd, t.tty);
}

TEST_F(Caret, NoCaretWhileOffline)
{
    t.tty->online = 0;
    t.tty->caret_row = 0;
    t.tty->caret_col = 0;
    SETTTYFOCUS(t.hwnd, t.tty);
    EXPECT_TRUE(t.cell_is(0, 0, P(4)));
    KILLTTYFOCUS(t.hwnd, t.tty);
}

// WSLEEP nested from inside a sleep, through a timer of the test's.
int g_depth = 0, g_maxDepth = 0, g_eleventh = -1;

void CALLBACK nest(HWND, UINT, UINT id, DWORD)
{
    KillTimer(nullptr, id);
    ++g_depth;
    g_maxDepth = std::max(g_maxDepth, g_depth);
    if (g_depth < 10) {
        SetTimer(nullptr, 0, 1, nest);
        WSLEEP(30, 0);
    } else {
        g_eleventh = WSLEEP(30, 0); // the table is full
    }
    --g_depth;
}

TEST(Sleep, TenNestedSleepsWorkTheEleventhFails)
{
    SetTimer(nullptr, 0, 1, nest);
    EXPECT_EQ(WSLEEP(30, 0), 1);
    EXPECT_EQ(g_maxDepth, 10);
    EXPECT_EQ(g_eleventh, 0);
    // A timer id that is no sleep's.
    EXPECT_EQ(WSLEEP(0, 12345), 0);
}

TEST(Sleep, WaitsItsTimeAndPassesQuitOn)
{
    DWORD start = GetTickCount();
    EXPECT_EQ(WSLEEP(50, 0), 1);
    EXPECT_GE(GetTickCount() - start, 45u);
    // WM_QUIT ends the sleep and stays for the loop around it.
    PostQuitMessage(7);
    EXPECT_EQ(WSLEEP(10000, 0), 1);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
}

} // namespace
