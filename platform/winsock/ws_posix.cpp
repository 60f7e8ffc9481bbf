// The POSIX calls behind the sockets library (see ws_posix.h).
#include "ws_posix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "winsock_errors.h"

namespace wsx {

namespace {

// Windows Sockets 1.1 option levels and names (winsock.h), named apart here
// because the system's headers use the same words with other values.
constexpr int WIN_SOL_SOCKET = 0xffff;
constexpr int WIN_IPPROTO_TCP = 6;
constexpr int WIN_TCP_NODELAY = 0x0001;
constexpr int WIN_SO_LINGER = 0x0080;
constexpr int WIN_SO_DONTLINGER = int(~0x0080u);
constexpr int WIN_SO_ERROR = 0x1007;
constexpr int WIN_SO_TYPE = 0x1008;
constexpr int WIN_MSG_KNOWN = 0x1 | 0x2 | 0x4; // MSG_OOB, MSG_PEEK, MSG_DONTROUTE
constexpr int WIN_AF_INET = 2;
constexpr int SOCKADDR_IN_SIZE = 16; // Windows sockaddr_in

struct OptionName {
    int win;
    int posix;
};
// Options whose value is an int ("BOOL" or a size) on both sides.
constexpr OptionName SOCKET_INT_OPTIONS[] = {
    {0x0001, SO_DEBUG},    {0x0002, SO_ACCEPTCONN}, {0x0004, SO_REUSEADDR}, {0x0008, SO_KEEPALIVE},
    {0x0010, SO_DONTROUTE}, {0x0020, SO_BROADCAST}, {0x0100, SO_OOBINLINE}, {0x1001, SO_SNDBUF},
    {0x1002, SO_RCVBUF},   {0x1003, SO_SNDLOWAT},   {0x1004, SO_RCVLOWAT},
};

struct ErrnoCode {
    int err;
    int code;
};
constexpr ErrnoCode ERRNO_CODES[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAENOTSOCK},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    // A non-blocking connect under way is "would block" in Windows.
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};

int fail_errno() { return -map_errno(errno); }

// A Windows sockaddr_in has the same bytes as the system's on Linux (16-bit
// family, port and address in network order, eight zero bytes); the length
// and family are checked here.
int take_address(const void *addr, int len, sockaddr_in *out)
{
    if (!addr || len < SOCKADDR_IN_SIZE)
        return -WSAEFAULT;
    uint16_t family;
    memcpy(&family, addr, sizeof family);
    if (family != WIN_AF_INET)
        return -WSAEAFNOSUPPORT;
    memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    memcpy(&out->sin_port, static_cast<const char *>(addr) + 2, 2);
    memcpy(&out->sin_addr, static_cast<const char *>(addr) + 4, 4);
    return 0;
}

// The other direction; *len is what the caller's record can hold.
int give_address(const sockaddr_storage &in, void *addr, int *len)
{
    if (!addr || !len)
        return 0; // accept without a record is allowed
    if (*len < SOCKADDR_IN_SIZE)
        return -WSAEFAULT;
    unsigned char out[SOCKADDR_IN_SIZE] = {};
    if (in.ss_family == AF_INET) {
        const auto *sin = reinterpret_cast<const sockaddr_in *>(&in);
        uint16_t family = WIN_AF_INET;
        memcpy(out, &family, 2);
        memcpy(out + 2, &sin->sin_port, 2);
        memcpy(out + 4, &sin->sin_addr, 4);
    }
    memcpy(addr, out, sizeof out);
    *len = SOCKADDR_IN_SIZE;
    return 0;
}

int posix_flags(int flags)
{
    return (flags & WIN_MSG_KNOWN) | MSG_NOSIGNAL | MSG_DONTWAIT;
}

bool map_option(int level, int opt, int *plevel, int *popt)
{
    if (level == WIN_IPPROTO_TCP && opt == WIN_TCP_NODELAY) {
        *plevel = IPPROTO_TCP;
        *popt = TCP_NODELAY;
        return true;
    }
    if (level != WIN_SOL_SOCKET)
        return false;
    for (const OptionName &o : SOCKET_INT_OPTIONS)
        if (o.win == opt) {
            *plevel = SOL_SOCKET;
            *popt = o.posix;
            return true;
        }
    return false;
}

void fill_aliases(char **list, std::vector<std::string> *out)
{
    for (; list && *list; ++list)
        out->push_back(*list);
}

} // namespace

int map_errno(int e)
{
    for (const ErrnoCode &c : ERRNO_CODES)
        if (c.err == e)
            return c.code;
    return WSAEINVAL;
}

int sock_open(int af, int type, int proto)
{
    if (af != WIN_AF_INET)
        return -WSAEAFNOSUPPORT;
    if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW)
        return -WSAESOCKTNOSUPPORT;
    int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, proto);
    return fd < 0 ? fail_errno() : fd;
}

int sock_close(int fd) { return ::close(fd) < 0 && errno != EINTR ? fail_errno() : 0; }

int sock_bind(int fd, const void *addr, int len)
{
    sockaddr_in sin;
    if (int r = take_address(addr, len, &sin); r < 0)
        return r;
    return ::bind(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin) < 0 ? fail_errno() : 0;
}

int sock_connect(int fd, const void *addr, int len)
{
    sockaddr_in sin;
    if (int r = take_address(addr, len, &sin); r < 0)
        return r;
    return ::connect(fd, reinterpret_cast<sockaddr *>(&sin), sizeof sin) < 0 ? fail_errno() : 0;
}

int sock_listen(int fd, int backlog) { return ::listen(fd, backlog) < 0 ? fail_errno() : 0; }

int sock_accept(int fd, void *addr, int *len)
{
    if (addr && (!len || *len < SOCKADDR_IN_SIZE))
        return -WSAEFAULT;
    sockaddr_storage ss = {};
    socklen_t sl = sizeof ss;
    int nfd = ::accept4(fd, reinterpret_cast<sockaddr *>(&ss), &sl, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (nfd < 0)
        return fail_errno();
    give_address(ss, addr, len);
    return nfd;
}

int sock_send(int fd, const void *buf, int len, int flags)
{
    ssize_t n = ::send(fd, buf, size_t(len), posix_flags(flags));
    if (n >= 0)
        return int(n);
    // Linux says EPIPE both for "never connected" and for "reset by the peer".
    if (errno == EPIPE) {
        sockaddr_storage ss;
        socklen_t sl = sizeof ss;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &sl) < 0 && errno == ENOTCONN)
            return -WSAENOTCONN;
        return -WSAECONNRESET;
    }
    return fail_errno();
}

int sock_recv(int fd, void *buf, int len, int flags)
{
    ssize_t n = ::recv(fd, buf, size_t(len), posix_flags(flags));
    return n < 0 ? fail_errno() : int(n);
}

int sock_sendto(int fd, const void *buf, int len, int flags, const void *to, int tolen)
{
    if (!to)
        return sock_send(fd, buf, len, flags);
    sockaddr_in sin;
    if (int r = take_address(to, tolen, &sin); r < 0)
        return r;
    ssize_t n = ::sendto(fd, buf, size_t(len), posix_flags(flags), reinterpret_cast<sockaddr *>(&sin), sizeof sin);
    return n < 0 ? fail_errno() : int(n);
}

int sock_recvfrom(int fd, void *buf, int len, int flags, void *from, int *fromlen, bool datagram)
{
    if (from && (!fromlen || *fromlen < SOCKADDR_IN_SIZE))
        return -WSAEFAULT;
    sockaddr_storage ss = {};
    socklen_t sl = sizeof ss;
    int pflags = posix_flags(flags);
    // A datagram longer than the buffer is an error in Windows (the part
    // that fits is delivered, the rest lost), not a silent cut.
    if (datagram)
        pflags |= MSG_TRUNC;
    ssize_t n = ::recvfrom(fd, buf, size_t(len), pflags, reinterpret_cast<sockaddr *>(&ss), &sl);
    if (n < 0)
        return fail_errno();
    give_address(ss, from, fromlen);
    if (datagram && n > len)
        return -WSAEMSGSIZE;
    return int(n);
}

int sock_shutdown(int fd, int how)
{
    static const int HOW[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    if (how < 0 || how > 2)
        return -WSAEINVAL;
    return ::shutdown(fd, HOW[how]) < 0 ? fail_errno() : 0;
}

int sock_setopt(int fd, int level, int opt, const void *val, int len)
{
    if (!val)
        return -WSAEFAULT;
    if (level == WIN_SOL_SOCKET && (opt == WIN_SO_LINGER || opt == WIN_SO_DONTLINGER)) {
        ::linger l = {};
        if (opt == WIN_SO_LINGER) {
            uint16_t w[2];
            if (len < int(sizeof w))
                return -WSAEFAULT;
            memcpy(w, val, sizeof w);
            l.l_onoff = w[0] != 0;
            l.l_linger = w[1];
        } else {
            int off;
            if (len < int(sizeof off))
                return -WSAEFAULT;
            memcpy(&off, val, sizeof off);
            l.l_onoff = off == 0; // SO_DONTLINGER TRUE turns lingering off
        }
        return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) < 0 ? fail_errno() : 0;
    }
    int plevel, popt;
    if (!map_option(level, opt, &plevel, &popt))
        return -WSAENOPROTOOPT;
    int v;
    if (len < int(sizeof v))
        return -WSAEFAULT;
    memcpy(&v, val, sizeof v);
    return ::setsockopt(fd, plevel, popt, &v, sizeof v) < 0 ? fail_errno() : 0;
}

int sock_getopt(int fd, int level, int opt, void *val, int *len)
{
    if (!val || !len)
        return -WSAEFAULT;
    if (level == WIN_SOL_SOCKET && opt == WIN_SO_LINGER) {
        ::linger l = {};
        socklen_t sl = sizeof l;
        if (*len < 4)
            return -WSAEFAULT;
        if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &sl) < 0)
            return fail_errno();
        uint16_t w[2] = {uint16_t(l.l_onoff ? 1 : 0), uint16_t(l.l_linger)};
        memcpy(val, w, sizeof w);
        *len = sizeof w;
        return 0;
    }
    int v = 0;
    if (level == WIN_SOL_SOCKET && opt == WIN_SO_ERROR) {
        v = sock_error(fd);
    } else if (level == WIN_SOL_SOCKET && opt == WIN_SO_TYPE) {
        v = sock_type(fd);
    } else {
        int plevel, popt;
        if (!map_option(level, opt, &plevel, &popt))
            return -WSAENOPROTOOPT;
        socklen_t sl = sizeof v;
        if (*len < int(sizeof v))
            return -WSAEFAULT;
        if (::getsockopt(fd, plevel, popt, &v, &sl) < 0)
            return fail_errno();
    }
    if (*len < int(sizeof v))
        return -WSAEFAULT;
    memcpy(val, &v, sizeof v);
    *len = sizeof v;
    return 0;
}

int sock_name(int fd, bool peer, void *addr, int *len)
{
    if (!addr || !len)
        return -WSAEFAULT;
    sockaddr_storage ss = {};
    socklen_t sl = sizeof ss;
    int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&ss), &sl)
                 : ::getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &sl);
    if (r < 0)
        return fail_errno();
    return give_address(ss, addr, len);
}

int sock_pending(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) < 0 ? fail_errno() : n;
}

int sock_atmark(int fd)
{
    int at = 0;
    if (::ioctl(fd, SIOCATMARK, &at) < 0)
        return fail_errno();
    // SIOCATMARK is "at the mark" on Linux; the urgent byte itself is only
    // still waiting when poll says so.
    pollfd p = {fd, POLLPRI, 0};
    bool urgent = ::poll(&p, 1, 0) > 0 && (p.revents & POLLPRI);
    return urgent ? 0 : 1;
}

int sock_error(int fd)
{
    int e = 0;
    socklen_t sl = sizeof e;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &sl) < 0)
        return map_errno(errno);
    return e ? map_errno(e) : 0;
}

int sock_listening(int fd)
{
    int v = 0;
    socklen_t sl = sizeof v;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &v, &sl) == 0 && v;
}

int sock_type(int fd)
{
    int v = 0;
    socklen_t sl = sizeof v;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &v, &sl) == 0 ? v : 0;
}

int sock_peek(int fd)
{
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return 1;
    if (n == 0)
        return 0;
    return fail_errno();
}

int poll_items(PollItem *items, int n, int timeout_ms)
{
    std::vector<pollfd> p(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) {
        short ev = 0;
        if (items[i].want & WANT_READ)
            ev |= POLLIN;
        if (items[i].want & WANT_WRITE)
            ev |= POLLOUT;
        if (items[i].want & WANT_URGENT)
            ev |= POLLPRI;
        p[size_t(i)] = {items[i].fd, ev, 0};
    }
    int r = ::poll(p.data(), nfds_t(n), timeout_ms);
    if (r < 0)
        return errno == EINTR ? 0 : fail_errno();
    for (int i = 0; i < n; i++) {
        short rev = p[size_t(i)].revents;
        unsigned got = 0;
        if (rev & POLLIN)
            got |= WANT_READ;
        if (rev & POLLOUT)
            got |= WANT_WRITE;
        if (rev & POLLPRI)
            got |= WANT_URGENT;
        if (rev & POLLHUP)
            got |= GOT_HANGUP;
        if (rev & (POLLERR | POLLNVAL))
            got |= GOT_ERROR;
        items[i].got = got;
    }
    return r;
}

bool pipe_open(int fds[2]) { return ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

void pipe_write_word(int fd, uint32_t v)
{
    // Four bytes are written whole on a pipe; a full pipe cannot happen with
    // one word per pending request, but a failure must not spin.
    while (::write(fd, &v, sizeof v) < 0 && errno == EINTR) {
    }
}

bool pipe_read_word(int fd, uint32_t *v) { return ::read(fd, v, sizeof *v) == ssize_t(sizeof *v); }

void pipe_close(int fd) { ::close(fd); }

namespace {

int lookup_error(int gai)
{
    switch (gai) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    default:
        return WSANO_RECOVERY;
    }
}

} // namespace

HostInfo host_by_name(const std::string &name)
{
    HostInfo h;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *res = nullptr;
    int r = ::getaddrinfo(name.c_str(), nullptr, &hints, &res);
    if (r != 0) {
        h.error = lookup_error(r);
        return h;
    }
    h.name = res->ai_canonname ? res->ai_canonname : name;
    for (addrinfo *a = res; a; a = a->ai_next) {
        uint32_t v = reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        for (uint32_t o : h.addrs)
            seen = seen || o == v;
        if (!seen)
            h.addrs.push_back(v);
    }
    ::freeaddrinfo(res);
    if (h.addrs.empty())
        h.error = WSANO_DATA;
    return h;
}

HostInfo host_by_addr(uint32_t addr)
{
    HostInfo h;
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = addr;
    char name[NI_MAXHOST];
    int r = ::getnameinfo(reinterpret_cast<sockaddr *>(&sin), sizeof sin, name, sizeof name, nullptr, 0, NI_NAMEREQD);
    if (r != 0) {
        h.error = lookup_error(r);
        return h;
    }
    h.name = name;
    h.addrs.push_back(addr);
    return h;
}

int host_name(char *buf, int len)
{
    char name[256];
    if (::gethostname(name, sizeof name) < 0)
        return fail_errno();
    name[sizeof name - 1] = 0;
    if (!buf || int(strlen(name)) + 1 > len)
        return -WSAEFAULT;
    memcpy(buf, name, strlen(name) + 1);
    return 0;
}

namespace {

ServInfo from_servent(const servent *s)
{
    ServInfo out;
    if (!s) {
        out.error = WSANO_DATA;
        return out;
    }
    out.name = s->s_name;
    fill_aliases(s->s_aliases, &out.aliases);
    out.port = uint16_t(s->s_port);
    out.proto = s->s_proto;
    return out;
}

} // namespace

ServInfo serv_by_name(const std::string &name, const std::string &proto)
{
    servent se, *res = nullptr;
    char buf[2048];
    ::getservbyname_r(name.c_str(), proto.empty() ? nullptr : proto.c_str(), &se, buf, sizeof buf, &res);
    return from_servent(res);
}

ServInfo serv_by_port(uint16_t port, const std::string &proto)
{
    servent se, *res = nullptr;
    char buf[2048];
    ::getservbyport_r(port, proto.empty() ? nullptr : proto.c_str(), &se, buf, sizeof buf, &res);
    return from_servent(res);
}

} // namespace wsx
