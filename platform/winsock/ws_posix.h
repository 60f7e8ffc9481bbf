// The POSIX side of the sockets library, in plain types: the only file that
// includes the system's socket headers is ws_posix.cpp, because they and the
// Windows declarations name the same records and calls.
//
// Every call returns a value >= 0 on success or the negated Windows Sockets
// error code (-WSAEWOULDBLOCK ...). Descriptors are always non-blocking
// underneath; blocking is the library's business.
#ifndef PLOVAN_WS_POSIX_H
#define PLOVAN_WS_POSIX_H

#include <cstdint>
#include <string>
#include <vector>

namespace wsx {

// Windows option levels and names (SOL_SOCKET = 0xffff ...) are mapped here.
int sock_open(int af, int type, int proto);
int sock_close(int fd);
// Addresses are 16-byte Windows sockaddr_in records.
int sock_bind(int fd, const void *addr, int len);
int sock_connect(int fd, const void *addr, int len);
int sock_listen(int fd, int backlog);
int sock_accept(int fd, void *addr, int *len);
int sock_send(int fd, const void *buf, int len, int flags);
int sock_recv(int fd, void *buf, int len, int flags);
int sock_sendto(int fd, const void *buf, int len, int flags, const void *to, int tolen);
// A datagram longer than the buffer is -WSAEMSGSIZE (with the part that fits).
int sock_recvfrom(int fd, void *buf, int len, int flags, void *from, int *fromlen, bool datagram);
int sock_shutdown(int fd, int how);
int sock_setopt(int fd, int level, int opt, const void *val, int len);
int sock_getopt(int fd, int level, int opt, void *val, int *len);
int sock_name(int fd, bool peer, void *addr, int *len);
int sock_pending(int fd);   // bytes waiting (FIONREAD)
int sock_atmark(int fd);    // 1: no urgent data before the read point
int sock_error(int fd);     // the pending error as a Windows code, 0 none
int sock_listening(int fd); // 1 listening, 0 not
int sock_type(int fd);      // SOCK_STREAM / SOCK_DGRAM
// 1: data waiting, 0: the peer closed, -code: an error (-WSAEWOULDBLOCK: nothing).
int sock_peek(int fd);

enum : unsigned { WANT_READ = 1, WANT_WRITE = 2, WANT_URGENT = 4, GOT_HANGUP = 8, GOT_ERROR = 16 };
struct PollItem {
    int fd;
    unsigned want;
    unsigned got;
};
int poll_items(PollItem *items, int n, int timeout_ms);

// errno to Windows Sockets code, one table.
int map_errno(int e);

bool pipe_open(int fds[2]);
void pipe_write_word(int fd, uint32_t v);
bool pipe_read_word(int fd, uint32_t *v);
void pipe_close(int fd);

struct HostInfo {
    int error = 0;
    std::string name;
    std::vector<std::string> aliases;
    std::vector<uint32_t> addrs; // network order
};
HostInfo host_by_name(const std::string &name);
HostInfo host_by_addr(uint32_t addr);
int host_name(char *buf, int len);

struct ServInfo {
    int error = 0;
    std::string name;
    std::vector<std::string> aliases;
    uint16_t port = 0; // network order
    std::string proto;
};
// proto empty: any.
ServInfo serv_by_name(const std::string &name, const std::string &proto);
ServInfo serv_by_port(uint16_t port, const std::string &proto);

} // namespace wsx

#endif
