/* Keyboard translation and the one sending path to the host. */
#ifndef PLOVAN_KEYBOARD_KEYS_H
#define PLOVAN_KEYBOARD_KEYS_H

#include <windows.h>

#include "emustate.h"
#include "ttyinfo.h"
#include "../shell/settings_block.h"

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

/* ---- The key table ------------------------------------------------------- */

#define KEY_COUNT 60
#define KEY_NAME_SIZE 8
#define KEY_DEFAULT_SIZE 20
#define KEY_DEFINITION_MAX 80
#define KEY_ALTERNATIVES 6

/* The program's own key codes beside the virtual-key codes. */
#define KEY_RIGHT_CTRL 171
#define KEY_KEYPAD_ENTER 213

/* The alternatives of a definition, in their order. */
#define KEY_ALT_PLAIN 0
#define KEY_ALT_SHIFT 1
#define KEY_ALT_CTRL 2
#define KEY_ALT_NUMERIC 3
#define KEY_ALT_SHIFT_CTRL 4
#define KEY_ALT_ALT 5

/* Keyboard kinds of the lookup: which application-keypad strings apply. */
#define KEY_KIND_PLAIN 0
#define KEY_KIND_PC 1 /* keypad Enter, + and - */
#define KEY_KIND_VT 2 /* those and the digits and "." */

typedef struct KeyRecord {
    char name[KEY_NAME_SIZE];
    WORD code;
    WORD defined;   /* bit 0 set: a key set defined it, no emulator adjustments */
    WORD host_sets; /* F1-F12: bits 1, 2, 4, 8: the host defined a string (plain, Shift, Alt, Alt+Shift) */
    char default_definition[KEY_DEFAULT_SIZE];
    char definition[KEY_DEFINITION_MAX + 1];
} KeyRecord;

/* The process's key table, holding the built-in definitions until a key
 * set changes them. */
KeyRecord *keys_table(void);
/* Every definition back to its built-in one. */
void keys_reset_definitions(void);
/* The record of a key code; null for a key outside the table. */
KeyRecord *keys_find(int code);

/* What the lookup needs besides the key. */
typedef struct KeyState {
    int ctrl, shift, alt;
    int numeric; /* the keypad is in numeric mode */
    int kind;    /* KEY_KIND_ */
} KeyState;

/* The definition in force for the key in caret notation, adjusted to the
 * emulator's modes (emu may be null); returns its length, or -1 when the
 * key sends nothing (not in the table, or an empty Alt alternative). An
 * empty result (0) sends one NUL. */
int keys_lookup(int code, const KeyState *state, const EmulatorState *emu, const SettingsBlock *block, char *out,
                int size);
/* Caret notation to bytes: "^x" the control character x - 64 (upper case),
 * "^?" DEL, "\x" the character x. Returns the byte count (at most size). */
int keys_decode(const char *definition, BYTE *out, int size);

/* ---- Scan-code mode -------------------------------------------------------- */

/* Columns of the PC key-code table. */
#define KEY_PC_PLAIN 0
#define KEY_PC_SHIFT 1
#define KEY_PC_CTRL 2
#define KEY_PC_ALT 3

/* The PC code of a key: the byte sent first in the high word, the second in
 * the low word, 0xFF for no byte; 0xFFFF when the key sends nothing. */
WORD keys_pc_code(int key, int extended, int column);
/* The bytes of a code (a high byte 0xE0 is preceded by 0); returns 0 to 3. */
int keys_pc_bytes(WORD code, BYTE *out);
/* Rows in the table. */
int keys_pc_rows(void);

/* ---- The sending path's seam ---------------------------------------------- */

/* Where the bytes finally go. Null members mean the program's own routines:
 * netSend, netSendKey (a typed byte: the telnet code doubles IAC and sends
 * CR as CR NUL), serial_send and terminalOutput (the local echo and the
 * loopback terminal of "LocalNet"). */
typedef struct SendHooks {
    void (*network)(HWND window, const BYTE *data, int length);
    void (*networkKey)(HWND window, BYTE c);
    void (*serial)(HWND window, const BYTE *data, int length);
    void (*terminal)(HWND window, const BYTE *data, int length);
} SendHooks;

/* Replaces the hooks (null: the program's own); returns the old ones. */
SendHooks send_set_hooks(const SendHooks *hooks);
/* Bytes to the transport exactly as given: no line editor, echo or
 * conversion (the host's own key strings). */
void sendRawToHost(HWND window, const BYTE *data, int length);

WIN_END_DECLS

#endif
