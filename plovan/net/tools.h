/* The network commands of the menu: the finger, lookup and own-address
 * dialogs, the trace file and its replay, break and interrupt on telnet,
 * and typing this machine's address. */
#ifndef PLOVAN_NET_TOOLS_H
#define PLOVAN_NET_TOOLS_H

#include <windows.h>

#include "ttyinfo.h"

WIN_BEGIN_DECLS

#define CMD_SEND_BREAK_SHORT 11006
#define CMD_SEND_BREAK_LONG 11007
#define CMD_SEND_INTERRUPT 11008
#define CMD_TYPE_OWN_ADDRESS 11015
#define CMD_TYPE_FTP_ADDRESS 11016
#define CMD_FINGER 12400
#define CMD_RESOLVE 12401
#define CMD_WHO 12402
#define CMD_TRACE_REPLAY 12502

/* Dialog items of RESOLVE, FINGER and WHO. */
#define IDC_NET_ADDRESS 670
#define IDC_NET_NAME 671 /* the query combo box in FINGER */
#define IDC_NET_CLEAR 672
#define IDC_NET_INFO1 673
#define IDC_NET_INFO2 674
#define IDC_NET_STATUS 675
#define IDC_FINGER_RESULT 677
#define IDC_FINGER_STOP 678
#define IDC_FINGER_COPY 679
#define IDC_FINGER_PASTE 680
#define IDC_FINGER_ADD 681
#define IDC_FINGER_REMOVE 682
#define IDC_WHO_COPY_NAME 683
#define IDC_WHO_COPY_ADDRESS 684

#define FINGER_PORT 79
#define FINGER_HISTORY_MAX 99
#define FINGER_RESULT_SIZE 32000
#define FINGER_RESULT_LIMIT 31400
#define FINGER_PIECE 254

/* Strings of the tools. */
#define STR_TRACE_TITLE 3000
#define STR_TRACE_FILTER 341
#define STR_REPLAY_FILTER 346
#define MSG_FILE_NOT_OPENED 3136
#define MSG_NO_MEMORY 3155
#define STATUS_FINGER_FAILED 3311
#define STATUS_REPLAY_LINES 3321
#define STATUS_NO_OWN_ADDRESS 3335
#define STATUS_FINGER_NO_SOCKET 3341
#define STATUS_FINGER_NO_HOST 3342
#define STATUS_FINGER_RECEIVING 3343
#define STATUS_FINGER_FORM 3406
#define STATUS_FINGER_QUERYING 3407
#define STATUS_FINGER_TOO_LONG 3408
#define STATUS_FINGER_NOT_SENT 3409

/* Commands 12400-12402, 12501, 12502, 11006-11008 (network connections),
 * 11015, 11016; 1 handled, 0 not (11006-11008 on a serial line are the
 * serial part's). */
int net_command(HWND window, int command, LPARAM lParam);

/* The trace file: 1 opened (created new as text), 0 it could not be. */
int net_trace_open(TtyInfo *tty, const char *path);
void net_trace_close(TtyInfo *tty);
/* Replays the received lines of a trace file into the terminal; the count
 * of lines replayed, or -1 when the file could not be opened (shown). */
int net_trace_replay(HWND window, TtyInfo *tty, const char *path);
/* Types the own end's address of the connection with the printf form
 * (four %d). 1 typed, 0 not available (status 3335 shown). */
int typeOwnAddress(HWND window, TtyInfo *tty, const char *form);
/* This machine's name and dotted address (NET_NAME_MAX bytes each). */
void ownNameAndAddress(TtyInfo *tty, char *name, char *address);
/* The finger query "user@host" into the dialog's items; 1 when made. */
int fingerQuery(HWND dialog, TtyInfo *tty, const char *query);
/* 0 or above after a query; -1 host not found, -2 no socket, -3 no
 * connection, -4 no memory. */
int finger(TtyInfo *tty, HWND dialog, const char *user, const char *host);
/* The port finger connects to (FINGER_PORT; 0 restores it). */
void net_set_finger_port(int port);
/* The dialogs of 12400-12402 (the result of DialogBoxParam). */
int net_show_finger(HWND window, TtyInfo *tty);
int net_show_resolve(HWND window, TtyInfo *tty);
int net_show_who(HWND window, TtyInfo *tty);

WIN_END_DECLS

#endif
