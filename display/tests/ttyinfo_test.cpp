// The terminal record's screen setup: fonts and cell size, text and window
// sizes, the scroll bars, the buffer pointers, and releasing it all.
#include "terminal_fixture.h"

#include <cstring>

namespace {

TEST(ScreenSetup, FontsAndCellSize)
{
    Terminal t;
    TtyInfo *tty = t.tty;
    // A proportional description is made fixed pitch.
    tty->screen_logfont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    tty->screen_logfont.lfQuality = PROOF_QUALITY;
    ASSERT_EQ(RESETTTYSCREEN(t.hwnd, tty), 1);
    EXPECT_EQ(tty->screen_logfont.lfPitchAndFamily, FIXED_PITCH);
    EXPECT_EQ(tty->screen_logfont.lfQuality, DEFAULT_QUALITY);
    HDC dc = GetDC(t.hwnd);
    SelectObject(dc, tty->font_normal);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(t.hwnd, dc);
    EXPECT_EQ(tty->cell_width, tm.tmAveCharWidth);
    EXPECT_EQ(tty->cell_height, tm.tmHeight);
    EXPECT_EQ(tty->cell_width_copy, tty->cell_width);
    EXPECT_EQ(tty->text_width_px, tty->cell_width * 80);
    EXPECT_EQ(tty->text_height_px, tty->cell_height * 24);
    EXPECT_EQ(t.st->truetype_font, 0); // the qrx faces are raster faces
    EXPECT_EQ(tty->scroll_rect_px.bottom, tty->text_height_px);
    LOGFONT lf;
    ASSERT_TRUE(GetObject(tty->font_underline, sizeof lf, &lf));
    EXPECT_EQ(lf.lfUnderline, 1);

    // A TrueType face measures its "A"; a sideways-scrolling view is 80
    // columns wide whatever the screen has.
    std::strcpy(tty->screen_logfont.lfFaceName, "Courier New");
    tty->cols = 132;
    tty->hscroll_bar = 1;
    tty->tool_bar_height = 20;
    RESETTTYSCREEN(t.hwnd, tty);
    EXPECT_EQ(t.st->truetype_font, 1);
    EXPECT_EQ(tty->text_width_px, tty->cell_width * 80);
    EXPECT_EQ(tty->scroll_rect_px.top, 20);
    EXPECT_EQ(tty->scroll_rect_px.bottom, 20 + tty->text_height_px);
}

TEST(ScreenSetup, WindowSizeFitsTextAndBars)
{
    Terminal t;
    TtyInfo *tty = t.tty;
    tty->text_width_px = 640;
    tty->text_height_px = 384;
    tty->menu_height = 19;
    tty->tool_bar_height = 30;
    tty->button_bar_height = 24;
    tty->status_bar_height = 22;
    tty->vscroll_bar = 1;
    ADJUSTFRAME(tty);
    EXPECT_EQ(tty->window_width_px, 640 + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(tty->window_height_px,
              384 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME) + 19 + 30 + 24 + 22);
    MoveWindow(t.hwnd, 30, 40, 100, 100, TRUE);
    DOSIZE(t.hwnd, tty);
    RECT r;
    GetWindowRect(t.hwnd, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, tty->window_width_px);
    EXPECT_EQ(r.bottom - r.top, tty->window_height_px);
    // What does not fit the client height scrolls.
    tty->cell_height = 16;
    EXPECT_EQ(SIZETTY(t.hwnd, tty, 300, 0), 1);
    EXPECT_EQ(tty->cell_height_copy, 300);
    EXPECT_EQ(tty->vscroll_pixels, 24 * 16 - 300);
    SIZETTY(t.hwnd, tty, 1000, 0);
    EXPECT_EQ(tty->vscroll_pixels, 0);
}

TEST(ScreenSetup, BufferPointersAndRelease)
{
    Terminal t;
    TtyInfo *tty = t.tty;
    tty->chars = tty->chars_base + 180;
    tty->attrs = tty->attrs_base + 180;
    tty->chars_base[5] = 'x';
    EXPECT_EQ(RESETSCREENBUFFER(tty), SCREEN_CELLS);
    EXPECT_EQ(tty->chars, tty->chars_base);
    EXPECT_EQ(tty->attrs, tty->attrs_base);
    EXPECT_EQ(tty->chars_base[5], 0);
    EXPECT_EQ(tty->attrs_base[5], tty->default_attr);

    tty->cursor_on = 1;
    tty->online = 1;
    INITIALIZENP(t.hwnd, tty);
    EXPECT_EQ(tty->cursor_on, 0);
    EXPECT_EQ(tty->online, 0);
    EXPECT_EQ(tty->caret_row, -1);
    EXPECT_EQ(tty->caret_col, -1);

    HFONT normal = tty->font_normal;
    EXPECT_EQ(DESTROYTTYINFO(t.hwnd, tty), 1);
    EXPECT_EQ(tty->font_normal, nullptr);
    EXPECT_EQ(tty->font_linedraw, nullptr);
    EXPECT_EQ(tty->brush_default, nullptr);
    EXPECT_FALSE(DeleteObject(normal)); // already deleted
    // Calls without a record fail instead of crashing.
    EXPECT_EQ(CREATETTYINFO(t.hwnd, nullptr), 0);
    EXPECT_EQ(DOREFRESH(nullptr, 0, 1, 0, 1), 0);
    EXPECT_EQ(PAINTLINE(nullptr, nullptr, 0, 0, 0, 1, nullptr), 0);
    EXPECT_EQ(EDIT_DOSELECT(t.hwnd, nullptr, nullptr, 0, 0, 0), 0u);
}

} // namespace
