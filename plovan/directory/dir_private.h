/* What the directory's files share: the numbers of its dialogs, its
 * messages, the routes to the other parts (replaceable, so that tests can
 * watch them) and small helpers. */
#ifndef PLOVAN_DIRECTORY_DIR_PRIVATE_H
#define PLOVAN_DIRECTORY_DIR_PRIVATE_H

#include <windows.h>

#include "directory/settings.h"
#include "ttyinfo.h"

WIN_BEGIN_DECLS

/* ---- Messages and status texts ------------------------------------------- */
#define MSG_TAPI_MODEM_TEST 3120
#define MSG_NAME_LEADING_SPACE 3121
#define MSG_QUICK_REFUSES 3126
#define MSG_FILE_NOT_OPENED 3136
#define MSG_ENTRY_PROTECTED 3161
#define MSG_CHANGE_WHILE_CONNECTED 3339
#define MSG_NETWORK_SETUP_FAILED 3348
#define STR_QUICK_CONNECT_PROMPT 3354
#define STR_PHONE_BOOK_FILE 3691
#define STR_HELP_DIRECTORY "Directory Maintenance"
#define STATUS_CLEAR 3300
#define STATUS_SCRIPT_FAILED 3301
#define STATUS_SCRIPT_RUNNING 3302
#define STATUS_CONNECT_FAILED 3303
#define STATUS_CONNECTING 3323
#define STR_LABEL_NETWORK_FIRST 3400 /* 3400-3402 */
#define STR_LABEL_SERIAL_FIRST 3403  /* 3403-3405 */

/* ---- The directory dialog ------------------------------------------------- */
#define IDC_DIR_LIST 501
#define IDC_DIR_NAME 502
#define IDC_DIR_PHONE 503
#define IDC_DIR_BAUD 505
#define IDC_DIR_PARITY 506
#define IDC_DIR_DATABITS 507
#define IDC_DIR_STOPBITS 508
#define IDC_DIR_PORT_SUFFIX 509
#define IDC_DIR_PINFLAG 510
#define IDC_DIR_ADD 511
#define IDC_DIR_CHANGE 512
#define IDC_DIR_DELETE 513
#define IDC_DIR_PORT_SETTINGS 514
#define IDC_DIR_MAPPING 517
#define IDC_DIR_EMULATION 518
#define IDC_DIR_NETWORK 519
#define IDC_DIR_SERIAL 520
#define IDC_DIR_SCRIPT 521
#define IDC_DIR_KEYS 522
#define IDC_DIR_LABEL_PHONE 523
#define IDC_DIR_LABEL_PORT 524
#define IDC_DIR_HELP 525
#define IDC_DIR_GROUP_KIND 527
#define IDC_DIR_LABEL_PIN 528
#define IDC_DIR_DISPLAY 531
#define IDC_DIR_CONNECT 534
#define IDC_DIR_FONT 535
#define IDC_DIR_COLOURS 536
#define IDC_DIR_LABEL_EMULATION 537
#define IDC_DIR_GROUP_KINDS 538

#define DIR_TEMPLATE "PHONEDIR"
#define DIR_KEYS_DEFAULT "DEFAULT"
#define DIR_KEYS_SECTION_PREFIX "KEYS-"
#define DIR_SCROLL_AHEAD 5
#define DIR_LIST_FG_DEFAULT RGB(0, 255, 0)
#define DIR_LIST_BG_DEFAULT RGB(0, 0, 0)
#define DIR_CONTROL_GREY RGB(192, 192, 192)
#define DIR_PORT_DIGITS 5
#define DIR_DEFAULT_TELNET_PORT 23

/* Modes of storing the dialog's fields. */
#define STORE_CHANGE 0
#define STORE_CONNECT 1
#define STORE_ADD 2

/* ---- The phone book and the prompts --------------------------------------- */
#define BOOK_TEMPLATE "EPHONEBOOK"
#define IDC_BOOK_EDIT 592
#define IDC_BOOK_LIST 593
#define IDC_BOOK_HOSTS 594
#define BOOK_HOST_FILE "host.txt"
#define BOOK_TEXT_WIDTH 54
#define BOOK_LINE_MAX 255
#define PROTECT_BOOK_ONLY 2

#define REPLY_TEMPLATE "GETREPLY"
#define QLOGIN_TEMPLATE "QLOGIN"
#define IDC_REPLY_EDIT 784
#define IDC_QLOGIN_EDIT 4011
#define IDC_QLOGIN_NO_SCRIPT 4010
#define REPLY_PASSWORD_MARK "******"

/* QUICK bits of an entry. */
#define QUICK_CLOSE_AFTER 1
#define QUICK_NO_DISCONNECT 2

/* ---- Routes to the other parts --------------------------------------------- */

/* Every call the directory makes into the shell and the transports that a
 * test wants to see or cannot have for real. Defaults are the real ones. */
typedef struct DirectoryRoutes {
    TtyInfo *(*tty)(HWND window);
    int (*message)(HWND window, int id, const char *name, UINT icon);
    void (*status)(HWND window, int id, const char *name); /* name may be null */
    void (*applyDisplay)(HWND window);
    void (*setTitle)(HWND window);
    int (*startCopy)(HWND window, const char *commandLine);
    int (*openNetwork)(HWND window, TtyInfo *tty, const char *hostName, const char *hostAddress, int port);
    void (*help)(HWND window, const char *topic);
    /* The status bar's connection picture: 1 connected, 0 not. */
    void (*connectedPicture)(HWND window, int connected);
} DirectoryRoutes;

/* The process's one record of routes. */
DirectoryRoutes *directory_routes(void);
/* Back to the real routes. */
void directory_routes_reset(void);

/* ---- Helpers ---------------------------------------------------------------- */

/* The blocks of the main window; 0 when it has none. */
int dir_blocks(HWND window, TtyInfo **tty, SettingsBlock **block);
/* A string of the language library; "" when it has none. */
int dir_string(const SettingsBlock *block, int id, char *out, int size);
int dir_error(HWND window, int id, const char *name);
void dir_status(HWND window, int id, const char *name);

/* [Phone Directory] ForegroundColor and BackgroundColor into the block. */
void dir_read_list_colours(SettingsBlock *block);

/* A connection is open or being opened. */
int dir_connected(const TtyInfo *tty);

/* ---- Pure parts --------------------------------------------------------------- */

/* The dial string: empty when phone is empty; else prefix, phone and the
 * suffix, with every "P" of the suffix replaced by the PIN when pinFlag is
 * set and the PIN is not empty. Returns the length, or -1 (and "" in out)
 * when it does not fit. */
int directory_dial_string(const char *prefix, const char *phone, const char *suffix, int pinFlag,
                          const char *pin, char *out, int size);

/* Entry names of a settings file's text: the sections after the line
 * "[Phone Directory]", each cut at its last "]". The callback gets each
 * name in file order. Returns the count. */
typedef void (*DirNameProc)(void *context, const char *name);
int directory_list_names(const char *text, DirNameProc proc, void *context);
/* The key set names: the names of the sections "[KEYS-name]". */
int directory_list_key_sets(const char *text, DirNameProc proc, void *context);
/* A whole text file into a new buffer (free() it); null when it cannot be
 * read. */
char *dir_read_text(const char *path);

/* The command line of another copy: the settings file this copy uses goes
 * first as "-i", so that the copy finds the same entries (left out when
 * the command line could not carry it). Returns the length, or -1 when it
 * does not fit size. */
#define COPY_LINE_MAX 255
int directory_copy_line(const char *settingsFile, const char *commandLine, char *out, int size);

/* A phone book line split: the display text is the first 54 characters,
 * the host the rest from the 55th on, after trailing blanks and CRs are
 * dropped. */
void directory_book_line(const char *line, char *text, int textSize, char *host, int hostSize);

/* The entry's emulation codes in the order the combo box lists them, and the
 * language string of each; 0 ends the table. */

/* Connecting: the connect sequence alone (1 open, 0 failed). */
int directory_connect_sequence(HWND window, TtyInfo *tty, SettingsBlock *block);
/* The quick-connect text taken as a command line and connected. */
void directory_quick_connect_text(HWND window, const char *text, int noScript, int newCopy);

/* The dialog procedures. */
BOOL CALLBACK PHONEDIRDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK BBSDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK REPLYDLG(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK REPLYDLG1(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);

WIN_END_DECLS

#endif
