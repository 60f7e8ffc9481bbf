/* The terminal program's shell: the process-wide values of one running copy,
 * the way every part finds its state from the main window, the message and
 * status helpers, and the terminal-output routine.
 *
 * All state lives in the six blocks allocated when the main window is
 * created; window long 0 holds the terminal record, which points at the
 * settings block and the emulator state; the settings block points at the
 * script block.
 */
#ifndef PLOVAN_SHELL_SHELL_H
#define PLOVAN_SHELL_SHELL_H

#include <windows.h>

#include "emustate.h"
#include "settings_block.h"
#include "ttyinfo.h"

WIN_BEGIN_DECLS

/* ---- Numbers the shell and its parts share ------------------------------ */

/* Window extra bytes of PlovanClass; long 0 holds the terminal record. */
#define SHELL_WINDOW_EXTRA 30
#define SHELL_ICON 331
#define SHELL_MAIN_MENU 330
#define SHELL_MOUSE_MENU "MouseMenu"
#define SHELL_EDIT_ACCELERATORS "EditAcc"
#define SHELL_LANGUAGE_DEFAULT "english.dll"
#define SHELL_EXIT_NO_LANGUAGE 255

/* The program's own messages. */
#define WM_SHELL_KEYPAD_CHAR (WM_USER + 1)  /* 1025 */
#define WM_SHELL_ACTIVATE_COPY (WM_USER + 2) /* 1026 */
#define WM_SHELL_SOCKET (WM_USER + 100)     /* 1124 */
#define WM_SHELL_LOOKUP (WM_USER + 101)     /* 1125 */
#define WM_SHELL_TOOLBAR (WM_USER + 110)    /* 1134 */
#define WM_SHELL_BUTTONBAR (WM_USER + 111)  /* 1135 */

/* Timers of the main window. */
#define TIMER_FTP_FOCUS 1
#define TIMER_QUICK_CLOSE 2
#define TIMER_WATCHED_PROGRAM 3
#define TIMER_BLINK 4
#define TIMER_TRANSFER_START 5
#define TIMER_TELNET_BINARY 6
#define TIMER_CLOCK 7
#define TIMER_NO_ACTIVITY 8
#define TIMER_PEER_CLOSED 9

/* Language strings the shell itself uses. */
#define STR_CAPTION 3016
#define STR_STATUS_CLEAR 3300

/* ---- Process-wide values ------------------------------------------------- */

typedef struct ShellProcess {
    HINSTANCE instanceHandle;
    HWND mainWindow;
    HACCEL editAccelerators;
    const char *commandLineText;
    int commandLineConnect;
    int startShowState;
    int shuttingDown;
    int clockFirstTick;
} ShellProcess;

/* The one record of this process. */
ShellProcess *shell_process(void);

/* ---- Finding the state --------------------------------------------------- */

/* The blocks of the main window; null while the window has none. */
TtyInfo *shell_tty(HWND window);
SettingsBlock *shell_settings(HWND window);
EmulatorState *shell_emulator(HWND window);

/* ---- Texts, messages and the status pane ---------------------------------- */

/* String id of the language library into out; returns the length (0 when
 * the library has no such string). */
int shell_string(HWND window, int id, char *out, int size);
/* A message box: string id with caption 3016, followed by a line break and
 * name when name is not null. icon is MB_ICONSTOP (errors) or
 * MB_ICONEXCLAMATION (warnings), plus any button flags; returns the box's
 * answer. */
int shell_message(HWND window, int id, const char *name, UINT icon);

/* The status bar's message pane (pane 6); id 3300 clears it. */
void showStatusText(HWND window, int id);
void showStatusTextWithName(HWND window, int id, const char *text);
void showStatusFormatted(HWND window, const char *format, ...);

/* ---- Terminal output ----------------------------------------------------- */

/* Bytes for the terminal: back to the live view first, then the emulator,
 * then the text receive file when one is open. */
void terminalOutput(HWND window, const BYTE *data, int length);
/* The program's own texts on the terminal: a short form (130 bytes) and a
 * long form (1,026 bytes) formatted like printf. */
void terminalPrintShort(HWND window, const char *format, ...);
void terminalPrintLong(HWND window, const char *format, ...);

/* ---- Message pumps ------------------------------------------------------- */

/* Dispatches every waiting message; 1 as soon as a quit message is met
 * (it stays queued for the main loop), 0 when the queue is empty. */
int pumpMessages(void);
/* Dispatches only the waiting keyboard messages; returns 0. */
int pumpKeyboardMessages(void);

/* ---- Layout and view ----------------------------------------------------- */

/* The scroll bars' ranges and positions from the terminal record. */
void shell_update_scroll_bars(HWND window);
/* Back to the live screen when the view is scrolled back. */
void shell_view_live(HWND window);
/* Restarts timer 8 when NOACTIVITYTIMER is set. */
void shell_restart_no_activity(HWND window);
/* Sets the window title from the entry's title text. */
void shell_set_title(HWND window);
/* Command 362: fits the screen to the client area by ScreenReSize. */
void shell_fit_screen(HWND window);
/* The display state after an entry was loaded or changed: colours,
 * fonts, screen size, scroll bars, title, repaint. */
void shell_apply_display(HWND window);

LRESULT CALLBACK PLOVANPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

WIN_END_DECLS

#endif
