// Setting the emulator up: defaults, colours, type, and the reset.
#include <string.h>

#include "emu.h"

static const int kTabInterval = 8;
static const int kPaletteScreenColour = 14; // the entry reverse screen swaps
static const DWORD kAnsiBrightAttr = 0x07000000u;
static const DWORD kAnsiRevAttr = 0x00700000u;

static int valid_type(int type)
{
    return (type >= EMU_VT100_CONTROLS && type <= EMU_QNX) || (type >= EMU_VT52 && type <= EMU_WYSE50);
}

int WINAPI SETEMULATORCOLORS(TtyInfo *tty, DWORD attr)
{
    if (!tty || !tty->emulator_state)
        return 0;
    EmulatorState *st = tty->emulator_state;
    DWORD colour = attr & ATTR_COLOUR_MASK;
    st->current_attr = colour;
    st->erase_attr = colour;
    st->default_colour_attr = colour;
    tty->default_attr = colour;
    st->default_attr_reversed = attr_swap_nibbles(colour);
    st->default_attr_reversed2 = st->default_attr_reversed;
    return 1;
}

// The details of reset that depend on the type.
static void apply_type_reset(EmulatorState *st)
{
    if (st->emulation_type == EMU_ANSI) {
        st->sgr_colour = 7;
        st->auto_wrap = 1;
    }
    st->c1_controls = st->emulation_type == EMU_VT320;
}

int WINAPI SETEMULATORMODE(EmulatorState *st, int type)
{
    if (!st || !valid_type(type))
        return 0;
    st->emulation_type = (SHORT)type;
    st->emulation_active = (SHORT)type;
    st->keyboard_locked = 0;
    // The main program resets before it names the type, so the type's own
    // reset details are applied here as well.
    apply_type_reset(st);
    return 1;
}

// Every parameter written since the last reset has an index up to
// param_count, so only those need clearing; the rest are still omitted.
void emu_params_reset(EmulatorState *st)
{
    int last = st->param_count;
    if (last < 0 || last >= EMU_PARAMS)
        last = EMU_PARAMS - 1;
    for (int i = 0; i <= last; i++)
        st->params[i] = PARAM_OMITTED;
    st->param_count = 0;
}

static void params_clear_all(EmulatorState *st)
{
    for (int i = 0; i < EMU_PARAMS; i++)
        st->params[i] = PARAM_OMITTED;
    st->param_count = 0;
}

int emu_param_count(const EmulatorState *st, int i, int def)
{
    if (i < 0 || i >= EMU_PARAMS)
        return def;
    int v = st->params[i];
    return v < 1 ? def : v;
}

void emu_tabs_default(EmulatorState *st)
{
    memset(st->tab_stops, TAB_NONE, sizeof st->tab_stops);
    for (int c = kTabInterval; c < SCREEN_STRIDE; c += kTabInterval)
        st->tab_stops[c] = TAB_STOP;
}

void emu_reset(EmulatorState *st, TtyInfo *tty)
{
    st->aux_count = 0;
    st->aux_state = 0;
    st->aux_esc = 0;
    st->prn_esc_seen = 0;

    st->bottom_margin = st->screen_rows;
    st->term_cols = st->default_cols;
    st->top_margin = 0;

    params_clear_all(st);
    st->h_offset = 0;
    st->parse_state = PS_GROUND;
    st->zmodem_detect = 0;
    st->cursor_keys_app = 0;
    st->keypad_app = 0;
    st->origin_mode = 0;
    st->insert_mode = 0;
    st->cursor_row = 0;
    st->cursor_col = 0;
    st->shift_out = 0;
    st->g0_set = st->g1_set = st->g2_set = st->g3_set = 0;
    st->g0_uk = st->g1_uk = st->g2_uk = st->g3_uk = 0;
    st->single_shift = 0;
    st->ss_restore = 0;
    st->gr_invoked = 0;
    st->keyboard_locked = 0;
    st->ansi_mode_20 = 0;
    st->vt52_mode = 0;
    st->leds = 0;
    st->double_height_top = 0;
    st->smooth_scroll = 0;
    st->status_text_active = 0;
    st->cursor_cmds_off = 0;
    st->dcs_state = 0;
    st->dcs_len = 0;
    st->dcs_params[0] = st->dcs_params[1] = 0;
    st->label_kind = 0;
    st->ansi_flags = 0;
    st->auto_wrap = 0;
    st->c1_8bit = 0;
    st->home_pending = 0;
    st->locator_on = 0;
    st->locator_unit = 0;
    st->locator_events = 0;
    st->locator_filter_on = 0;
    for (int i = 0; i < 4; i++)
        st->locator_filter[i] = -1;

    st->autorepeat = 1;
    st->c1_7bit = 1;
    // Every set is ASCII again: the line-drawing bits a graphics set left in
    // the colour byte go too, or the reset attribute would still draw lines.
    st->default_colour_attr &= ~ATTR_LINEDRAW_BITS;
    st->ansi_bright_attr = kAnsiBrightAttr;
    st->ansi_rev_attr = kAnsiRevAttr;
    st->ansi_base_attr = st->default_colour_attr;
    st->base_colour_attr = st->default_colour_attr;
    st->current_attr = st->default_colour_attr;
    st->qnx_attr = st->default_colour_attr;
    st->saved_attr = st->default_colour_attr;
    st->sgr_colour = 8;
    st->dec_screen_colour_saved = tty->palette[kPaletteScreenColour];
    apply_type_reset(st);
    tty->autowrap = st->auto_wrap;

    emu_notify(st, EMN_KEYBOARD, MAKELPARAM(0, 0xFFFF));
    st->keyboard_locked = 0;
    CLEARTHESCREEN(tty);
    emu_tabs_default(st);
}

int WINAPI SETEMULATORDEFAULTS(TtyInfo *tty, DWORD attr, int rows, int cols, int scrollback_lines)
{
    if (!tty || !tty->emulator_state || !tty->chars || !tty->attrs)
        return 0;
    if (rows < 1 || rows > SCREEN_MAX_ROWS || cols < 1 || cols > SCREEN_MAX_COLS || scrollback_lines < 0 ||
        scrollback_lines > HISTORY_MAX_SCROLLBACK)
        return 0;
    EmulatorState *st = tty->emulator_state;
    CLOSEEMULATORSCREEN(st);
    st->screen_cols = st->default_cols = (SHORT)cols;
    st->screen_rows = st->vt52_max_row = (SHORT)rows;
    st->printer_mode = 0;
    st->history_limit = scrollback_lines + rows;
    SETEMULATORCOLORS(tty, attr);
    emu_reset(st, tty);
    st->term_cols = (SHORT)cols;
    tty->history_top = 0;
    tty->scrollback_offset = 0;
    SETEMULATORCURSOR(tty, 0, 0);
    return 1;
}
