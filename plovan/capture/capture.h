/* Capture, printing and screen dumps as the shell calls them. */
#ifndef PLOVAN_CAPTURE_CAPTURE_H
#define PLOVAN_CAPTURE_CAPTURE_H

#include <windows.h>

WIN_BEGIN_DECLS

/* The printing and capture commands (10005-10015, 11010, 11013, 916, 310,
 * 12404, 17010-17013, 925, 926); 1 handled. */
int capture_command(HWND window, int command, LPARAM lParam);
/* Received bytes for the text receive file, when one is open. */
void capture_receive(HWND window, const BYTE *data, int length);
/* Start-up: the printer keys and LOCALPRINT; shut-down: pending print,
 * print capture, capture and screen log closed. */
void capture_startup(HWND window);
void capture_shutdown(HWND window);

WIN_END_DECLS

#endif
