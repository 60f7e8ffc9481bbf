/* The running copies of the program: the Window pop-up that lists them and
 * bringing one to the front. */
#ifndef PLOVAN_DESKTOP_COPIES_H
#define PLOVAN_DESKTOP_COPIES_H

#include <windows.h>

WIN_BEGIN_DECLS

#define COPIES_COMMAND_BASE 15500
/* The dispatcher's window range holds 50 commands. */
#define COPIES_LISTED_MAX 50
/* Copies the host can activate by number. */
#define COPIES_HOST_MAX 12
#define COPIES_CLASS "PlovanClass"

/* Rebuilds the Window pop-up from the windows of class PlovanClass and the
 * block's copyWindows/copyCommands; returns this copy's number (1-based),
 * which also becomes the block's copyNumber. */
int copies_list(HWND window);
/* The same without redrawing the menu bar (noRedraw 1); returns copyCount. */
int copies_relist(HWND window, int noRedraw);
/* Command 15500 + n, and emulator request 936 (copy n 1..12). */
void copies_bring_to_front(HWND window, int index);
void copies_activate_number(HWND window, int number);
/* Sends the command to every main window of class PlovanClass, this one
 * included, and waits for each to handle it. */
void copies_tell_all(int command, LPARAM parameter);

WIN_END_DECLS

#endif
