// Texts carried in sequences: CSI = texts and ANSI colours, window titles
// (ESC ]), host commands (CSI ]), device control strings and the locator.
#include "seq_internal.h"

#include <string.h>

static const int kStatusPaneText = 6;
static const int kStatusBarId = 417; /* the status bar child of the main window */
static const UINT kStatusSetPane = WM_USER + 1;
static const int kTitleOsc = 2;

enum {
    TEXT_MODE_K = 5,       /* 933: CSI = K 0 */
    TEXT_K_DONE = 4,       /* 933: k_text complete */
    TEXT_TITLE = 6         /* 933: status_text is the window title */
};

enum {
    PS_TEXT_LETTER = PS_TEXT_FIRST, /* CSI = then the letter */
    PS_TEXT_K_COUNT = 27,           /* CSI = K d */
    PS_TEXT_K_BYTES = 28,           /* the (d & 15) x 10 bytes */
    PS_TEXT_COLLECT = 29            /* CSI = M: status text until an ESC */
};

void seq_begin_text(EmulatorState *st, BYTE b)
{
    emu_params_reset(st);
    st->parse_state = emu_is_ansi(st) ? (SHORT)PS_ANSI_COLOUR : (SHORT)PS_TEXT_LETTER;
}

// Collects a parameter byte of CSI = (ANSI type); 0 for any other byte.
static int collect_param(EmulatorState *st, BYTE b)
{
    SHORT *cur = &st->params[st->param_count];
    if (b >= '0' && b <= '9') {
        int v = *cur < 0 ? 0 : *cur;
        *cur = (SHORT)(v * 10 + (b - '0'));
        return 1;
    }
    if (b == ';') {
        if (st->param_count < EMU_PARAMS - 1)
            st->param_count++;
        return 1;
    }
    return 0;
}

static void status_append(EmulatorState *st, BYTE b)
{
    if (st->status_len < 0)
        st->status_len = 0;
    if (st->status_len < EMU_TEXT - 1)
        st->status_text[st->status_len++] = b;
    st->status_text[st->status_len] = 0;
}

// CSI = M / m: the status text. Collection runs in ground: printable bytes
// are taken here while status_text_active, so it survives escape sequences.
static void start_status_text(EmulatorState *st, int k_mode)
{
    st->k_mode = (SHORT)k_mode;
    st->status_len = 0;
    st->status_text[0] = 0;
    st->cursor_cmds_off = 1;
    st->status_text_active = 1;
    st->parse_state = PS_TEXT_COLLECT;
}

// An escape sequence inside the text runs; the collection then resumes
// (seq_ground comes back here).
static int collect_status(EmulatorState *st, const BYTE *p, int n)
{
    int i = 0;
    while (i < n && p[i] != C0_ESC) {
        BYTE b = p[i++];
        if (b != C0_CR && b != C0_LF)
            status_append(st, b);
    }
    if (i < n) {
        st->parse_state = PS_ESCAPE;
        ++i;
    }
    return i;
}

void seq_status_pane(EmulatorState *st, const BYTE *text)
{
    // Only when the main window has a status bar; 1025 to the main window
    // itself would be a typed character of the keypad dialog.
    HWND bar = st->notify_hwnd ? GetDlgItem(st->notify_hwnd, kStatusBarId) : NULL;
    if (bar)
        SendMessage(bar, kStatusSetPane, kStatusPaneText, (LPARAM)text);
}

static void show_status_text(EmulatorState *st, TtyInfo *tty)
{
    if (st->k_mode == 0) {
        seq_status_pane(st, st->status_text);
    } else {
        emu_notify(st, EMN_TEXT, TEXT_TITLE);
    }
    st->status_text_active = 0;
    st->cursor_cmds_off = 0;
}

static int text_letter(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    seq_ground(st);
    switch (b) {
    case 'K':
    case 'k':
        st->k_mode = b == 'k';
        st->parse_state = PS_TEXT_K_COUNT;
        break;
    case 'M':
    case 'm':
        start_status_text(st, b == 'm');
        break;
    case 'S':
        show_status_text(st, tty);
        seq_ground(st);
        break;
    default:
        break;
    }
    return 1;
}

static int k_text(EmulatorState *st, const BYTE *p, int n)
{
    if (st->parse_state == PS_TEXT_K_COUNT) {
        BYTE d = p[0];
        if (d == '0') {
            emu_notify(st, EMN_TEXT, TEXT_MODE_K);
            seq_ground(st);
            return 1;
        }
        st->status_len = (SHORT)((d & 0x0F) * 10); /* bytes still to come */
        st->ansi_extra = 0;                      /* bytes stored */
        st->parse_state = PS_TEXT_K_BYTES;
        if (st->status_len == 0) {
            emu_notify(st, EMN_TEXT, TEXT_K_DONE);
            seq_ground(st);
        }
        return 1;
    }
    int i = 0;
    while (i < n && st->status_len > 0) {
        if (st->ansi_extra < EMU_TEXT - 1)
            st->k_text[st->ansi_extra++] = p[i];
        ++i;
        st->status_len--;
    }
    st->k_text[st->ansi_extra] = 0;
    if (st->status_len == 0) {
        emu_notify(st, EMN_TEXT, TEXT_K_DONE);
        seq_ground(st);
    }
    return i;
}

static int ansi_colour(EmulatorState *st, TtyInfo *tty, BYTE b)
{
    if (collect_param(st, b))
        return 1;
    seq_ground(st);
    if (b == 'm' || b == 'S')
        return text_letter(st, tty, b);
    seq_ansi_colour_final(st, tty, b);
    return 1;
}

// ESC ] n ; text BEL.
static int osc(EmulatorState *st, const BYTE *p, int n)
{
    BYTE b = p[0];
    if (st->parse_state == PS_OSC_PARAMS) {
        if (b >= '0' && b <= '9') {
            collect_param(st, b);
        } else if (b == ';') {
            st->status_len = 0;
            st->status_text[0] = 0;
            st->parse_state = PS_OSC_TEXT;
        } else {
            seq_ground(st);
        }
        return 1;
    }
    int i = 0;
    while (i < n && p[i] != C0_BEL && p[i] != C0_ESC)
        status_append(st, p[i++]);
    if (i < n) {
        // An ESC ends the text too, so an ESC \ terminator is not printed.
        if (p[i] == C0_BEL && st->params[0] == kTitleOsc)
            emu_notify(st, EMN_TEXT, TEXT_TITLE);
        st->parse_state = p[i] == C0_ESC ? PS_ESCAPE : PS_GROUND;
        if (st->parse_state == PS_GROUND)
            seq_ground(st);
        ++i;
    }
    return i;
}

// CSI ] text ESC: a host command text.
static int host_command(EmulatorState *st, const BYTE *p, int n)
{
    int i = 0;
    while (i < n && p[i] != C0_ESC) {
        BYTE b = p[i++];
        if (b == C0_CR || b == C0_LF)
            continue;
        if (st->osc_len < 0)
            st->osc_len = 0;
        if (st->osc_len < EMU_OSC_TEXT - 1)
            st->osc_text[st->osc_len++] = b;
        st->osc_text[st->osc_len] = 0;
    }
    if (i < n) {
        st->parse_state = PS_ESCAPE;
        ++i;
    }
    return i;
}

void seq_dcs_intermediate(EmulatorState *st, BYTE b)
{
    switch (b) {
    case '$':
        st->dcs_kind = 1;
        break;
    case '|':
        st->dcs_kind = 2;
        break;
    case '{':
        st->dcs_kind = 3;
        break;
    case '!':
        st->dcs_kind = 4;
        break;
    default:
        st->dcs_kind = 5;
        break;
    }
    st->dcs_state = 2;
    st->dcs_len = 0;
    for (int i = 0; i < 3; ++i)
        st->dcs_params[i] = st->params[i];
    st->parse_state = PS_DCS_TEXT;
}

void seq_string_terminator(EmulatorState *st)
{
    st->dcs_state = 0;
    emu_notify(st, EMN_DCS, 0);
}

static int dcs_text(EmulatorState *st, const BYTE *p, int n)
{
    int i = 0;
    while (i < n && p[i] != C0_ESC && p[i] != C1_ST) {
        if (st->dcs_len < 0)
            st->dcs_len = 0;
        if (st->dcs_len < EMU_DCS_TEXT - 1)
            st->dcs_text[st->dcs_len++] = p[i];
        st->dcs_text[st->dcs_len] = 0;
        ++i;
    }
    if (i < n) {
        if (p[i] == C0_ESC) {
            st->parse_state = PS_ESCAPE;
            ++i;
        } else {
            // 0x9C ends the string here: left to ground it would be lost
            // when it opens a call (the machine skips a byte no state took).
            st->parse_state = PS_GROUND;
            seq_string_terminator(st);
            ++i;
        }
    }
    return i;
}

void seq_locator_final(EmulatorState *st, BYTE b)
{
    switch (b) {
    case 'z':
        st->locator_on = (SHORT)(st->params[0] > 0 ? st->params[0] : 0);
        st->locator_unit = (SHORT)(st->params[1] > 0 ? st->params[1] : 0);
        st->locator_filter_on = 0;
        break;
    case '|':
        emu_notify(st, EMN_LOCATOR, 0);
        break;
    case 'w':
        st->locator_filter_on = 1;
        for (int i = 0; i < 4; ++i)
            st->locator_filter[i] = st->params[i];
        break;
    case '{':
        if (st->params[0] == PARAM_OMITTED)
            st->locator_events = 0;
        for (int i = 0; i <= st->param_count && i < EMU_PARAMS; ++i) {
            switch (st->params[i]) {
            case 1:
                st->locator_events |= 1;
                break;
            case 2:
                st->locator_events &= ~1;
                break;
            case 3:
                st->locator_events |= 2;
                break;
            case 4:
                st->locator_events &= ~2;
                break;
            default:
                break;
            }
        }
        break;
    default:
        break;
    }
}

int seq_text_state(EmulatorState *st, TtyInfo *tty, const BYTE *p, int n)
{
    switch (st->parse_state) {
    case PS_TEXT_LETTER:
        return text_letter(st, tty, p[0]);
    case PS_TEXT_COLLECT:
        return collect_status(st, p, n);
    case PS_TEXT_K_COUNT:
    case PS_TEXT_K_BYTES:
        return k_text(st, p, n);
    case PS_ANSI_COLOUR:
        return ansi_colour(st, tty, p[0]);
    case PS_OSC_PARAMS:
    case PS_OSC_TEXT:
        return osc(st, p, n);
    case PS_HOST_COMMAND:
        return host_command(st, p, n);
    case PS_DCS_TEXT:
        return dcs_text(st, p, n);
    default:
        seq_ground(st);
        return 1;
    }
}
