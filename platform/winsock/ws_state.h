// The sockets library's process-wide record and what its files share.
#ifndef PLOVAN_WS_STATE_H
#define PLOVAN_WS_STATE_H

#include <winsock.h>

#include <map>

#include "ws_posix.h"

namespace ws {

// What the library knows of one socket it made.
struct Socket {
    bool nonblocking = false; // the caller's mode; the descriptor never blocks
    bool datagram = false;
    bool listening = false;
    bool shut_send = false;
    bool connecting = false;  // a non-blocking connect is under way
    bool connected = false;   // connected or accepted (a second connect is WSAEISCONN)
    int connect_error = 0;    // its result once known
    int lost_error = 0;       // a reset seen by the event watch, for recv and send
    // WSAAsyncSelect
    HWND hwnd = nullptr;
    UINT msg = 0;
    long mask = 0;
    unsigned enabled = 0;     // events that may be posted now (Windows' re-enabling)
    bool read_parked = false; // data waits and FD_READ is not enabled: stop watching reads
    bool close_posted = false;
    unsigned watching = 0; // what LayerWatchFd was last given
};

struct Process {
    int startups = 0;
    int last_error = 0;
    std::map<int, Socket> sockets;
    // Blocking calls
    bool blocking = false;
    bool cancel = false;
    FARPROC hook = nullptr; // NULL: the default hook
};

Process &process();

// Sets the error and gives SOCKET_ERROR.
int fail(int code);
// Whether WSAStartup was called; else records WSANOTINITIALISED.
bool started();
// The socket's record, or NULL with WSANOTINITIALISED / WSAENOTSOCK recorded.
Socket *find(SOCKET s);

// Waits until the descriptor has one of the wanted events (wsx::WANT_*),
// running the blocking hook meanwhile. 0, or a negated error: WSAEINTR when
// the call was cancelled, WSAEINPROGRESS when a blocking call is already
// running.
int block_on(int fd, unsigned want);
// The same over several descriptors with a timeout (< 0: none); poll's
// count, 0 at the timeout.
int block_poll(wsx::PollItem *items, int n, int timeout_ms);
// Ends a blocking call that failed or finished (for callers that do their
// own waiting).
bool blocking_busy();

// WSAAsyncSelect's side: watch again after a call that re-enables events.
void async_rearm(int fd);
void async_enable(int fd, unsigned events);
void async_forget(int fd);
// A connect that succeeded at once still tells FD_CONNECT.
void async_connected(int fd);
// An accepted socket takes the listening socket's selection.
void async_inherit(int listener, int fd);

// Lookups still under way end with the library.
void lookups_cancel_all();

} // namespace ws

#endif
