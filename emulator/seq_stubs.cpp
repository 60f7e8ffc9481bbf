// Placeholders for the control-sequence handlers, weak so that the real
// handlers (seq_*.cpp) replace them in the same link. They know only the
// way into a control sequence, so the machine can be exercised alone.
#include "seq.h"

#define WEAK __attribute__((weak))

WEAK int seq_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    if (p[0] == '[') {
        emu_params_reset(st);
        st->parse_state = PS_CSI;
    } else {
        st->parse_state = PS_GROUND;
    }
    return 1;
}

WEAK int seq_ibm_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n) { return 0; }

WEAK int seq_qnx_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    st->parse_state = PS_GROUND;
    return 1;
}

WEAK int seq_tvi_esc(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    st->parse_state = PS_GROUND;
    return 1;
}

WEAK void seq_csi_byte(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (b >= 0x40 && b <= 0x7E)
        st->parse_state = PS_GROUND;
}

WEAK int seq_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    st->parse_state = PS_GROUND;
    return 1;
}

WEAK int seq_aux_scan(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n) { return 0; }
WEAK int seq_printer_scan(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n) { return 0; }
WEAK int seq_aux_active(EmulatorState *st, TtyInfo *tty) { return 0; }
WEAK void seq_answerback(EmulatorState *st, TtyInfo *tty) {}
WEAK void seq_printer_on(EmulatorState *st, TtyInfo *tty) {}
