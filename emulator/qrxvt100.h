/* QRXVT100, the emulator library: its exports and the notifications it sends
 * to the window in notify_hwnd. */
#ifndef PLOVAN_QRXVT100_H
#define PLOVAN_QRXVT100_H

#include "attr.h"
#include "emustate.h"
#include "ttyinfo.h"

/* Emulation type codes (emulation_type, TtyInfo.emulation). 7-9 are unused. */
enum {
    EMU_VT100_CONTROLS = 1, /* 0x02-0x06 shown as characters */
    EMU_VT100_CISB = 2,     /* ENQ starts a CompuServe B+ transfer */
    EMU_ANSI = 3,
    EMU_VT100_CLEAR = 4,    /* LF on the last row clears the screen */
    EMU_BA80 = 5,
    EMU_QNX = 6,
    EMU_VT52 = 10,
    EMU_VT100 = 11,
    EMU_VT102 = 12,
    EMU_VT220 = 13,
    EMU_VT320 = 14,
    EMU_VT100_UNLISTED = 15,
    EMU_IBM3101 = 16,
    EMU_IBM3151 = 17,
    EMU_IBM3161 = 18,
    EMU_IBM3163 = 19,
    EMU_TVI925 = 20,
    EMU_WYSE50 = 21
};

/* WM_COMMAND identifiers sent (or posted, where marked) to notify_hwnd. */
enum {
    EMN_ZMODEM_1 = 907,        /* posted: CAN B 0 1 seen */
    EMN_CISB = 908,            /* posted: ENQ in type 2 */
    EMN_ZMODEM_0 = 917,        /* posted: CAN B 0 0 seen */
    EMN_SEND = 921,            /* lParam: NUL-terminated string for the host */
    EMN_BELL = 922,
    EMN_KEYPAD = 923,          /* 0 application, 1 numeric */
    EMN_PRINTER = 925,
    EMN_PRINT_FULL = 926,
    EMN_ROWS = 927,            /* cols << 16 | rows */
    EMN_DECCOLM = 928,         /* 80 or 132 */
    EMN_KEYBOARD = 929,
    EMN_COLUMNS = 930,         /* SGR 80 / 132 */
    EMN_LEDS = 931,
    EMN_HOST_COMMAND = 932,
    EMN_TEXT = 933,
    EMN_DCS = 934,
    EMN_LOCATOR = 935,
    EMN_OTHER_WINDOWS = 936
};

WIN_BEGIN_DECLS

EXPORT int WINAPI SETEMULATORDEFAULTS(TtyInfo *tty, DWORD attr, int rows, int cols, int scrollback_lines);
EXPORT int WINAPI SETEMULATORCOLORS(TtyInfo *tty, DWORD attr);
EXPORT int WINAPI SETEMULATORMODE(EmulatorState *state, int type);
EXPORT int WINAPI SETEMULATORDATA(TtyInfo *tty, const BYTE *data, int length);
EXPORT int WINAPI SETEMULATORCURSOR(TtyInfo *tty, int row, int col);
EXPORT int WINAPI CLOSEEMULATORSCREEN(EmulatorState *state);
/* History line i (oldest first), or NULL beyond the history. */
EXPORT HistoryLine *WINAPI GETSCREENLINEFROMY(EmulatorState *state, int index);
/* Scrolls the view n lines (negative: back into the history). */
EXPORT int WINAPI SCROLL_LINES(EmulatorState *state, TtyInfo *tty, int n);
EXPORT int WINAPI SETSCROLLLIMITS(EmulatorState *state, TtyInfo *tty);
EXPORT int WINAPI ERASEENTIRESCREEN(EmulatorState *state, TtyInfo *tty);
/* Drops the oldest history line; returns the index block. */
EXPORT void *WINAPI DELETETOPLINE(EmulatorState *state);
EXPORT int WINAPI MOVECURSOR(EmulatorState *state, TtyInfo *tty, int row, int col);

WIN_END_DECLS

#endif
