// Capture and printing until they are built: the commands are taken and do
// nothing, so no menu item falls through to the default handling.
#include "capture/capture.h"

int capture_command(HWND, int, LPARAM) { return 1; }
void capture_receive(HWND, const BYTE *, int) {}
void capture_startup(HWND) {}
void capture_shutdown(HWND) {}
