/* The running copies of the program: the Window pop-up that lists them and
 * bringing one to the front. */
#ifndef PLOVAN_DESKTOP_COPIES_H
#define PLOVAN_DESKTOP_COPIES_H

#include <windows.h>

WIN_BEGIN_DECLS

#define COPIES_COMMAND_BASE 15500

/* Rebuilds the Window pop-up from the windows of class PlovanClass and the
 * block's copyWindows/copyCommands; returns this copy's number (1-based). */
int copies_list(HWND window);
/* Command 15500 + n, and emulator request 936 (copy n 1..12). */
void copies_bring_to_front(HWND window, int index);
void copies_activate_number(HWND window, int number);

WIN_END_DECLS

#endif
