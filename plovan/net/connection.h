/* The network connection of the terminal: opening it (lookup, optional
 * SOCKS 4, connect, rlogin), its events, sending and receiving, and
 * closing it. Every call finds its state through the terminal record. */
#ifndef PLOVAN_NET_CONNECTION_H
#define PLOVAN_NET_CONNECTION_H

#include <windows.h>

#include "ttyinfo.h"

WIN_BEGIN_DECLS

/* Language string the connect command shows when the sockets are unbound. */
#define MSG_SOCKETS_UNAVAILABLE 3348

/* -1 the sockets are not bound, 0 failed or cancelled (already shown),
 * positive: open, negotiation may begin. */
int openTelnetConnection(HWND window, TtyInfo *tty, const char *hostName, const char *hostAddress, int port);
void closeTelnetSocket(TtyInfo *tty);
/* The disconnect routine's close: the socket and the connection notice. */
void disconnectTelnet(TtyInfo *tty);
/* 1: the pending open gives up at its next wait; 0: clear. */
void cancelNetworkWait(int mode);
/* The window closes while an open still runs. */
void cancelNetworkWaitAndClose(void);

/* Message 1124 and 1125, and timer 9. */
void onSocketMessage(HWND window, TtyInfo *tty, int event);
void onLookupDone(TtyInfo *tty, LPARAM lParam);
void checkPeerClosed(HWND window, TtyInfo *tty);

/* -1 when no socket is open. */
int netSend(TtyInfo *tty, const BYTE *data, int length);
int netReadByte(TtyInfo *tty);
/* 1 read and close events (with out-of-band in rlogin mode), else close only. */
void setReadNotification(TtyInfo *tty, int on);

/* Binds the sockets library for the connect sequence (silent when it is
 * missing: the open then answers -1), and releases it at exit. */
void net_prepare(HWND window);
void net_release(HWND window);

WIN_END_DECLS

#endif
