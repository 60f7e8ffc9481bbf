// The cursor: moves, line feed, reverse index and the caret placement.
#include "emu.h"

static inline int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The caret cell follows the cursor even offline, so one-cell writes land
// where the emulator stands.
static void set_caret_cell(TtyInfo *tty, int row, int col)
{
    if (tty->rows > 0 && row > tty->rows - 1)
        row = tty->rows - 1;
    EmulatorState *st = tty->emulator_state;
    int h_offset = st ? st->h_offset : 0;
    tty->caret_row = (SHORT)row;
    tty->caret_col = (SHORT)(col - h_offset);
}

static void place_caret(TtyInfo *tty)
{
    if (!tty->online || !tty->has_focus || tty->caret_row < 0 || tty->caret_col < 0)
        return;
    int x = tty->caret_col * tty->cell_width;
    int y = tty->caret_row * tty->cell_height + tty->tool_bar_height + tty->button_bar_height;
    if (!tty->block_cursor)
        y += tty->cell_height - 4;
    SetCaretPos(x, y);
}

// The settings block's cursor hook (a procedure called with the cell under
// the cursor) is left out: nothing in the program sets its flag.
int WINAPI SETEMULATORCURSOR(TtyInfo *tty, int row, int col)
{
    if (!tty)
        return 0;
    set_caret_cell(tty, row, col);
    place_caret(tty);
    return 1;
}

// Inside SETEMULATORDATA the caret cell follows every move, but the caret
// itself is placed once, at the end: a line of text moves the cursor a few
// times and the window shows only where it ends.
void emu_cursor_update(EmulatorState *st, TtyInfo *tty)
{
    if (st->paint_depth > 0) {
        set_caret_cell(tty, st->cursor_row, st->cursor_col);
        st->caret_pending = 1;
        return;
    }
    SETEMULATORCURSOR(tty, st->cursor_row, st->cursor_col);
}

void emu_place_pending_caret(EmulatorState *st, TtyInfo *tty)
{
    if (!st->caret_pending)
        return;
    st->caret_pending = 0;
    place_caret(tty);
}

int WINAPI MOVECURSOR(EmulatorState *st, TtyInfo *tty, int row, int col)
{
    if (!st || !tty)
        return 0;
    st->cursor_row = (SHORT)clampi(row, 0, st->screen_rows - 1);
    st->cursor_col = (SHORT)clampi(col, 0, st->term_cols - 1);
    emu_cursor_update(st, tty);
    return 1;
}

void emu_carriage_return(EmulatorState *st, TtyInfo *tty)
{
    st->cursor_col = 0;
}

void emu_backspace(EmulatorState *st, TtyInfo *tty)
{
    if (st->cursor_col >= st->term_cols) {
        // A cursor waiting to wrap stands on the last column, as a VT102
        // shows it: one back from there is the column before it.
        st->cursor_col = (SHORT)(st->term_cols > 1 ? st->term_cols - 2 : 0);
        return;
    }
    if (emu_is_tvi(st)) {
        if (st->cursor_col > 0)
            st->cursor_col--;
        return;
    }
    if (st->cursor_col > 0) {
        st->cursor_col--;
    } else if (st->cursor_row > 0) {
        st->cursor_row--;
        st->cursor_col = (SHORT)(st->term_cols - 1);
    }
}

// With no stop to its right HT goes to the last column, as a VT102 does
// (staying put would put the text after the tab in the wrong column); from
// the pending-wrap position it stays there and the wrap is cancelled.
void emu_tab_forward(EmulatorState *st, TtyInfo *tty)
{
    int last = st->term_cols - 1;
    if (last >= SCREEN_STRIDE)
        last = SCREEN_STRIDE - 1;
    for (int c = st->cursor_col + 1; c < last; c++) {
        if (c >= 0 && st->tab_stops[c] == TAB_STOP) {
            st->cursor_col = (SHORT)c;
            return;
        }
    }
    if (last >= 0)
        st->cursor_col = (SHORT)last;
}

// A cursor waiting to wrap (one past the last column) goes back onto the
// last column: line feeds and reverse index end the wait on a VT102, so the
// next character lands below the last one written instead of wrapping again.
static void cancel_wrap(EmulatorState *st)
{
    if (st->cursor_col >= st->term_cols)
        st->cursor_col = (SHORT)(st->term_cols - 1);
}

void emu_line_feed(EmulatorState *st, TtyInfo *tty)
{
    cancel_wrap(st);
    int bottom = st->bottom_margin;
    int top = st->top_margin;
    if (st->emulation_type == EMU_VT100_CLEAR && st->cursor_row >= bottom - 1) {
        // The line still counts as left by a line feed before the screen goes.
        emu_history_append(st, tty);
        st->cursor_row = 0;
        emu_erase(st, tty, 0, st->screen_rows - 1, 0, st->term_cols - 1, st->erase_attr, 0);
        emu_cursor_update(st, tty);
        return;
    }
    if (st->cursor_row > bottom - 1) {
        if (st->cursor_row >= st->screen_rows - 1) {
            emu_cursor_update(st, tty);
            return;
        }
        top = 0;
        bottom = st->screen_rows;
    }
    if (st->cursor_row < bottom - 1) {
        emu_history_append(st, tty);
        st->cursor_row++;
    } else {
        emu_scroll_up(st, tty, top, bottom);
    }
    emu_cursor_update(st, tty);
}

void emu_reverse_index(EmulatorState *st, TtyInfo *tty)
{
    cancel_wrap(st);
    if (st->cursor_row == st->top_margin)
        emu_scroll_down(st, tty, st->top_margin, 1);
    else if (st->cursor_row > 0)
        st->cursor_row--;
    emu_cursor_update(st, tty);
}
