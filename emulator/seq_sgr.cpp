// Graphic renditions: the SGR codes as rules on the attribute word, and the
// colour sequences of the ANSI type.
#include "seq_internal.h"

static const int kBlinkTimer = 4;
static const int kBlinkPeriodMs = 800;
static const DWORD kHighWord = 0xFFFF0000u;

// SGR 30-37 / 40-47 in PC palette order.
static const BYTE kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum {
    FG_BOLD = 10,
    FG_UNDERLINE = 11,
    FG_BLINK = 12,
    FG_REVERSE = 8,
    BG_REVERSE = 9,
    FG_TYPE4_BLUE = 10,
    FG_TYPE4_WHITE = 15
};

void seq_blink_timer(TtyInfo *tty, int on)
{
    if (!tty->hwnd_terminal)
        return;
    if (on)
        SetTimer(tty->hwnd_terminal, kBlinkTimer, kBlinkPeriodMs, NULL);
    else
        KillTimer(tty->hwnd_terminal, kBlinkTimer);
}

// Keeping a mask keeps those bits of the low word and the whole high word.
static DWORD keep(DWORD a, DWORD mask) { return a & (kHighWord | mask); }
static DWORD with_fg(DWORD a, int fg) { return (a & ~ATTR_FG_MASK) | (DWORD)(fg & 0x0F); }
static DWORD with_bg(DWORD a, int bg) { return (a & ~ATTR_BG_MASK) | ((DWORD)(bg & 0x0F) << 4); }

static DWORD sgr_base(const EmulatorState *st)
{
    return (emu_is_ansi(st) || st->colour_override) ? st->ansi_base_attr : st->base_colour_attr;
}

static DWORD reset_rendition(EmulatorState *st, DWORD a)
{
    if (emu_is_ansi(st)) {
        a = keep(a, 0xC900u);
    } else {
        a = keep(a, 0xC800u) & ~(ATTR_DOUBLE_WIDTH | ATTR_DOUBLE_SIZE);
        st->double_height_top = 0;
    }
    if (st->emulation_type == EMU_VT100_CONTROLS) {
        a = with_fg(a, PAL_LIGHT_GREY);
        st->sgr_colour = (SHORT)(a & ATTR_COLOUR_MASK);
    } else {
        a |= sgr_base(st) & ATTR_COLOUR_MASK;
        st->sgr_colour = (SHORT)((st->sgr_colour & 0x0F) | (a & ATTR_BG_MASK));
    }
    return a;
}

// After a colour code: the base and the remembered colour follow it, and the
// ANSI type keeps its second colour byte in step.
static DWORD after_colour(EmulatorState *st, int code, DWORD a)
{
    int fg_code = code >= 30 && code <= 39;
    int in_table = (code >= 30 && code <= 37) || (code >= 40 && code <= 47);
    if (!emu_is_ansi(st)) {
        DWORD nibble = fg_code ? ATTR_FG_MASK : ATTR_BG_MASK;
        st->base_colour_attr = (st->base_colour_attr & ~nibble) | (a & nibble);
        st->sgr_colour = (SHORT)(a & ATTR_COLOUR_MASK);
    } else if (in_table) {
        st->sgr_colour = (SHORT)(a & ATTR_COLOUR_MASK);
        if (a & ATTR_REVERSE) {
            DWORD swapped = attr_swap_nibbles(a & ATTR_COLOUR_MASK);
            a = (a & ~ATTR_SECOND_COLOUR_MASK) | (swapped << ATTR_SECOND_COLOUR_SHIFT);
        }
        if (a & ATTR_ALTERNATE) {
            int idx = kAnsiToPc[(code % 10) & 7];
            int shift = fg_code ? 24 : 28;
            DWORD mask = 0x0Fu << shift;
            a = (a & ~mask) | ((DWORD)idx << shift);
            st->ansi_bright_attr = (st->ansi_bright_attr & ~mask) | ((DWORD)idx << shift);
            st->ansi_flags |= fg_code ? 0x10 : 0x20;
        }
    }
    if (st->emulation_type == EMU_VT100_CLEAR) {
        if (code == 34)
            a = with_fg(a, FG_TYPE4_BLUE);
        else if (code == 37)
            a = with_fg(a, FG_TYPE4_WHITE);
    }
    return a;
}

void seq_sgr(EmulatorState *st, TtyInfo *tty, int code, DWORD *attr)
{
    DWORD a = *attr;
    int ansi = emu_is_ansi(st);
    switch (code) {
    case PARAM_OMITTED:
    case 0:
        a = reset_rendition(st, a);
        break;
    case 1:
        a &= ~ATTR_FG_MASK;
        if (st->bold_override)
            a |= FG_BOLD | ATTR_BOLD;
        else
            a |= ATTR_BOLD | (DWORD)(st->sgr_colour & 0x0F);
        break;
    case 4:
        if ((a & ATTR_BOLD) || (ansi && (st->ansi_flags & 1)))
            a |= ATTR_UNDERLINE;
        else
            a = with_fg(a, FG_UNDERLINE) | ATTR_UNDERLINE;
        break;
    case 5:
        if (st->no_blink) {
            a = with_fg(a, FG_BLINK);
        } else {
            a |= ATTR_BLINK;
            seq_blink_timer(tty, 1);
        }
        break;
    case 7:
        if (a & ATTR_BOLD)
            a = with_bg(a, BG_REVERSE);
        else if (ansi)
            a = (a & ~ATTR_COLOUR_MASK) | attr_swap_nibbles(a & ATTR_COLOUR_MASK);
        else
            a = with_bg(with_fg(a, FG_REVERSE), BG_REVERSE);
        a |= ATTR_REVERSE | st->ansi_rev_attr;
        break;
    case 8:
        a = keep(a, 0xC800u) | (st->ansi_base_attr & ATTR_COLOUR_MASK);
        a = with_fg(a, (int)attr_bg(a));
        break;
    case 10:
        a &= ~ATTR_LINEDRAW_BITS;
        st->current_attr = a;
        break;
    case 12:
        a |= ATTR_LINEDRAW_BITS;
        st->current_attr = a;
        break;
    case 22:
        a = keep(a, 0xC800u) | (sgr_base(st) & ATTR_COLOUR_MASK);
        break;
    case 24:
        a = keep(a, 0xEF00u) | (sgr_base(st) & ATTR_COLOUR_MASK);
        break;
    case 27:
        a = keep(a, 0xFD00u) | (sgr_base(st) & ATTR_COLOUR_MASK);
        break;
    case 25:
        a = keep(a, 0xDF00u) | (st->ansi_base_attr & ATTR_COLOUR_MASK);
        if (!st->no_blink)
            seq_blink_timer(tty, 0);
        break;
    case 39:
        a = after_colour(st, code, with_fg(a, (int)attr_fg(st->ansi_base_attr)));
        break;
    case 49:
        a = after_colour(st, code, with_bg(a, (int)attr_bg(st->ansi_base_attr)));
        break;
    case 80:
    case 132:
        emu_notify(st, EMN_COLUMNS, code);
        break;
    default:
        if (code >= 30 && code <= 37)
            a = after_colour(st, code, with_fg(a, kAnsiToPc[code - 30]));
        else if (code >= 40 && code <= 47)
            a = after_colour(st, code, with_bg(a, kAnsiToPc[code - 40]));
        break;
    }
    *attr = a;
}

void seq_sgr_current(EmulatorState *st, TtyInfo *tty, int code)
{
    DWORD a = st->current_attr;
    seq_sgr(st, tty, code, &a);
    st->current_attr = a;
}

// CSI 2 ; f ; b m of the ANSI type: the default colours.
static void ansi_default_colours(EmulatorState *st, TtyInfo *tty)
{
    int f = st->params[1], b = st->params[2];
    if (f >= 0 && f <= 15) {
        st->ansi_base_attr = with_fg(st->ansi_base_attr, f);
        seq_sgr_current(st, tty, 0);
        st->ansi_flags |= 1;
    }
    if (b >= 0 && b <= 15) {
        st->ansi_base_attr = with_bg(st->ansi_base_attr, b);
        seq_sgr_current(st, tty, 0);
        st->ansi_flags |= 2;
    }
}

void seq_csi_sgr(EmulatorState *st, TtyInfo *tty)
{
    if (st->cursor_cmds_off)
        return;
    if (emu_is_ansi(st) && st->params[0] == 2) {
        ansi_default_colours(st, tty);
        return;
    }
    for (int i = 0; i <= st->param_count && i < EMU_PARAMS; ++i)
        seq_sgr_current(st, tty, st->params[i] == PARAM_OMITTED ? 0 : st->params[i]);
}

void seq_ansi_colour_final(EmulatorState *st, TtyInfo *tty, BYTE final)
{
    int n = st->params[0];
    if (n < 0 || n > 15)
        return;
    switch (final) {
    case 'F':
    case 'G':
        st->ansi_base_attr = final == 'F' ? with_fg(st->ansi_base_attr, n) : with_bg(st->ansi_base_attr, n);
        seq_sgr_current(st, tty, 0);
        st->default_colour_attr = st->ansi_base_attr;
        tty->default_attr = st->ansi_base_attr;
        st->erase_attr = st->current_attr;
        st->ansi_flags |= final == 'F' ? 1 : 2;
        break;
    case 'H':
        st->ansi_rev_attr = (st->ansi_rev_attr & ~0x000F0000u) | ((DWORD)n << 16);
        st->ansi_flags |= 4;
        break;
    case 'I':
        st->ansi_rev_attr = (st->ansi_rev_attr & ~0x00F00000u) | ((DWORD)n << 20);
        st->ansi_flags |= 8;
        break;
    case 'J':
        st->ansi_bright_attr = (st->ansi_bright_attr & ~0x0F000000u) | ((DWORD)n << 24);
        st->current_attr |= st->ansi_bright_attr;
        st->ansi_flags |= 16;
        break;
    case 'K':
        st->ansi_bright_attr = (st->ansi_bright_attr & ~0xF0000000u) | ((DWORD)n << 28);
        st->current_attr |= st->ansi_bright_attr;
        st->ansi_flags |= 32;
        break;
    default:
        break;
    }
}
