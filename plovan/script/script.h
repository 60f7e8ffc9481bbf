/* The login-script engine's record (one of the six blocks) and its entry
 * points as the connect sequence and the commands call them. */
#ifndef PLOVAN_SCRIPT_SCRIPT_H
#define PLOVAN_SCRIPT_SCRIPT_H

#include <stdio.h>
#include <windows.h>

#include "ttyinfo.h"

WIN_BEGIN_DECLS

#define SCRIPT_LINE 256
#define SCRIPT_TEXT 256
#define SCRIPT_DIAL_TARGET 80

/* Results of runScript. */
#define SCRIPT_NO_FILE (-2)
#define SCRIPT_STOPPED (-1)
#define SCRIPT_ENDED 1
#define SCRIPT_ONLINE 2

/* Kinds for prepareScript. */
#define SCRIPT_SERIAL 1
#define SCRIPT_NETWORK 2

typedef struct ScriptBlock {
    FILE *script_file;
    SHORT exec_show;
    SHORT loop_count;
    SHORT go_online;
    SHORT escapes_on;
    SHORT stop_requested;
    SHORT expect_timeout;
    SHORT trace_on;
    SHORT echo_on;
    SHORT if_state;
    SHORT expect_match;
    SHORT negate;
    SHORT linked;
    SHORT status_kept;
    SHORT token_has_nul;
    char dial_target[SCRIPT_DIAL_TARGET];
    char line[SCRIPT_LINE];
    char *token_cursor;
    char captured_address[SCRIPT_TEXT];
    char script_user[SCRIPT_TEXT];
    char script_password[SCRIPT_TEXT];
    char script_domain[SCRIPT_TEXT];
    char exec_command[SCRIPT_TEXT];
} ScriptBlock;

void prepareScript(TtyInfo *tty, int kind);
int runScript(TtyInfo *tty, const char *path, const char *dialTarget);

WIN_END_DECLS

#endif
