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

/* How the six blocks are had and given back; GlobalAlloc and GlobalFree
 * unless a test counts or refuses them. */
typedef HGLOBAL (*ShellBlockAlloc)(UINT flags, DWORD size);
typedef HGLOBAL (*ShellBlockFree)(HGLOBAL block);

typedef struct ShellProcess {
    HINSTANCE instanceHandle;
    HWND mainWindow;
    HACCEL editAccelerators;
    const char *commandLineText;
    int commandLineConnect;
    int startShowState;
    int shuttingDown;
    int clockFirstTick;
    int exitCode;       /* the entry point's result when start-up ends the program */
    TtyInfo *terminal;  /* the blocks, also after the window is gone */
    ShellBlockAlloc blockAlloc;
    ShellBlockFree blockFree;
    int sizing; /* inside the size message's own DOSIZE */
} ShellProcess;

/* The one record of this process. */
ShellProcess *shell_process(void);

/* ---- Entry, blocks, start-up and shut-down -------------------------------- */

/* Extra numbers of start-up and shut-down. */
#define SHELL_CLASS "PlovanClass"
#define SHELL_TITLE "Plovan"
#define SHELL_FTP_SERVER_CLASS "ftpdClass"
#define SHELL_BLOCK_FLAGS (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define SHELL_BLOCKS 6
#define STARTUP_OK 1
#define STARTUP_STOPPED 0
#define STARTUP_REFUSED (-1)
#define STARTUP_NO_LANGUAGE (-2) /* the program ends with SHELL_EXIT_NO_LANGUAGE */
#define MSG_NO_WINDOWS_DIRECTORY 3347
#define MSG_CLOSE_CONNECTED 3122
#define MSG_CLOSE_QUESTION 3123
#define MSG_CLOSE_REFUSED 3126
#define STR_STATUS_SERIAL 3201
#define STR_STATUS_NETWORK 3200
#define STR_STATUS_LOST 3158
#define STR_STATUS_NO_MEMORY 3304
#define STR_EDIT_COPY_KEYS 3650
#define STR_EDIT_PASTE_KEYS 3651
#define STR_EDIT_COPY 3652
#define STR_EDIT_PASTE 3653

/* Registers PlovanClass (1) or fails (0). */
int shell_register_class(HINSTANCE instance);
/* Creates the main window (start-up runs inside) and shows it by the show
 * state rule; 0 when it could not be made. */
HWND shell_create_main_window(HINSTANCE instance, int showState);
/* The six blocks in their order, linked to each other; the terminal record,
 * or null with every block already had given back. */
TtyInfo *shell_alloc_blocks(void);
/* Gives the blocks back in the release order; the record may be null. */
void shell_free_blocks(TtyInfo *tty);
/* The start-up sequence: STARTUP_OK, _STOPPED, _REFUSED, _NO_LANGUAGE. */
int shell_startup(HWND window, TtyInfo *tty, SettingsBlock *block);
/* The shut-down sequence; sets shuttingDown and returns 1. */
int shell_shutdown(HWND window, TtyInfo *tty, SettingsBlock *block);
/* The message loop: returns the quit message's wParam, or 0 when the
 * program stops because it is shutting down or the window has no blocks. */
int shell_message_loop(void);
/* Everything the entry point does after its arguments are kept. */
int shell_run(HINSTANCE instance, const char *commandLine, int showState);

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

/* The language string of an emulation's name (3210-3226); 0 for a code
 * that has none. */
int shell_emulation_string(int emulation);
/* The emulations the directory offers, in its order. */
int shell_emulation_count(void);
int shell_emulation_code(int index);
/* The terminal type the host is told ("vt102"); "" for an unknown code. */
const char *shell_emulation_term_name(int emulation);
/* The emulator's emulation_name and term_name for tty->emulation. */
void shell_set_emulation_names(HWND window);
/* Panes 3 and 4: the entry's emulation name and connection kind. */
void shell_show_emulation(HWND window);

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
/* Its two halves: what the entry sets (title, colours, screen size, the
 * emulator's blank screen while offline), then fonts, scroll bars and the
 * window's place. */
void shell_display_from_entry(HWND window);
void shell_display_show(HWND window);

/* ---- Timers, clock and mouse ---------------------------------------------- */

/* Clock modes (the entry's TIME). */
#define CLOCK_TIME_OF_DAY 0
#define CLOCK_SINCE_START 1
#define CLOCK_NONE 2
#define CLOCK_FIRST_PERIOD 2000
#define CLOCK_PERIOD 15000
#define CLOCK_TRANSFER_PERIOD 60000
#define CLOCK_TEXT_SIZE 16

/* The clock text for mode at now (seconds); local is the time of day's
 * hours and minutes. Empty for CLOCK_NONE. Returns the length. */
int shell_clock_text(int mode, DWORD now, DWORD start, int localHour, int localMinute, char *out, int size);
/* Timers 1 to 9 of the main window. */
void shell_timer(HWND window, UINT id);
/* Text sent for a click at client (x, y) with LMC 2. */
int shell_click_text(const TtyInfo *tty, int x, int y, char *out, int size);

/* A DEC locator report ("\033[event;buttons;row;column&w") for a client
 * point by the emulator's locator settings; empty when the host did not
 * ask for this event. shell_locator_report sends it (event 1 answers the
 * host's request for the position, command 935). */
int shell_locator_text(const TtyInfo *tty, int event, int buttons, int x, int y, char *out, int size);
void shell_locator_report(HWND window, int event, int buttons, int x, int y);

/* Mouse messages of the main window (WM_MOUSEMOVE ... WM_MBUTTONUP). */
LRESULT shell_mouse(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* WM_VSCROLL and WM_HSCROLL. */
void shell_scroll(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* The fonts of the screen font description: screen and line-drawing fonts,
 * then the window sized to fit them. */
void shell_make_fonts(HWND window);

/* A wait that dispatches messages (a network open, a trace replay) runs
 * between these two. A close that comes meanwhile is kept and posted again
 * when the outermost wait ends, so the window and its blocks are never
 * destroyed under the waiting code. */
void shell_begin_wait(HWND window);
void shell_end_wait(HWND window);
/* 1 while a close is waiting for the wait to end: the wait should stop. */
int shell_close_pending(HWND window);

LRESULT CALLBACK PLOVANPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

WIN_END_DECLS

#endif
