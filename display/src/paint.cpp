// The painter: rows of the screen buffer gathered into runs of equal
// attributes, each run drawn with one TextOut in its font and colours.
#include "video_internal.h"

#include <algorithm>

using namespace video;

namespace video {

DWORD line_double_bits(const TtyInfo *tty, const EmulatorState &st, int row)
{
    if (st.emulation_type == EMU_ANSI || !tty->attrs || row < 0 || row >= live_rows(tty))
        return 0;
    const DWORD *attrs = tty->attrs + SCREEN_INDEX(row, 0) + std::max<int>(0, st.h_offset);
    const int n = std::min(live_cols(tty), SCREEN_STRIDE) - std::max<int>(0, st.h_offset);
    DWORD any = 0;
    for (int c = 0; c < n; ++c)
        any |= attrs[c];
    return (any & (ATTR_DOUBLE_WIDTH | ATTR_DOUBLE_SIZE)) ? (any & ATTR_DOUBLE_BITS) : 0;
}

} // namespace video

namespace {

// A blinking cell in its invisible phase: a blank in its own background.
DWORD invisible_attr(const EmulatorState &st, DWORD a)
{
    if (st.emulation_type == EMU_ANSI && (a & ATTR_REVERSE)) {
        DWORD second = (a >> 20) & 15;
        return (a & ~(0x000F0000u | ATTR_UNDERLINE)) | (second << 16);
    }
    DWORD bg = attr_bg(a);
    return (a & 0xFFFF0000u) | (a & 0xEF00u) | (bg << 4) | bg;
}

struct Run {
    int start = 0;
    int count = 0;
    DWORD attr = 0;
    BYTE chars[SCREEN_STRIDE];
};

struct RowPainter {
    TtyInfo *tty;
    const EmulatorState &st;
    HDC hdc;
    bool blinkPhase;
    bool blinkingOnly;
    int cols;

    DWORD lineBits = 0; // double-width or double-size bits of the row's line

    void flush(const Run &run, int y)
    {
        if (run.count == 0)
            return;
        if (blinkingOnly && !(run.attr & (ATTR_BLINK | ATTR_SELECTED)))
            return;
        if (lineBits)
            paint_doubled(tty, hdc, run.start, y, (run.attr & ~ATTR_DOUBLE_BITS) | lineBits, run.count, run.chars);
        else
            PAINTLINE(tty, hdc, run.start * tty->cell_width, y, run.attr, run.count, run.chars);
    }

    void row(int r, int c0, int c1)
    {
        const int y = r * tty->cell_height + text_top(tty);
        const int hOffset = std::max<int>(0, st.h_offset);
        const int base = r * SCREEN_STRIDE + hOffset;
        BYTE *chars = tty->chars;
        DWORD *attrs = tty->attrs;
        lineBits = line_double_bits(tty, st, r);
        if (lineBits) {
            // The cells that cover screen columns [c0, c1).
            c0 /= 2;
            c1 = (c1 + 1) / 2;
        }
        Run run;
        for (int c = c0; c < c1; ++c) {
            BYTE ch = c + hOffset < cols ? chars[base + c] : 0;
            DWORD a;
            if (ch == 0) {
                // Empty cells and cells past the live width: blanks.
                ch = ' ';
                a = tty->default_attr;
            } else if ((attrs[base + c] & ATTR_BLINK) && blinkPhase) {
                a = invisible_attr(st, attrs[base + c]);
                ch = ' ';
            } else {
                a = attrs[base + c];
                bool drop = false;
                ch = display_char(st, ch, &a, &drop);
                if (drop)
                    attrs[base + c] &= ~ATTR_LINEDRAW;
            }
            if (run.count == 0) {
                run.start = c;
                run.attr = a;
            } else if (a != run.attr) {
                flush(run, y);
                run.start = c;
                run.count = 0;
                run.attr = a;
            }
            run.chars[run.count++] = ch;
        }
        flush(run, y);
    }
};

} // namespace

extern "C" {

int WINAPI PAINTLINE(TtyInfo *tty, HDC hdc, int x, int y, DWORD attr, int count, const BYTE *chars)
{
    if (!tty || !hdc || !chars || count <= 0)
        return 0;
    const EmulatorState &st = state_of(tty);
    HFONT font = cell_font(tty, st, attr);
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    CellColours c = cell_colours(tty, st, attr);
    SetTextColor(hdc, c.fg);
    SetBkColor(hdc, c.bg);
    BOOL ok = TextOut(hdc, x, y, reinterpret_cast<LPCSTR>(chars), count);
    if (old)
        SelectObject(hdc, old);
    tty->font_current = tty->font_normal;
    return ok;
}

int WINAPI REFRESHSCREEN(HWND hwnd, HDC hdc, TtyInfo *tty, int first_row, int end_row, int first_col, int end_col,
                         int blink_phase, int blinking_only)
{
    if (!tty || !hdc || !tty->chars || !tty->attrs)
        return 0;
    const int rows = live_rows(tty), cols = live_cols(tty);
    first_row = std::max(first_row, 0);
    end_row = std::min(end_row, rows);
    first_col = std::max(first_col, 0);
    end_col = std::min(end_col, SCREEN_STRIDE);
    if (first_row >= end_row || first_col >= end_col)
        return 1;
    RowPainter p{tty, state_of(tty), hdc, blink_phase != 0, blinking_only != 0, cols};
    for (int r = first_row; r < end_row; ++r)
        p.row(r, first_col, end_col);
    return 1;
}

int WINAPI DOREFRESH(TtyInfo *tty, int first_row, int end_row, int first_col, int end_col)
{
    if (!tty)
        return 0;
    HWND hwnd = tty->hwnd_terminal;
    HDC hdc = GetDC(hwnd);
    if (!hdc)
        return 0;
    {
        CaretOff caret(tty);
        REFRESHSCREEN(hwnd, hdc, tty, first_row, end_row, first_col, end_col, 0, 0);
        // Cells that are still selected keep looking selected.
        invert_selected(hdc, tty, first_row, end_row, first_col, end_col);
    }
    ReleaseDC(hwnd, hdc);
    return 1;
}

int WINAPI PAINTTTY(HWND hwnd, HDC hdc, TtyInfo *tty)
{
    if (!tty || !hdc)
        return 0;
    CaretOff caret(tty);
    return REFRESHSCREEN(hwnd, hdc, tty, 0, tty->rows, 0, tty->cols, 0, 0);
}

int WINAPI WRITESCREEN(int character, DWORD attr, TtyInfo *tty)
{
    if (!tty || !tty->chars || !tty->attrs)
        return 0;
    const int row = tty->caret_row, col = tty->caret_col;
    if (row < 0 || row >= live_rows(tty) || col < 0 || col >= SCREEN_STRIDE)
        return 0;
    tty->chars[SCREEN_INDEX(row, col)] = BYTE(character);
    tty->attrs[SCREEN_INDEX(row, col)] = attr;
    // Drawn through the painter, so the cell shows what a repaint would
    // show (translated, at its place in a horizontally scrolled view).
    const int shown = col - std::max<int>(0, state_of(tty).h_offset);
    if (shown < 0)
        return 1;
    return DOREFRESH(tty, row, row + 1, shown, shown + 1);
}

} // extern "C"
