#include "keyboard/keys.h"

int keys_handle(HWND, WPARAM, LPARAM, int) { return 0; }
int keys_swallow_system(HWND) { return 0; }
void sendToHost(HWND, const BYTE *, int) {}
void sendCharToHost(HWND, BYTE) {}
void sendDefinition(HWND, const char *) {}
