/* The network commands of the menu: the finger, lookup and own-address
 * dialogs, the trace file and its replay, break and interrupt on telnet,
 * and typing this machine's address. */
#ifndef PLOVAN_NET_TOOLS_H
#define PLOVAN_NET_TOOLS_H

#include <windows.h>

WIN_BEGIN_DECLS

/* Commands 12400-12402, 12501, 12502, 11006-11008 (network entries),
 * 11015, 11016; 1 handled. */
int net_command(HWND window, int command, LPARAM lParam);

WIN_END_DECLS

#endif
