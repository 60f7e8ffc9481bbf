// The IBM 3101, 3151, 3161 and 3163 escape commands (types 16-19). Bytes
// their table does not know go on to the VT escape table.
#include "seq_internal.h"

// ESC 3 x, x from @ to O: protection in the second bit, rendition by pairs.
static const int kAttrRendition[4] = {0, 1, 5, 8};

static void attribute_char(EmulatorState *st, TtyInfo *tty, BYTE x)
{
    if (x < '@' || x > 'O')
        return;
    int idx = x - '@';
    seq_sgr_current(st, tty, kAttrRendition[idx >> 2]);
    if ((idx >> 1) & 1)
        st->current_attr |= ATTR_PROTECTED;
    else
        st->current_attr &= ~ATTR_PROTECTED;
}

static void attribute_3161(EmulatorState *st, TtyInfo *tty, BYTE x)
{
    switch (x) {
    case '@':
    case 'B':
        seq_sgr_current(st, tty, 0);
        break;
    case 'A':
    case 'H':
    case 'I':
        seq_sgr_current(st, tty, 7);
        break;
    case 'D':
        seq_sgr_current(st, tty, 5);
        break;
    case 'P':
        seq_sgr_current(st, tty, 8);
        break;
    default:
        break;
    }
}

static BYTE lower(BYTE b) { return (b >= 'A' && b <= 'Z') ? (BYTE)(b + 32) : b; }

// The second byte of ESC 4 x y (types 16, 17); x waits in params[0].
static int attribute_pair(EmulatorState *st, TtyInfo *tty, BYTE y)
{
    BYTE x = lower((BYTE)st->params[0]);
    st->parse_state = PS_GROUND;
    if (y == C0_ESC) {
        if (x == 'a')
            seq_sgr_current(st, tty, 1);
        st->parse_state = PS_ESCAPE;
        return 1;
    }
    y = lower(y);
    if (y == 'b' && (x == '=' || x == '>' || x == '7'))
        seq_sgr_current(st, tty, 0);
    else if (y == 'a') {
        switch (x) {
        case '!':
            seq_sgr_current(st, tty, 7);
            break;
        case '$':
            seq_sgr_current(st, tty, 5);
            break;
        case '"':
            seq_sgr_current(st, tty, 4);
            break;
        case '(':
            seq_sgr_current(st, tty, 1);
            break;
        default:
            break;
        }
    }
    return 1;
}

static int attribute4(EmulatorState *st, TtyInfo *tty, BYTE x)
{
    st->parse_state = PS_GROUND;
    if (st->emulation_type == EMU_IBM3161 || st->emulation_type == EMU_IBM3163) {
        attribute_3161(st, tty, x);
        return 1;
    }
    if (x == '@' || x == 'H') {
        DWORD a = 0;
        seq_sgr(st, tty, 0, &a);
        st->current_attr = a;
        return 1;
    }
    st->params[0] = x;
    st->parse_state = PS_IBM_ATTR4_SECOND;
    return 1;
}

int seq_ibm_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    switch (st->parse_state) {
    case PS_IBM_ATTR:
        attribute_char(st, tty, b);
        break;
    case PS_IBM_ATTR4:
        return attribute4(st, tty, b);
    case PS_IBM_ATTR4_SECOND:
        return attribute_pair(st, tty, b);
    case PS_IBM_LINEDRAW:
        if (b == 'A')
            seq_sgr_current(st, tty, 12);
        else if (b == '@')
            seq_sgr_current(st, tty, 10);
        break;
    case PS_IBM_SKIP_TO_DEL: {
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

int seq_ibm_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    int type = st->emulation_type;
    int is3151 = type == EMU_IBM3151;
    st->parse_state = PS_GROUND;
    switch (b) {
    case '3':
        st->parse_state = PS_IBM_ATTR;
        return 1;
    case '4':
        st->parse_state = PS_IBM_ATTR4;
        return 1;
    case '!':
        if (!is3151)
            break;
        st->parse_state = PS_IBM_SKIP_TO_DEL;
        return 1;
    case '<':
        if (!is3151)
            break;
        st->parse_state = PS_IBM_LINEDRAW;
        return 1;
    case '(':
        if (!is3151)
            break;
        st->parse_state = PS_SKIP_ONE;
        return 1;
    case 'X':
    case 'Y':
        st->parse_state = PS_ADDRESS_ROW;
        return 1;
    case '0':
        seq_tab_set(st, st->cursor_col, TAB_STOP);
        return 1;
    case '1':
        seq_tab_set(st, st->cursor_col, TAB_NONE);
        return 1;
    case 'A':
        seq_move(st, tty, st->cursor_row - 1, st->cursor_col);
        return 1;
    case 'B':
        seq_move(st, tty, st->cursor_row + 1, st->cursor_col);
        return 1;
    case 'C':
        seq_move(st, tty, st->cursor_row, st->cursor_col + 1);
        return 1;
    case 'D':
        seq_move(st, tty, st->cursor_row, st->cursor_col - 1);
        return 1;
    case 'H':
        seq_home(st, tty);
        return 1;
    case 'I':
        seq_erase_to_eol(st, tty, st->erase_attr);
        return 1;
    case 'J':
        seq_erase_to_eos(st, tty, st->erase_attr);
        return 1;
    case 'K':
    case 'L':
        CLEARTHESCREEN(tty);
        seq_home(st, tty);
        return 1;
    case 'M':
        emu_line_feed(st, tty);
        emu_carriage_return(st, tty);
        return 1;
    case 'N':
        seq_insert_lines(st, tty, 1);
        return 1;
    case 'O':
        seq_delete_lines(st, tty, 1);
        return 1;
    case 'P':
        seq_insert_blanks(st, tty, 1);
        return 1;
    case 'Q':
        seq_delete_chars(st, tty, 1);
        return 1;
    default:
        break;
    }
    // ESC [ and the rest: the VT table.
    st->parse_state = PS_ESCAPE;
    return 0;
}
