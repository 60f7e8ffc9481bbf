/* Calls of this layer that Windows does not have: how other parts of the
 * system (sockets, serial ports, tools, tests) meet the one message loop.
 */
#ifndef WIN_LAYER_H
#define WIN_LAYER_H

#include "types.h"

WIN_BEGIN_DECLS

/* Events for LayerWatchFd. */
#define LAYER_FD_READ 1
#define LAYER_FD_WRITE 2
#define LAYER_FD_ERROR 4

typedef void (*LAYER_FD_CALLBACK)(int fd, unsigned events, void *context);

/* Calls back from inside GetMessage/PeekMessage (and every nested loop) while
 * the descriptor has one of the events. One watch per descriptor; a second
 * call replaces the first. Returns FALSE when the layer cannot watch it. */
BOOL LayerWatchFd(int fd, unsigned events, LAYER_FD_CALLBACK callback, void *context);
void LayerUnwatchFd(int fd);

/* The process that owns a window handle (window handles are unique across the
 * processes of a user: the process id in the high bits, a per-process index in
 * the low 16 bits, which is what Windows 3.1 puts in a message's low word). */
int LayerWindowProcess(HWND hwnd);
/* The window of this process whose handle has this low word, or NULL. */
HWND LayerWindowFromWord(WORD w);

/* Mouse input at a point of the window's client area, as the window system
 * gives it: hit-tested from the top-level window down, with activation,
 * capture, double clicks and WM_PARENTNOTIFY, then queued. msg is a client
 * mouse message (WM_MOUSEMOVE, WM_LBUTTONDOWN ...). FALSE for no window. */
BOOL LayerMouseInput(HWND hwnd, UINT msg, int x, int y, WPARAM keys);

/* 1 while the message being handled came from another process (sent or
 * posted through the layer, e.g. by wctl or another copy), 0 for this
 * process's own messages, nested sends included. A pointer or local handle
 * in such a message's parameters means nothing here and must not be used. */
BOOL LayerMessageFromOtherProcess(void);

/* Saves the window (of this or another process) as a PNG file. */
BOOL LayerSaveWindowPng(HWND hwnd, LPCSTR path);
/* Saves what the whole screen shows (under X: the root window). */
BOOL LayerSaveScreenPng(LPCSTR path);

WIN_END_DECLS

#endif
