// Placeholder bodies of the shell's shared routines.
#include "shell.h"

ShellProcess *shell_process(void) { static ShellProcess p; return &p; }
TtyInfo *shell_tty(HWND) { return nullptr; }
SettingsBlock *shell_settings(HWND) { return nullptr; }
EmulatorState *shell_emulator(HWND) { return nullptr; }
int shell_string(HWND, int, char *out, int size) { if (size > 0) out[0] = 0; return 0; }
int shell_message(HWND, int, const char *, UINT) { return 0; }
void showStatusText(HWND, int) {}
void showStatusTextWithName(HWND, int, const char *) {}
void showStatusFormatted(HWND, const char *, ...) {}
void terminalOutput(HWND, const BYTE *, int) {}
void terminalPrintShort(HWND, const char *, ...) {}
void terminalPrintLong(HWND, const char *, ...) {}
int pumpMessages(void) { return 0; }
int pumpKeyboardMessages(void) { return 0; }
void shell_update_scroll_bars(HWND) {}
void shell_view_live(HWND) {}
void shell_restart_no_activity(HWND) {}
void shell_set_title(HWND) {}
void shell_fit_screen(HWND) {}
void shell_apply_display(HWND) {}
LRESULT CALLBACK PLOVANPROC(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
