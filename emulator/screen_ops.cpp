// Screen-buffer operations: erase, scroll, insert and delete lines, put
// character, and the repaint requests they make.
#include <string.h>

#include "emu.h"

static inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

static void fill_cells(BYTE *c, DWORD *a, int n, BYTE ch, DWORD attr)
{
    memset(c, ch, (size_t)n);
    for (int i = 0; i < n; i++)
        a[i] = attr;
}

void emu_refresh_row(EmulatorState *st, TtyInfo *tty, int row)
{
    emu_refresh(tty, row, row + 1, 0, st->term_cols);
}

void emu_refresh_all(EmulatorState *st, TtyInfo *tty)
{
    emu_refresh(tty, 0, st->screen_rows, 0, st->term_cols);
}

void emu_fill_below_text(EmulatorState *st, TtyInfo *tty)
{
    if (!tty->hwnd_terminal)
        return;
    RECT rc;
    if (!GetClientRect(tty->hwnd_terminal, &rc))
        return;
    int top = tty->tool_bar_height + tty->button_bar_height + st->screen_rows * tty->cell_height;
    int bottom = rc.bottom - tty->status_bar_height;
    if (top >= bottom)
        return;
    rc.top = top;
    rc.bottom = bottom;
    DWORD blank = (st->emulation_type >= 1 && st->emulation_type <= 3) ? st->current_attr : tty->default_attr;
    HDC dc = GetDC(tty->hwnd_terminal);
    if (!dc)
        return;
    HBRUSH brush = CreateSolidBrush(tty->palette[attr_bg(blank)]);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    ReleaseDC(tty->hwnd_terminal, dc);
}

DWORD emu_scroll_fill_attr(const EmulatorState *st)
{
    DWORD a;
    switch (st->emulation_type) {
    case EMU_QNX:
        a = st->qnx_attr;
        break;
    case EMU_VT100_CONTROLS:
    case EMU_VT100_CISB:
    case EMU_ANSI:
        a = st->current_attr;
        break;
    default:
        a = st->default_colour_attr;
        break;
    }
    return a & ATTR_COLOUR_MASK;
}

// Both ways end in the same pixels; inside SETEMULATORDATA the repaint is
// gathered either way, as a move of the region's pixels and its new rows.
static void after_scroll(EmulatorState *st, TtyInfo *tty, int top, int bottom)
{
    if (st->fast_scroll) {
        st->deferred_refresh = 1;
    } else {
        emu_paint_fill_below(st, tty);
    }
    emu_paint_scroll_up(st, tty, top, bottom);
}

static void shift_up(TtyInfo *tty, int top, int bottom, DWORD fill)
{
    if (bottom - top > 1) {
        memmove(emu_chars_row(tty, top), emu_chars_row(tty, top + 1), (size_t)(bottom - top - 1) * SCREEN_STRIDE);
        memmove(emu_attrs_row(tty, top), emu_attrs_row(tty, top + 1),
                (size_t)(bottom - top - 1) * SCREEN_STRIDE * sizeof(DWORD));
    }
    fill_cells(emu_chars_row(tty, bottom - 1), emu_attrs_row(tty, bottom - 1), SCREEN_STRIDE, ' ', fill);
}

static int region_ok(const EmulatorState *st, int *top, int *bottom)
{
    *bottom = clampi(*bottom, 0, st->screen_rows);
    *top = clampi(*top, 0, *bottom);
    return *top < *bottom;
}

void emu_normalize_screen(TtyInfo *tty)
{
    if (tty->chars == tty->chars_base)
        return;
    EmulatorState *st = tty->emulator_state;
    memmove(tty->chars_base, tty->chars, (size_t)st->screen_rows * SCREEN_STRIDE);
    memmove(tty->attrs_base, tty->attrs, (size_t)st->screen_rows * SCREEN_STRIDE * sizeof(DWORD));
    tty->chars = tty->chars_base;
    tty->attrs = tty->attrs_base;
}

// A scroll of the whole screen slides the screen one row down the block
// (the block has rows to spare below a screen smaller than it) instead of
// moving every row. When the room runs out, that scroll moves the rows it
// keeps back to the block's start in one go. The screen is put back at the
// start before anyone else looks at the buffer.
static int slide_up(EmulatorState *st, TtyInfo *tty, DWORD fill)
{
    if (tty->chars_base == NULL || tty->attrs_base == NULL || tty->chars - tty->chars_base != (tty->attrs - tty->attrs_base))
        return 0;
    long row = (long)((tty->chars - tty->chars_base) / SCREEN_STRIDE);
    if (row + st->screen_rows < SCREEN_BUFFER_ROWS) {
        tty->chars += SCREEN_STRIDE;
        tty->attrs += SCREEN_STRIDE;
    } else {
        const size_t kept = (size_t)(st->screen_rows - 1) * SCREEN_STRIDE;
        memmove(tty->chars_base, tty->chars + SCREEN_STRIDE, kept);
        memmove(tty->attrs_base, tty->attrs + SCREEN_STRIDE, kept * sizeof(DWORD));
        tty->chars = tty->chars_base;
        tty->attrs = tty->attrs_base;
    }
    fill_cells(emu_chars_row(tty, st->screen_rows - 1), emu_attrs_row(tty, st->screen_rows - 1), SCREEN_STRIDE, ' ', fill);
    return 1;
}

static void scroll_up_one(EmulatorState *st, TtyInfo *tty, int top, int bottom, int to_history)
{
    if (!region_ok(st, &top, &bottom))
        return;
    if (to_history)
        emu_history_append(st, tty);
    DWORD fill = emu_scroll_fill_attr(st);
    if (!(top == 0 && bottom == st->screen_rows && st->slide_ok && slide_up(st, tty, fill)))
        shift_up(tty, top, bottom, fill);
    tty->history_top++;
    if (st->paint_depth > 0)
        st->scroll_pos_pending = 1;
    else if (tty->vscroll_bar)
        emu_set_scroll_pos(tty, tty->history_top);
    after_scroll(st, tty, top, bottom);
}

void emu_scroll_up(EmulatorState *st, TtyInfo *tty, int top, int bottom)
{
    scroll_up_one(st, tty, top, bottom, 1);
}

void emu_delete_lines(EmulatorState *st, TtyInfo *tty, int row, int n)
{
    int bottom = st->bottom_margin;
    if (row < 0 || row >= bottom)
        return;
    if (n > bottom - row)
        n = bottom - row;
    // Deleted lines are not lines the cursor left: they stay out of the history.
    for (int i = 0; i < n; i++)
        scroll_up_one(st, tty, row, bottom, 0);
}

void emu_scroll_down(EmulatorState *st, TtyInfo *tty, int row, int n)
{
    int bottom = clampi(st->bottom_margin, 0, st->screen_rows);
    if (row < 0 || row >= bottom || n <= 0)
        return;
    // More lines than the region holds below the row blank the rest of it.
    if (n > bottom - row)
        n = bottom - row;
    int moved = bottom - row - n;
    if (moved > 0) {
        memmove(emu_chars_row(tty, row + n), emu_chars_row(tty, row), (size_t)moved * SCREEN_STRIDE);
        memmove(emu_attrs_row(tty, row + n), emu_attrs_row(tty, row), (size_t)moved * SCREEN_STRIDE * sizeof(DWORD));
    }
    fill_cells(emu_chars_row(tty, row), emu_attrs_row(tty, row), n * SCREEN_STRIDE, ' ', tty->default_attr);
    emu_refresh(tty, row, bottom, 0, st->term_cols);
}

void emu_erase(EmulatorState *st, TtyInfo *tty, int r1, int r2, int c1, int c2, DWORD attr, int selective)
{
    // Callers clamp; clamping again keeps any range inside the buffer.
    r1 = clampi(r1, 0, st->screen_rows - 1);
    r2 = clampi(r2, -1, st->screen_rows - 1);
    c1 = clampi(c1, 0, SCREEN_STRIDE - 1);
    c2 = clampi(c2, -1, SCREEN_STRIDE - 1);
    if (r1 > r2 || c1 > c2)
        return;
    if (st->emulation_type == EMU_VT100_CONTROLS || st->emulation_type == EMU_ANSI)
        attr = st->current_attr;
    for (int r = r1; r <= r2; r++) {
        BYTE *c = emu_chars_row(tty, r);
        DWORD *a = emu_attrs_row(tty, r);
        for (int x = c1; x <= c2; x++) {
            if (selective && (a[x] & ATTR_PROTECTED))
                continue;
            c[x] = ' ';
            a[x] = attr;
        }
    }
    emu_refresh(tty, r1, r2 + 1, c1, c2 + 1);
}

void emu_erase_region_home(EmulatorState *st, TtyInfo *tty)
{
    emu_erase(st, tty, 0, st->bottom_margin - 1, 0, st->term_cols - 1, st->erase_attr, 0);
    st->cursor_row = 0;
    st->cursor_col = 0;
    emu_refresh_all(st, tty);
    emu_cursor_update(st, tty);
}

static void insert_cell(EmulatorState *st, TtyInfo *tty)
{
    int col = st->cursor_col;
    int end = st->term_cols;
    if (col >= end - 1 || col < 0)
        return;
    BYTE *c = emu_chars_row(tty, st->cursor_row);
    DWORD *a = emu_attrs_row(tty, st->cursor_row);
    memmove(c + col + 1, c + col, (size_t)(end - col - 1));
    memmove(a + col + 1, a + col, (size_t)(end - col - 1) * sizeof(DWORD));
    emu_refresh_row(st, tty, st->cursor_row);
}

void emu_wrap(EmulatorState *st, TtyInfo *tty)
{
    if (st->auto_wrap) {
        emu_refresh_row(st, tty, st->cursor_row);
        emu_line_feed(st, tty);
        st->cursor_col = 0;
    } else {
        st->cursor_col = (SHORT)(st->term_cols - 1);
    }
}

void emu_put_char(EmulatorState *st, TtyInfo *tty, BYTE ch, DWORD attr)
{
    const int immediate = st->emulation_type == EMU_ANSI;
    if (st->cursor_row < 0 || st->cursor_row >= st->screen_rows)
        st->cursor_row = (SHORT)clampi(st->cursor_row, 0, st->screen_rows - 1);
    if (st->cursor_col < 0)
        st->cursor_col = 0;
    if (st->insert_mode)
        insert_cell(st, tty);
    if (!immediate && st->cursor_col >= st->term_cols)
        emu_wrap(st, tty);
    int col = st->cursor_col < st->term_cols ? st->cursor_col : st->term_cols - 1;
    int i = SCREEN_INDEX(st->cursor_row, col);
    tty->chars[i] = ch;
    tty->attrs[i] = attr;
    st->cursor_col = (SHORT)(col + 1);
    if (immediate && st->cursor_col >= st->term_cols)
        emu_wrap(st, tty);
}

int WINAPI ERASEENTIRESCREEN(EmulatorState *st, TtyInfo *tty)
{
    if (!st || !tty)
        return 0;
    emu_erase(st, tty, 0, st->bottom_margin - 1, 0, st->term_cols - 1, st->erase_attr, 0);
    st->cursor_row = 0;
    st->cursor_col = 0;
    emu_refresh_all(st, tty);
    emu_cursor_update(st, tty);
    return 1;
}

int WINAPI SETSCROLLLIMITS(EmulatorState *st, TtyInfo *tty)
{
    if (!st || !tty)
        return 0;
    int bars = tty->tool_bar_height + tty->button_bar_height;
    // The region's first row starts at top_margin cells below the bars.
    tty->scroll_rect_px.left = 0;
    tty->scroll_rect_px.right = tty->text_width_px;
    tty->scroll_rect_px.top = bars + st->top_margin * tty->cell_height;
    tty->scroll_rect_px.bottom = bars + tty->cell_height * st->bottom_margin;
    return 1;
}
