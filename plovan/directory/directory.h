/* The phone directory: the directory dialog, connecting and disconnecting,
 * quick connect, the electronic phone book and the two prompt dialogs. */
#ifndef PLOVAN_DIRECTORY_DIRECTORY_H
#define PLOVAN_DIRECTORY_DIRECTORY_H

#include <windows.h>

WIN_BEGIN_DECLS

#define DIRECTORY_LOCAL_ENTRY "LocalNet"
#define DIRECTORY_MODEM_TEST "Modem Test"
#define DIRECTORY_SECTION "Phone Directory"

/* Results of directory_open. */
#define DIRECTORY_CANCELLED 0
#define DIRECTORY_CLOSED 1
#define DIRECTORY_CONNECT 2

/* Command 10002: the dialog and what follows it (title, fonts, bars);
 * DIRECTORY_CONNECT means the caller posts command 305. */
int directory_open(HWND window);
/* Command 305 (and 10000 while offline). */
void directory_connect(HWND window);
/* Command 10001: refused (message 3126) while the entry's QUICK has bit 2
 * set. */
void directory_disconnect(HWND window);
/* The line or socket went away: the same close without that refusal, since
 * there is nothing left to keep open. */
void directory_connection_lost(HWND window);
/* Shut-down: abandons a pending open, else closes an open connection. */
void directory_close_for_exit(HWND window);
/* Command 347 (newCopy 0) and 15001 (newCopy 1: a new copy when online). */
void directory_quick_connect(HWND window, int newCopy);
/* Command 10003. */
void directory_phone_book(HWND window);

/* The prompt dialogs; the answer goes to the settings block's replyText.
 * 1 OK, 0 cancelled. */
int directory_reply_prompt(HWND window, const char *prompt, const char *initial);
int directory_quick_login_prompt(HWND window, const char *prompt);
/* Same with the prompt given as a language string. */
int directory_reply_prompt_id(HWND window, int promptId, const char *initial);

/* Starts a new copy of the program with this command line. */
int directory_start_copy(HWND window, const char *commandLine);

WIN_END_DECLS

#endif
