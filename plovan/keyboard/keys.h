/* Keyboard translation and the one sending path to the host. */
#ifndef PLOVAN_KEYBOARD_KEYS_H
#define PLOVAN_KEYBOARD_KEYS_H

#include <windows.h>

WIN_BEGIN_DECLS

/* WM_KEYDOWN, WM_SYSKEYDOWN (keyDown 1) and WM_CHAR (keyDown 0); the key-up
 * of Print Screen comes as a key-down. 0: the caller does the default
 * handling. */
int keys_handle(HWND window, WPARAM key, LPARAM keyData, int keyDown);
/* WM_SYSKEYUP and WM_SYSCHAR: 1 when they are swallowed. */
int keys_swallow_system(HWND window);

/* Bytes for the host as if typed: the line editor, local echo, then the
 * serial port, the network connection, or the local terminal of
 * "LocalNet". length 0 sends one NUL. */
void sendToHost(HWND window, const BYTE *data, int length);
/* One typed character (the single-character path). */
void sendCharToHost(HWND window, BYTE c);
/* Caret notation ("^M", "^[[A", "\\|") decoded and sent. */
void sendDefinition(HWND window, const char *definition);

WIN_END_DECLS

#endif
