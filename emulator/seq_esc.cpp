// The byte after ESC in the VT family (and VT52 mode).
#include "seq_internal.h"

static const int kKeypadApplication = 0;
static const int kKeypadNumeric = 1;

static void enter_csi(EmulatorState *st)
{
    emu_params_reset(st);
    st->parse_state = PS_CSI;
}

// Type 4's own ESC I and ESC L; elsewhere they are VT52 reverse index.
static void esc_i_l(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (st->emulation_type == EMU_VT100_CLEAR) {
        if (b == 'I') {
            seq_erase_to_eol(st, tty, st->erase_attr);
        } else {
            CLEARTHESCREEN(tty);
            seq_home(st, tty);
        }
    } else if (st->vt52_mode) {
        emu_reverse_index(st, tty);
    }
}

int seq_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    BYTE b = p[0];
    int vt52 = st->vt52_mode;
    int off = st->cursor_cmds_off;
    st->parse_state = PS_GROUND;
    switch (b) {
    case C0_BS:
        emu_backspace(st, tty);
        st->parse_state = PS_ESCAPE;
        break;
    case C0_ESC:
        st->parse_state = PS_ESCAPE;
        break;
    case ' ':
        st->parse_state = PS_SPACE;
        break;
    case '!':
        st->parse_state = PS_SKIP_ONE;
        break;
    case '#':
        st->parse_state = PS_ESC_HASH;
        break;
    case '(':
        st->parse_state = PS_DESIGNATE_G0;
        break;
    case ')':
        st->parse_state = PS_DESIGNATE_G1;
        break;
    case '*':
        st->parse_state = PS_DESIGNATE_G2;
        break;
    case '+':
        st->parse_state = PS_DESIGNATE_G3;
        break;
    case '7':
        seq_save_cursor(st);
        break;
    case '8':
        seq_restore_cursor(st, tty);
        break;
    case '<':
        st->vt52_mode = 0;
        break;
    case '=':
        st->keypad_app = 1;
        emu_notify(st, EMN_KEYPAD, kKeypadApplication);
        break;
    case '>':
        st->keypad_app = 0;
        emu_notify(st, EMN_KEYPAD, kKeypadNumeric);
        break;
    case 'A':
        if (!off)
            seq_move(st, tty, st->cursor_row - 1, st->cursor_col);
        break;
    case 'B':
        if (!off)
            seq_move(st, tty, st->cursor_row + 1, st->cursor_col);
        break;
    case 'C':
        if (!off)
            seq_move(st, tty, st->cursor_row, st->cursor_col + 1);
        break;
    case 'D':
        if (off)
            break;
        if (vt52)
            seq_move(st, tty, st->cursor_row, st->cursor_col - 1);
        else
            emu_line_feed(st, tty);
        break;
    case 'E':
        st->cursor_col = 0;
        emu_line_feed(st, tty);
        break;
    case 'F':
    case 'G':
        if (vt52)
            seq_linedraw(st, b == 'F');
        break;
    case 'H':
        if (off)
            break;
        if (vt52)
            seq_home(st, tty);
        else
            seq_tab_set(st, st->cursor_col, TAB_STOP);
        break;
    case 'I':
    case 'L':
        esc_i_l(st, tty, b);
        break;
    case 'J':
        if (vt52 && !off)
            seq_erase_to_eos(st, tty, st->erase_attr);
        break;
    case 'K':
        if (vt52 && !off)
            seq_erase_to_eol(st, tty, st->erase_attr);
        break;
    case 'M':
        emu_reverse_index(st, tty);
        break;
    case 'N':
        // SS2: the next character comes from G2 as designated (the machine
        // adds 0x80 for the supplemental set; the line-drawing set gets its
        // bits for that one character). G2's designation is kept.
        st->single_shift = 1;
        if (st->g2_set == 1) {
            st->current_attr |= ATTR_LINEDRAW_BITS;
            st->ss_restore = 1;
        } else {
            st->gr_invoked = 1;
        }
        break;
    case 'O':
        st->current_attr |= ATTR_LINEDRAW_BITS;
        st->single_shift = 1;
        st->ss_restore = 1;
        break;
    case 'P':
        st->dcs_state = 1;
        enter_csi(st);
        break;
    case 'V':
        st->current_attr |= ATTR_PROTECTED;
        break;
    case 'W':
        st->current_attr &= ~ATTR_PROTECTED;
        break;
    case 'Y':
        st->parse_state = PS_ADDRESS_ROW;
        break;
    case 'Z':
        seq_identify(st);
        break;
    case '[':
        enter_csi(st);
        break;
    case '\\':
        seq_string_terminator(st);
        break;
    case ']':
        emu_params_reset(st);
        st->parse_state = PS_OSC_PARAMS;
        break;
    case 'c':
        emu_reset(st, tty);
        break;
    case 'n':
        if (st->g2_set == 1)
            st->current_attr |= ATTR_LINEDRAW_BITS;
        break;
    case 'o':
        if (st->g3_set == 1)
            st->current_attr |= ATTR_LINEDRAW_BITS;
        break;
    case 'v':
    case 'w':
        seq_set_wrap(st, tty, b == 'v');
        break;
    case '|':
    case '}':
        st->gr_invoked = 1;
        break;
    case '~':
        st->g1_set = 2;
        break;
    default:
        break;
    }
    if (st->parse_state == PS_GROUND)
        seq_ground(st);
    return 1;
}
