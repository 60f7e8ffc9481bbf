/* The command line of the terminal program and the limit on running copies.
 *
 * Nothing here shows a window itself: a message the user must see goes
 * through the caller's callback, so the parser runs the same in tests.
 */
#ifndef PLOVAN_SHELL_CMDLINE_H
#define PLOVAN_SHELL_CMDLINE_H

#include "settings_block.h"

WIN_BEGIN_DECLS

/* Language string shown (as an error) for a command line that cannot be
 * taken: an unknown option, or a value too long for its field. */
#define CMDLINE_MSG_BAD_OPTION 3145

/* Results of cmdline_parse (the shell's commandLineConnect). */
#define CMDLINE_CONNECT 1
#define CMDLINE_NO_CONNECT 0

#define CMDLINE_URL_PREFIX "telnet://"
#define CMDLINE_SCHEME_PREFIX "telnet:"

/* The window class every copy's main window has. */
#define PLOVAN_WINDOW_CLASS "PlovanClass"

/* Results of instances_check. */
#define INSTANCES_ALLOWED 1
#define INSTANCES_REFUSED (-1)

typedef void (*CmdlineMessageProc)(void *context, int stringId);

/* Parses the command line into the block and through the settings store:
 * a connection file (".sh"), or the options -c -s -i -t -q and the host and
 * port. Returns CMDLINE_CONNECT, or CMDLINE_NO_CONNECT with nothing written
 * after the callback was given CMDLINE_MSG_BAD_OPTION. Text that came as a
 * telnet link names a host and port only. show may be null. */
int cmdline_parse(SettingsBlock *block, const char *text, CmdlineMessageProc show, void *context);

/* The top-level windows of class PlovanClass of every running copy, this
 * copy's own included; not held at the 99 the Window menu lists, so that a
 * limit still applies beyond it. */
int instances_count(void);

/* INSTANCES_REFUSED when MAXINSTANCE is present and smaller than count. */
int instances_check(const SettingsBlock *block, int count);

WIN_END_DECLS

#endif
