// The mouse selection: the selected bit of each cell's attribute, shown by
// inverting the cell on screen.
#include "video_internal.h"

#include <algorithm>

using namespace video;

namespace video {

void invert_cell(HDC hdc, const TtyInfo *tty, int row, int col, int span)
{
    const int w = span * tty->cell_width;
    PatBlt(hdc, col * w, row * tty->cell_height + text_top(tty), w, tty->cell_height, DSTINVERT);
}

void invert_selected(HDC hdc, const TtyInfo *tty, int r0, int r1, int c0, int c1)
{
    if (!tty->attrs)
        return;
    r0 = std::max(r0, 0);
    r1 = std::min(r1, live_rows(tty));
    c0 = std::max(c0, 0);
    c1 = std::min(c1, SCREEN_STRIDE);
    for (int r = r0; r < r1; ++r) {
        const DWORD *row = tty->attrs + SCREEN_INDEX(r, 0);
        const int span = std::max(1, CELLSPAN(tty, r));
        // The cells that cover screen columns [c0, c1).
        for (int c = c0 / span; c < (c1 + span - 1) / span; ++c)
            if (row[c] & ATTR_SELECTED)
                invert_cell(hdc, tty, r, c, span);
    }
}

} // namespace video

namespace {

// One pass of EDIT_DOSELECT over a range of cell indices.
struct SelectPass {
    HDC hdc;
    TtyInfo *tty;
    bool anySelected = false; // a cell earlier in this pass is selected
    int spanRow = -1, span = 1;

    void invert(int i)
    {
        const int row = i / SCREEN_STRIDE;
        if (row != spanRow) {
            spanRow = row;
            span = CELLSPAN(tty, row);
        }
        invert_cell(hdc, tty, row, i % SCREEN_STRIDE, span);
    }

    void select(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            DWORD &a = tty->attrs[i];
            const int col = i % SCREEN_STRIDE;
            const bool written = tty->chars[i] != 0 || (col == 0 && anySelected);
            if (!(a & ATTR_SELECTED) && written) {
                invert(i);
                a |= ATTR_SELECTED;
            }
            if (a & ATTR_SELECTED)
                anySelected = true;
        }
    }

    void deselect(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            DWORD &a = tty->attrs[i];
            if (a & ATTR_SELECTED) {
                invert(i);
                a &= ~ATTR_SELECTED;
            }
        }
    }
};

// Clears the selected bit of rows [0, rows); gives whether row r had one.
bool clear_row(DWORD *row)
{
    bool had = false;
    for (int c = 0; c < SCREEN_STRIDE; ++c) {
        had |= (row[c] & ATTR_SELECTED) != 0;
        row[c] &= ~ATTR_SELECTED;
    }
    return had;
}

} // namespace

extern "C" {

int WINAPI CELLSPAN(const TtyInfo *tty, int row)
{
    if (!tty || !tty->attrs || row < 0 || row >= live_rows(tty))
        return 0;
    return line_double_bits(tty, state_of(tty), row) ? 2 : 1;
}

DWORD WINAPI EDIT_DOSELECT(HWND hwnd, HDC hdc, TtyInfo *tty, int column, int row, int anchor)
{
    if (!tty || !hdc || !tty->chars || !tty->attrs)
        return 0;
    const int end = live_rows(tty) * SCREEN_STRIDE;
    const int p = std::clamp(row * SCREEN_STRIDE + column, 0, end);
    if (p < 1)
        return DWORD(p);
    const int a = std::clamp(anchor, 0, end);
    SelectPass pass{hdc, tty};
    if (a == p) {
        // Back on the anchor: an empty selection (the backward rule would
        // keep the cell before it).
        pass.deselect(0, end);
    } else if (a < p) {
        pass.deselect(0, a);
        pass.select(a, p);
        pass.deselect(p, end);
    } else {
        pass.deselect(0, p - 1);
        pass.select(p - 1, a);
        pass.deselect(a, end);
    }
    return DWORD(p);
}

int WINAPI HIGHLIGHTTEXT(TtyInfo *tty, int column, int row, int count)
{
    if (!tty || !tty->attrs || row < 0 || row >= live_rows(tty) || column < 0 || count <= 0 ||
        column + count > SCREEN_STRIDE)
        return 0;
    HDC hdc = GetDC(tty->hwnd_terminal);
    if (!hdc)
        return 0;
    {
        CaretOff caret(tty);
        const int span = CELLSPAN(tty, row);
        for (int c = column; c < column + count; ++c) {
            DWORD &a = tty->attrs[SCREEN_INDEX(row, c)];
            if (!(a & ATTR_SELECTED)) {
                a |= ATTR_SELECTED;
                invert_cell(hdc, tty, row, c, span);
            }
        }
    }
    ReleaseDC(tty->hwnd_terminal, hdc);
    return 1;
}

int WINAPI RESETHIGHLIGHT(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    HDC hdc = GetDC(tty->hwnd_terminal);
    if (!hdc)
        return 0;
    {
        CaretOff caret(tty);
        invert_selected(hdc, tty, 0, live_rows(tty), 0, SCREEN_STRIDE);
    }
    ReleaseDC(tty->hwnd_terminal, hdc);
    return 1;
}

int WINAPI HIGHLIGHTOFF(HWND hwnd, TtyInfo *tty)
{
    if (!tty || !tty->attrs)
        return 0;
    // Only rows that had a selected cell need painting again.
    const int rows = live_rows(tty);
    int first = rows, last = -1;
    for (int r = 0; r < rows; ++r)
        if (clear_row(tty->attrs + SCREEN_INDEX(r, 0))) {
            first = std::min(first, r);
            last = r;
        }
    if (last >= first)
        DOREFRESH(tty, first, last + 1, 0, tty->cols);
    return 1;
}

int WINAPI EDIT_CLEARSELECTION(HWND hwnd, TtyInfo *tty)
{
    if (!tty)
        return 0;
    if (EmulatorState *st = mutable_state(tty)) {
        for (LONG i = 0; i < st->history_count; ++i)
            if (HistoryLine *line = GETSCREENLINEFROMY(st, int(i)))
                for (DWORD &a : line->attrs)
                    a &= ~ATTR_SELECTED;
    }
    // The live screen kept aside while the view shows the history.
    if (tty->scrollback_offset != 0)
        for (DWORD &a : tty->saved_attrs)
            a &= ~ATTR_SELECTED;
    return HIGHLIGHTOFF(hwnd, tty);
}

} // extern "C"
