// The socket calls: making, connecting, moving data, closing.
#include "ws_state.h"

#include <cstring>
#include <vector>

using namespace ws;

namespace {

// Descriptors at or above this do not fit a 16-bit socket field.
constexpr int FIRST_UNFITTING_FD = 0xFFFF;

// One receive or send step with Windows' blocking and re-enabling rules.
// A receive re-enables its events whatever its result; a send re-enables
// FD_WRITE only when it would block.
template <class Op> int transfer(SOCKET s, unsigned want, unsigned reenable, bool sending, Op op)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    if (!k->nonblocking && blocking_busy())
        return fail(WSAEINPROGRESS);
    int fd = int(s);
    if (k->lost_error)
        return fail(k->lost_error);
    for (;;) {
        int r = op(fd);
        if (!sending)
            async_enable(fd, reenable);
        if (r >= 0)
            return r;
        if (r != -WSAEWOULDBLOCK)
            return fail(-r);
        if (sending)
            async_enable(fd, reenable);
        if (k->nonblocking)
            return fail(WSAEWOULDBLOCK);
        int w = block_on(fd, want);
        // The hook may have closed the socket.
        if (!(k = find(s)))
            return SOCKET_ERROR;
        if (w < 0)
            return fail(-w);
    }
}

SOCKET add_socket(int fd, bool datagram)
{
    if (fd >= FIRST_UNFITTING_FD) {
        wsx::sock_close(fd);
        fail(WSAEMFILE);
        return INVALID_SOCKET;
    }
    Socket k;
    k.datagram = datagram;
    process().sockets[fd] = k;
    return SOCKET(fd);
}

// A non-blocking connect's result, once there is one: 1 still under way, 0 done.
int settle_connect(Socket &k, int fd)
{
    if (!k.connecting)
        return 0;
    wsx::PollItem item = {fd, wsx::WANT_WRITE, 0};
    if (wsx::poll_items(&item, 1, 0) <= 0 || !item.got)
        return 1;
    k.connecting = false;
    k.connect_error = wsx::sock_error(fd);
    k.connected = k.connect_error == 0;
    return 0;
}

} // namespace

SOCKET socket(int af, int type, int protocol)
{
    if (!started())
        return INVALID_SOCKET;
    int fd = wsx::sock_open(af, type, protocol);
    if (fd < 0) {
        fail(-fd);
        return INVALID_SOCKET;
    }
    return add_socket(fd, type == SOCK_DGRAM);
}

int closesocket(SOCKET s)
{
    if (!find(s))
        return SOCKET_ERROR;
    async_forget(int(s));
    process().sockets.erase(int(s));
    int r = wsx::sock_close(int(s));
    return r < 0 ? fail(-r) : 0;
}

int bind(SOCKET s, const struct sockaddr FAR *addr, int namelen)
{
    if (!find(s))
        return SOCKET_ERROR;
    int r = wsx::sock_bind(int(s), addr, namelen);
    return r < 0 ? fail(-r) : 0;
}

int listen(SOCKET s, int backlog)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    if (k->datagram)
        return fail(WSAEOPNOTSUPP);
    int r = wsx::sock_listen(int(s), backlog < 1 ? 1 : backlog);
    if (r < 0)
        return fail(-r);
    k->listening = true;
    async_rearm(int(s));
    return 0;
}

SOCKET accept(SOCKET s, struct sockaddr FAR *addr, int FAR *addrlen)
{
    Socket *k = find(s);
    if (!k)
        return INVALID_SOCKET;
    if (!k->listening) {
        fail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    int fd = transfer(s, wsx::WANT_READ, FD_ACCEPT, false,
                      [&](int lfd) { return wsx::sock_accept(lfd, addr, addrlen); });
    if (fd == SOCKET_ERROR)
        return INVALID_SOCKET;
    SOCKET n = add_socket(fd, false);
    if (n == INVALID_SOCKET)
        return n;
    // "The same properties as the listening socket": its mode and selection.
    process().sockets[fd].connected = true;
    if (Socket *l = find(s))
        process().sockets[fd].nonblocking = l->nonblocking;
    async_inherit(int(s), fd);
    return n;
}

int connect(SOCKET s, const struct sockaddr FAR *name, int namelen)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    int fd = int(s);
    if (k->connecting) {
        if (settle_connect(*k, fd))
            return fail(WSAEALREADY);
        return fail(k->connect_error ? k->connect_error : WSAEISCONN);
    }
    if (k->connected)
        return fail(WSAEISCONN);
    if (!k->nonblocking && blocking_busy())
        return fail(WSAEINPROGRESS);
    int r = wsx::sock_connect(fd, name, namelen);
    if (r == 0) {
        k->connected = true;
        async_connected(fd);
        return 0;
    }
    if (r != -WSAEWOULDBLOCK)
        return fail(-r);
    if (k->nonblocking) {
        k->connecting = true;
        k->connect_error = 0;
        async_rearm(fd);
        return fail(WSAEWOULDBLOCK);
    }
    int w = block_on(fd, wsx::WANT_WRITE);
    if (!(k = find(s)))
        return SOCKET_ERROR;
    if (w < 0)
        return fail(-w);
    int e = wsx::sock_error(fd);
    if (e)
        return fail(e);
    k->connected = true;
    return 0;
}

int send(SOCKET s, const char FAR *buf, int len, int flags)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    if (len < 0 || (!buf && len > 0))
        return fail(WSAEFAULT);
    if (k->shut_send)
        return fail(WSAESHUTDOWN);
    bool blocking = !k->nonblocking;
    int total = 0;
    // A blocking send returns when everything is handed to the system.
    do {
        int r = transfer(s, wsx::WANT_WRITE, FD_WRITE, true,
                         [&](int fd) { return wsx::sock_send(fd, buf + total, len - total, flags); });
        if (r == SOCKET_ERROR)
            return total > 0 ? total : SOCKET_ERROR;
        total += r;
    } while (blocking && total < len);
    return total;
}

int recv(SOCKET s, char FAR *buf, int len, int flags)
{
    if (len < 0 || (!buf && len > 0))
        return started() ? fail(WSAEFAULT) : SOCKET_ERROR;
    unsigned reenable = (flags & MSG_OOB) ? FD_OOB : FD_READ;
    unsigned want = (flags & MSG_OOB) ? wsx::WANT_URGENT : wsx::WANT_READ;
    return transfer(s, want, reenable, false, [&](int fd) { return wsx::sock_recv(fd, buf, len, flags); });
}

int sendto(SOCKET s, const char FAR *buf, int len, int flags, const struct sockaddr FAR *to, int tolen)
{
    if (len < 0 || (!buf && len > 0))
        return started() ? fail(WSAEFAULT) : SOCKET_ERROR;
    return transfer(s, wsx::WANT_WRITE, FD_WRITE, true,
                    [&](int fd) { return wsx::sock_sendto(fd, buf, len, flags, to, tolen); });
}

int recvfrom(SOCKET s, char FAR *buf, int len, int flags, struct sockaddr FAR *from, int FAR *fromlen)
{
    if (len < 0 || (!buf && len > 0))
        return started() ? fail(WSAEFAULT) : SOCKET_ERROR;
    Socket *k = find(s);
    bool datagram = k && k->datagram;
    return transfer(s, wsx::WANT_READ, FD_READ, false,
                    [&](int fd) { return wsx::sock_recvfrom(fd, buf, len, flags, from, fromlen, datagram); });
}

int shutdown(SOCKET s, int how)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    int r = wsx::sock_shutdown(int(s), how);
    if (r < 0)
        return fail(-r);
    if (how == SD_SEND || how == SD_BOTH)
        k->shut_send = true;
    return 0;
}

int ioctlsocket(SOCKET s, long cmd, u_long FAR *argp)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    if (!argp)
        return fail(WSAEFAULT);
    int r = 0;
    switch (uint32_t(cmd)) {
    case uint32_t(FIONBIO):
        // Windows refuses blocking mode while WSAAsyncSelect is on.
        if (*argp == 0 && k->mask != 0)
            return fail(WSAEINVAL);
        k->nonblocking = *argp != 0;
        return 0;
    case uint32_t(FIONREAD):
        r = wsx::sock_pending(int(s));
        break;
    case uint32_t(SIOCATMARK):
        if (k->datagram)
            return fail(WSAEINVAL);
        r = wsx::sock_atmark(int(s));
        break;
    default:
        return fail(WSAEINVAL);
    }
    if (r < 0)
        return fail(-r);
    *argp = u_long(r);
    return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char FAR *optval, int optlen)
{
    if (!find(s))
        return SOCKET_ERROR;
    int r = wsx::sock_setopt(int(s), level, optname, optval, optlen);
    return r < 0 ? fail(-r) : 0;
}

int getsockopt(SOCKET s, int level, int optname, char FAR *optval, int FAR *optlen)
{
    Socket *k = find(s);
    if (!k)
        return SOCKET_ERROR;
    // A non-blocking connect's result is kept here once seen.
    if (level == SOL_SOCKET && optname == SO_ERROR && k->connect_error) {
        if (!optval || !optlen || *optlen < int(sizeof(int)))
            return fail(WSAEFAULT);
        int e = k->connect_error;
        k->connect_error = 0;
        memcpy(optval, &e, sizeof e);
        *optlen = sizeof e;
        return 0;
    }
    int r = wsx::sock_getopt(int(s), level, optname, optval, optlen);
    return r < 0 ? fail(-r) : 0;
}

int getsockname(SOCKET s, struct sockaddr FAR *name, int FAR *namelen)
{
    if (!find(s))
        return SOCKET_ERROR;
    int r = wsx::sock_name(int(s), false, name, namelen);
    if (r < 0)
        return fail(-r);
    // Windows: a socket that is not bound has no name.
    const auto *sin = reinterpret_cast<const sockaddr_in *>(name);
    if (sin->sin_port == 0 && sin->sin_addr.s_addr == 0)
        return fail(WSAEINVAL);
    return 0;
}

int getpeername(SOCKET s, struct sockaddr FAR *name, int FAR *namelen)
{
    if (!find(s))
        return SOCKET_ERROR;
    int r = wsx::sock_name(int(s), true, name, namelen);
    return r < 0 ? fail(-r) : 0;
}

// ---- select ----------------------------------------------------------------

int __WSAFDIsSet(SOCKET s, fd_set FAR *set)
{
    if (!set)
        return 0;
    for (u_int i = 0; i < set->fd_count && i < FD_SETSIZE; i++)
        if (set->fd_array[i] == s)
            return 1;
    return 0;
}

int select(int nfds, fd_set FAR *readfds, fd_set FAR *writefds, fd_set FAR *exceptfds,
           const struct timeval FAR *timeout)
{
    if (!started())
        return SOCKET_ERROR;
    fd_set *sets[3] = {readfds, writefds, exceptfds};
    const unsigned wants[3] = {wsx::WANT_READ, wsx::WANT_WRITE, wsx::WANT_URGENT};
    if (!readfds && !writefds && !exceptfds)
        return fail(WSAEINVAL);
    int timeout_ms = -1;
    if (timeout) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return fail(WSAEINVAL);
        timeout_ms = int(timeout->tv_sec * 1000 + (timeout->tv_usec + 999) / 1000);
    }
    std::vector<wsx::PollItem> items;
    auto item_of = [&](SOCKET so) -> wsx::PollItem & {
        for (wsx::PollItem &it : items)
            if (it.fd == int(so))
                return it;
        items.push_back({int(so), 0, 0});
        return items.back();
    };
    for (int k = 0; k < 3; k++) {
        fd_set *set = sets[k];
        if (set && set->fd_count > FD_SETSIZE)
            return fail(WSAEINVAL);
        for (u_int i = 0; set && i < set->fd_count; i++) {
            Socket *sk = find(set->fd_array[i]);
            if (!sk)
                return SOCKET_ERROR;
            // A failed connect shows in the exception set, not as writable.
            item_of(set->fd_array[i]).want |= wants[k] | (sk->connecting ? wsx::WANT_WRITE : 0u);
        }
    }
    int r = timeout_ms == 0 ? wsx::poll_items(items.data(), int(items.size()), 0)
                            : block_poll(items.data(), int(items.size()), timeout_ms);
    if (r < 0)
        return fail(-r);
    int count = 0;
    for (int k = 0; k < 3; k++) {
        fd_set *set = sets[k];
        if (!set)
            continue;
        u_int kept = 0;
        for (u_int i = 0; i < set->fd_count; i++) {
            SOCKET so = set->fd_array[i];
            wsx::PollItem &it = item_of(so);
            Socket *sk = process().sockets.count(int(so)) ? &process().sockets[int(so)] : nullptr;
            bool ready = false;
            if (sk && it.got) {
                if (sk->connecting && (it.got & (wsx::WANT_WRITE | wsx::GOT_ERROR | wsx::GOT_HANGUP)))
                    settle_connect(*sk, int(so));
                bool connect_failed = !sk->connecting && sk->connect_error != 0;
                if (k == 0)
                    ready = it.got & (wsx::WANT_READ | wsx::GOT_HANGUP | wsx::GOT_ERROR);
                else if (k == 1)
                    ready = !sk->connecting && !connect_failed && (it.got & wsx::WANT_WRITE);
                else
                    ready = (it.got & wsx::WANT_URGENT) || connect_failed;
            }
            if (ready)
                set->fd_array[kept++] = so;
        }
        set->fd_count = kept;
        count += int(kept);
    }
    return count;
}
