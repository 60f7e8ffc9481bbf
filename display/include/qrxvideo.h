/* QRXVIDEO, the display library: the terminal record's screen setup, the
 * painter of the screen buffer, the caret, blinking, the mouse selection and
 * the line-drawing translation and font. Every export takes the terminal
 * record (or a window and the record) first. */
#ifndef PLOVAN_QRXVIDEO_H
#define PLOVAN_QRXVIDEO_H

#include <windows.h>

#include "attr.h"
#include "emustate.h"
#include "qrxvideo_calls.h"
#include "ttyinfo.h"

WIN_BEGIN_DECLS

/* ---- Terminal record and screen buffer ------------------------------- */

/* Remembers the window, makes the default brush, clears the buffer.
 * Gives ReleaseDC's result. */
EXPORT int WINAPI CREATETTYINFO(HWND hwnd, TtyInfo *tty);
/* Deletes every font and the brush the record holds. Gives 1. */
EXPORT int WINAPI DESTROYTTYINFO(HWND hwnd, TtyInfo *tty);
/* Points chars/attrs back at the screen blocks and clears them. */
EXPORT int WINAPI RESETSCREENBUFFER(TtyInfo *tty);
/* Fills the whole buffer with blanks. Gives the number of cells, 11,700. */
EXPORT int WINAPI CLEARSCREENHOLD(TtyInfo *tty);
/* Fills the text area with the blank attribute's background colour. */
EXPORT int WINAPI BLANKSCREEN(TtyInfo *tty);
/* The record of a terminal that is not connected: cleared, caret made. */
EXPORT int WINAPI INITIALIZENP(HWND hwnd, TtyInfo *tty);
/* Makes the screen fonts from screen_logfont and measures the cell. Gives 1. */
EXPORT int WINAPI RESETTTYSCREEN(HWND hwnd, TtyInfo *tty);
/* The outer window size that fits the text area and the bars. */
EXPORT int WINAPI ADJUSTFRAME(TtyInfo *tty);
/* Sizes the window to window_width_px x window_height_px. */
EXPORT int WINAPI DOSIZE(HWND hwnd, TtyInfo *tty);
/* WM_SIZE: scroll bar ranges from the client height, then DOSIZE. Gives 1. */
EXPORT int WINAPI SIZETTY(HWND hwnd, TtyInfo *tty, int client_height, int unused);

/* ---- Painting, caret and blinking ------------------------------------ */

/* Whole screen into hdc (between BeginPaint and EndPaint). */
EXPORT int WINAPI PAINTTTY(HWND hwnd, HDC hdc, TtyInfo *tty);
/* Paints cells [first_row, end_row) x [first_col, end_col) in runs of equal
 * attributes; blinking_only draws only runs that blink or are selected. */
EXPORT int WINAPI REFRESHSCREEN(HWND hwnd, HDC hdc, TtyInfo *tty, int first_row, int end_row, int first_col,
                                int end_col, int blink_phase, int blinking_only);
/* Draws count characters of one attribute at (x, y). */
EXPORT int WINAPI PAINTLINE(TtyInfo *tty, HDC hdc, int x, int y, DWORD attr, int count, const BYTE *chars);
EXPORT int WINAPI CREATETHECURSER(HWND hwnd, TtyInfo *tty);
/* position: row in the high word, column in the low word. */
EXPORT int WINAPI SETTHECURSOR(TtyInfo *tty, DWORD position);
EXPORT int WINAPI SETTTYFOCUS(HWND hwnd, TtyInfo *tty);
EXPORT int WINAPI KILLTTYFOCUS(HWND hwnd, TtyInfo *tty);
/* One step of blinking (the main window's timer 4). */
EXPORT int WINAPI DOBLINKING(TtyInfo *tty);
/* id 0: waits ms milliseconds while dispatching messages (up to 10 nested
 * waits; gives 0 when none is free). Non-zero id: ends the wait of that
 * timer (the timer callback's call). */
EXPORT int WINAPI WSLEEP(UINT ms, UINT id);

/* ---- Selection -------------------------------------------------------- */

/* Selects the cells between the anchor index and (row, column); the end
 * index is in the low word. */
EXPORT DWORD WINAPI EDIT_DOSELECT(HWND hwnd, HDC hdc, TtyInfo *tty, int column, int row, int anchor);
EXPORT int WINAPI HIGHLIGHTTEXT(TtyInfo *tty, int column, int row, int count);
EXPORT int WINAPI RESETHIGHLIGHT(HWND hwnd, TtyInfo *tty);
EXPORT int WINAPI HIGHLIGHTOFF(HWND hwnd, TtyInfo *tty);
EXPORT int WINAPI EDIT_CLEARSELECTION(HWND hwnd, TtyInfo *tty);
/* The screen columns each cell of a row covers: 2 on a double-width or
 * double-size line, else 1 (0 for a row off the screen). */
EXPORT int WINAPI CELLSPAN(const TtyInfo *tty, int row);

/* ---- Line drawing and the installed font ------------------------------ */

/* Translation types of TRANSLATEGRAPHIC. */
#define LINEDRAW_DEC_FONT 0   /* the font has glyphs at the DEC letters */
#define LINEDRAW_PC_NORMAL 1  /* DEC letters to PC box codes; bit 0x100 normalises PC codes */
#define LINEDRAW_ASCII 2      /* DEC letters to ASCII approximations */
#define LINEDRAW_PC 3         /* DEC letters to PC box codes */
#define LINEDRAW_LAYOUT 4     /* DEC letters to the codes 128-153 */
#define LINEDRAW_PC_TO_DEC 5  /* PC codes to DEC letters */

/* The character to draw (low byte) for character ch (low byte used). */
EXPORT WORD WINAPI TRANSLATEGRAPHIC(DWORD attr, WORD ch, WORD type);
/* The DEC letter of a PC box-drawing or shade code 176-218, else 0. */
EXPORT BYTE WINAPI OEMTODEC(BYTE ch);
/* Writes decfnt.ttf and decfnt.fon into the temporary directory and adds the
 * face "Plovan LineDraw". Non-zero when it did so now; 0 when the files were
 * there already or could not be made. */
EXPORT int WINAPI INSTALLFONT(TtyInfo *tty);
/* Removes the font when this is the only terminal window. Gives 1 when it
 * did, 0 while other terminal windows run. */
EXPORT int WINAPI REMOVEFONT(TtyInfo *tty);
/* EnumWindows callback of REMOVEFONT: counts the terminal windows. */
EXPORT BOOL CALLBACK ENUMCLASSPROC(HWND hwnd, LPARAM tty);
/* The paths INSTALLFONT chose: which 0 the TrueType file, 1 the font
 * resource file. Empty before the first INSTALLFONT. */
EXPORT LPCSTR WINAPI FONTFILEPATH(int which);

WIN_END_DECLS

#endif
