/* The command dispatcher of the main window: every menu item, accelerator,
 * bar button and internal request arrives as a command number. */
#ifndef PLOVAN_SHELL_COMMANDS_H
#define PLOVAN_SHELL_COMMANDS_H

#include <windows.h>

WIN_BEGIN_DECLS

/* Command numbers used by more than one part. */
#define CMD_CONNECT 305
#define CMD_FTP_SERVER_NOTICE 301
#define CMD_MODEM_LIST 338
#define CMD_QUICK_CONNECT 347
#define CMD_HELP_TOPIC 349
#define CMD_FIT_SCREEN 362
#define CMD_SETUP_NOTEBOOK 313
#define CMD_CLEAR_STATUS 308
#define CMD_HOLD_SCREEN 309
#define CMD_CONNECT_OR_COPY 10000
#define CMD_DISCONNECT 10001
#define CMD_DIRECTORY 10002
#define CMD_PRINTER_OFF 10014
#define CMD_SMART_PRINT 10007
#define CMD_CLOSE 10017
#define CMD_COPY 11001
#define CMD_PASTE 11002
#define CMD_KEYBOARD_MARK 11017
#define CMD_TRACE_FILE 12501
#define CMD_SMART_BUTTONS 12005
#define CMD_FTP_SERVER 12403
#define CMD_WINDOW_FIRST 15500
#define CMD_WINDOW_LAST 15549
#define CMD_EMULATOR_FIRST 920
#define CMD_EMULATOR_LAST 949
#define CMD_TRANSFER_FIRST 900
#define CMD_TRANSFER_LAST 918

/* 1 handled, 0 unknown (the caller then does the default handling). */
int shell_dispatch(HWND window, int command, LPARAM lParam);

WIN_END_DECLS

#endif
