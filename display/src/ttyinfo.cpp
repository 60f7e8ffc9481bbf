// The terminal record's screen: creation and release of its fonts and
// brush, clearing the buffer, the screen fonts and cell size, and the window
// size that fits the text area.
#include "video_internal.h"

#include <algorithm>
#include <cstring>

using namespace video;

namespace {

const COLORREF kDefaultBrush = RGB(192, 192, 192);
// Ranges of the window's scroll bars.
const int kVScrollMax = 22, kHScrollMax = 79;
const int kHScrollColumns = 80; // text width while the view scrolls sideways

void reset_scroll_positions(HWND hwnd, const TtyInfo *tty)
{
    if (tty->vscroll_bar)
        SetScrollPos(hwnd, SB_VERT, 0, TRUE);
    if (tty->hscroll_bar)
        SetScrollPos(hwnd, SB_HORZ, 0, TRUE);
}

void delete_font(HFONT *font)
{
    if (*font)
        DeleteObject(*font);
    *font = nullptr;
}

} // namespace

extern "C" {

int WINAPI CREATETTYINFO(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    HDC hdc = GetDC(hwnd);
    tty->font_dc_saved = hdc ? HFONT(SelectObject(hdc, GetStockObject(SYSTEM_FIXED_FONT))) : nullptr;
    tty->brush_default = CreateSolidBrush(kDefaultBrush);
    tty->online = 0;
    tty->cell_width_copy = tty->cell_height_copy = 0;
    tty->vscroll_pixels = 0;
    tty->caret_col = tty->caret_row = 0;
    tty->font_current = tty->font_normal = tty->font_underline = nullptr;
    tty->hwnd_terminal = hwnd;
    if (hdc) {
        tty->dpi_x = SHORT(GetDeviceCaps(hdc, LOGPIXELSX));
        tty->dpi_y = SHORT(GetDeviceCaps(hdc, LOGPIXELSY));
    }
    reset_scroll_positions(hwnd, tty);
    RESETSCREENBUFFER(tty);
    if (!hdc)
        return 0;
    if (tty->font_dc_saved)
        SelectObject(hdc, tty->font_dc_saved);
    return ReleaseDC(hwnd, hdc);
}

int WINAPI DESTROYTTYINFO(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    if (tty->font_dc_saved) {
        if (HDC hdc = GetDC(hwnd)) {
            SelectObject(hdc, tty->font_dc_saved);
            ReleaseDC(hwnd, hdc);
        }
    }
    for (HFONT *f : {&tty->font_normal, &tty->font_underline, &tty->font_linedraw, &tty->font_linedraw_underline,
                     &tty->font_linedraw_alt, &tty->font_double_size, &tty->font_double_width})
        delete_font(f);
    tty->font_current = nullptr;
    if (tty->brush_default)
        DeleteObject(tty->brush_default);
    tty->brush_default = nullptr;
    return 1;
}

int WINAPI RESETSCREENBUFFER(TtyInfo *tty)
{
    if (!tty)
        return 0;
    tty->chars = tty->chars_base;
    tty->attrs = tty->attrs_base;
    return CLEARSCREENHOLD(tty);
}

int WINAPI CLEARSCREENHOLD(TtyInfo *tty)
{
    if (!tty || !tty->chars || !tty->attrs)
        return 0;
    std::memset(tty->chars, 0, SCREEN_CELLS);
    std::fill(tty->attrs, tty->attrs + SCREEN_CELLS, blank_attr(tty));
    return SCREEN_CELLS;
}

int WINAPI BLANKSCREEN(TtyInfo *tty)
{
    if (!tty)
        return 0;
    HWND hwnd = tty->hwnd_terminal;
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return 0;
    {
        CaretOff caret(tty);
        RECT r;
        GetClientRect(hwnd, &r);
        r.top = text_top(tty);
        r.bottom -= tty->status_bar_height;
        HBRUSH brush = CreateSolidBrush(tty->palette[attr_bg(blank_attr(tty))]);
        FillRect(hdc, &r, brush);
        DeleteObject(brush);
    }
    ReleaseDC(hwnd, hdc);
    return 1;
}

int WINAPI CLEARTHESCREEN(TtyInfo *tty)
{
    if (!tty)
        return 0;
    BLANKSCREEN(tty);
    return CLEARSCREENHOLD(tty);
}

int WINAPI INITIALIZENP(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    tty->chars = tty->chars_base;
    tty->attrs = tty->attrs_base;
    reset_scroll_positions(hwnd, tty);
    tty->cursor_on = 0;
    tty->online = 0;
    tty->caret_col = tty->caret_row = -1;
    CLEARTHESCREEN(tty);
    return CREATETHECURSER(hwnd, tty);
}

int WINAPI RESETTTYSCREEN(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    // Terminal cells need a fixed-pitch face.
    if (tty->screen_logfont.lfPitchAndFamily != FIXED_PITCH) {
        tty->screen_logfont.lfPitchAndFamily = FIXED_PITCH;
        tty->screen_logfont.lfQuality = DEFAULT_QUALITY;
    }
    delete_font(&tty->font_normal);
    delete_font(&tty->font_underline);
    LOGFONT lf = tty->screen_logfont;
    lf.lfUnderline = 0;
    tty->font_normal = CreateFontIndirect(&lf);
    lf.lfUnderline = 1;
    tty->font_underline = CreateFontIndirect(&lf);
    tty->font_current = tty->font_normal;

    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return 0;
    HGDIOBJ old = SelectObject(hdc, tty->font_normal);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    const bool truetype = (tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0;
    int width = tm.tmAveCharWidth;
    if (truetype) {
        SIZE a{};
        if (GetTextExtentPoint(hdc, "A", 1, &a))
            width = a.cx;
    }
    if (old)
        SelectObject(hdc, old);
    ReleaseDC(hwnd, hdc);

    tty->cell_width = tty->cell_width_copy = SHORT(std::max(1, width));
    tty->cell_height = tty->cell_height_copy = SHORT(std::max(1, tm.tmHeight));
    tty->text_height_px = SHORT(tty->cell_height * tty->rows);
    tty->text_width_px = SHORT(tty->cell_width * (tty->hscroll_bar ? kHScrollColumns : tty->cols));
    if (EmulatorState *st = mutable_state(tty))
        st->truetype_font = truetype ? 1 : 0;
    ADJUSTFRAME(tty);
    const int top = text_top(tty);
    tty->scroll_rect_px = {0, top, tty->text_width_px, top + tty->text_height_px};
    return 1;
}

int WINAPI ADJUSTFRAME(TtyInfo *tty)
{
    if (!tty)
        return 0;
    int w = tty->text_width_px + 2 * GetSystemMetrics(SM_CXFRAME);
    if (tty->vscroll_bar)
        w += GetSystemMetrics(SM_CXVSCROLL);
    int h = tty->text_height_px + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME) +
            tty->menu_height + tty->tool_bar_height + tty->button_bar_height + tty->status_bar_height;
    if (tty->hscroll_bar)
        h += GetSystemMetrics(SM_CYHSCROLL);
    tty->window_width_px = SHORT(w);
    tty->window_height_px = SHORT(h);
    return 1;
}

int WINAPI DOSIZE(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    RECT r;
    if (!GetWindowRect(hwnd, &r))
        return 0;
    POINT corner{r.left, r.top};
    // A child window moves in its parent's client coordinates.
    if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)
        ScreenToClient(GetParent(hwnd), &corner);
    return MoveWindow(hwnd, corner.x, corner.y, tty->window_width_px, tty->window_height_px, TRUE);
}

int WINAPI SIZETTY(HWND hwnd, TtyInfo *tty, int client_height, int)
{
    if (!tty)
        return 0;
    tty->cell_height_copy = SHORT(client_height);
    if (tty->vscroll_bar) {
        tty->vscroll_pixels = SHORT(std::max(0, tty->rows * tty->cell_height - client_height));
        SetScrollPos(hwnd, SB_VERT, 0, TRUE);
        SetScrollRange(hwnd, SB_VERT, 0, kVScrollMax, TRUE);
    }
    if (tty->hscroll_bar) {
        SetScrollPos(hwnd, SB_HORZ, 0, TRUE);
        SetScrollRange(hwnd, SB_HORZ, 0, kHScrollMax, TRUE);
    }
    DOSIZE(hwnd, tty);
    return 1;
}

} // extern "C"
