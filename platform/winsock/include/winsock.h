/* Windows Sockets 1.1 ("winsock.dll"): types, constants and calls.
 *
 * Values are the documented Windows Sockets 1.1 ones. Records keep the
 * Windows layout: sockaddr_in is 16 bytes, in_addr 4, hostent and servent
 * have their 16-bit fields (h_addrtype, h_length, s_port).
 *
 * A socket handle is the descriptor of the POSIX socket itself: select and
 * the message loop's descriptor watch work on it directly, and it stays a
 * small number, so a 16-bit field holds it (socket() refuses descriptors of
 * 0xFFFF and above). The library keeps its own table of the sockets it made:
 * any other number, a closed one included, is WSAENOTSOCK.
 *
 * ELF has one name space for the whole process, and socket, connect, send,
 * select ... are also the C library's. So the Berkeley-style calls are linked
 * under the names "win_<name>" (the asm labels below); GetProcAddress finds
 * them by their Windows names. A file that includes this header must not
 * include the POSIX socket headers (<sys/socket.h>, <netinet/in.h>,
 * <netdb.h>, <arpa/inet.h>). Two names meet the C library's declarations
 * that <stdlib.h> and <unistd.h> bring anyway, and are overloads of them in
 * C++: select (our fd_set; a call with only null sets is ambiguous, pass
 * (fd_set *)NULL) and gethostname (an int length is ours, a size_t length
 * the C library's).
 *
 * Tests: when the environment variable PLOVAN_WINSOCK_FAIL holds a number,
 * WSAStartup fails with that number as its result (e.g. 10091,
 * WSASYSNOTREADY) and starts nothing.
 */
#ifndef PLOVAN_WINSOCK_H
#define PLOVAN_WINSOCK_H

#include <windows.h>

/* The C library's select header comes in through <stdlib.h> anyway; take it
 * first, then replace its fd_set macros by the Windows ones. struct timeval
 * is the C library's (two longs, as in Windows). */
#include <sys/select.h>

#if defined(_SYS_SOCKET_H) || defined(_NETINET_IN_H) || defined(_NETDB_H)
#error "winsock.h and the POSIX socket headers cannot be used in one file"
#endif

typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
typedef unsigned long u_long;

typedef u_int SOCKET;
#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

/* ---- fd_set: a count and an array, as Windows has it --------------------- */

#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE 64
#define fd_set winsock_fd_set
typedef struct winsock_fd_set {
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
} winsock_fd_set;

WIN_BEGIN_DECLS
EXPORT int __WSAFDIsSet(SOCKET s, fd_set FAR *set);
WIN_END_DECLS

static inline void winsock_fd_clr(SOCKET s, fd_set *set)
{
    for (u_int i = 0; i < set->fd_count; i++) {
        if (set->fd_array[i] != s)
            continue;
        for (; i + 1 < set->fd_count; i++)
            set->fd_array[i] = set->fd_array[i + 1];
        set->fd_count--;
        return;
    }
}

/* Windows 1.1 adds without looking for a duplicate; a full set stays full. */
static inline void winsock_fd_set_add(SOCKET s, fd_set *set)
{
    if (set->fd_count < FD_SETSIZE)
        set->fd_array[set->fd_count++] = s;
}

#define FD_CLR(fd, set) winsock_fd_clr((SOCKET)(fd), (set))
#define FD_SET(fd, set) winsock_fd_set_add((SOCKET)(fd), (set))
#define FD_ZERO(set) (((fd_set FAR *)(set))->fd_count = 0)
#define FD_ISSET(fd, set) __WSAFDIsSet((SOCKET)(fd), (fd_set FAR *)(set))

#ifndef timerisset
#define timerisset(tvp) ((tvp)->tv_sec || (tvp)->tv_usec)
#endif

/* ---- ioctlsocket commands ------------------------------------------------ */

#define IOCPARM_MASK 0x7f
#define IOC_VOID 0x20000000
#define IOC_OUT 0x40000000
#define IOC_IN 0x80000000
#define IOC_INOUT (IOC_IN | IOC_OUT)
#define _IO(x, y) ((long)(IOC_VOID | ((x) << 8) | (y)))
#define _IOR(x, y, t) ((long)(IOC_OUT | (((long)4 & IOCPARM_MASK) << 16) | ((x) << 8) | (y)))
#define _IOW(x, y, t) ((long)(IOC_IN | (((long)4 & IOCPARM_MASK) << 16) | ((x) << 8) | (y)))

#define FIONREAD _IOR('f', 127, u_long)  /* 0x4004667F */
#define FIONBIO _IOW('f', 126, u_long)   /* 0x8004667E */
#define FIOASYNC _IOW('f', 125, u_long)  /* 0x8004667D */
#define SIOCATMARK _IOR('s', 7, u_long)  /* 0x40047307 */

/* ---- Addresses ------------------------------------------------------------ */

#define AF_UNSPEC 0
#define AF_UNIX 1
#define AF_INET 2
#define PF_UNSPEC AF_UNSPEC
#define PF_INET AF_INET

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define SOCK_RDM 4
#define SOCK_SEQPACKET 5

#define IPPROTO_IP 0
#define IPPROTO_ICMP 1
#define IPPROTO_GGP 2
#define IPPROTO_TCP 6
#define IPPROTO_PUP 12
#define IPPROTO_UDP 17
#define IPPROTO_IDP 22
#define IPPROTO_ND 77
#define IPPROTO_RAW 255
#define IPPROTO_MAX 256

#define IPPORT_ECHO 7
#define IPPORT_FTP 21
#define IPPORT_TELNET 23
#define IPPORT_LOGINSERVER 513
#define IPPORT_RESERVED 1024

#define INADDR_ANY ((u_long)0x00000000)
#define INADDR_LOOPBACK 0x7f000001
#define INADDR_BROADCAST ((u_long)0xffffffff)
#define INADDR_NONE 0xffffffff

/* The address as bytes, words or one 32-bit value (network order). */
struct in_addr {
    union {
        struct {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        struct {
            u_short s_w1, s_w2;
        } S_un_w;
        uint32_t S_addr;
    } S_un;
};
#define s_addr S_un.S_addr
#define s_host S_un.S_un_b.s_b2
#define s_net S_un.S_un_b.s_b1
#define s_imp S_un.S_un_w.s_w2
#define s_impno S_un.S_un_b.s_b4
#define s_lh S_un.S_un_b.s_b3

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port;
    struct in_addr sin_addr;
    char sin_zero[8];
};

struct sockproto {
    u_short sp_family;
    u_short sp_protocol;
};

struct linger {
    u_short l_onoff;
    u_short l_linger;
};

typedef struct sockaddr SOCKADDR, *PSOCKADDR, FAR *LPSOCKADDR;
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, FAR *LPSOCKADDR_IN;
typedef struct in_addr IN_ADDR, *PIN_ADDR, FAR *LPIN_ADDR;
typedef struct linger LINGER, *PLINGER, FAR *LPLINGER;
typedef struct winsock_fd_set FD_SET, *PFD_SET, FAR *LPFD_SET;
typedef struct timeval TIMEVAL, *PTIMEVAL, FAR *LPTIMEVAL;

/* ---- Data base records (pointers into the library's or the caller's buffer) */

struct hostent {
    char FAR *h_name;
    char FAR *FAR *h_aliases;
    short h_addrtype;
    short h_length;
    char FAR *FAR *h_addr_list;
};
#define h_addr h_addr_list[0]

struct servent {
    char FAR *s_name;
    char FAR *FAR *s_aliases;
    short s_port; /* network order */
    char FAR *s_proto;
};

struct protoent {
    char FAR *p_name;
    char FAR *FAR *p_aliases;
    short p_proto;
};

typedef struct hostent HOSTENT, *PHOSTENT, FAR *LPHOSTENT;
typedef struct servent SERVENT, *PSERVENT, FAR *LPSERVENT;
typedef struct protoent PROTOENT, *PPROTOENT, FAR *LPPROTOENT;

/* The buffer an asynchronous lookup needs at most. */
#define MAXGETHOSTSTRUCT 1024

/* ---- Options --------------------------------------------------------------- */

#define SOL_SOCKET 0xffff

#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_USELOOPBACK 0x0040
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_DONTLINGER (u_int)(~SO_LINGER)
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDLOWAT 0x1003
#define SO_RCVLOWAT 0x1004
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008

#define TCP_NODELAY 0x0001

#define SOMAXCONN 5

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define MSG_DONTROUTE 0x4
#define MSG_MAXIOVLEN 16

/* shutdown's "how" */
#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

/* ---- WSAStartup --------------------------------------------------------------- */

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char FAR *lpVendorInfo;
} WSADATA, FAR *LPWSADATA;

/* ---- WSAAsyncSelect events and the message's lParam -------------------------- */

#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#define WSAMAKEASYNCREPLY(buflen, error) MAKELONG(buflen, error)
#define WSAMAKESELECTREPLY(event, error) MAKELONG(event, error)
#define WSAGETASYNCBUFLEN(lParam) LOWORD(lParam)
#define WSAGETASYNCERROR(lParam) HIWORD(lParam)
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

#include "winsock_errors.h"

#define h_errno WSAGetLastError()
#define HOST_NOT_FOUND WSAHOST_NOT_FOUND
#define TRY_AGAIN WSATRY_AGAIN
#define NO_RECOVERY WSANO_RECOVERY
#define NO_DATA WSANO_DATA
#define NO_ADDRESS WSANO_ADDRESS

/* ---- Berkeley-style calls (linked as win_<name>, see above) ----------------- */

/* Exported under the prefixed name; the library hides everything else. */
#define WINSOCK_LINK(name) __asm__("win_" #name) EXPORT

SOCKET accept(SOCKET s, struct sockaddr FAR *addr, int FAR *addrlen) WINSOCK_LINK(accept);
int bind(SOCKET s, const struct sockaddr FAR *addr, int namelen) WINSOCK_LINK(bind);
int connect(SOCKET s, const struct sockaddr FAR *name, int namelen) WINSOCK_LINK(connect);
int listen(SOCKET s, int backlog) WINSOCK_LINK(listen);
int getpeername(SOCKET s, struct sockaddr FAR *name, int FAR *namelen) WINSOCK_LINK(getpeername);
int getsockname(SOCKET s, struct sockaddr FAR *name, int FAR *namelen) WINSOCK_LINK(getsockname);
int getsockopt(SOCKET s, int level, int optname, char FAR *optval, int FAR *optlen) WINSOCK_LINK(getsockopt);
int setsockopt(SOCKET s, int level, int optname, const char FAR *optval, int optlen) WINSOCK_LINK(setsockopt);
int recv(SOCKET s, char FAR *buf, int len, int flags) WINSOCK_LINK(recv);
int recvfrom(SOCKET s, char FAR *buf, int len, int flags, struct sockaddr FAR *from, int FAR *fromlen)
    WINSOCK_LINK(recvfrom);
int send(SOCKET s, const char FAR *buf, int len, int flags) WINSOCK_LINK(send);
int sendto(SOCKET s, const char FAR *buf, int len, int flags, const struct sockaddr FAR *to, int tolen)
    WINSOCK_LINK(sendto);
/* nfds is ignored, as in Windows. */
int select(int nfds, fd_set FAR *readfds, fd_set FAR *writefds, fd_set FAR *exceptfds,
           const struct timeval FAR *timeout) WINSOCK_LINK(select);
int shutdown(SOCKET s, int how) WINSOCK_LINK(shutdown);
SOCKET socket(int af, int type, int protocol) WINSOCK_LINK(socket);

u_long htonl(u_long hostlong) WINSOCK_LINK(htonl);
u_short htons(u_short hostshort) WINSOCK_LINK(htons);
u_long ntohl(u_long netlong) WINSOCK_LINK(ntohl);
u_short ntohs(u_short netshort) WINSOCK_LINK(ntohs);
/* INADDR_NONE for text that is no address. */
unsigned long inet_addr(const char FAR *cp) WINSOCK_LINK(inet_addr);
/* One buffer per process, overwritten by the next call. */
char FAR *inet_ntoa(struct in_addr in) WINSOCK_LINK(inet_ntoa);

/* The records of these calls live in the library, one per kind, until the
 * next call of the same kind. */
struct hostent FAR *gethostbyaddr(const char FAR *addr, int len, int type) WINSOCK_LINK(gethostbyaddr);
struct hostent FAR *gethostbyname(const char FAR *name) WINSOCK_LINK(gethostbyname);
int gethostname(char FAR *name, int namelen) WINSOCK_LINK(gethostname);
struct servent FAR *getservbyport(int port, const char FAR *proto) WINSOCK_LINK(getservbyport);
struct servent FAR *getservbyname(const char FAR *name, const char FAR *proto) WINSOCK_LINK(getservbyname);
struct protoent FAR *getprotobynumber(int proto) WINSOCK_LINK(getprotobynumber);
struct protoent FAR *getprotobyname(const char FAR *name) WINSOCK_LINK(getprotobyname);

/* ---- WSA calls --------------------------------------------------------------- */

WIN_BEGIN_DECLS

EXPORT int closesocket(SOCKET s);
EXPORT int ioctlsocket(SOCKET s, long cmd, u_long FAR *argp);

EXPORT int WSAStartup(WORD wVersionRequired, LPWSADATA lpWSAData);
EXPORT int WSACleanup(void);
EXPORT void WSASetLastError(int iError);
EXPORT int WSAGetLastError(void);

/* A blocking call runs the blocking hook (by default: take one message and
 * dispatch it) while it waits, so windows stay alive; WSACancelBlockingCall
 * from inside it ends the call with WSAEINTR. */
EXPORT BOOL WSAIsBlocking(void);
EXPORT int WSAUnhookBlockingHook(void);
EXPORT FARPROC WSASetBlockingHook(FARPROC lpBlockFunc);
EXPORT int WSACancelBlockingCall(void);

/* Completion: wMsg to hWnd with wParam = the request's handle and lParam =
 * WSAMAKEASYNCREPLY(size the record needs, error). The record is written
 * into buf with its pointers into buf; a buffer too small gets nothing and
 * WSAENOBUFS with the size needed. */
EXPORT HANDLE WSAAsyncGetServByName(HWND hWnd, u_int wMsg, const char FAR *name, const char FAR *proto, char FAR *buf,
                             int buflen);
EXPORT HANDLE WSAAsyncGetHostByName(HWND hWnd, u_int wMsg, const char FAR *name, char FAR *buf, int buflen);
EXPORT HANDLE WSAAsyncGetHostByAddr(HWND hWnd, u_int wMsg, const char FAR *addr, int len, int type, char FAR *buf,
                             int buflen);
/* port in network order, as getservbyport takes it. */
EXPORT HANDLE WSAAsyncGetServByPort(HWND hWnd, u_int wMsg, int port, const char FAR *proto, char FAR *buf,
                                    int buflen);
EXPORT HANDLE WSAAsyncGetProtoByName(HWND hWnd, u_int wMsg, const char FAR *name, char FAR *buf, int buflen);
EXPORT HANDLE WSAAsyncGetProtoByNumber(HWND hWnd, u_int wMsg, int number, char FAR *buf, int buflen);
EXPORT int WSACancelAsyncRequest(HANDLE hAsyncTaskHandle);

/* wMsg to hWnd with wParam = s and lParam = WSAMAKESELECTREPLY(event, error).
 * Makes the socket non-blocking; lEvent 0 stops the messages. */
EXPORT int WSAAsyncSelect(SOCKET s, HWND hWnd, u_int wMsg, long lEvent);

WIN_END_DECLS

#endif
