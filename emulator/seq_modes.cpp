// Set and reset mode (ANSI and DEC private modes) and the soft reset.
#include "seq_internal.h"

static const int kKeyboardAnsi = -1;   /* high word of 929: KAM */
static const int kKeyboardDec = 0x14;  /* DEC modes 12 and 60 */
static const int kKeyboardDec61 = 0x90;
static const int kPaletteScreen = 14;  /* the screen colour DECSCNM swaps */
static const int kPaletteReverse = 9;
static const int kRowsMode26 = 43;
static const int kRowsMode27 = 25;

static void notify_keyboard(EmulatorState *st, int high, int v)
{
    emu_notify(st, EMN_KEYBOARD, (LPARAM)(LONG)MAKELONG(v, high));
}

void seq_keyboard_lock(EmulatorState *st, int v)
{
    notify_keyboard(st, kKeyboardAnsi, v);
    st->keyboard_locked = (SHORT)v;
}

void seq_set_wrap(EmulatorState *st, TtyInfo *tty, int v)
{
    st->auto_wrap = (SHORT)v;
    tty->autowrap = (SHORT)v;
}

static void set_columns(EmulatorState *st, TtyInfo *tty, int cols)
{
    st->term_cols = (SHORT)cols;
    emu_notify(st, EMN_DECCOLM, cols);
    emu_erase(st, tty, 0, st->bottom_margin - 1, 0, cols - 1, st->erase_attr, 0);
    seq_home(st, tty);
    emu_refresh_all(st, tty);
}

static void reverse_screen(EmulatorState *st, TtyInfo *tty, int v)
{
    if (v) {
        seq_sgr_current(st, tty, 7);
        st->dec_screen_colour_saved = tty->palette[kPaletteScreen];
        tty->palette[kPaletteScreen] = tty->palette[kPaletteReverse];
    } else {
        tty->palette[kPaletteScreen] = st->dec_screen_colour_saved;
        seq_sgr_current(st, tty, 0);
    }
    emu_refresh_all(st, tty);
}

static void show_caret(EmulatorState *st, TtyInfo *tty, int v)
{
    tty->cursor_on = (SHORT)(v ? 1 : 0);
    TOGGLECURSOR(tty, v);
    if (v)
        emu_cursor_update(st, tty);
}

// Rows 43 or 25 of the ANSI type.
static void set_rows(EmulatorState *st, TtyInfo *tty, int rows)
{
    emu_erase(st, tty, 0, st->bottom_margin - 1, 0, st->term_cols - 1, st->erase_attr, 0);
    tty->rows = (SHORT)rows;
    emu_notify(st, EMN_ROWS, (LPARAM)(((LONG)tty->cols << 16) + rows));
    seq_home(st, tty);
    emu_refresh_all(st, tty);
}

static void dec_mode(EmulatorState *st, TtyInfo *tty, int mode, int v)
{
    switch (mode) {
    case 1:
        st->cursor_keys_app = (SHORT)v;
        break;
    case 2:
        st->vt52_mode = (SHORT)!v;
        break;
    case 3:
        set_columns(st, tty, v ? 132 : 80);
        break;
    case 4:
        st->smooth_scroll = (SHORT)v;
        break;
    case 5:
        reverse_screen(st, tty, v);
        break;
    case 6:
        st->origin_mode = (SHORT)v;
        if (v)
            seq_move(st, tty, st->top_margin, st->cursor_col);
        break;
    case 7:
        seq_set_wrap(st, tty, v);
        break;
    case 8:
        st->autorepeat = (SHORT)v;
        break;
    case 12:
    case 60:
        notify_keyboard(st, kKeyboardDec, v);
        break;
    case 20:
        st->ansi_mode_20 = (SHORT)v;
        break;
    case 25:
        show_caret(st, tty, v);
        break;
    case 26:
    case 27:
        if (emu_is_ansi(st))
            set_rows(st, tty, mode == 26 ? kRowsMode26 : kRowsMode27);
        break;
    case 61:
        notify_keyboard(st, kKeyboardDec61, v);
        break;
    case 62:
        if (v) {
            // The caret takes its new shape when it is shown again.
            tty->block_cursor = (SHORT)(st->params[2] >= 2);
            show_caret(st, tty, 0);
            show_caret(st, tty, 1);
        } else {
            show_caret(st, tty, 0);
        }
        break;
    case 63:
        tty->duplex = (SHORT)v;
        break;
    case 65:
        st->force_cr = (SHORT)v;
        break;
    case 67:
        tty->bell_enabled = (SHORT)v;
        break;
    default:
        break;
    }
}

static void ansi_mode(EmulatorState *st, int mode, int v)
{
    switch (mode) {
    case 2:
        seq_keyboard_lock(st, v);
        break;
    case 4:
        st->insert_mode = (SHORT)v;
        break;
    case 20:
        st->ansi_mode_20 = (SHORT)v;
        break;
    default:
        break;
    }
}

void seq_csi_modes(EmulatorState *st, TtyInfo *tty, int v)
{
    int first = st->params[0];
    // ">" marks a private sequence like "?" does, but of other terminals
    // (xterm's CSI > ... h / l): no mode of ours.
    if (first == PARAM_GREATER)
        return;
    if (first == PARAM_QUESTION) {
        for (int i = 1; i <= st->param_count && i < EMU_PARAMS; ++i)
            dec_mode(st, tty, st->params[i], v);
        return;
    }
    // Several ANSI modes in one sequence each apply (ECMA-48 SM/RM take a
    // list of modes).
    for (int i = 0; i <= st->param_count && i < EMU_PARAMS; ++i)
        ansi_mode(st, st->params[i], v);
}

// DECSTR (CSI ! p), as the VT220 programmer reference lists it: modes back
// to their defaults, no region, ASCII in G0-G3, normal rendition, the saved
// cursor at home; the screen keeps its content.
void seq_soft_reset(EmulatorState *st, TtyInfo *tty)
{
    show_caret(st, tty, 1);
    st->insert_mode = 0;
    st->origin_mode = 0;
    seq_set_wrap(st, tty, emu_is_ansi(st) ? 1 : 0);
    st->keypad_app = 0;
    emu_notify(st, EMN_KEYPAD, 1);
    st->cursor_keys_app = 0;
    seq_keyboard_lock(st, 0);
    st->top_margin = 0;
    st->bottom_margin = st->screen_rows;
    SETSCROLLLIMITS(st, tty);
    st->g0_set = st->g1_set = st->g2_set = st->g3_set = 0;
    st->g0_uk = st->g1_uk = st->g2_uk = st->g3_uk = 0;
    st->shift_out = 0;
    st->single_shift = st->ss_restore = st->gr_invoked = 0;
    seq_linedraw(st, 0);
    st->current_attr &= ~ATTR_PROTECTED;
    seq_sgr_current(st, tty, 0);
    st->saved_row = st->saved_col = 0;
    st->saved_attr = st->current_attr;
}
