/* The calls the emulator makes into the display library QRXVIDEO (imported
 * by name). QRXVIDEO defines them; its own header may declare them again with
 * these same signatures. */
#ifndef PLOVAN_COMMON_QRXVIDEO_CALLS_H
#define PLOVAN_COMMON_QRXVIDEO_CALLS_H

#include "ttyinfo.h"

WIN_BEGIN_DECLS

/* Shows (on != 0) or hides the caret. */
EXPORT int WINAPI TOGGLECURSOR(TtyInfo *tty, int on);
/* Repaints the cells [first_row, end_row) x [first_col, end_col). */
EXPORT int WINAPI DOREFRESH(TtyInfo *tty, int first_row, int end_row, int first_col, int end_col);
/* Stores one cell at the caret cell and draws it. */
EXPORT int WINAPI WRITESCREEN(int character, DWORD attr, TtyInfo *tty);
/* Blanks the window and fills the whole buffer with the blank attribute. */
EXPORT int WINAPI CLEARTHESCREEN(TtyInfo *tty);

WIN_END_DECLS

#endif
