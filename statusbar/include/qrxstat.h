/* QRXSTAT: the status bar at the bottom of a main window.
 *
 * One row of fixed panes, left to right: picture slots 1, 2, 7 and 8, text
 * panes 3 and 4, the clock pane 5, the LED slot 9 with four clickable dots,
 * and the message pane 6; optionally a one-line typing field above them.
 * The parent feeds the panes with STATUS_SETPANE and hears of clicks by
 * WM_COMMAND from the command base it gave.
 */
#ifndef QRXSTAT_H
#define QRXSTAT_H

#include "windows.h"

WIN_BEGIN_DECLS

#define STATUS_CLASS "QRXSTAT"

/* Messages to the bar. */
#define STATUS_SETPANE (WM_USER + 1)        /* wParam pane; lParam text (3-6) or HBITMAP (1, 2, 7, 8, 9) */
#define STATUS_SETFONT (WM_USER + 5)        /* wParam HFONT for the texts (stays the caller's) */
#define STATUS_SETCOMMANDBASE (WM_USER + 6) /* wParam the command base */
#define STATUS_SETSTYLE (WM_USER + 7)       /* wParam a style value, kept */
#define STATUS_SETLEDS (WM_USER + 8)        /* wParam LED bits 0-3 */
#define STATUS_FOCUSINPUT (WM_USER + 9)     /* the typing field takes the focus */

/* Posted to the owner: a control character typed into the field
 * (wParam the character, lParam the field). */
#define STATUS_CONTROLCHAR (WM_USER + 1)

/* Pane numbers. */
#define STATUS_PANE_PICTURE1 1
#define STATUS_PANE_PICTURE2 2
#define STATUS_PANE_TEXT3 3
#define STATUS_PANE_TEXT4 4
#define STATUS_PANE_CLOCK 5
#define STATUS_PANE_MESSAGE 6
#define STATUS_PANE_PICTURE7 7
#define STATUS_PANE_PICTURE8 8
#define STATUS_PANE_LEDS 9

#define STATUS_SHORT_TEXT 8    /* characters kept of panes 3, 4 and 5 */
#define STATUS_MESSAGE_TEXT 80 /* characters kept of pane 6 */
#define STATUS_LEDS 4

/* Child controls. */
#define STATUS_INPUT_ID 2000  /* the typing field */
#define STATUS_TOGGLE_ID 2001 /* a control whose commands flip the toggle state */

/* sizeFlagHigh:sizeFlagLow == STATUS_WITH_INPUT asks for the typing field. */
#define STATUS_WITH_INPUT 1

/* Creates the bar as a child of parent: style (styleHigh | 0x4000) << 16 |
 * (styleLow & 0xFFF0), so always WS_CHILD. Returns the bar or 0. */
HWND CREATESTATBAR(HWND parent, int id, WORD styleHigh, WORD styleLow, int commandBase, WORD sizeFlagHigh,
                   WORD sizeFlagLow);
/* Height of the whole bar (typing field included); 0 for no bar. */
int STATUSGETSIZE(HWND window);

typedef struct statusBar statusBar;
/* Sets a pane and draws it (what STATUS_SETPANE does). */
void SETSTATBARTEXT(HWND window, int pane, LPARAM value, statusBar *record);

LRESULT STATUSWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EDITSUBPROC(HWND field, UINT message, WPARAM wParam, LPARAM lParam);

WIN_END_DECLS

#endif
