// Erase in display and line, erase, insert and delete characters, insert and
// delete lines, scrolling of the ANSI type, and the alignment pattern.
#include "seq_internal.h"

#include <string.h>

static int last_col(const EmulatorState *st) { return st->term_cols - 1; }

// The cursor column as the last cell of a range ending at it (a cursor
// waiting to wrap stands on the last column).
static int cursor_cell(const EmulatorState *st)
{
    return st->cursor_col > last_col(st) ? last_col(st) : st->cursor_col;
}

void seq_erase_to_eol(EmulatorState *st, TtyInfo *tty, DWORD attr)
{
    if (st->cursor_col <= last_col(st))
        emu_erase(st, tty, st->cursor_row, st->cursor_row, st->cursor_col, last_col(st), attr, 0);
}

static void erase_display(EmulatorState *st, TtyInfo *tty, int how, int selective)
{
    DWORD attr = st->erase_attr;
    int row = st->cursor_row;
    switch (how) {
    case PARAM_OMITTED:
    case 0:
        if (st->cursor_col <= last_col(st))
            emu_erase(st, tty, row, row, st->cursor_col, last_col(st), attr, selective);
        if (row != st->bottom_margin - 1 && row + 1 <= st->bottom_margin - 1)
            emu_erase(st, tty, row + 1, st->bottom_margin - 1, 0, last_col(st), attr, selective);
        break;
    case 1:
        if (row > 0)
            emu_erase(st, tty, 0, row - 1, 0, last_col(st), attr, selective);
        emu_erase(st, tty, row, row, 0, cursor_cell(st), attr, selective);
        break;
    case 2:
        emu_erase(st, tty, 0, st->screen_rows - 1, 0, last_col(st), attr, selective);
        seq_home(st, tty);
        if (selective)
            emu_refresh_all(st, tty);
        break;
    default:
        break;
    }
}

void seq_erase_to_eos(EmulatorState *st, TtyInfo *tty, DWORD attr)
{
    DWORD saved = st->erase_attr;
    st->erase_attr = attr;
    erase_display(st, tty, 0, 0);
    st->erase_attr = saved;
}

static void erase_line(EmulatorState *st, TtyInfo *tty, int how, int selective)
{
    int row = st->cursor_row;
    DWORD attr = st->erase_attr;
    switch (how) {
    case PARAM_OMITTED:
    case 0:
        if (st->cursor_col <= last_col(st))
            emu_erase(st, tty, row, row, st->cursor_col, last_col(st), attr, selective);
        break;
    case 1:
        emu_erase(st, tty, row, row, 0, cursor_cell(st), attr, selective);
        break;
    case 2:
        emu_erase(st, tty, row, row, 0, last_col(st), attr, selective);
        break;
    default:
        break;
    }
}

static void erase_chars(EmulatorState *st, TtyInfo *tty)
{
    int n = st->params[0];
    if (n <= 0 || st->cursor_col > last_col(st))
        return;
    int end = st->cursor_col + n - 1;
    if (end > last_col(st))
        end = last_col(st);
    emu_erase(st, tty, st->cursor_row, st->cursor_row, st->cursor_col, end, st->erase_attr, 0);
}

void seq_insert_blanks(EmulatorState *st, TtyInfo *tty, int n)
{
    int col = st->cursor_col;
    int width = st->term_cols;
    if (col >= width - 1)
        return;
    if (n > width - col)
        n = width - col;
    BYTE *chars = emu_chars_row(tty, st->cursor_row);
    DWORD *attrs = emu_attrs_row(tty, st->cursor_row);
    memmove(chars + col + n, chars + col, width - col - n);
    memmove(attrs + col + n, attrs + col, (width - col - n) * sizeof(DWORD));
    for (int i = 0; i < n; ++i) {
        chars[col + i] = ' ';
        attrs[col + i] = st->current_attr;
    }
    emu_refresh_row(st, tty, st->cursor_row);
}

void seq_delete_chars(EmulatorState *st, TtyInfo *tty, int n)
{
    int col = st->cursor_col;
    int width = st->term_cols;
    if (col >= width)
        return;
    if (n > width - col)
        n = width - col;
    // The row goes through line_chars/line_attrs as the record has it, so a
    // reader of those sees the row as it was last edited.
    BYTE *chars = emu_chars_row(tty, st->cursor_row);
    DWORD *attrs = emu_attrs_row(tty, st->cursor_row);
    memcpy(st->line_chars, chars, width);
    memcpy(st->line_attrs, attrs, width * sizeof(DWORD));
    memmove(st->line_chars + col, st->line_chars + col + n, width - col - n);
    memmove(st->line_attrs + col, st->line_attrs + col + n, (width - col - n) * sizeof(DWORD));
    for (int c = width - n; c < width; ++c) {
        st->line_chars[c] = ' ';
        st->line_attrs[c] = tty->default_attr;
    }
    memcpy(chars, st->line_chars, width);
    memcpy(attrs, st->line_attrs, width * sizeof(DWORD));
    emu_refresh_row(st, tty, st->cursor_row);
}

// More lines than the rest of the region acts as the rest of the region:
// the region below the cursor ends up blank, as on a VT102.
static int lines_in_region(const EmulatorState *st, int n)
{
    int room = st->bottom_margin - st->cursor_row;
    return n > room ? room : n;
}

void seq_insert_lines(EmulatorState *st, TtyInfo *tty, int n)
{
    n = lines_in_region(st, n);
    if (n > 0)
        emu_scroll_down(st, tty, st->cursor_row, n);
    st->cursor_col = 0;
    emu_cursor_update(st, tty);
}

void seq_delete_lines(EmulatorState *st, TtyInfo *tty, int n)
{
    n = lines_in_region(st, n);
    if (n > 0)
        emu_delete_lines(st, tty, st->cursor_row, n);
    st->cursor_col = 0;
    emu_cursor_update(st, tty);
}

void seq_decaln(EmulatorState *st, TtyInfo *tty)
{
    st->current_attr = (st->current_attr & (0xFFFF0000u | 0xC800u)) | (st->ansi_base_attr & ATTR_COLOUR_MASK);
    CLEARTHESCREEN(tty);
    seq_home(st, tty);
    int rows = st->bottom_margin;
    for (int r = 0; r < rows; ++r) {
        BYTE *chars = emu_chars_row(tty, st->cursor_row);
        DWORD *attrs = emu_attrs_row(tty, st->cursor_row);
        for (int c = 0; c < st->term_cols; ++c) {
            chars[c] = 'E';
            attrs[c] = st->current_attr;
        }
        if (r + 1 < rows) {
            emu_carriage_return(st, tty);
            emu_line_feed(st, tty);
        }
    }
    seq_home(st, tty);
    emu_refresh_all(st, tty);
}

int seq_csi_erase_final(EmulatorState *st, TtyInfo *tty, BYTE final)
{
    // Erasing and deleting characters end a wait to wrap, as on a VT102: the
    // cursor is on the last column and that column is theirs. ICH keeps its
    // rule of doing nothing there.
    if ((final == 'J' || final == 'K' || final == 'P' || final == 'X') && st->cursor_col >= st->term_cols &&
        !st->cursor_cmds_off)
        st->cursor_col = (SHORT)last_col(st);
    int n = emu_param_count(st, 0, 1);
    int off = st->cursor_cmds_off;
    int ansi = emu_is_ansi(st);
    int selective = st->params[0] == PARAM_QUESTION;
    int how = selective ? st->params[1] : st->params[0];
    switch (final) {
    case '@':
        seq_insert_blanks(st, tty, n);
        return 1;
    case 'J':
        if (!off)
            erase_display(st, tty, how, selective);
        return 1;
    case 'K':
        if (!off)
            erase_line(st, tty, how, selective);
        return 1;
    case 'L':
        seq_insert_lines(st, tty, n);
        return 1;
    case 'M':
        seq_delete_lines(st, tty, n);
        return 1;
    case 'P':
        seq_delete_chars(st, tty, n);
        return 1;
    case 'X':
        erase_chars(st, tty);
        return 1;
    case 'S':
        if (ansi && !off) {
            for (int i = 0; i < n; ++i)
                emu_line_feed(st, tty);
        }
        return 1;
    case 'T':
        if (ansi && !off) {
            // Past a screenful every further scroll brings in the same blanks.
            if (n > st->screen_rows)
                n = st->screen_rows;
            for (int i = 0; i < n; ++i)
                emu_scroll_down(st, tty, 0, 1);
        }
        return 1;
    default:
        return 0;
    }
}
