// Cursor movement, the scrolling region, saved cursor and tab stops.
#include "seq_internal.h"

void seq_move(EmulatorState *st, TtyInfo *tty, int row, int col)
{
    MOVECURSOR(st, tty, row, col);
}

void seq_home(EmulatorState *st, TtyInfo *tty) { seq_move(st, tty, 0, 0); }

void seq_tab_set(EmulatorState *st, int col, BYTE mark)
{
    if (col >= 0 && col < SCREEN_STRIDE)
        st->tab_stops[col] = mark;
}

void seq_tab_back(EmulatorState *st, TtyInfo *tty)
{
    int col = st->cursor_col - 1;
    if (col >= SCREEN_STRIDE)
        col = SCREEN_STRIDE - 1;
    while (col > 0 && st->tab_stops[col] != TAB_STOP)
        --col;
    seq_move(st, tty, st->cursor_row, col < 0 ? 0 : col);
}

void seq_save_cursor(EmulatorState *st)
{
    st->saved_col = st->cursor_col;
    st->saved_row = st->cursor_row;
    st->saved_attr = st->current_attr;
}

void seq_restore_cursor(EmulatorState *st, TtyInfo *tty)
{
    st->current_attr = st->saved_attr;
    seq_move(st, tty, st->saved_row, st->saved_col);
}

int seq_address_state(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    // A byte out of range leaves that coordinate as it is.
    if (st->parse_state == PS_ADDRESS_ROW) {
        if (b >= 32 && b - 32 < st->screen_rows)
            st->cursor_row = b - 32;
        st->parse_state = PS_ADDRESS_COL;
        return 1;
    }
    if (b >= 32 && b - 32 < st->term_cols)
        st->cursor_col = b - 32;
    st->parse_state = PS_GROUND;
    emu_cursor_update(st, tty);
    return 1;
}

// A parameter as a 0-based coordinate: P - 1, and 0 when P is below 1.
static int coord(const EmulatorState *st, int i)
{
    int v = st->params[i];
    return v < 1 ? 0 : v - 1;
}

static void set_margins(EmulatorState *st, TtyInfo *tty)
{
    int rows = st->screen_rows;
    int top = st->params[0] == PARAM_OMITTED ? 0 : st->params[0] - 1;
    int bottom = st->params[1] < 1 ? rows : st->params[1];
    if (bottom > rows)
        bottom = rows;
    top = seq_clamp(top, 0, rows - 1);
    if (top >= bottom) {
        if (bottom > 0)
            top = bottom - 1;
        else
            bottom = top + 1;
    }
    st->top_margin = (SHORT)top;
    st->bottom_margin = (SHORT)bottom;
    seq_move(st, tty, st->origin_mode ? st->top_margin : 0, 0);
    SETSCROLLLIMITS(st, tty);
}

static void cursor_up(EmulatorState *st, TtyInfo *tty, int n)
{
    int row = st->cursor_row - n;
    if (st->origin_mode && row < st->top_margin)
        row = st->top_margin;
    seq_move(st, tty, row, st->cursor_col);
}

static void cursor_down(EmulatorState *st, TtyInfo *tty, int n)
{
    // Inside the region the move stops at its last row; below it (where the
    // region's bottom is above the cursor) at the last row of the screen, so
    // that a move down never moves up.
    int limit = st->cursor_row < st->bottom_margin ? st->bottom_margin - 1 : st->screen_rows - 1;
    int row = st->cursor_row + n;
    seq_move(st, tty, row > limit ? limit : row, st->cursor_col);
}

static void cursor_position(EmulatorState *st, TtyInfo *tty)
{
    st->home_from_col = st->cursor_col;
    st->home_from_row = st->cursor_row;
    int row = coord(st, 0) + (st->origin_mode ? st->top_margin : 0);
    if (st->params[0] < 1 && st->params[1] < 1)
        st->home_pending = 1;
    seq_move(st, tty, row, coord(st, 1));
}

static void previous_line(EmulatorState *st, TtyInfo *tty, int n)
{
    st->cursor_col = 0;
    for (int i = 0; i < n; ++i) {
        if (st->cursor_row - 1 < st->top_margin) {
            st->cursor_row = st->top_margin;
            emu_scroll_down(st, tty, st->top_margin, 1);
        } else {
            st->cursor_row -= 1;
        }
    }
    emu_cursor_update(st, tty);
}

static void clear_tabs(EmulatorState *st)
{
    int p = st->params[0];
    if (p == 3) {
        for (int c = 0; c < SCREEN_STRIDE; ++c)
            st->tab_stops[c] = TAB_NONE;
    } else if (p == PARAM_OMITTED || p == 0) {
        seq_tab_set(st, st->cursor_col, TAB_NONE);
    }
}

int seq_csi_cursor_final(EmulatorState *st, TtyInfo *tty, BYTE final)
{
    int n = emu_param_count(st, 0, 1);
    int off = st->cursor_cmds_off;
    int ansi = emu_is_ansi(st);
    // A region or line count past the screen acts as the whole screen; the
    // loops below need no more than that.
    int rows = st->screen_rows;
    switch (final) {
    case 'A':
        if (!off)
            cursor_up(st, tty, n);
        return 1;
    case 'B':
    case 'e':
        if (!off)
            cursor_down(st, tty, n);
        return 1;
    case 'C':
        if (!off)
            seq_move(st, tty, st->cursor_row, st->cursor_col + n);
        return 1;
    case 'D':
        if (!off) {
            int col = st->cursor_col >= st->term_cols ? st->term_cols - 1 : st->cursor_col;
            seq_move(st, tty, st->cursor_row, col - n);
        }
        return 1;
    case 'E':
        st->cursor_col = 0;
        for (int i = 0; i < n; ++i)
            emu_line_feed(st, tty);
        emu_cursor_update(st, tty);
        return 1;
    case 'F':
        previous_line(st, tty, n > rows ? rows : n);
        return 1;
    case 'H':
        if (!off)
            cursor_position(st, tty);
        return 1;
    case 'f':
        seq_move(st, tty, coord(st, 0), coord(st, 1));
        return 1;
    case 'd':
        seq_move(st, tty, n - 1, st->cursor_col);
        return 1;
    case '`':
    case '\'':
        seq_move(st, tty, st->cursor_row, coord(st, 0));
        return 1;
    case 'a':
        if (ansi && !off)
            seq_move(st, tty, st->cursor_row, st->cursor_col + n);
        return 1;
    case 'Z':
        if (ansi) {
            if (n > SCREEN_STRIDE)
                n = SCREEN_STRIDE;
            for (int i = 0; i < n; ++i)
                seq_tab_back(st, tty);
        }
        return 1;
    case 'R':
        seq_move(st, tty, st->params[0] - 1, st->params[1] - 1);
        return 1;
    case 'r':
        set_margins(st, tty);
        return 1;
    case 's':
        seq_save_cursor(st);
        return 1;
    case 'u':
        seq_restore_cursor(st, tty);
        return 1;
    case 'g':
        clear_tabs(st);
        return 1;
    default:
        return 0;
    }
}
