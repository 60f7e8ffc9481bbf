// The byte machine: SETEMULATORDATA, the ground state (controls, printable
// runs, C1 controls) and the collection of control-sequence parameters.
#include <stdint.h>
#include <string.h>

#include "seq.h"

static const int kMaxParamIndex = EMU_PARAMS - 1;

void emu_zmodem_feed(EmulatorState *st, BYTE b)
{
    if (b == C0_CAN) {
        st->zmodem_detect = st->zmodem_detect == 0 ? 1 : 0;
        return;
    }
    switch (st->zmodem_detect) {
    case 1:
        st->zmodem_detect = b == 'B' ? 2 : 0;
        break;
    case 2:
        st->zmodem_detect = b == '0' ? 3 : 0;
        break;
    case 3:
        if (b == '0')
            emu_post(st, EMN_ZMODEM_0, 1);
        else if (b == '1')
            emu_post(st, EMN_ZMODEM_1, 1);
        st->zmodem_detect = 0;
        break;
    default:
        break;
    }
}

// The line-drawing bits follow the set invoked into GL (SO/SI, SS3).
static void set_linedraw(EmulatorState *st, int on, int alternate)
{
    DWORD bits = ATTR_LINEDRAW | (alternate ? ATTR_ALTERNATE : 0);
    if (on) {
        st->current_attr |= bits;
        st->default_colour_attr |= bits;
    } else {
        st->current_attr &= ~ATTR_LINEDRAW_BITS;
        st->default_colour_attr &= ~ATTR_LINEDRAW_BITS;
    }
}

static void shift_in_out(EmulatorState *st, int g1)
{
    int set = g1 ? st->g1_set : st->g0_set;
    set_linedraw(st, set == 1, g1 && !emu_is_ansi(st));
    st->shift_out = (SHORT)g1;
}

static void enter_csi(EmulatorState *st)
{
    emu_params_reset(st);
    st->parse_state = PS_CSI;
}

// C1 controls in their 8-bit form; returns 0 for a byte that is printed.
static int c1_control(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    switch (b) {
    case C1_IND:
        emu_line_feed(st, tty);
        break;
    case C1_NEL:
        emu_carriage_return(st, tty);
        emu_line_feed(st, tty);
        break;
    case C1_HTS:
        if (st->cursor_col >= 0 && st->cursor_col < SCREEN_STRIDE)
            st->tab_stops[st->cursor_col] = TAB_STOP;
        break;
    case C1_RI:
        emu_reverse_index(st, tty);
        break;
    case C1_SS2:
    case C1_SS3:
        st->current_attr |= ATTR_LINEDRAW_BITS;
        st->single_shift = 1;
        st->ss_restore = 1;
        break;
    case C1_DCS:
        st->dcs_state = 1;
        enter_csi(st);
        break;
    case C1_SPA:
        st->current_attr |= ATTR_PROTECTED;
        break;
    case C1_EPA:
        st->current_attr &= ~ATTR_PROTECTED;
        break;
    case C1_CSI:
        enter_csi(st);
        break;
    case C1_ST:
        st->dcs_state = 0;
        emu_notify(st, EMN_DCS, 0);
        break;
    default:
        // The other C1 codes (OSC, PM, APC among them) are dropped.
        break;
    }
    return 1;
}

static inline int is_c1(const EmulatorState *st, BYTE b) { return st->c1_controls && b >= 0x80 && b <= 0x9F; }

// One ground control byte.
static void ground_control(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    const int type = st->emulation_type;
    const int tvi = emu_is_tvi(st);
    switch (b) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x06:
        if (type == EMU_VT100_CONTROLS)
            emu_put_char(st, tty, b, st->current_attr);
        break;
    case C0_ENQ:
        if (type == EMU_VT100_CONTROLS)
            emu_put_char(st, tty, b, st->current_attr);
        else if (type == EMU_VT100_CISB)
            emu_post(st, EMN_CISB, 1);
        else if (type != EMU_ANSI) {
            emu_normalize_screen(tty);
            seq_answerback(st, tty);
        }
        break;
    case C0_BEL:
        emu_notify(st, EMN_BELL, 1);
        break;
    case C0_BS:
        emu_backspace(st, tty);
        break;
    case C0_HT:
        emu_tab_forward(st, tty);
        break;
    case C0_VT:
        if (tvi) {
            if (st->cursor_row > 0)
                st->cursor_row--;
            break;
        }
        emu_line_feed(st, tty);
        if (st->force_cr)
            emu_carriage_return(st, tty);
        break;
    case C0_FF:
        if (tvi) {
            if (st->cursor_col < st->term_cols - 1)
                st->cursor_col++;
            break;
        }
        if (type == EMU_ANSI || type == EMU_QNX) {
            if (type == EMU_QNX)
                st->current_attr = st->erase_attr;
            emu_erase_region_home(st, tty);
            break;
        }
        emu_line_feed(st, tty);
        if (st->force_cr)
            emu_carriage_return(st, tty);
        break;
    case C0_LF:
        emu_line_feed(st, tty);
        if (st->force_cr)
            emu_carriage_return(st, tty);
        break;
    case C0_CR:
        emu_carriage_return(st, tty);
        break;
    case C0_SO:
        if (!tvi)
            shift_in_out(st, 1);
        break;
    case C0_SI:
        if (!tvi)
            shift_in_out(st, 0);
        break;
    case C0_DC2:
        if (type == EMU_WYSE50) {
            emu_normalize_screen(tty);
            seq_printer_on(st, tty);
        }
        break;
    case C0_CAN:
        emu_zmodem_feed(st, b);
        break;
    case C0_SUB:
        if (tvi)
            emu_erase_region_home(st, tty);
        break;
    case C0_ESC:
        st->parse_state = PS_ESCAPE;
        break;
    case C0_RS:
        if (tvi) {
            st->cursor_row = 0;
            st->cursor_col = 0;
        }
        break;
    case C0_US:
        if (tvi) {
            if (st->cursor_row < st->screen_rows - 1)
                st->cursor_row++;
            st->cursor_col = 0;
        }
        break;
    default:
        break;
    }
}

// Back to G0 after a single-shifted character.
static void end_single_shift(EmulatorState *st)
{
    st->single_shift = 0;
    st->ss_restore = 0;
    set_linedraw(st, st->g0_set == 1 && !st->shift_out, 0);
    if (st->shift_out)
        shift_in_out(st, 1);
}

// No shift, insert, ZMODEM match or line attribute in the way: characters
// go into the row as they come.
static inline int plain_printing(const EmulatorState *st, const TtyInfo *tty)
{
    return !st->insert_mode && !st->gr_invoked && !st->single_shift && st->g0_set != 2 &&
           st->double_height_top != 3 && !st->zmodem_detect && !tty->discard_input && st->cursor_row >= 0 &&
           st->cursor_row < st->screen_rows && st->cursor_col >= 0;
}

// How many leading bytes of p are plain ASCII printables, eight at a time:
// text is mostly such runs, and a byte-by-byte test was the machine's
// largest cost. Stops short at the word holding a control or a byte with
// the top bit set, which the caller then tests one by one.
static int printable_prefix(const BYTE *p, int n)
{
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t w;
        memcpy(&w, p + k, sizeof w);
        // A byte below 0x20 borrows into its top bit when 0x20 is taken off.
        if (((w - 0x20 * ones) | w) & highs)
            break;
    }
    return k;
}

// Stores the printable bytes of p that fit before the end of the row.
static int store_span(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    int room = st->term_cols - st->cursor_col;
    if (room <= 0)
        return 0;
    const int limit = n < room ? n : room;
    const int c1 = st->c1_controls;
    int k = printable_prefix(p, limit);
    while (k < limit) {
        BYTE b = p[k];
        if (b < 0x20 || (c1 && b >= 0x80 && b <= 0x9F))
            break;
        k++;
    }
    if (k == 0)
        return 0;
    int i = SCREEN_INDEX(st->cursor_row, st->cursor_col);
    memcpy(tty->chars + i, p, (size_t)k);
    DWORD attr = st->current_attr;
    DWORD *a = tty->attrs + i;
    for (int j = 0; j < k; j++)
        a[j] = attr;
    st->cursor_col = (SHORT)(st->cursor_col + k);
    // The ANSI type wraps as soon as the last column is written.
    if (st->emulation_type == EMU_ANSI && st->cursor_col >= st->term_cols)
        emu_wrap(st, tty);
    return k;
}

// A printable run: bytes from p up to the first control byte. Returns the
// bytes consumed; *stop is set when the rest of the buffer is to be dropped.
static int printable_run(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n, int *stop)
{
    int i = 0;
    while (i < n) {
        if (plain_printing(st, tty)) {
            int k = store_span(st, tty, p + i, n - i);
            if (k > 0) {
                i += k;
                continue;
            }
        }
        BYTE b = p[i];
        if (b < 0x20 || is_c1(st, b))
            break;
        i++;
        if (tty->discard_input) {
            tty->discard_input = 0;
            *stop = 1;
        }
        if (st->zmodem_detect)
            emu_zmodem_feed(st, b);
        if (st->g0_set == 2)
            b = (BYTE)(b + 0x80);
        if (st->gr_invoked) {
            if (st->g2_set == 2)
                b = (BYTE)(b + 0x80);
            if (st->single_shift) {
                st->gr_invoked = 0;
                st->single_shift = 0;
            }
        }
        if (st->double_height_top != 3)
            emu_put_char(st, tty, b, st->current_attr);
        if (st->ss_restore && st->single_shift)
            end_single_shift(st);
        if (*stop)
            break;
    }
    return i;
}

// A byte of a control sequence: parameters here, the rest to the handlers.
static void csi_byte(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    SHORT *cur = &st->params[st->param_count];
    if (b >= '0' && b <= '9') {
        int v = *cur < 0 ? 0 : *cur;
        *cur = (SHORT)(v * 10 + (b - '0'));
        return;
    }
    switch (b) {
    case ';':
        if (st->param_count < kMaxParamIndex)
            st->param_count++;
        else
            st->params[kMaxParamIndex] = PARAM_OMITTED; // the next one overwrites the last
        return;
    case '?':
    case '>':
        // A private marker is a parameter of its own.
        if (*cur != PARAM_OMITTED && st->param_count < kMaxParamIndex)
            st->param_count++;
        st->params[st->param_count] = b == '?' ? PARAM_QUESTION : PARAM_GREATER;
        if (st->param_count < kMaxParamIndex)
            st->param_count++;
        return;
    case C0_BS:
        emu_backspace(st, tty);
        return;
    case C0_CR:
        emu_carriage_return(st, tty);
        return;
    case C0_LF:
        emu_line_feed(st, tty);
        if (st->force_cr)
            emu_carriage_return(st, tty);
        return;
    case C0_ESC:
        // ESC abandons the sequence and any device control string and
        // begins a new escape sequence.
        st->dcs_state = 0;
        st->parse_state = PS_ESCAPE;
        return;
    default:
        seq_csi_byte(st, tty, b);
        return;
    }
}

// Bytes of a control sequence while the machine stays in it; stops after a
// byte a handler took, so that a mode it starts sees the next byte.
static int csi_run(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    int i = 0;
    while (i < n && st->parse_state == PS_CSI) {
        BYTE b = p[i];
        if (b >= '0' && b <= '9') {
            // A run of digits at once, each step as csi_byte takes it (a
            // value that overflows the 16 bits starts again from 0).
            SHORT *cur = &st->params[st->param_count];
            int v = *cur < 0 ? 0 : *cur;
            SHORT stored;
            for (;;) {
                stored = (SHORT)(v * 10 + (b - '0'));
                if (++i >= n || (b = p[i]) < '0' || b > '9')
                    break;
                v = stored < 0 ? 0 : stored;
            }
            *cur = stored;
            continue;
        }
        i++;
        int param = (b >= '0' && b <= '9') || b == ';' || b == '?' || b == '>';
        csi_byte(st, tty, b);
        if (!param)
            break;
    }
    return i;
}

static int escape_byte(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    int used = 0;
    if (emu_is_tvi(st)) {
        used = seq_tvi_esc(st, tty, p, n);
    } else if (st->emulation_type == EMU_QNX) {
        used = seq_qnx_esc(st, tty, p, n);
    } else {
        if (emu_is_ibm(st))
            used = seq_ibm_esc(st, tty, p, n);
        if (used == 0) {
            st->home_pending = 0;
            used = seq_esc(st, tty, p, n);
        }
    }
    return used;
}

static void settle_caret_and_scroll_box(EmulatorState *st, TtyInfo *tty)
{
    emu_place_pending_caret(st, tty);
    if (st->scroll_pos_pending) {
        st->scroll_pos_pending = 0;
        if (tty->vscroll_bar)
            emu_set_scroll_pos(tty, tty->history_top);
    }
}

static void finish(EmulatorState *st, TtyInfo *tty)
{
    settle_caret_and_scroll_box(st, tty);
    st->slide_ok = 0;
    emu_normalize_screen(tty);
    // With fast scrolling the rows the scrolls brought in are marked like
    // any other: painting them is painting every row that changed.
    if (st->deferred_refresh) {
        st->deferred_refresh = 0;
        emu_paint_fill_below(st, tty);
    }
    st->held_count = 0;
    emu_paint_end(st, tty);
    TOGGLECURSOR(tty, 1);
}

static int valid_record(TtyInfo *tty)
{
    EmulatorState *st = tty->emulator_state;
    return st && tty->chars && tty->attrs && st->screen_rows >= 1 && st->screen_rows <= SCREEN_MAX_ROWS &&
           st->term_cols >= 1 && st->term_cols <= SCREEN_MAX_COLS && st->bottom_margin >= 1 &&
           st->bottom_margin <= st->screen_rows && st->top_margin >= 0 && st->top_margin < st->bottom_margin;
}

int WINAPI SETEMULATORDATA(TtyInfo *tty, const BYTE *data, int length)
{
    if (!tty || !valid_record(tty) || (!data && length > 0))
        return 0;
    EmulatorState *st = tty->emulator_state;
    if (st->param_count < 0 || st->param_count > kMaxParamIndex) {
        st->param_count = kMaxParamIndex; // clears them all
        emu_params_reset(st);
    }
    const BYTE *p = data;
    int n = length < 0 ? 0 : length;

    TOGGLECURSOR(tty, 0);
    emu_paint_begin(st);
    st->slide_ok = 0;
    emu_normalize_screen(tty);
    if (n > 0 && seq_aux_active(st, tty)) {
        int used = seq_aux_scan(st, tty, p, n);
        p += used;
        n -= used;
    }
    if (n > 0 && st->printer_mode != 0) {
        int used = seq_printer_scan(st, tty, p, n);
        p += used;
        n -= used;
    }
    st->deferred_refresh = 0;
    while (n > 0) {
        int used = 1;
        BYTE b = *p;
        switch (st->parse_state) {
        case PS_GROUND:
            st->slide_ok = 1;
            if (b < 0x20) {
                if (st->hold == 1) {
                    st->slide_ok = 0;
                    emu_normalize_screen(tty);
                    st->held_data = p;
                    st->held_count = n;
                    st->deferred_refresh = 0;
                    emu_refresh_all(st, tty);
                    settle_caret_and_scroll_box(st, tty);
                    emu_paint_end(st, tty);
                    TOGGLECURSOR(tty, 1);
                    return 1;
                }
                if (tty->discard_input) {
                    tty->discard_input = 0;
                    n = 0;
                    used = 0;
                    break;
                }
                if (b == C0_ESC) {
                    // Nothing moved or changed yet.
                    st->parse_state = PS_ESCAPE;
                    st->slide_ok = 0;
                    emu_normalize_screen(tty);
                    break;
                }
                ground_control(st, tty, b);
            } else if (is_c1(st, b)) {
                c1_control(st, tty, b);
            } else {
                int stop = 0;
                used = printable_run(st, tty, p, n, &stop);
                if (stop) {
                    n = used;
                }
            }
            emu_refresh_row(st, tty, st->cursor_row);
            emu_cursor_update(st, tty);
            st->slide_ok = 0;
            if (st->parse_state != PS_GROUND)
                emu_normalize_screen(tty);
            break;
        case PS_ESCAPE:
            used = escape_byte(st, tty, p, n);
            break;
        case PS_CSI:
            used = csi_run(st, tty, p, n);
            break;
        default:
            used = seq_state(st, tty, p, n);
            break;
        }
        // A handler must make progress and may not claim more than it got.
        if (used < 1 && n > 0)
            used = 1;
        if (used > n)
            used = n;
        p += used;
        n -= used;
        // aux_state 0 is never active: no call per pass for the common case.
        if (n > 0 && st->aux_state && seq_aux_active(st, tty)) {
            int aux = seq_aux_scan(st, tty, p, n);
            if (aux > n)
                aux = n;
            p += aux;
            n -= aux;
        }
    }
    finish(st, tty);
    return 1;
}
