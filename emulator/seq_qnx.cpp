// The QNX console escape commands (type 6).
#include "seq_internal.h"

static int digit07(BYTE b) { return b >= '0' && b <= '7' ? b - '0' : -1; }

// ESC @ f b in SGR order: 0..7 stand for blue, green... as the console has them.
static const BYTE kQnxToSgr[8] = {0, 4, 2, 6, 1, 5, 3, 7};

static void reverse(EmulatorState *st, int on)
{
    DWORD a = st->current_attr;
    // The nibbles swap only when the state changes, so a second ESC ( or
    // ESC ) leaves the colours as they are.
    if (!!(a & ATTR_REVERSE) == on)
        return;
    a = (a & ~ATTR_COLOUR_MASK) | attr_swap_nibbles(a & ATTR_COLOUR_MASK);
    st->current_attr = on ? (a | ATTR_REVERSE) : (a & ~ATTR_REVERSE);
}

int seq_qnx_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    int d = digit07(b);
    switch (st->parse_state) {
    case PS_QNX_SKIP_THEN_BG:
        st->parse_state = PS_QNX_BG;
        return 1;
    case PS_QNX_BG:
        if (d >= 0)
            st->qnx_attr = (st->qnx_attr & ~ATTR_BG_MASK) | ((DWORD)d << 4);
        break;
    case PS_QNX_COLOUR_FG:
        if (d >= 0)
            seq_sgr_current(st, tty, 30 + kQnxToSgr[d]);
        st->parse_state = PS_QNX_COLOUR_BG;
        return 1;
    case PS_QNX_COLOUR_BG:
        if (d >= 0) {
            seq_sgr_current(st, tty, 40 + kQnxToSgr[d]);
            st->qnx_attr = st->current_attr;
        }
        break;
    default:
        break;
    }
    st->parse_state = PS_GROUND;
    return 1;
}

int seq_qnx_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    st->parse_state = PS_GROUND;
    if (b >= '1' && b <= '8') {
        emu_notify(st, EMN_OTHER_WINDOWS, b - '0');
        return 1;
    }
    switch (b) {
    case C0_ESC:
        st->parse_state = PS_ESCAPE;
        break;
    case '!':
        st->parse_state = PS_QNX_SKIP_THEN_BG;
        break;
    case '(':
        reverse(st, 1);
        break;
    case ')':
        reverse(st, 0);
        break;
    case '<':
        st->current_attr |= ATTR_BOLD;
        break;
    case '>':
        st->current_attr &= ~ATTR_BOLD;
        break;
    case '=':
    case 'Y':
        st->parse_state = PS_ADDRESS_ROW;
        break;
    case '@':
        st->parse_state = PS_QNX_COLOUR_FG;
        break;
    case 'A':
        seq_move(st, tty, st->cursor_row - 1, st->cursor_col);
        break;
    case 'B':
        seq_move(st, tty, st->cursor_row + 1, st->cursor_col);
        break;
    case 'C':
        seq_move(st, tty, st->cursor_row, st->cursor_col + 1);
        break;
    case 'D':
        seq_move(st, tty, st->cursor_row, st->cursor_col - 1);
        break;
    case 'E':
        seq_insert_lines(st, tty, 1);
        break;
    case 'F':
        seq_delete_lines(st, tty, 1);
        break;
    case 'H':
        seq_home(st, tty);
        break;
    case 'I':
        emu_reverse_index(st, tty);
        break;
    case 'J':
        seq_erase_to_eos(st, tty, st->erase_attr);
        break;
    case 'K':
        seq_erase_to_eol(st, tty, st->erase_attr);
        break;
    case 'R':
        st->current_attr = st->saved_attr;
        break;
    case 'S':
        st->saved_attr = st->current_attr;
        break;
    case '[':
        st->current_attr |= ATTR_UNDERLINE;
        break;
    case ']':
        st->current_attr &= ~ATTR_UNDERLINE;
        break;
    case '{':
        st->current_attr |= ATTR_BLINK;
        seq_blink_timer(tty, 1);
        break;
    case '}':
        st->current_attr &= ~ATTR_BLINK;
        break;
    default:
        break;
    }
    return 1;
}
