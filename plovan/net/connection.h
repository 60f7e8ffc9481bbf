/* The network connection of the terminal: opening it (lookup, optional
 * SOCKS 4, connect, rlogin), its events, sending and receiving, and
 * closing it. Every call finds its state through the terminal record. */
#ifndef PLOVAN_NET_CONNECTION_H
#define PLOVAN_NET_CONNECTION_H

#include <windows.h>
#include <winsock.h>

#include <stdio.h>

#include "ttyinfo.h"

WIN_BEGIN_DECLS

/* Language string the connect command shows when the sockets are unbound. */
#define MSG_SOCKETS_UNAVAILABLE 3348

/* Texts of the connection (language library). */
#define MSG_NO_EVENTS 3139          /* WSAAsyncSelect refused */
#define MSG_FIREWALL_SILENT 3140    /* no SOCKS reply within 30 s */
#define MSG_FIREWALL_REFUSED 3154
#define MSG_HOST_NOT_FOUND 3167     /* followed by "Error (%d)" */
#define MSG_RLOGIN_NO_USER 3173
#define STATUS_CONNECT_FAILED 3303
#define STATUS_WAIT_SECONDS 3331
#define STATUS_FIREWALL_SECONDS 3334
#define STATUS_LOOKUP_ATTEMPT 3336

/* The window messages of the connection and how long the waits are. */
#define NET_SOCKET_MESSAGE (WM_USER + 100) /* 1124 */
#define NET_LOOKUP_MESSAGE (WM_USER + 101) /* 1125 */
#define NET_MASK_TELNET (FD_READ | FD_CLOSE)          /* 33 */
#define NET_MASK_RLOGIN (FD_READ | FD_OOB | FD_CLOSE) /* 37 */
#define NET_MASK_CLOSE_ONLY FD_CLOSE                  /* 32 */
#define NET_PEER_CHECK_MS 3000
#define NET_SEND_SECONDS 30
#define NET_SOCKS_SECONDS 30
#define NET_DIAL_SECONDS_DEFAULT 60
/* One read; the 2047 bytes of 16-bit Windows cost a sixth of the throughput
 * in system calls here. */
#define NET_READ_BLOCK 16376
/* Reads that are waiting already are taken together, up to this much. */
#define NET_READ_GATHER (2 * NET_READ_BLOCK)
#define NET_LOOKUP_BUFFER 1024
#define NET_LOOKUP_ATTEMPTS 6
#define NET_NAME_MAX 256

/* socks_state */
#define SOCKS_STATE_OFF 0
#define SOCKS_STATE_USE 1
#define SOCKS_STATE_AWAIT_REPLY 2
#define SOCKS_STATE_REFUSED 3

/* netCancel */
#define NET_CANCEL_NONE 0
#define NET_CANCEL_WAIT 1
#define NET_CANCEL_AND_CLOSE 2

/* lookupState */
#define LOOKUP_PENDING 0
#define LOOKUP_FOUND 1
#define LOOKUP_FAILED 2

/* What one running copy shares between its waits and its handlers. */
typedef struct NetProcess {
    int netCancel;
    int lookupState;
    int lookupError;
    HANDLE lookupHandle;
    char lookupBuffer[NET_LOOKUP_BUFFER];
    int lastSocketError;
    int sendAbort; /* a transfer abandons its send at the next idle second */
    FILE *traceFile; /* what crosses the line is dumped here; null: none */
    int rloginPort;  /* the port that means rlogin; 0: 513 (a test may run its own server) */
} NetProcess;

NetProcess *net_process(void);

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

/* Steps of the open, also used by the network tools. resolveHost: 1 found
 * (address filled, outName the official or reverse name when asked), 0
 * failed (message shown). outName holds NET_NAME_MAX bytes and may be null. */
int resolveHost(TtyInfo *tty, struct sockaddr_in *address, char *name, const char *dotted, char *outName,
                int reverse);
/* 1 connected, -1 failed, cancelled or timed out (lastSocketError says). */
int connectWithTimeout(TtyInfo *tty, SOCKET s, const struct sockaddr_in *address, int length);
/* The connected socket (also in telnet_socket), or INVALID_SOCKET. */
SOCKET connectSocket(TtyInfo *tty, const char *hostName, const char *hostAddress, int port);

/* Event 0 connected, 1 disconnected, 2 the host's request (text "%d;%d;rest"). */
int net_send_notice(TtyInfo *tty, int event, const char *text);

/* Message 1124 and 1125, and timer 9. */
void onSocketMessage(HWND window, TtyInfo *tty, int event);
void onLookupDone(TtyInfo *tty, LPARAM lParam);
void checkPeerClosed(HWND window, TtyInfo *tty);

/* -1 when no socket is open. */
int netSend(TtyInfo *tty, const BYTE *data, int length);
int netSendByte(TtyInfo *tty, BYTE byte);
/* A typed byte: IAC doubled, CR as CR NUL unless binary (telnet); as it is
 * on rlogin. */
int netSendKey(TtyInfo *tty, BYTE byte);
/* Total sent, a negative error, or 0 when cancelled or out of time. */
int netSendAll(SOCKET s, const BYTE *data, int length, int seconds);
/* Bytes received; 0 or negative when nothing came within seconds. */
int netReceive(SOCKET s, BYTE *buffer, int maximum, int seconds);
int netReceiveUrgent(SOCKET s, BYTE *buffer, int maximum, int seconds);
int netBytesAvailable(SOCKET s);
int netReadByte(TtyInfo *tty);
/* 1 read and close events (with out-of-band in rlogin mode), else close only. */
void setReadNotification(TtyInfo *tty, int on);
/* 1 while a socket is open. */
int net_is_open(TtyInfo *tty);
/* The window's rows or columns changed: NAWS for telnet, the 12-byte size
 * for rlogin once the server asked for sizes. */
void net_window_resized(TtyInfo *tty);
/* The keyboard left abort-output mode: received data is interpreted again
 * and read notification is on. */
void net_resume_input(TtyInfo *tty);
/* Timer 6 of the main window: the host fell silent after WILL BINARY. */
void net_binary_timer(TtyInfo *tty);
/* The telnet machine of the connection (allocated with the record). */
struct TelnetInfo *net_telnet(TtyInfo *tty);
/* The trace file the connection writes into (null: none); the caller
 * keeps ownership. */
void net_set_trace(TtyInfo *tty, FILE *trace);
FILE *net_trace(TtyInfo *tty);

/* Binds the sockets library for the connect sequence (silent when it is
 * missing: the open then answers -1), and releases it at exit. The _tty
 * forms take the record directly. */
void net_prepare(HWND window);
void net_release(HWND window);
void net_prepare_tty(TtyInfo *tty);
void net_release_tty(TtyInfo *tty);

WIN_END_DECLS

#endif
