// Printer controls: media copy (CSI ... i), the printer-controller scanner,
// the print buffer and the transparent auxiliary-port mode.
#include "seq_internal.h"

#include <string.h>

enum {
    PRN_CODE_SCREEN = 3,  /* 925: print the screen */
    PRN_CODE_END = 0,
    PRN_CODE_EDIT = -3,
    PRN_CODE_COMMAND = -6,
    PRN_CODE_AUX_ON = -7,
    PRN_CODE_AUX_OFF = -8,
    PRN_CODE_AUX_BYTE = -9
};

enum { PRN_OFF = 0, PRN_CONTROLLER = 1, PRN_AUTO = 2 };

static const BYTE C0_DC4 = 0x14;

// The terminators the scanner watches for, each matched from its ESC.
enum { T_END, T_END_PRIVATE, T_CONTROLLER, T_EDIT, T_SGR, T_TVI_END, T_COUNT };
static const char *const kTerminators[T_COUNT] = {"\x1b[4i", "\x1b[?4i", "\x1b[5i", "\x1b[3i", "\x1b[m", "\x1b" "a"};

void seq_ground(EmulatorState *st)
{
    if (st->printer_mode != PRN_OFF)
        st->parse_state = PS_PRINTER;
    else if (st->status_text_active)
        st->parse_state = PS_TEXT_LAST; /* the status text collection of CSI = M */
    else
        st->parse_state = PS_GROUND;
}

static void print_byte(EmulatorState *st, BYTE b)
{
    if (st->print_buffer_count < 0 || st->print_buffer_count >= EMU_PRINT_BUFFER) {
        emu_notify(st, EMN_PRINT_FULL, 0);
        st->print_buffer_count = 0;
    }
    st->print_buffer[st->print_buffer_count++] = b;
}

static void scanner_reset(EmulatorState *st)
{
    st->prn_match_len = 0;
    st->prn_esc_seen = 0;
    for (int i = 0; i < T_COUNT; ++i)
        st->prn_flags[i] = 0;
}

void seq_printer_start(EmulatorState *st, int mode)
{
    scanner_reset(st);
    st->print_buffer_count = 0;
    st->printer_mode = (SHORT)mode;
    emu_notify(st, EMN_PRINTER, mode);
    seq_ground(st);
}

void seq_printer_stop(EmulatorState *st)
{
    scanner_reset(st);
    st->printer_mode = PRN_OFF;
    emu_notify(st, EMN_PRINTER, PRN_CODE_END);
    if (st->parse_state == PS_PRINTER)
        st->parse_state = PS_GROUND;
}

void seq_printer_on(EmulatorState *st, TtyInfo *tty) { seq_printer_start(st, PRN_CONTROLLER); }

static int terminator_allowed(const EmulatorState *st, int t)
{
    return t != T_TVI_END || emu_is_tvi(st);
}

// The ESC of a match and the bytes after it go to the printer as they came.
static void flush_held(EmulatorState *st, int t)
{
    for (int i = 0; i < st->prn_match_len; ++i)
        print_byte(st, (BYTE)kTerminators[t][i]);
    scanner_reset(st);
}

// A terminator is complete: 1 when the scanner stops here.
static int terminator(EmulatorState *st, int t)
{
    scanner_reset(st);
    switch (t) {
    case T_END:
    case T_END_PRIVATE:
    case T_TVI_END:
        seq_printer_stop(st);
        return 1;
    case T_CONTROLLER:
        st->printer_mode = PRN_CONTROLLER;
        emu_notify(st, EMN_PRINTER, PRN_CONTROLLER);
        return 0;
    case T_EDIT:
        // As CSI 3 i: printing ends and the result opens for editing; the
        // controller does not keep the stream.
        st->printer_mode = PRN_OFF;
        emu_notify(st, EMN_PRINTER, PRN_CODE_EDIT);
        if (st->parse_state == PS_PRINTER)
            st->parse_state = PS_GROUND;
        return 1;
    default:
        return 0; /* ESC [ m: neither printed nor shown */
    }
}

// One byte through the matcher; 1 when printing stopped at it.
static int scan_byte(EmulatorState *st, BYTE b)
{
    if (st->prn_match_len == 0) {
        if (b == C0_DC4 && st->emulation_type == EMU_WYSE50) {
            seq_printer_stop(st);
            return 1;
        }
        if (b != C0_ESC) {
            print_byte(st, b);
            return 0;
        }
        st->prn_match_len = 1;
        st->prn_esc_seen = 1;
        for (int t = 0; t < T_COUNT; ++t)
            st->prn_flags[t] = (SHORT)terminator_allowed(st, t);
        return 0;
    }
    if (b == C0_ESC && st->prn_match_len == 1) {
        // ESC ESC: both go to the printer, and the second starts nothing.
        print_byte(st, C0_ESC);
        print_byte(st, C0_ESC);
        scanner_reset(st);
        return 0;
    }
    int len = st->prn_match_len;
    int any = -1;
    for (int t = 0; t < T_COUNT; ++t) {
        if (!st->prn_flags[t])
            continue;
        any = t;
        if (kTerminators[t][len] == (char)b) {
            if (kTerminators[t][len + 1] == '\0')
                return terminator(st, t);
        } else {
            st->prn_flags[t] = 0;
        }
    }
    int still = 0;
    for (int t = 0; t < T_COUNT; ++t)
        still |= st->prn_flags[t];
    if (still) {
        st->prn_match_len = (SHORT)(len + 1);
        return 0;
    }
    if (any >= 0)
        flush_held(st, any);
    else
        scanner_reset(st);
    if (b == C0_ESC)
        return scan_byte(st, b);
    print_byte(st, b);
    return 0;
}

// Auto print: the text is printed and shown; the sequences within are only
// interpreted. Bytes up to the next sequence go to the printer, then through
// the machine with the printer path set aside.
static int auto_print(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    int k = 0;
    while (k < n && p[k] != C0_ESC && !(st->c1_controls && (p[k] == C1_CSI || p[k] == C1_DCS)))
        ++k;
    if (k == 0) {
        st->parse_state = p[0] == C0_ESC ? PS_ESCAPE : PS_CSI;
        if (p[0] != C0_ESC) {
            emu_params_reset(st);
            st->dcs_state = p[0] == C1_DCS;
        }
        return 1;
    }
    for (int i = 0; i < k; ++i)
        print_byte(st, p[i]);
    st->parse_state = PS_GROUND;
    st->printer_mode = PRN_OFF;
    SETEMULATORDATA(tty, p, k);
    if (st->held_count > 0) {
        // Output hold stopped the text half-way; the printer has it all, so
        // the screen takes the rest too rather than lose it.
        const BYTE *rest = st->held_data;
        int left = (int)st->held_count;
        SHORT hold = st->hold;
        st->hold = 0;
        st->held_count = 0;
        SETEMULATORDATA(tty, rest, left);
        st->hold = hold;
    }
    if (st->printer_mode == PRN_OFF)
        st->printer_mode = PRN_AUTO;
    seq_ground(st);
    return k;
}

int seq_printer_scan(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    if (st->printer_mode == PRN_OFF || st->printer_mode == PRN_AUTO)
        return 0;
    int i = 0;
    while (i < n) {
        int stopped = scan_byte(st, p[i]);
        ++i;
        if (stopped)
            break;
    }
    return i;
}

// The printer path's turn in the machine (PS_PRINTER).
int seq_printer_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    if (st->printer_mode == PRN_AUTO)
        return auto_print(st, tty, p, n);
    if (st->printer_mode == PRN_OFF) {
        st->parse_state = PS_GROUND;
        return 0;
    }
    return seq_printer_scan(st, tty, p, n);
}

void seq_printer_control(EmulatorState *st, TtyInfo *tty)
{
    int last = st->params[st->param_count];
    int before = st->param_count > 0 ? st->params[st->param_count - 1] : PARAM_OMITTED;
    if (last != 7)
        scanner_reset(st);
    switch (last) {
    case 0:
        emu_notify(st, EMN_PRINTER, PRN_CODE_SCREEN);
        break;
    case 3:
        st->printer_mode = PRN_OFF;
        emu_notify(st, EMN_PRINTER, PRN_CODE_EDIT);
        break;
    case 4:
        st->printer_mode = PRN_OFF;
        emu_notify(st, EMN_PRINTER, PRN_CODE_END);
        break;
    case 5:
        seq_printer_start(st, before == PARAM_QUESTION ? PRN_AUTO : PRN_CONTROLLER);
        break;
    case 6:
        emu_notify(st, EMN_PRINTER, PRN_CODE_COMMAND);
        break;
    case 7:
        st->aux_state = 1;
        st->aux_match_len = 0;
        st->aux_esc_seen = 0;
        st->aux_match = 0;
        emu_notify(st, EMN_PRINTER, PRN_CODE_AUX_ON);
        break;
    default:
        break;
    }
}

// Transparent auxiliary-port mode: everything goes to the port until
// ESC [ 6 i. aux_state is the mode switch.
static const char kAuxEnd[] = "\x1b[6i";

int seq_aux_active(EmulatorState *st, TtyInfo *tty) { return st->aux_state == 1; }

static void aux_send(EmulatorState *st, BYTE b)
{
    st->aux_byte = b;
    emu_notify(st, EMN_PRINTER, PRN_CODE_AUX_BYTE);
}

int seq_aux_scan(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    if (st->aux_state != 1)
        return 0;
    int i = 0;
    while (i < n) {
        BYTE b = p[i++];
        int len = st->aux_match_len;
        if (len == 1 && b == C0_ESC) {
            aux_send(st, C0_ESC);
            aux_send(st, C0_ESC);
            st->aux_match_len = 0;
            continue;
        }
        if ((BYTE)kAuxEnd[len] == b) {
            st->aux_match_len = (SHORT)(len + 1);
            if (kAuxEnd[len + 1] == '\0') {
                st->aux_state = 0;
                st->aux_match_len = 0;
                emu_notify(st, EMN_PRINTER, PRN_CODE_AUX_OFF);
                return i;
            }
            continue;
        }
        for (int h = 0; h < len; ++h)
            aux_send(st, (BYTE)kAuxEnd[h]);
        st->aux_match_len = 0;
        if (b == C0_ESC)
            st->aux_match_len = 1;
        else
            aux_send(st, b);
    }
    return i;
}
