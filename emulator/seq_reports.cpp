// Replies to the host: device attributes, identification, status and
// cursor reports, terminal parameters, the answerback and screen rows.
#include "seq_internal.h"

#include <stdio.h>
#include <string.h>

static const char kVt52Ident[] = "\033/Z";

void seq_reply_csi(EmulatorState *st, const char *after_csi)
{
    char buf[EMU_LINE_CELLS];
    if (st->c1_controls)
        snprintf(buf, sizeof buf, "\x9b%s", after_csi);
    else
        snprintf(buf, sizeof buf, "\033[%s", after_csi);
    emu_reply(st, buf);
}

// DA. CSI > c asks for the secondary attributes, which only the VT220 and
// VT320 types have (firmware version 10, no options); the others ignore it.
void seq_device_attributes(EmulatorState *st, int secondary)
{
    int type = st->emulation_type;
    if (secondary) {
        if (type == EMU_VT220)
            seq_reply_csi(st, ">1;10;0c");
        else if (type == EMU_VT320)
            seq_reply_csi(st, ">24;10;0c");
        return;
    }
    switch (type) {
    case EMU_VT220:
        seq_reply_csi(st, "?62;1;2;4;6;8;9;15c");
        break;
    case EMU_VT320:
        seq_reply_csi(st, "?63;1;2;4;6;8;9;15c");
        break;
    case EMU_VT102:
        emu_reply(st, "\033[?1;6c");
        break;
    case EMU_VT100:
        emu_reply(st, "\033[?1;1c");
        break;
    case EMU_VT52:
        emu_reply(st, kVt52Ident);
        break;
    default:
        emu_reply(st, "\033[?1;15c");
        break;
    }
}

void seq_identify(EmulatorState *st)
{
    if (st->vt52_mode) {
        emu_reply(st, kVt52Ident);
        return;
    }
    switch (st->emulation_type) {
    case EMU_VT220:
        seq_reply_csi(st, "?62;1;2;6;8;9c");
        break;
    case EMU_VT320:
        seq_reply_csi(st, "?63;1;2;4;6;8;9;15c");
        break;
    case EMU_VT102:
        emu_reply(st, "\033[?6c");
        break;
    case EMU_VT100:
        emu_reply(st, "\033[?1c");
        break;
    case EMU_VT52:
        emu_reply(st, kVt52Ident);
        break;
    default:
        emu_reply(st, "\033[?1;15c");
        break;
    }
}

// The cursor as reports give it, counted from 1: a cursor waiting to wrap
// is reported at the start of the next row; the row is at most the bottom
// margin.
static void report_position(const EmulatorState *st, int *row, int *col)
{
    int r = st->cursor_row + 1, c = st->cursor_col + 1;
    if (st->cursor_col >= st->term_cols) {
        r += 1;
        c = 1;
    }
    if (r > st->bottom_margin)
        r = st->bottom_margin;
    *row = r;
    *col = c;
}

void seq_cursor_report(EmulatorState *st, const char *format)
{
    int row, col;
    report_position(st, &row, &col);
    char buf[40];
    snprintf(buf, sizeof buf, format, row, col);
    emu_reply(st, buf);
}

void seq_status_report(EmulatorState *st)
{
    int code = st->params[0] == PARAM_QUESTION ? st->params[1] : st->params[0];
    switch (code) {
    case 5:
        seq_reply_csi(st, "0n");
        break;
    case 6:
        if (st->c1_controls)
            seq_cursor_report(st, "\x9b%d;%dR");
        else
            seq_cursor_report(st, "\033[%d;%dR");
        break;
    case 15:
        seq_reply_csi(st, "?10n");
        break;
    case 55:
        seq_reply_csi(st, "?50n");
        break;
    default:
        break;
    }
}

// DECREQTPARM: the report is the same for both requests but its first
// field (2 after 0, 3 after 1), as the VT100 sends it. A bare "ESC [ 3"
// would leave the host's parser waiting for a final byte.
void seq_decreqtparm(EmulatorState *st)
{
    int p0 = st->params[0];
    if (p0 == PARAM_OMITTED || p0 == 0)
        seq_reply_csi(st, "2;1;1;120;120;1;0x");
    else if (p0 == 1)
        seq_reply_csi(st, "3;1;1;120;120;1;0x");
}

void seq_answerback(EmulatorState *st, TtyInfo *tty)
{
    if (st->answerback[0] == 0) {
        emu_reply(st, "\033[?6c");
        return;
    }
    char out[EMU_ANSWERBACK];
    int k = 0;
    for (int i = 0; i < EMU_ANSWERBACK && st->answerback[i] && k < EMU_ANSWERBACK - 1; ++i) {
        char c = st->answerback[i];
        if (c == '^' && i + 1 < EMU_ANSWERBACK && st->answerback[i + 1]) {
            char u = st->answerback[++i];
            if (u >= 'a' && u <= 'z')
                u = (char)(u - 'a' + 'A');
            c = (char)((u - 64) & 0x7F);
            // A caret pair that decodes to NUL would end the string early.
            if (c == 0)
                continue;
        }
        out[k++] = c;
    }
    out[k] = 0;
    emu_reply(st, out);
}

void seq_send_row(EmulatorState *st, TtyInfo *tty, int row)
{
    char buf[SCREEN_STRIDE + 1];
    int len = st->term_cols;
    memcpy(buf, emu_chars_row(tty, row), len);
    while (len > 0 && (buf[len - 1] == ' ' || buf[len - 1] == '\r' || buf[len - 1] == '\n' || buf[len - 1] == 0))
        --len;
    buf[len] = 0;
    // A NUL inside the row would cut the string: it goes as a blank.
    for (int i = 0; i < len; ++i)
        if (buf[i] == 0)
            buf[i] = ' ';
    emu_reply(st, buf);
}
