// Stand-in for the display library's calls, for programs that run the
// emulator without painting: the buffer changes, nothing is drawn.
#include <string.h>

#include "emustate.h"
#include "qrxvideo_calls.h"

int WINAPI TOGGLECURSOR(TtyInfo *tty, int on) { return 1; }

int WINAPI DOREFRESH(TtyInfo *tty, int first_row, int end_row, int first_col, int end_col) { return 1; }

int WINAPI WRITESCREEN(int character, DWORD attr, TtyInfo *tty)
{
    if (!tty || tty->caret_row < 0 || tty->caret_row >= SCREEN_BUFFER_ROWS || tty->caret_col < 0 ||
        tty->caret_col >= SCREEN_STRIDE)
        return 0;
    int i = SCREEN_INDEX(tty->caret_row, tty->caret_col);
    tty->chars[i] = (BYTE)character;
    tty->attrs[i] = attr;
    return 1;
}

int WINAPI CLEARTHESCREEN(TtyInfo *tty)
{
    if (!tty || !tty->chars || !tty->attrs)
        return 0;
    EmulatorState *st = tty->emulator_state;
    int type = st ? st->emulation_type : 0;
    DWORD blank = (st && type >= 1 && type <= 3) ? st->current_attr : tty->default_attr;
    memset(tty->chars, 0, SCREEN_CELLS);
    for (int i = 0; i < SCREEN_CELLS; i++)
        tty->attrs[i] = blank;
    return SCREEN_CELLS;
}
