// WSAAsyncSelect: socket events become window messages, through the
// descriptor watch that every message loop serves.
//
// Windows' re-enabling rules: after an event is posted it is not posted
// again until the call that answers it (FD_READ and FD_OOB: recv; FD_ACCEPT:
// accept; FD_WRITE: a send that would block). FD_CONNECT and FD_CLOSE come
// once. The watch is level-triggered, so it only asks for what may be posted
// now; unread data with FD_READ still disabled parks the read side.
#include "ws_state.h"

using namespace ws;

namespace {

constexpr unsigned ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

Socket *record(int fd)
{
    auto it = process().sockets.find(fd);
    return it == process().sockets.end() ? nullptr : &it->second;
}

void post(int fd, const Socket &k, unsigned event, int error)
{
    PostMessage(k.hwnd, k.msg, WPARAM(fd), LPARAM(WSAMAKESELECTREPLY(event, error)));
}

unsigned watch_events(const Socket &k)
{
    if (!k.mask || !k.hwnd)
        return 0;
    unsigned on = unsigned(k.mask) & k.enabled;
    unsigned w = 0;
    if (k.listening)
        return (on & FD_ACCEPT) ? LAYER_FD_READ : 0;
    // A connect under way is settled first: reading now would take its error.
    if (k.connecting)
        return (k.mask & (FD_CONNECT | FD_WRITE)) ? LAYER_FD_WRITE : 0;
    // A stream that never connected (or failed to) has nothing to say.
    if (!k.datagram && !k.connected)
        return 0;
    // Reads stay watched while a posted FD_READ waits for its recv (most
    // often the next message), and are parked only when the watch finds
    // data nobody asked for: a new watch per recv would cost more.
    if (!k.read_parked && !k.close_posted && (k.mask & (FD_READ | FD_CLOSE)))
        w |= LAYER_FD_READ;
    if (on & FD_OOB)
        w |= LAYER_FD_ERROR; // the urgent-data condition
    if (on & FD_WRITE)
        w |= LAYER_FD_WRITE;
    return w;
}

void on_writable(int fd, Socket &k)
{
    if (k.connecting) {
        k.connecting = false;
        k.connect_error = wsx::sock_error(fd);
        k.connected = k.connect_error == 0;
        if (k.mask & FD_CONNECT)
            post(fd, k, FD_CONNECT, k.connect_error);
        if (k.connect_error)
            return;
    }
    if (k.mask & k.enabled & FD_WRITE) {
        post(fd, k, FD_WRITE, 0);
        k.enabled &= ~unsigned(FD_WRITE);
    }
}

void on_readable(int fd, Socket &k)
{
    unsigned on = unsigned(k.mask) & k.enabled;
    if (k.listening) {
        if (on & FD_ACCEPT) {
            post(fd, k, FD_ACCEPT, 0);
            k.enabled &= ~unsigned(FD_ACCEPT);
        }
        return;
    }
    int r = wsx::sock_peek(fd);
    if (r == -WSAEWOULDBLOCK)
        return;
    // An empty datagram is data, not the end of a connection.
    if (r > 0 || (r == 0 && k.datagram)) {
        if (on & FD_READ) {
            post(fd, k, FD_READ, 0);
            k.enabled &= ~unsigned(FD_READ);
        } else {
            k.read_parked = true;
        }
        return;
    }
    // The system reports a reset once; the socket keeps it for later calls.
    if (r < 0)
        k.lost_error = -r;
    if ((k.mask & FD_CLOSE) && !k.close_posted)
        post(fd, k, FD_CLOSE, r == 0 ? 0 : -r);
    k.close_posted = true;
}

void on_event(int fd, unsigned events, void *)
{
    Socket *k = record(fd);
    if (!k) {
        LayerUnwatchFd(fd);
        return;
    }
    if (k->connecting) {
        on_writable(fd, *k);
        async_rearm(fd);
        return;
    }
    if (events & LAYER_FD_WRITE)
        on_writable(fd, *k);
    if ((events & LAYER_FD_ERROR) && (k->mask & k->enabled & FD_OOB)) {
        post(fd, *k, FD_OOB, 0);
        k->enabled &= ~unsigned(FD_OOB);
    }
    if (events & LAYER_FD_READ)
        on_readable(fd, *k);
    async_rearm(fd);
}

} // namespace

namespace ws {

void async_rearm(int fd)
{
    Socket *k = record(fd);
    unsigned w = k ? watch_events(*k) : 0;
    if (k && w == k->watching)
        return;
    if (k)
        k->watching = w;
    if (w)
        LayerWatchFd(fd, w, on_event, nullptr);
    else
        LayerUnwatchFd(fd);
}

void async_enable(int fd, unsigned events)
{
    Socket *k = record(fd);
    if (!k || !k->mask)
        return;
    k->enabled |= events;
    if (events & FD_READ)
        k->read_parked = false;
    async_rearm(fd);
}

void async_forget(int fd)
{
    Socket *k = record(fd);
    if (k && k->watching)
        LayerUnwatchFd(fd);
    if (k)
        k->watching = 0;
}

void async_connected(int fd)
{
    Socket *k = record(fd);
    if (k && (k->mask & FD_CONNECT))
        post(fd, *k, FD_CONNECT, 0);
    async_rearm(fd);
}

void async_inherit(int listener, int fd)
{
    Socket *l = record(listener);
    Socket *k = record(fd);
    if (!l || !k || !l->mask)
        return;
    k->hwnd = l->hwnd;
    k->msg = l->msg;
    k->mask = l->mask;
    k->enabled = ALL_EVENTS;
    k->nonblocking = true;
    async_rearm(fd);
}

} // namespace ws

int WSAAsyncSelect(SOCKET s, HWND hWnd, u_int wMsg, long lEvent)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    if (unsigned(lEvent) & ~ALL_EVENTS)
        return fail(WSAEINVAL);
    if (lEvent && !IsWindow(hWnd))
        return fail(WSAEINVAL);
    k->hwnd = lEvent ? hWnd : nullptr;
    k->msg = wMsg;
    k->mask = lEvent;
    k->enabled = ALL_EVENTS;
    k->read_parked = false;
    k->close_posted = false;
    k->nonblocking = true;
    async_rearm(int(s));
    return 0;
}
