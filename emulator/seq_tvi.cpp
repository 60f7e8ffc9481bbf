// The TVI 925 (type 20) and Wyse 50 (type 21) escape commands.
#include "seq_internal.h"

#include <string.h>

static const BYTE C0_STX = 0x02;
static const BYTE C0_ETX = 0x03;
static const BYTE kLabelShape = 0xFF;

void seq_cursor_shape(TtyInfo *tty, BYTE b)
{
    if (b == '0') {
        tty->cursor_on = 0;
        TOGGLECURSOR(tty, 0);
        return;
    }
    if (b == '1' || b == '2')
        tty->block_cursor = 1;
    else if (b == '3' || b == '4')
        tty->block_cursor = 0;
    tty->cursor_on = 1;
    TOGGLECURSOR(tty, 1);
}

// ESC + of the TVI 925 clears the unprotected cells to blanks (its manual:
// "clear unprotected page to spaces"); the protected fields stay.
static void clear_unprotected(EmulatorState *st, TtyInfo *tty)
{
    for (int r = 0; r < tty->rows && r < SCREEN_MAX_ROWS; ++r) {
        BYTE *chars = emu_chars_row(tty, r);
        DWORD *attrs = emu_attrs_row(tty, r);
        for (int c = 0; c < tty->cols && c < SCREEN_STRIDE; ++c)
            if (!(attrs[c] & ATTR_PROTECTED))
                chars[c] = ' ';
    }
    emu_refresh_all(st, tty);
}

static void wyse_attribute(EmulatorState *st, TtyInfo *tty, BYTE x)
{
    // The Wyse attribute replaces the rendition: normal first, then its bits.
    seq_sgr_current(st, tty, 0);
    if (x & 1)
        seq_sgr_current(st, tty, 8);
    if (x & 2)
        seq_sgr_current(st, tty, 5);
    if (x & 4)
        seq_sgr_current(st, tty, 7);
    if (x & 8)
        st->current_attr |= ATTR_UNDERLINE;
}

static int label_text(EmulatorState *st, const BYTE *p, int n, BYTE *text, SHORT *len)
{
    int i = 0;
    while (i < n && p[i] != C0_CR) {
        if (*len < 0)
            *len = 0;
        if (*len < EMU_TEXT - 1)
            text[(*len)++] = p[i];
        text[*len] = 0;
        ++i;
    }
    if (i < n) {
        st->parse_state = PS_GROUND;
        ++i;
    }
    return i;
}

// ESC a rows R cols C of the Wyse 50.
static int address_rc(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    SHORT *cur = &st->params[st->param_count];
    if (b >= '0' && b <= '9') {
        int v = *cur < 0 ? 0 : *cur;
        *cur = (SHORT)(v * 10 + (b - '0'));
    } else if (b == 'R') {
        if (st->param_count < 1)
            st->param_count++;
    } else if (b == 'C') {
        st->parse_state = PS_GROUND;
        seq_move(st, tty, st->params[0] - 1, st->params[1] - 1);
    }
    return 1;
}

int seq_tvi_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    int state = st->parse_state;
    switch (state) {
    // An ESC among skipped bytes starts a new command rather than being lost.
    case PS_TVI_SKIP_TWO:
        st->parse_state = b == C0_ESC ? (SHORT)PS_ESCAPE : (SHORT)PS_TVI_SKIP_ONE;
        return 1;
    case PS_TVI_SKIP_ONE:
        st->parse_state = (SHORT)(b == C0_ESC ? PS_ESCAPE : PS_GROUND);
        return 1;
    case PS_TVI_SHAPE:
        seq_cursor_shape(tty, b);
        break;
    case PS_TVI_LABEL_KIND:
        st->label_kind = b;
        st->parse_state = PS_TVI_LABEL_SHAPE;
        return 1;
    case PS_TVI_LABEL_SHAPE:
        if ((BYTE)st->label_kind == kLabelShape)
            seq_cursor_shape(tty, b);
        break;
    case PS_TVI_LABEL_TEXT:
        return label_text(st, p, n, st->label_text, &st->label_len);
    case PS_TVI_LABEL2_TEXT:
        return label_text(st, p, n, st->label2_text, &st->label2_len);
    case PS_TVI_ATTR:
        wyse_attribute(st, tty, b);
        break;
    case PS_TVI_GRAPHIC:
        if (b == C0_STX)
            st->current_attr |= ATTR_ALTERNATE;
        else if (b == C0_ETX)
            st->current_attr &= ~ATTR_ALTERNATE;
        else
            emu_put_char(st, tty, b, st->current_attr | ATTR_ALTERNATE);
        break;
    case PS_TVI_PRINTER_D:
        st->parse_state = PS_GROUND;
        if (b == '#')
            seq_printer_start(st, 1);
        return 1;
    case PS_TVI_ADDRESS_RC:
        return address_rc(st, tty, b);
    case PS_TVI_SKIP_TO_DEL: {
        int i = 0;
        while (i < n && p[i] != C0_DEL && p[i] != C0_ESC)
            ++i;
        if (i == n)
            return n;
        st->parse_state = p[i] == C0_ESC ? PS_ESCAPE : PS_GROUND;
        return i + 1;
    }
    default:
        break;
    }
    st->parse_state = PS_GROUND;
    return 1;
}

static void send_rows(EmulatorState *st, TtyInfo *tty)
{
    for (int r = 0; r < st->bottom_margin; ++r)
        seq_send_row(st, tty, r);
}

int seq_tvi_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    int wyse = st->emulation_type == EMU_WYSE50;
    st->parse_state = PS_GROUND;
    switch (b) {
    case C0_ESC:
        st->parse_state = PS_ESCAPE;
        break;
    case ' ':
        if (wyse)
            emu_reply(st, "50\r");
        break;
    case '!':
    case 'e':
        st->parse_state = PS_TVI_SKIP_ONE;
        break;
    case '"':
        seq_keyboard_lock(st, 0);
        break;
    case '#':
        seq_keyboard_lock(st, 1);
        break;
    case '&':
        st->current_attr |= ATTR_PROTECTED;
        break;
    case '\'':
        st->current_attr &= ~ATTR_PROTECTED;
        break;
    case '(':
    case ')':
        if (!wyse) {
            if (b == '(')
                st->current_attr &= ~ATTR_BOLD;
            else
                st->current_attr |= ATTR_BOLD;
        }
        break;
    case '*':
    case ';':
        emu_erase_region_home(st, tty);
        break;
    case '+':
        if (wyse)
            emu_erase_region_home(st, tty);
        else
            clear_unprotected(st, tty);
        break;
    case '.':
        st->parse_state = PS_TVI_SHAPE;
        break;
    case '0':
        if (wyse)
            memset(st->tab_stops, TAB_NONE, sizeof st->tab_stops);
        else
            st->parse_state = PS_TVI_SKIP_TWO;
        break;
    case '1':
        seq_tab_set(st, st->cursor_col, TAB_STOP);
        break;
    case '2':
        seq_tab_set(st, st->cursor_col, TAB_NONE);
        break;
    case '3':
        memset(st->tab_stops, TAB_NONE, sizeof st->tab_stops);
        break;
    case '6':
        seq_send_row(st, tty, st->cursor_row);
        break;
    case '7':
        send_rows(st, tty);
        break;
    case '=':
        st->parse_state = PS_ADDRESS_ROW;
        break;
    case '?':
        seq_cursor_report(st, "%d%d\r");
        break;
    case '@':
        if (wyse)
            emu_notify(st, EMN_PRINTER, 3);
        break;
    case 'A':
        if (wyse)
            st->parse_state = PS_TVI_LABEL_KIND;
        break;
    case 'E':
        seq_insert_lines(st, tty, 1);
        break;
    case 'F':
        st->label2_len = 0;
        st->label2_text[0] = 0;
        st->parse_state = PS_TVI_LABEL2_TEXT;
        break;
    case 'f':
        st->label_len = 0;
        st->label_text[0] = 0;
        st->parse_state = PS_TVI_LABEL_TEXT;
        break;
    case 'G':
        st->parse_state = PS_TVI_ATTR;
        break;
    case 'H':
        st->parse_state = PS_TVI_GRAPHIC;
        break;
    case 'I':
        seq_tab_back(st, tty);
        break;
    case 'Q':
        seq_insert_blanks(st, tty, 1);
        break;
    case 'R':
        seq_delete_lines(st, tty, 1);
        break;
    case 'T':
    case 't':
        seq_erase_to_eol(st, tty, st->erase_attr);
        break;
    case 'W':
        seq_delete_chars(st, tty, 1);
        break;
    case 'Y':
    case 'y':
        seq_erase_to_eos(st, tty, st->erase_attr);
        break;
    case '`':
        if (wyse)
            st->parse_state = PS_TVI_SHAPE;
        else
            seq_printer_start(st, 1);
        break;
    case 'a':
        if (wyse) {
            emu_params_reset(st);
            st->parse_state = PS_TVI_ADDRESS_RC;
        } else {
            seq_printer_stop(st);
        }
        break;
    case 'b':
        seq_cursor_report(st, "%dR%dC");
        break;
    case 'd':
        st->parse_state = wyse ? PS_TVI_PRINTER_D : PS_TVI_SKIP_ONE;
        break;
    case 'g':
        seq_status_pane(st, st->label_text);
        break;
    case 'h':
        seq_status_pane(st, st->label2_text);
        break;
    case 'j':
        emu_reverse_index(st, tty);
        break;
    case 'z':
        if (wyse)
            st->parse_state = PS_TVI_SKIP_TO_DEL;
        break;
    case '{':
        seq_home(st, tty);
        break;
    default:
        break;
    }
    return 1;
}
