// Intermediates and final bytes of control sequences, and the dispatch of
// every other state to its family.
#include "seq_internal.h"

static void csi_final(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (seq_csi_cursor_final(st, tty, b) || seq_csi_erase_final(st, tty, b))
        return;
    int p0 = st->params[0];
    switch (b) {
    case 'h':
    case 'l':
        seq_csi_modes(st, tty, b == 'h');
        break;
    case 'm':
        seq_csi_sgr(st, tty);
        break;
    case 'n':
        seq_status_report(st);
        break;
    case 'c':
        if (p0 != PARAM_QUESTION)
            seq_device_attributes(st, p0 == PARAM_GREATER);
        break;
    case 'x':
        seq_decreqtparm(st);
        break;
    case 'i':
        seq_printer_control(st, tty);
        break;
    case 'q':
        for (int i = 0; i <= st->param_count && i < EMU_PARAMS; ++i) {
            int v = st->params[i];
            if (v == 0 || v == PARAM_OMITTED)
                st->leds = 0;
            else if (v >= 1 && v <= 4)
                st->leds |= (SHORT)(1 << (v - 1));
        }
        emu_notify(st, EMN_LEDS, 0);
        break;
    case 'z':
        if (emu_is_ansi(st) && p0 > 0)
            emu_notify(st, EMN_OTHER_WINDOWS, p0);
        break;
    case '*':
        emu_notify(st, EMN_HOST_COMMAND, p0);
        st->osc_len = 0;
        break;
    default:
        break;
    }
}

void seq_csi_byte(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (st->dcs_state == 1 && (b == '!' || b == '$' || b == '{' || b == '|' || b == 'p')) {
        seq_dcs_intermediate(st, b);
        return;
    }
    switch (b) {
    case C0_VT:
    case C0_FF:
        // Where VT and FF are line feeds they go on inside a sequence as LF
        // does, as on a VT102; elsewhere they end it like other bytes.
        if (!emu_is_tvi(st) && (b == C0_VT || (!emu_is_ansi(st) && st->emulation_type != EMU_QNX))) {
            emu_line_feed(st, tty);
            if (st->force_cr)
                emu_carriage_return(st, tty);
            return;
        }
        break;
    case ' ':
        st->parse_state = PS_SPACE;
        return;
    case '!':
        st->parse_state = PS_CSI_BANG;
        return;
    case '"':
        st->parse_state = PS_CSI_QUOTE;
        return;
    case '=':
        seq_begin_text(st, b);
        return;
    case '\'':
    case '`':
        if (emu_is_ansi(st))
            break;
        st->parse_state = PS_LOCATOR;
        return;
    case ']':
        st->osc_len = 0;
        st->parse_state = PS_HOST_COMMAND;
        return;
    default:
        break;
    }
    seq_ground(st);
    if ((b >= 0x40 && b <= 0x7E) || b == '*' || b == '\'' || b == '`')
        csi_final(st, tty, b);
    seq_ground(st);
}

static void quote_final(EmulatorState *st, BYTE b)
{
    int p0 = st->params[0];
    if (b == 'q') {
        if (p0 == 1)
            st->current_attr |= ATTR_PROTECTED;
        else if (p0 == 0 || p0 == 2 || p0 == PARAM_OMITTED)
            st->current_attr &= ~ATTR_PROTECTED;
    } else if (b == 'p') {
        int p1 = st->params[1] == PARAM_OMITTED ? 0 : st->params[1];
        if (p0 == 61)
            st->c1_controls = 0;
        else if (p0 == 62 || p0 == 63) {
            if (p1 == 1)
                st->c1_controls = 0;
            else if (p1 == 0 || p1 == 2)
                st->c1_controls = 1;
        }
    }
}

static int one_byte_state(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    int state = st->parse_state;
    seq_ground(st);
    switch (state) {
    case PS_CSI_QUOTE:
        quote_final(st, b);
        break;
    case PS_CSI_BANG:
        if (b == 'p')
            seq_soft_reset(st, tty);
        break;
    case PS_SPACE:
        if (b == 'F') {
            st->c1_7bit = 1;
            st->c1_8bit = 0;
        } else if (b == 'G') {
            st->c1_7bit = 0;
            st->c1_8bit = 1;
        }
        break;
    case PS_LOCATOR:
        seq_locator_final(st, b);
        break;
    default:
        break;
    }
    seq_ground(st);
    return 1;
}

int seq_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    int state = st->parse_state;
    BYTE b = p[0];
    switch (state) {
    case PS_ESC_HASH:
        seq_hash_state(st, tty, b);
        break;
    case PS_DESIGNATE_G0:
    case PS_DESIGNATE_G1:
    case PS_DESIGNATE_G2:
    case PS_DESIGNATE_G3:
        seq_designate_state(st, tty, b);
        break;
    case PS_ADDRESS_ROW:
    case PS_ADDRESS_COL:
        seq_address_state(st, tty, b);
        break;
    case PS_CSI_QUOTE:
    case PS_CSI_BANG:
    case PS_SPACE:
    case PS_LOCATOR:
        return one_byte_state(st, tty, b);
    case PS_SKIP_ONE:
        break;
    case PS_PRINTER:
        return seq_printer_state(st, tty, p, n);
    default:
        if (state == PS_IBM_ATTR || (state >= PS_IBM_FIRST && state <= PS_IBM_LAST))
            return seq_ibm_state(st, tty, p, n);
        if (state >= PS_QNX_FIRST && state <= PS_QNX_LAST)
            return seq_qnx_state(st, tty, p, n);
        if (state >= PS_TVI_FIRST && state <= PS_TVI_LAST)
            return seq_tvi_state(st, tty, p, n);
        return seq_text_state(st, tty, p, n);
    }
    if (state == PS_SKIP_ONE)
        st->parse_state = PS_GROUND;
    if (st->parse_state == PS_GROUND)
        seq_ground(st);
    return 1;
}
