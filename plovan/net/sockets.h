/* The sockets library bound at run time: "winsock.dll" is loaded the first
 * time a network connection or tool needs it, and every call goes through
 * the table of its entry points. A library that lacks any of the names is
 * refused as a whole, so no null entry is ever called. */
#ifndef PLOVAN_NET_SOCKETS_H
#define PLOVAN_NET_SOCKETS_H

#include <winsock.h>

#include "shell/settings_block.h"

#define SOCKETS_LIBRARY_NAME "winsock.dll"
/* Windows Sockets 1.1. */
#define SOCKETS_VERSION 0x0101
#define SOCKETS_NAME_COUNT 30
/* Language library string shown when WSAStartup refuses. */
#define MSG_SOCKETS_STARTUP_FAILED 3141

/* One entry per name, in the order they are looked up, with the Windows
 * Sockets 1.1 signatures. */
typedef struct SocketTable {
    int (*shutdown)(SOCKET s, int how);
    SOCKET (*socket)(int af, int type, int protocol);
    int (*setsockopt)(SOCKET s, int level, int optname, const char *optval, int optlen);
    int (*getsockname)(SOCKET s, struct sockaddr *name, int *namelen);
    int (*getpeername)(SOCKET s, struct sockaddr *name, int *namelen);
    int (*connect)(SOCKET s, const struct sockaddr *name, int namelen);
    int (*send)(SOCKET s, const char *buf, int len, int flags);
    int (*recv)(SOCKET s, char *buf, int len, int flags);
    int (*select)(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds, const struct timeval *timeout);
    unsigned long (*inet_addr)(const char *cp);
    int (*closesocket)(SOCKET s);
    int (*WSAFDIsSet)(SOCKET s, fd_set *set); /* "__WSAFDIsSet" */
    int (*WSAGetLastError)(void);
    void (*WSASetLastError)(int iError);
    int (*WSACleanup)(void);
    int (*ioctlsocket)(SOCKET s, long cmd, u_long *argp);
    int (*WSAStartup)(WORD wVersionRequired, LPWSADATA lpWSAData);
    int (*WSAAsyncSelect)(SOCKET s, HWND hWnd, u_int wMsg, long lEvent);
    struct hostent *(*gethostbyname)(const char *name);
    struct hostent *(*gethostbyaddr)(const char *addr, int len, int type);
    int (*recvfrom)(SOCKET s, char *buf, int len, int flags, struct sockaddr *from, int *fromlen);
    int (*sendto)(SOCKET s, const char *buf, int len, int flags, const struct sockaddr *to, int tolen);
    int (*WSACancelBlockingCall)(void);
    BOOL (*WSAIsBlocking)(void);
    int (*bind)(SOCKET s, const struct sockaddr *addr, int namelen);
    int (*listen)(SOCKET s, int backlog);
    SOCKET (*accept)(SOCKET s, struct sockaddr *addr, int *addrlen);
    int (*gethostname)(char *name, int namelen);
    int (*WSACancelAsyncRequest)(HANDLE hAsyncTaskHandle);
    HANDLE (*WSAAsyncGetHostByName)(HWND hWnd, u_int wMsg, const char *name, char *buf, int buflen);
} SocketTable;

/* How the last loadSockets ended. */
#define SOCKETS_LOAD_BOUND 0          /* this call bound the library */
#define SOCKETS_LOAD_ALREADY_BOUND 1  /* nothing done */
#define SOCKETS_LOAD_NO_LIBRARY 2     /* file missing or not loadable: silent */
#define SOCKETS_LOAD_MISSING_NAME 3   /* an entry point is missing: library released */
#define SOCKETS_LOAD_STARTUP_FAILED 4 /* WSAStartup refused: show MSG_SOCKETS_STARTUP_FAILED */

typedef struct SocketsLoadInfo {
    int result;                /* SOCKETS_LOAD_... */
    int startupError;          /* WSAStartup's answer when it refused */
    const char *missingName;   /* the first name that did not resolve */
} SocketsLoadInfo;

/* The table of the bound library; all entries null while unbound. */
const SocketTable *socketTable(void);
/* The names in lookup order (SOCKETS_NAME_COUNT of them). */
const char *socketName(int index);

/* Binds the library unless settings->socketsLibrary is set. Sets *telnetSocket
 * to INVALID_SOCKET first (may be null). Returns 1 when this call completed a
 * binding, else 0; info (may be null) says why. Shows no message itself. */
int loadSockets(SettingsBlock *settings, SOCKET *telnetSocket, SocketsLoadInfo *info);
/* Closes *telnetSocket first (so no notice arrives for a socket of an unloaded
 * library), then WSACleanup, frees the library, socketsLibrary := 0. */
void unloadSockets(SettingsBlock *settings, SOCKET *telnetSocket);

#endif
